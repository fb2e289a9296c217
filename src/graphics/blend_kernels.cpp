// Vector blends. Rows are handled in blocks of 16 pixels (48 bytes; 32 pixels with AVX2) and
// the rest through the table. The weight of each byte is its pixel's mask byte, spread to the
// pixel's three bytes by a byte shuffle.
#include "graphics/blend_kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "graphics/pixel_ops.h"

namespace kv::blend {

namespace {

// Scalar reference for AlphaRow. Each pixel's weight comes from the first (blue) byte of its mask
// pixel: the source gets 255 - m, or (255 - m)·opacity/255 when opacity is 0 or more, and the
// destination gets the rest. t[x][y] is the x·y/255 product that the vector paths compute with
// Div255. Example: m = 0 with opacity 128 gives a = 128, about an even mix.
void AlphaRowScalar(const uint8_t* s, const uint8_t* mask, uint8_t* d, int pixels, int opacity) {
  const auto& t = MulTable::Get().v;
  for (int i = 0; i < pixels; ++i) {
    const int m = mask[i * 3];
    const int a = opacity < 0 ? 255 - m : t[255 - m][opacity];
    for (int k = 0; k < 3; ++k) d[i * 3 + k] = static_cast<uint8_t>(t[s[i * 3 + k]][a] + t[d[i * 3 + k]][255 - a]);
  }
}

// Gives an exact floor(p/255) for every product of two bytes: the high half of p·0x8081, shifted
// right by 7, is p·0x8081 >> 23. Example: 65025 gives 255, and 254 gives 0.
__attribute__((target("ssse3"))) inline __m128i Div255(__m128i p) {
  return _mm_srli_epi16(_mm_mulhi_epu16(p, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// s*a/255 + d*(255-a)/255 for 16 bytes.
__attribute__((target("ssse3"))) inline __m128i Blend16(__m128i s, __m128i d, __m128i a) {
  // Bytes are widened to 16-bit halves so each product fits (at most 255·255 = 65025). The two
  // floored terms sum to at most 255, so the final pack never clips.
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
  // For opacity 0-255 the product of the widened bytes stays within 16 bits, and the pack narrows
  // the quotients back to bytes.
  const __m128i zero = _mm_setzero_si128(), o = _mm_set1_epi16(static_cast<short>(opacity));
  return _mm_packus_epi16(Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(inv, zero), o)),
                          Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(inv, zero), o)));
}

// Shuffle0 to Shuffle2 copy each pixel's first byte to all three of its bytes within one 16-byte
// register. Register 0 holds bytes 0-15, whose last byte is pixel 5's blue. The loads at +15 and
// +30 put pixels 5 and 10 at index 0, so every index stays inside the 16 bytes read.
__attribute__((target("ssse3"))) __m128i Shuffle0() {
  return _mm_setr_epi8(0, 0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, 15);
}
__attribute__((target("ssse3"))) __m128i Shuffle1() {
  return _mm_setr_epi8(0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, 15, 15);
}
__attribute__((target("ssse3"))) __m128i Shuffle2() {
  return _mm_setr_epi8(0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, 15, 15, 15);
}

// An unaligned load, so rows need no alignment.
__attribute__((target("ssse3"))) inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// One block of 16 pixels.
__attribute__((target("ssse3"))) inline void AlphaBlock16(const uint8_t* sp, const uint8_t* mp, uint8_t* dp,
                                                          int opacity) {
  // Mask bytes of pixels 0-5, 5-10 and 10-15, read from inside the 48-byte block.
  __m128i w0 = Weights16(_mm_shuffle_epi8(Load(mp), Shuffle0()), opacity);
  __m128i w1 = Weights16(_mm_shuffle_epi8(Load(mp + 15), Shuffle1()), opacity);
  __m128i w2 = Weights16(_mm_shuffle_epi8(Load(mp + 30), Shuffle2()), opacity);
  // Each store writes 16 bytes blended with their matching 16 weights, and the three stores
  // together cover the block's 48 bytes.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), Blend16(Load(sp), Load(dp), w0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + 16), Blend16(Load(sp + 16), Load(dp + 16), w1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + 32), Blend16(Load(sp + 32), Load(dp + 32), w2));
}

__attribute__((target("ssse3"))) void AlphaRowSsse3(const uint8_t* s, const uint8_t* mask, uint8_t* d, int pixels,
                                                    int opacity) {
  int i = 0;
  // Full blocks of 16 pixels go first, with the pointers advancing 48 bytes per block.
  for (; i + 16 <= pixels; i += 16) AlphaBlock16(s + i * 3, mask + i * 3, d + i * 3, opacity);
  if (i == pixels) return;
  // The last few pixels as one block in a copy: cheaper than a pixel at a time.
  const size_t rest = static_cast<size_t>(pixels - i) * 3;
  // Zeroed buffers let the block read all 48 bytes without touching memory past the row. Only the
  // rest bytes are copied back, so the bytes after the row stay as they were.
  alignas(16) uint8_t sb[48] = {}, mb[48] = {}, db[48] = {};
  std::memcpy(sb, s + i * 3, rest);
  std::memcpy(mb, mask + i * 3, rest);
  std::memcpy(db, d + i * 3, rest);
  AlphaBlock16(sb, mb, db, opacity);
  std::memcpy(d + i * 3, db, rest);
}

// The 256-bit form of Div255, with the same exactness.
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

// lo fills the low 128-bit lane and hi the high one.
__attribute__((target("avx2"))) inline __m256i Pair(__m128i lo, __m128i hi) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

__attribute__((target("avx2"))) inline __m256i Load32(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Takes 32 pixels per step; the tail of fewer than 32 pixels goes to the SSSE3 row, which runs its
// own 16-pixel blocks and padded rest.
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
    // Each 256-bit weight register pairs two 16-byte shuffles whose lanes match the two halves of
    // a 32-byte store, since Blend32 also works per lane. w1 covers bytes 32-47 and 48-63, and +48
    // restarts Shuffle0 at pixel 16's blue.
    __m256i w1 = Weights32(Pair(_mm_shuffle_epi8(Load(mp + 30), sh2), _mm_shuffle_epi8(Load(mp + 48), sh0)), opacity);
    __m256i w2 = Weights32(Pair(_mm_shuffle_epi8(Load(mp + 63), sh1), _mm_shuffle_epi8(Load(mp + 78), sh2)), opacity);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp), Blend32(Load32(sp), Load32(dp), w0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp + 32), Blend32(Load32(sp + 32), Load32(dp + 32), w1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp + 64), Blend32(Load32(sp + 64), Load32(dp + 64), w2));
  }
  AlphaRowSsse3(s + i * 3, mask + i * 3, d + i * 3, pixels - i, opacity);
}

