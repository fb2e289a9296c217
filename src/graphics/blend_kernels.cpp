// Vector blends. Rows are handled in blocks of 16 pixels (48 bytes; 32 pixels with AVX2) and
// the rest through the table. The weight of each byte is its pixel's mask byte, spread to the
// pixel's three bytes by a byte shuffle.
#include "graphics/blend_kernels.h"

#include <immintrin.h>

#include "graphics/pixel_ops.h"

namespace kv::blend {

namespace {

void AlphaRowScalar(const uint8_t* s, const uint8_t* mask, uint8_t* d, int pixels, int opacity) {
  const auto& t = MulTable::Get().v;
  for (int i = 0; i < pixels; ++i) {
    const int m = mask[i * 3];
    const int a = opacity < 0 ? 255 - m : t[255 - m][opacity];
    for (int k = 0; k < 3; ++k) d[i * 3 + k] = static_cast<uint8_t>(t[s[i * 3 + k]][a] + t[d[i * 3 + k]][255 - a]);
  }
}

__attribute__((target("ssse3"))) inline __m128i Div255(__m128i p) {
  return _mm_srli_epi16(_mm_mulhi_epu16(p, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// s*a/255 + d*(255-a)/255 for 16 bytes.
__attribute__((target("ssse3"))) inline __m128i Blend16(__m128i s, __m128i d, __m128i a) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
  __m128i a_lo = _mm_unpacklo_epi8(a, zero), a_hi = _mm_unpackhi_epi8(a, zero);
  __m128i lo = _mm_add_epi16(Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), a_lo)),
                             Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, a_lo))));
  __m128i hi = _mm_add_epi16(Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), a_hi)),
                             Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, a_hi))));
  return _mm_packus_epi16(lo, hi);
}

// Source weights of 16 bytes from the mask bytes they were shuffled from.
__attribute__((target("ssse3"))) inline __m128i Weights16(__m128i m, int opacity) {
  const __m128i inv = _mm_xor_si128(m, _mm_set1_epi8(-1));  // 255 - m
  if (opacity < 0) return inv;
  const __m128i zero = _mm_setzero_si128(), o = _mm_set1_epi16(static_cast<short>(opacity));
  return _mm_packus_epi16(Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(inv, zero), o)),
                          Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(inv, zero), o)));
}

__attribute__((target("ssse3"))) __m128i Shuffle0() {
  return _mm_setr_epi8(0, 0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, 15);
}
__attribute__((target("ssse3"))) __m128i Shuffle1() {
  return _mm_setr_epi8(0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, 15, 15);
}
__attribute__((target("ssse3"))) __m128i Shuffle2() {
  return _mm_setr_epi8(0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, 15, 15, 15);
}

__attribute__((target("ssse3"))) inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("ssse3"))) void AlphaRowSsse3(const uint8_t* s, const uint8_t* mask, uint8_t* d, int pixels,
                                                    int opacity) {
  const __m128i sh0 = Shuffle0(), sh1 = Shuffle1(), sh2 = Shuffle2();
  int i = 0;
  for (; i + 16 <= pixels; i += 16) {
    const uint8_t* sp = s + i * 3;
    const uint8_t* mp = mask + i * 3;
    uint8_t* dp = d + i * 3;
    // Mask bytes of pixels 0-5, 5-10 and 10-15, read from inside the 48-byte block.
    __m128i w0 = Weights16(_mm_shuffle_epi8(Load(mp), sh0), opacity);
    __m128i w1 = Weights16(_mm_shuffle_epi8(Load(mp + 15), sh1), opacity);
    __m128i w2 = Weights16(_mm_shuffle_epi8(Load(mp + 30), sh2), opacity);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), Blend16(Load(sp), Load(dp), w0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + 16), Blend16(Load(sp + 16), Load(dp + 16), w1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + 32), Blend16(Load(sp + 32), Load(dp + 32), w2));
  }
  AlphaRowScalar(s + i * 3, mask + i * 3, d + i * 3, pixels - i, opacity);
}

__attribute__((target("avx2"))) inline __m256i Div255x(__m256i p) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(p, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

__attribute__((target("avx2"))) inline __m256i Blend32(__m256i s, __m256i d, __m256i a) {
  const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
  __m256i a_lo = _mm256_unpacklo_epi8(a, zero), a_hi = _mm256_unpackhi_epi8(a, zero);
  __m256i lo =
      _mm256_add_epi16(Div255x(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), a_lo)),
                       Div255x(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(full, a_lo))));
  __m256i hi =
      _mm256_add_epi16(Div255x(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), a_hi)),
                       Div255x(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(full, a_hi))));
  return _mm256_packus_epi16(lo, hi);  // unpack and pack both work per 128-bit lane: order kept
}