// Applies a fixed opacity o over a byte count rather than pixels: every byte becomes s·o/255 +
// d·(255 - o)/255.
void ConstRowScalar(const uint8_t* s, uint8_t* d, size_t bytes, int o) {
  const auto& t = MulTable::Get().v;
  for (size_t i = 0; i < bytes; ++i) d[i] = static_cast<uint8_t>(t[s[i]][o] + t[d[i]][255 - o]);
}

__attribute__((target("ssse3"))) void ConstRowSsse3(const uint8_t* s, uint8_t* d, size_t bytes, int o) {
  // One weight serves all 16 bytes; the bytes after the last full block go through the table.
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
  // The last n mod 16 bytes are done by table.
  const auto& t = MulTable::Get().v;
  for (; i < n; ++i) out[i] = t[a[i]][b[i]];
}

// Colour key: 16 pixels are spread to four registers of four 32-bit lanes (blue, green, red,
// 0), compared with the key, and the lane results packed to one byte per pixel, which three
// shuffles spread back to the pixels' bytes.
void KeyRowScalar(const uint8_t* s, uint8_t* d, int pixels, uint32_t key, int o) {
  // The key is compared as 0xRRGGBB built from a pixel's blue, green and red bytes, so key
  // 0x00FF00 skips pixels with bytes 00 FF 00. Other pixels are copied when o < 0; otherwise o/255
  // of the source is mixed into the destination.
  const auto& t = MulTable::Get().v;
  for (int i = 0; i < pixels; ++i, s += 3, d += 3) {
    if ((static_cast<uint32_t>(s[2]) << 16 | s[1] << 8 | s[0]) == key) continue;
    for (int k = 0; k < 3; ++k) d[k] = o < 0 ? s[k] : static_cast<uint8_t>(t[d[k]][255 - o] + t[s[k]][o]);
  }
}

// Per byte, takes old where keep is 0xFF and fresh where it is 0.
__attribute__((target("ssse3"))) inline __m128i Select(__m128i keep, __m128i old, __m128i fresh) {
  return _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, fresh));
}

__attribute__((target("ssse3"))) void KeyRowSsse3(const uint8_t* s, uint8_t* d, int pixels, uint32_t key, int o) {
  // to_lanes puts each pixel's three bytes into a 32-bit lane with a zero top byte (index -1 gives
  // 0), matching the key masked to 24 bits.
  const __m128i to_lanes = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i spread0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i spread1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i spread2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  const __m128i k = _mm_set1_epi32(static_cast<int>(key & 0xFFFFFF));
  const __m128i a = _mm_set1_epi8(static_cast<char>(o));
  int i = 0;
  for (; i + 16 <= pixels; i += 16) {
    const uint8_t* sp = s + i * 3;
    uint8_t* dp = d + i * 3;
    __m128i v0 = Load(sp), v1 = Load(sp + 16), v2 = Load(sp + 32);
    // The four compares take pixels 0-3 from bytes 0-11, pixels 4-7 from bytes 12-23 (alignr by
    // 12), pixels 8-11 from bytes 24-35 (alignr by 8) and pixels 12-15 from bytes 36-47 (shift by
    // 4).
    const __m128i m0 = _mm_cmpeq_epi32(_mm_shuffle_epi8(v0, to_lanes), k);
    const __m128i m1 = _mm_cmpeq_epi32(_mm_shuffle_epi8(_mm_alignr_epi8(v1, v0, 12), to_lanes), k);
    const __m128i m2 = _mm_cmpeq_epi32(_mm_shuffle_epi8(_mm_alignr_epi8(v2, v1, 8), to_lanes), k);
    const __m128i m3 = _mm_cmpeq_epi32(_mm_shuffle_epi8(_mm_srli_si128(v2, 4), to_lanes), k);
    // Signed saturating packs keep -1 as -1, so keyed holds 0xFF for each keyed pixel and 0
    // otherwise, in pixel order.
    const __m128i keyed = _mm_packs_epi16(_mm_packs_epi32(m0, m1), _mm_packs_epi32(m2, m3));
    const int bits = _mm_movemask_epi8(keyed);
    // When every pixel is keyed, the destination keeps all 48 bytes.
    if (bits == 0xFFFF) continue;
    auto* out = reinterpret_cast<__m128i*>(dp);
    // The whole block is blended first, and the keyed pixels are then restored from the
    // destination, so their bytes end unchanged.
    if (o >= 0) {
      v0 = Blend16(v0, Load(dp), a);
      v1 = Blend16(v1, Load(dp + 16), a);
      v2 = Blend16(v2, Load(dp + 32), a);
    }
    if (bits != 0) {
      v0 = Select(_mm_shuffle_epi8(keyed, spread0), Load(dp), v0);
      v1 = Select(_mm_shuffle_epi8(keyed, spread1), Load(dp + 16), v1);
      v2 = Select(_mm_shuffle_epi8(keyed, spread2), Load(dp + 32), v2);
    }
    _mm_storeu_si128(out, v0);
    _mm_storeu_si128(out + 1, v1);
    _mm_storeu_si128(out + 2, v2);
  }
  // The remaining pixels, fewer than 16, go through the scalar row with the key cut to 24 bits.
  KeyRowScalar(s + i * 3, d + i * 3, pixels - i, key & 0xFFFFFF, o);
}