__attribute__((target("avx2"))) inline __m256i Weights32(__m256i m, int opacity) {
  const __m256i inv = _mm256_xor_si256(m, _mm256_set1_epi8(-1));
  if (opacity < 0) return inv;
  const __m256i zero = _mm256_setzero_si256(), o = _mm256_set1_epi16(static_cast<short>(opacity));
  return _mm256_packus_epi16(Div255x(_mm256_mullo_epi16(_mm256_unpacklo_epi8(inv, zero), o)),
                             Div255x(_mm256_mullo_epi16(_mm256_unpackhi_epi8(inv, zero), o)));
}

__attribute__((target("avx2"))) inline __m256i Pair(__m128i lo, __m128i hi) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

__attribute__((target("avx2"))) inline __m256i Load32(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) void AlphaRowAvx2(const uint8_t* s, const uint8_t* mask, uint8_t* d, int pixels,
                                                  int opacity) {
  const __m128i sh0 = Shuffle0(), sh1 = Shuffle1(), sh2 = Shuffle2();
  int i = 0;
  for (; i + 32 <= pixels; i += 32) {
    const uint8_t* sp = s + i * 3;
    const uint8_t* mp = mask + i * 3;
    uint8_t* dp = d + i * 3;
    // 96 bytes: the 48-byte shuffle pattern twice.
    __m256i w0 = Weights32(Pair(_mm_shuffle_epi8(Load(mp), sh0), _mm_shuffle_epi8(Load(mp + 15), sh1)), opacity);
    __m256i w1 = Weights32(Pair(_mm_shuffle_epi8(Load(mp + 30), sh2), _mm_shuffle_epi8(Load(mp + 48), sh0)), opacity);
    __m256i w2 = Weights32(Pair(_mm_shuffle_epi8(Load(mp + 63), sh1), _mm_shuffle_epi8(Load(mp + 78), sh2)), opacity);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp), Blend32(Load32(sp), Load32(dp), w0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp + 32), Blend32(Load32(sp + 32), Load32(dp + 32), w1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp + 64), Blend32(Load32(sp + 64), Load32(dp + 64), w2));
  }
  AlphaRowSsse3(s + i * 3, mask + i * 3, d + i * 3, pixels - i, opacity);
}

void ConstRowScalar(const uint8_t* s, uint8_t* d, size_t bytes, int o) {
  const auto& t = MulTable::Get().v;
  for (size_t i = 0; i < bytes; ++i) d[i] = static_cast<uint8_t>(t[s[i]][o] + t[d[i]][255 - o]);
}

__attribute__((target("ssse3"))) void ConstRowSsse3(const uint8_t* s, uint8_t* d, size_t bytes, int o) {
  const __m128i a = _mm_set1_epi8(static_cast<char>(o));
  size_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), Blend16(Load(s + i), Load(d + i), a));
  }
  ConstRowScalar(s + i, d + i, bytes - i, o);
}

__attribute__((target("ssse3"))) void MulBytesSsse3(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n) {
  // a*b/255 is Blend16 with a zero destination.
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Blend16(Load(a + i), zero, Load(b + i)));
  }
  const auto& t = MulTable::Get().v;
  for (; i < n; ++i) out[i] = t[a[i]][b[i]];
}

enum class Level { kScalar, kSsse3, kAvx2 };

Level CpuLevel() {
  static const Level level = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return Level::kAvx2;
    if (__builtin_cpu_supports("ssse3")) return Level::kSsse3;
    return Level::kScalar;
  }();
  return level;
}

}  // namespace

void AlphaRow(const uint8_t* s, const uint8_t* mask, uint8_t* d, int pixels, int opacity) {
  switch (CpuLevel()) {
    case Level::kAvx2: AlphaRowAvx2(s, mask, d, pixels, opacity); return;
    case Level::kSsse3: AlphaRowSsse3(s, mask, d, pixels, opacity); return;
    case Level::kScalar: AlphaRowScalar(s, mask, d, pixels, opacity); return;
  }
}

void ConstRow(const uint8_t* s, uint8_t* d, size_t bytes, int opacity) {
  if (CpuLevel() == Level::kScalar) {
    ConstRowScalar(s, d, bytes, opacity);
  } else {
    ConstRowSsse3(s, d, bytes, opacity);
  }
}

void MulBytes(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n) {
  if (CpuLevel() == Level::kScalar) {
    const auto& t = MulTable::Get().v;
    for (size_t i = 0; i < n; ++i) out[i] = t[a[i]][b[i]];
  } else {
    MulBytesSsse3(a, b, out, n);
  }
}

}  // namespace kv::blend