// The blue, green, red weights of a tint from byte 0 on, long enough for any vector offset.
struct TintPattern {
  alignas(32) uint8_t bytes[128];
  explicit TintPattern(uint32_t rgb) {
    // Byte i holds channel i mod 3 of the tint, repeating blue, green, red. Because 32 mod 3 is 2
    // and 64 mod 3 is 1, the second and third loads start at red and green.
    for (int i = 0; i < 128; ++i) bytes[i] = static_cast<uint8_t>(rgb >> (8 * (i % 3)));
  }
};

// Scales each channel by its byte of the tint: 0xFF8000 keeps red, scales green by 128/255 and
// clears blue.
void TintRowScalar(uint8_t* d, int pixels, uint32_t rgb) {
  const auto& t = MulTable::Get().v;
  const uint8_t* mb = t[rgb & 0xFF];
  const uint8_t* mg = t[(rgb >> 8) & 0xFF];
  const uint8_t* mr = t[(rgb >> 16) & 0xFF];
  for (int i = 0; i < pixels; ++i, d += 3) d[0] = mb[d[0]], d[1] = mg[d[1]], d[2] = mr[d[2]];
}

// Computes x·c/255 per byte over both lanes; unpack and pack stay within each lane, so byte order
// is kept.
__attribute__((target("avx2"))) inline __m256i Mul32(__m256i x, __m256i c) {
  const __m256i zero = _mm256_setzero_si256();
  return _mm256_packus_epi16(Div255x(_mm256_mullo_epi16(_mm256_unpacklo_epi8(x, zero), _mm256_unpacklo_epi8(c, zero))),
                             Div255x(_mm256_mullo_epi16(_mm256_unpackhi_epi8(x, zero), _mm256_unpackhi_epi8(c, zero))));
}

// Only an AVX2 path exists for tinting; below that level TintRow uses the scalar row.
__attribute__((target("avx2"))) void TintRowAvx2(uint8_t* d, int pixels, uint32_t rgb) {
  const TintPattern pattern(rgb);
  // 32 pixels are 96 bytes: three registers whose weights start at blue, red and green.
  const __m256i c0 = Load32(pattern.bytes), c1 = Load32(pattern.bytes + 32), c2 = Load32(pattern.bytes + 64);
  int i = 0;
  for (; i + 32 <= pixels; i += 32) {
    auto* p = reinterpret_cast<__m256i*>(d + i * 3);
    _mm256_storeu_si256(p, Mul32(_mm256_loadu_si256(p), c0));
    _mm256_storeu_si256(p + 1, Mul32(_mm256_loadu_si256(p + 1), c1));
    _mm256_storeu_si256(p + 2, Mul32(_mm256_loadu_si256(p + 2), c2));
  }
  TintRowScalar(d + i * 3, pixels - i, rgb);
}

// Changes only every other byte, starting at first, to n·w/255 + o·(255 - w)/255; the bytes in
// between keep their value.
void FadeAlternateScalar(const uint8_t* n, const uint8_t* o, uint8_t* d, size_t bytes, int w, size_t first) {
  const auto& t = MulTable::Get().v;
  for (size_t i = first; i < bytes; i += 2) d[i] = static_cast<uint8_t>(t[w][n[i]] + t[255 - w][o[i]]);
}

__attribute__((target("avx2"))) void FadeAlternateAvx2(const uint8_t* n, const uint8_t* o, uint8_t* d, size_t bytes,
                                                       int w, int parity) {
  const __m256i a = _mm256_set1_epi8(static_cast<char>(w));
  // 0xFF on the bytes that change: 32 is even, so the pattern is the same for every block.
  const __m256i change = _mm256_set1_epi16(static_cast<short>(parity == 0 ? 0x00FF : 0xFF00));
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const __m256i blended = Blend32(Load32(n + i), Load32(o + i), a);
    const __m256i kept = Load32(d + i);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                        _mm256_or_si256(_mm256_and_si256(change, blended), _mm256_andnot_si256(change, kept)));
  }
  // i is a multiple of 32, so adding parity continues on the same even or odd bytes.
  FadeAlternateScalar(n, o, d, bytes, w, i + static_cast<size_t>(parity));
}

// Fades new over old by w, scales the result by clear/255 and adds white. Both paths add white
// modulo 256 (a uint8 cast here, a byte add in the vector path), so they agree byte for byte.
void FadeUnderHazeScalar(const uint8_t* n, const uint8_t* o, uint8_t* d, size_t bytes, int w, int clear, int white) {
  const auto& t = MulTable::Get().v;
  for (size_t i = 0; i < bytes; ++i) {
    d[i] = static_cast<uint8_t>(t[clear][t[w][n[i]] + t[255 - w][o[i]]] + white);
  }
}

__attribute__((target("avx2"))) void FadeUnderHazeAvx2(const uint8_t* n, const uint8_t* o, uint8_t* d, size_t bytes,
                                                       int w, int clear, int white) {
  const __m256i a = _mm256_set1_epi8(static_cast<char>(w)), c = _mm256_set1_epi8(static_cast<char>(clear));
  const __m256i add = _mm256_set1_epi8(static_cast<char>(white));
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const __m256i faded = Mul32(Blend32(Load32(n + i), Load32(o + i), a), c);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_add_epi8(faded, add));
  }
  FadeUnderHazeScalar(n + i, o + i, d + i, bytes - i, w, clear, white);
}

// The mask wipes read one byte per pixel (the mask's blue) and act on whole pixels: the blue
// bytes of 16 pixels are gathered into one register, the per-pixel decision made there, and
// spread back to the pixels' bytes with the colour key's shuffles.
void SoftMaskRowScalar(const uint8_t* n, const uint8_t* o, uint8_t* d, const uint8_t* m, uint8_t* done, int pixels,
                       int threshold) {
  const auto& t = MulTable::Get().v;
  // done marks pixels that are already fully new; they are never touched again. diff is the
  // threshold minus the mask's blue: 0 or less leaves the pixel, 255 or more copies the new pixel
  // and marks it done, and anything between mixes in diff/255 of new. Example: threshold 300 with
  // blue 100 gives 200/255 new, while threshold 400 gives 300 and a copy.
  for (int x = 0; x < pixels; ++x) {
    if (done[x]) continue;
    const size_t i = static_cast<size_t>(x) * 3;
    const int diff = threshold - m[i];
    if (diff <= 0) continue;
    if (diff > 254) {
      d[i] = n[i], d[i + 1] = n[i + 1], d[i + 2] = n[i + 2];
      done[x] = 1;
      continue;
    }
    for (size_t k = i; k < i + 3; ++k) d[k] = static_cast<uint8_t>(t[diff][n[k]] + t[255 - diff][o[k]]);
  }
}

// Gathers the blue bytes 0, 3, ..., 45 of 16 pixels into bytes 0-15. g0 takes pixels 0-5 from the
// first load, g1 pixels 6-10 and g2 pixels 11-15; every other index gives 0, so the ORs combine
// the three.
__attribute__((target("ssse3"))) inline __m128i GatherBlue16(const uint8_t* m) {
  const __m128i g0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i g1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
  const __m128i g2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(Load(m), g0), _mm_shuffle_epi8(Load(m + 16), g1)),
                      _mm_shuffle_epi8(Load(m + 32), g2));
}

__attribute__((target("ssse3"))) inline __m128i Spread(__m128i per_pixel, int part) {
  // Parts 0, 1 and 2 spread 16 per-pixel bytes over bytes 0-15, 16-31 and 32-47 of a 48-byte
  // block.
  const __m128i kSpread[3] = {_mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5),
                              _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10),
                              _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)};
  return _mm_shuffle_epi8(per_pixel, kSpread[part]);
}

__attribute__((target("ssse3"))) void SoftMaskRowSsse3(const uint8_t* n, const uint8_t* o, uint8_t* d, const uint8_t* m,
                                                       uint8_t* done, int pixels, int threshold) {
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1), one = _mm_set1_epi8(1);
  const __m128i thr = _mm_set1_epi16(static_cast<short>(threshold));
  int x = 0;
  for (; x + 16 <= pixels; x += 16) {
    const size_t i = static_cast<size_t>(x) * 3;
    const __m128i blue = GatherBlue16(m + i);
    // threshold - m saturated to 0...255 by the signed-to-unsigned pack.
    const __m128i w = _mm_packus_epi16(_mm_sub_epi16(thr, _mm_unpacklo_epi8(blue, zero)),
                                       _mm_sub_epi16(thr, _mm_unpackhi_epi8(blue, zero)));
    const __m128i flags = Load(done + x);
    // keep is set where the pixel is already done or its weight is 0 (threshold at or below the
    // blue); when all 16 are kept, the block is skipped.
    const __m128i keep = _mm_or_si128(_mm_xor_si128(_mm_cmpeq_epi8(flags, zero), ones), _mm_cmpeq_epi8(w, zero));
    if (_mm_movemask_epi8(keep) == 0xFFFF) continue;
    // Weight 255 matches the scalar diff above 254. Those pixels are marked done, and Blend16 with
    // weight 255 gives exactly n for them.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(done + x),
                     _mm_or_si128(flags, _mm_and_si128(_mm_cmpeq_epi8(w, ones), one)));
    for (int part = 0; part < 3; ++part) {
      const size_t at = i + static_cast<size_t>(part) * 16;
      const __m128i blended = Blend16(Load(n + at), Load(o + at), Spread(w, part));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at), Select(Spread(keep, part), Load(d + at), blended));
    }
  }
  SoftMaskRowScalar(n + x * 3, o + x * 3, d + x * 3, m + x * 3, done + x, pixels - x, threshold);
}

// Copies the new pixel wherever the mask's blue is at or below threshold, then sets that blue to
// 255, so later calls with a threshold under 255 pass over it. The mask is changed in place.
void HardMaskRowScalar(const uint8_t* n, uint8_t* d, uint8_t* m, int pixels, int threshold) {
  for (int x = 0; x < pixels; ++x) {
    const size_t i = static_cast<size_t>(x) * 3;
    if (m[i] > threshold) continue;
    d[i] = n[i], d[i + 1] = n[i + 1], d[i + 2] = n[i + 2];
    m[i] = 255;
  }
}

__attribute__((target("ssse3"))) void HardMaskRowSsse3(const uint8_t* n, uint8_t* d, uint8_t* m, int pixels,
                                                       int threshold) {
  if (threshold >= 255) {
    HardMaskRowScalar(n, d, m, pixels, threshold);  // every pixel: nothing to compare
    return;
  }
  // Clamped to 0 only to build the register; a negative threshold skips the loop through the
  // starting x.
  const __m128i limit = _mm_set1_epi8(static_cast<char>(threshold < 0 ? 0 : threshold));
  // Blue bytes of the 48-byte block, per register.
  const __m128i blue[3] = {_mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1),
                           _mm_setr_epi8(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0),
                           _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0)};
  int x = threshold < 0 ? pixels : 0;  // below 0 nothing is <= the threshold
  for (; x + 16 <= pixels; x += 16) {
    const size_t i = static_cast<size_t>(x) * 3;
    const __m128i mb = GatherBlue16(m + i);
    // m <= threshold as min(m, threshold) == m.
    const __m128i take = _mm_cmpeq_epi8(_mm_min_epu8(mb, limit), mb);
    const int bits = _mm_movemask_epi8(take);
    if (bits == 0) continue;
    for (int part = 0; part < 3; ++part) {
      const size_t at = i + static_cast<size_t>(part) * 16;
      const __m128i t = Spread(take, part);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at), Select(t, Load(n + at), Load(d + at)));
      // Only the blue byte of each taken pixel's mask is set to 255, as the scalar row's m[i] =
      // 255 does.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(m + at), _mm_or_si128(Load(m + at), _mm_and_si128(t, blue[part])));
    }
  }
  HardMaskRowScalar(n + x * 3, d + x * 3, m + x * 3, pixels - x, threshold);
}

// Computes x·c/255 per byte, the 128-bit counterpart of Mul32.
__attribute__((target("ssse3"))) inline __m128i Mul16(__m128i x, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_packus_epi16(Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(c, zero))),
                          Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(c, zero))));
}

// Glyph rows go 16 pixels at a time; blocks without ink and without a shadow falling on them
// are passed over (the caller has cleared the layer span).
__attribute__((target("ssse3"))) int GlyphRowSsse3(const uint8_t* l, int pixels, uint8_t* d, uint8_t* layer,
                                                   const ColourBytes& colour, bool one_pixel_shadow,
                                                   bool shadow_past_end) {
  // The 48 colour bytes of 16 pixels, held as three registers lined up with the destination's
  // three parts.
  const __m128i colour_part[3] = {Load(colour.bytes), Load(colour.bytes + 16), Load(colour.bytes + 32)};
  const __m128i ones = _mm_set1_epi8(-1), zero = _mm_setzero_si128();
  __m128i left_inv = ones;  // the pixel left of the row casts nothing
  int i = 0;
  for (; i + 16 <= pixels; i += 16) {
    // l holds one coverage byte per pixel; inv is 255 - coverage, the share of the destination a
    // pixel keeps.
    const __m128i cov = Load(l + i), inv = _mm_xor_si128(cov, ones);
    const __m128i caster = _mm_alignr_epi8(inv, left_inv, 15);  // each pixel's left neighbour
    // Carried into the next block so that its first pixel sees this block's pixel 15 as its left
    // neighbour.
    left_inv = inv;
    const bool blank = _mm_movemask_epi8(_mm_cmpeq_epi8(cov, zero)) == 0xFFFF;
    if (blank && (!one_pixel_shadow || _mm_movemask_epi8(_mm_cmpeq_epi8(caster, ones)) == 0xFFFF)) continue;
    uint8_t* dp = d + static_cast<size_t>(i) * 3;
    for (int part = 0; part < 3; ++part) {
      __m128i px = Load(dp + part * 16);
      // The shadow multiplies the destination by the left neighbour's 255 - coverage before the
      // glyph is laid on.
      if (one_pixel_shadow) px = Mul16(px, Spread(caster, part));
      const __m128i t = Mul16(colour_part[part], Spread(cov, part));
      // colour·cov/255 + px·inv/255 is at most 255, so the byte add never overflows. The layer
      // receives the ink term alone.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + part * 16), _mm_add_epi8(t, Mul16(px, Spread(inv, part))));
      if (layer != nullptr) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(layer + static_cast<size_t>(i) * 3 + part * 16), t);
      }
    }
  }
  // The last pixel done casts its shadow on the next: the rest of the row, or past its end.
  if (one_pixel_shadow && i > 0 && (i < pixels || shadow_past_end)) {
    // Pixel i, the first one not done, is darkened by 255 minus the coverage of pixel i - 1, as
    // the vector blocks do for their own pixels.
    const auto& t = MulTable::Get().v;
    const uint8_t* inv = t[255 - l[i - 1]];
    uint8_t* p = d + static_cast<size_t>(i) * 3;
    p[0] = inv[p[0]], p[1] = inv[p[1]], p[2] = inv[p[2]];
  }
  // Returns the number of pixels done, a multiple of 16.
  return i;
}

// ORs every full block together and tests once, then checks the last n mod 16 bytes one by one.
__attribute__((target("ssse3"))) bool AllZeroSsse3(const uint8_t* p, size_t n) {
  size_t i = 0;
  __m128i any = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) any = _mm_or_si128(any, Load(p + i));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF) return false;
  for (; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

enum class Level { kScalar, kSsse3, kAvx2 };

// The level is detected once, on first use, and kept in a function-local static. The AVX2 paths
// also call SSSE3 code, which every AVX2 processor has.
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

// Dispatches to the widest path the processor has.
void AlphaRow(const uint8_t* s, const uint8_t* mask, uint8_t* d, int pixels, int opacity) {
  switch (CpuLevel()) {
    case Level::kAvx2: AlphaRowAvx2(s, mask, d, pixels, opacity); return;
    case Level::kSsse3: AlphaRowSsse3(s, mask, d, pixels, opacity); return;
    case Level::kScalar: AlphaRowScalar(s, mask, d, pixels, opacity); return;
  }
}

void ConstRow(const uint8_t* s, uint8_t* d, size_t bytes, int opacity) {
  // ConstRow, MulBytes, KeyRow, SoftMaskRow and HardMaskRow have no AVX2 path: the SSSE3 one
  // serves both vector levels.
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

void KeyRow(const uint8_t* s, uint8_t* d, int pixels, uint32_t key, int opacity) {
  if (CpuLevel() == Level::kScalar) {
    KeyRowScalar(s, d, pixels, key & 0xFFFFFF, opacity);
  } else {
    KeyRowSsse3(s, d, pixels, key, opacity);
  }
}

void TintRow(uint8_t* d, int pixels, uint32_t rgb) {
  // TintRow, FadeAlternateBytes and FadeUnderHaze have only AVX2 vector paths, so SSSE3 processors
  // take the scalar rows.
  if (CpuLevel() == Level::kAvx2) {
    TintRowAvx2(d, pixels, rgb);
  } else {
    TintRowScalar(d, pixels, rgb);
  }
}

void FadeAlternateBytes(const uint8_t* n, const uint8_t* o, uint8_t* d, size_t bytes, int w, int parity) {
  if (CpuLevel() == Level::kAvx2) {
    FadeAlternateAvx2(n, o, d, bytes, w, parity);
  } else {
    FadeAlternateScalar(n, o, d, bytes, w, static_cast<size_t>(parity));
  }
}

void FadeUnderHaze(const uint8_t* n, const uint8_t* o, uint8_t* d, size_t bytes, int w, int clear, int white) {
  if (CpuLevel() == Level::kAvx2) {
    FadeUnderHazeAvx2(n, o, d, bytes, w, clear, white);
  } else {
    FadeUnderHazeScalar(n, o, d, bytes, w, clear, white);
  }
}

void SoftMaskRow(const uint8_t* n, const uint8_t* o, uint8_t* d, const uint8_t* m, uint8_t* done, int pixels,
                 int threshold) {
  if (CpuLevel() == Level::kScalar) {
    SoftMaskRowScalar(n, o, d, m, done, pixels, threshold);
  } else {
    SoftMaskRowSsse3(n, o, d, m, done, pixels, threshold);
  }
}

void HardMaskRow(const uint8_t* n, uint8_t* d, uint8_t* m, int pixels, int threshold) {
  if (CpuLevel() == Level::kScalar) {
    HardMaskRowScalar(n, d, m, pixels, threshold);
  } else {
    HardMaskRowSsse3(n, d, m, pixels, threshold);
  }
}

ColourBytes::ColourBytes(uint32_t rgb) {
  // Holds 16 pixels' worth of colour bytes in blue, green, red order, the layout GlyphRowSsse3
  // loads as three registers.
  for (int i = 0; i < 48; ++i) bytes[i] = static_cast<uint8_t>(rgb >> (8 * (i % 3)));
}

int GlyphRow(const uint8_t* l, int pixels, uint8_t* d, uint8_t* layer, const ColourBytes& colour, bool one_pixel_shadow,
             bool shadow_past_end) {
  // At scalar level no pixel is done, so 0 is returned.
  if (CpuLevel() == Level::kScalar) return 0;
  return GlyphRowSsse3(l, pixels, d, layer, colour, one_pixel_shadow, shadow_past_end);
}

bool AllZero(const uint8_t* p, size_t n) {
  if (CpuLevel() != Level::kScalar) return AllZeroSsse3(p, n);
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

}  // namespace kv::blend
