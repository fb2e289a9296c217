// The built-in library effects. Every frame is a pure function of the progress, so a frame at a
// given time is the same however fast the machine is; random-looking choices come from a hash
// of the piece, band or flake number.
#include "graphics/library_effects.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/blend_kernels.h"
#include "graphics/pixel_ops.h"

namespace kv::fx {

namespace {

constexpr double kPi = 3.14159265358979323846;

uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// A fraction in [0, 1) for a number.
double Hash01(uint32_t x) { return static_cast<double>(Hash(x) >> 8) / static_cast<double>(1U << 24); }

int Width(const Rect& r) { return r.right - r.left + 1; }
int Height(const Rect& r) { return r.bottom - r.top + 1; }

void CopySpan(const SpriteImage& src, SpriteImage& dst, int src_x, int src_y, int dst_x, int dst_y, int count) {
  std::memcpy(dst.bitmap.Row(dst_y) + static_cast<size_t>(dst_x) * 3,
              src.bitmap.Row(src_y) + static_cast<size_t>(src_x) * 3, static_cast<size_t>(count) * 3);
}

void CopyArea(const SpriteImage& src, SpriteImage& dst, const Rect& r) {
  for (int y = r.top; y <= r.bottom; ++y) CopySpan(src, dst, r.left, y, r.left, y, Width(r));
}

void BlendPixel(uint8_t* out, const uint8_t* a, const uint8_t* b, int weight_a) {
  const auto& t = MulTable::Get().v;
  for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(t[weight_a][a[c]] + t[255 - weight_a][b[c]]);
}

const uint8_t* PixelAt(const SpriteImage& image, int x, int y) {
  return image.bitmap.Row(y) + static_cast<size_t>(x) * 3;
}

}  // namespace

LibraryEffect::LibraryEffect(LibraryKind kind, std::string_view params, const Rect& area) : kind_(kind), area_(area) {
  // Numbers separated by commas; anything that is not a number counts as missing.
  size_t i = 0;
  while (i <= params.size() && params_.size() < 8) {
    size_t end = params.find(',', i);
    if (end == std::string_view::npos) end = params.size();
    std::string_view item = params.substr(i, end - i);
    int value = -1;
    bool ok = !item.empty() && item.size() <= 6;
    int parsed = 0;
    for (char c : item) {
      if (c < '0' || c > '9') {
        ok = false;
        break;
      }
      parsed = parsed * 10 + (c - '0');
    }
    if (ok) value = parsed;
    params_.push_back(value);
    i = end + 1;
  }
  const int w = Width(area), h = Height(area);
  if (w <= 0 || h <= 0) return;
  if (kind == LibraryKind::kWhirl) {
    per_pixel_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        per_pixel_[static_cast<size_t>(y) * w + x] = static_cast<uint16_t>(std::hypot(x - cx, y - cy));
      }
    }
  }
}

int LibraryEffect::Param(size_t index, int fallback, int low, int high) const {
  if (index >= params_.size() || params_[index] < 0) return fallback;
  return std::clamp(params_[index], low, high);
}

void LibraryEffect::Draw(const SpriteImage& old, const SpriteImage& next, SpriteImage& out, int progress) const {
  progress = std::clamp(progress, 0, kProgressOne);
  switch (kind_) {
    case LibraryKind::kBreakup: Breakup(old, next, out, progress); break;
    case LibraryKind::kCascade: Cascade(old, next, out, progress); break;
    case LibraryKind::kWhirl: Whirl(old, next, out, progress); break;
    case LibraryKind::kTravellingWave: TravellingWave(old, next, out, progress); break;
    case LibraryKind::kSnow: Snow(old, next, out, progress); break;
  }
}

// The old picture cracks into square pieces that drop away one after another, lower pieces
// first, each drifting a little sideways as it falls, uncovering the new picture.
void LibraryEffect::Breakup(const SpriteImage& old, const SpriteImage& next, SpriteImage& out, int progress) const {
  const Rect& r = area_;
  const int size = Param(0, 32, 8, 256);
  const double p = static_cast<double>(progress) / kProgressOne;
  CopyArea(next, out, r);
  const int cols = (Width(r) + size - 1) / size, rows = (Height(r) + size - 1) / size;
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      const uint32_t n = static_cast<uint32_t>(row * cols + col);
      const double lower = rows > 1 ? static_cast<double>(row) / (rows - 1) : 1.0;
      const double start = 0.5 * (0.6 * Hash01(n) + 0.4 * (1.0 - lower));
      const double u = std::max(0.0, (p - start) / (1.0 - start));
      if (u >= 1.0) continue;
      const int fall = static_cast<int>(u * u * (Height(r) + size));
      const int drift = static_cast<int>((Hash01(n * 7 + 3) - 0.5) * size * 1.5 * u);
      const int x0 = r.left + col * size, y0 = r.top + row * size;
      const int w = std::min(size, r.right + 1 - x0), h = std::min(size, r.bottom + 1 - y0);
      const int dx0 = std::max(x0 + drift, r.left), dx1 = std::min(x0 + drift + w - 1, r.right);
      if (dx0 > dx1) continue;
      for (int y = 0; y < h; ++y) {
        const int to_y = y0 + fall + y;
        if (to_y > r.bottom) break;
        CopySpan(old, out, dx0 - drift, y0 + y, dx0, to_y, dx1 - dx0 + 1);
      }
    }
  }
}

// The new picture pours down in narrow vertical lines, each starting at its own moment and
// falling faster as it goes, its lower edge leading.
void LibraryEffect::Cascade(const SpriteImage& old, const SpriteImage& next, SpriteImage& out, int progress) const {
  const Rect& r = area_;
  const int line = Param(0, 4, 1, 64);
  const double p = static_cast<double>(progress) / kProgressOne;
  const int h = Height(r);
  std::vector<int> cover;  // lines of the new picture each band shows so far
  for (int x0 = r.left, band = 0; x0 <= r.right; x0 += line, ++band) {
    const double delay = 0.45 * Hash01(static_cast<uint32_t>(band));
    const double u = std::clamp((p - delay) / 0.55, 0.0, 1.0);
    cover.push_back(static_cast<int>(u * u * h));
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* to = out.bitmap.Row(r.top + y);
    const uint8_t* from_old = old.bitmap.Row(r.top + y);
    // Neighbouring bands that take the same source line are copied in one go.
    const uint8_t* run_from = nullptr;
    int run_left = r.left;
    auto flush = [&](int end) {
      const size_t at = static_cast<size_t>(run_left) * 3;
      if (run_from != nullptr) std::memcpy(to + at, run_from + at, static_cast<size_t>(end - run_left) * 3);
    };
    size_t band = 0;
    for (int x0 = r.left; x0 <= r.right; x0 += line, ++band) {
      const int c = cover[band];
      const uint8_t* from = y < c ? next.bitmap.Row(r.top + y + h - c) : from_old;
      if (from == run_from) continue;
      flush(x0);
      run_from = from;
      run_left = x0;
    }
    flush(r.right + 1);
  }
}

namespace {

// The whirl's turn at each whole pixel of distance from the centre (16.16 fixed point).
struct Turns {
  std::vector<int32_t> cos_v, sin_v;
};

// Where one line of a whirl frame samples a picture: the byte offset of the source pixel for
// `count` pixels whose distances from the centre are `distance`, starting dx2 half pixels
// right of the centre on a line dy2 half pixels below it. The loop has no branches, so that
// it vectorises; the AVX2 copy gathers the turns.
struct SampleGeometry {
  int64_t cx2, cy2;  // the centre in half pixels
  int32_t left, top, right, bottom;
  int64_t last_row, stride;
};

template <typename Int>
__attribute__((always_inline)) inline void SampleOffsetsIn(const SampleGeometry& g, const Turns& turns,
                                                           const uint16_t* distance, int count, int64_t dx2_first,
                                                           int64_t dy2_line, int32_t* __restrict out) {
  const int32_t* cos_v = turns.cos_v.data();
  const int32_t* sin_v = turns.sin_v.data();
  const Int cx2 = static_cast<Int>(g.cx2), cy2 = static_cast<Int>(g.cy2), dy2 = static_cast<Int>(dy2_line);
  const Int dx2 = static_cast<Int>(dx2_first), stride = static_cast<Int>(g.stride);
  const Int last_row = static_cast<Int>(g.last_row);
  const Int left = g.left, top = g.top, right = g.right, bottom = g.bottom;
  for (int k = 0; k < count; ++k) {
    const Int c = cos_v[distance[k]], s = sin_v[distance[k]];
    const Int x2 = cx2 + (((dx2 + 2 * k) * c - dy2 * s) >> 16);
    const Int y2 = cy2 + (((dx2 + 2 * k) * s + dy2 * c) >> 16);
    Int x = (x2 + 1) >> 1, y = (y2 + 1) >> 1;
    x = x < left ? left : x > right ? right : x;
    y = y < top ? top : y > bottom ? bottom : y;
    out[k] = static_cast<int32_t>((last_row - y) * stride + x * 3);
  }
}

// Half-pixel offsets times a turn stay within 32 bits for areas up to 8192 pixels a side.
constexpr int kNarrowSide = 8192;

// SampleOffsetsIn in 32-bit lanes, eight pixels at a time, the turns gathered by distance.
__attribute__((target("avx2"))) void SampleOffsetsAvx2(const SampleGeometry& g, const Turns& turns,
                                                       const uint16_t* distance, int count, int64_t dx2, int64_t dy2,
                                                       int32_t* out) {
  const __m256i cx2 = _mm256_set1_epi32(static_cast<int>(g.cx2)), cy2 = _mm256_set1_epi32(static_cast<int>(g.cy2));
  const __m256i dy = _mm256_set1_epi32(static_cast<int>(dy2)), one = _mm256_set1_epi32(1);
  const __m256i left = _mm256_set1_epi32(g.left), right = _mm256_set1_epi32(g.right);
  const __m256i top = _mm256_set1_epi32(g.top), bottom = _mm256_set1_epi32(g.bottom);
  const __m256i last_row = _mm256_set1_epi32(static_cast<int>(g.last_row));
  const __m256i stride = _mm256_set1_epi32(static_cast<int>(g.stride)), three = _mm256_set1_epi32(3);
  __m256i dx = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(dx2)), _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14));
  const __m256i step = _mm256_set1_epi32(16);
  int k = 0;
  for (; k + 8 <= count; k += 8, dx = _mm256_add_epi32(dx, step)) {
    const __m256i d = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(distance + k)));
    const __m256i c = _mm256_i32gather_epi32(turns.cos_v.data(), d, 4);
    const __m256i s = _mm256_i32gather_epi32(turns.sin_v.data(), d, 4);
    const __m256i x2 = _mm256_add_epi32(
        cx2, _mm256_srai_epi32(_mm256_sub_epi32(_mm256_mullo_epi32(dx, c), _mm256_mullo_epi32(dy, s)), 16));
    const __m256i y2 = _mm256_add_epi32(
        cy2, _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(dx, s), _mm256_mullo_epi32(dy, c)), 16));
    const __m256i x = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(x2, one), 1), left), right);
    const __m256i y = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(y2, one), 1), top), bottom);
    const __m256i at =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(last_row, y), stride), _mm256_mullo_epi32(x, three));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), at);
  }
  SampleOffsetsIn<int32_t>(g, turns, distance + k, count - k, dx2 + 2 * int64_t{k}, dy2, out + k);
}

bool HasAvx2() {
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return avx2;
}

void SampleOffsets(const SampleGeometry& g, const Turns& turns, const uint16_t* distance, int count, int64_t dx2,
                   int64_t dy2, int32_t* out) {
  if (g.right - g.left >= kNarrowSide || g.bottom - g.top >= kNarrowSide) {
    SampleOffsetsIn<int64_t>(g, turns, distance, count, dx2, dy2, out);
  } else if (HasAvx2()) {
    SampleOffsetsAvx2(g, turns, distance, count, dx2, dy2, out);
  } else {
    SampleOffsetsIn<int32_t>(g, turns, distance, count, dx2, dy2, out);
  }
}

// Copies the pixels at `offsets` of `bits` to `to`, three bytes each. Four-byte copies are
// cheaper; the fourth byte lands where the next pixel goes, and `to` has one byte to spare.
void Gather(const uint8_t* bits, size_t size, const int32_t* offsets, int count, uint8_t* to) {
  for (int k = 0; k < count; ++k, to += 3) {
    const size_t at = static_cast<size_t>(offsets[k]);
    if (at + 4 <= size) {
      std::memcpy(to, bits + at, 4);
    } else {
      std::memcpy(to, bits + at, 3);
    }
  }
}

}  // namespace

// The old picture twists around the centre, more the nearer the centre, and melts into the new
// one, which untwists into place. The frame is made in tiles, so that the rotated reads of both
// pictures stay within a small part of them, and a line of a tile at a time: offsets, gathers,
// then one vector blend.
void LibraryEffect::Whirl(const SpriteImage& old, const SpriteImage& next, SpriteImage& out, int progress) const {
  const Rect& r = area_;
  const double p = static_cast<double>(progress) / kProgressOne;
  const double twist = Param(0, 540, 0, 3600) * kPi / 180.0;
  const int w = Width(r), h = Height(r);
  const double radius = std::hypot(w / 2.0, h / 2.0) + 1.0;
  const int weight = static_cast<int>(p * p * (3 - 2 * p) * 255);
  // The turn depends on the distance only: a sine and cosine per whole pixel of distance, for
  // the old picture turning away and the new one turning into place.
  const int steps = static_cast<int>(radius) + 2;
  Turns turn_old, turn_new;
  for (Turns* t : {&turn_old, &turn_new}) {
    t->cos_v.resize(static_cast<size_t>(steps));
    t->sin_v.resize(static_cast<size_t>(steps));
  }
  for (int d = 0; d < steps; ++d) {
    const double f = std::max(0.0, 1.0 - d / radius);
    const double a_old = p * twist * f * f, a_new = -(1.0 - p) * twist * f * f;
    turn_old.cos_v[static_cast<size_t>(d)] = static_cast<int32_t>(std::lround(std::cos(a_old) * 65536));
    turn_old.sin_v[static_cast<size_t>(d)] = static_cast<int32_t>(std::lround(std::sin(a_old) * 65536));
    turn_new.cos_v[static_cast<size_t>(d)] = static_cast<int32_t>(std::lround(std::cos(a_new) * 65536));
    turn_new.sin_v[static_cast<size_t>(d)] = static_cast<int32_t>(std::lround(std::sin(a_new) * 65536));
  }
  // Coordinates relative to the centre in half pixels, so that even sizes turn about the middle.
  auto geometry = [&r](const SpriteImage& image) {
    return SampleGeometry{r.left + r.right,   r.top + r.bottom,   r.left, r.top, r.right, r.bottom,
                          image.Height() - 1, image.bitmap.stride};
  };
  const SampleGeometry g_new = geometry(next), g_old = geometry(old);
  // At either end one picture has no weight: its reads are left out.
  const bool use_new = weight > 0, use_old = weight < 255;
  constexpr int kTileW = 64, kTileH = 16;
  int32_t offsets[kTileW];
  uint8_t from_new[kTileW * 3 + 1], from_old[kTileW * 3 + 1];
  for (int ty = r.top; ty <= r.bottom; ty += kTileH) {
    for (int tx = r.left; tx <= r.right; tx += kTileW) {
      const int count = std::min(kTileW, r.right + 1 - tx);
      const size_t bytes = static_cast<size_t>(count) * 3;
      for (int y = ty; y <= std::min(r.bottom, ty + kTileH - 1); ++y) {
        const int64_t dy2 = 2 * int64_t{y} - (r.top + r.bottom), dx2 = 2 * int64_t{tx} - (r.left + r.right);
        const uint16_t* distance =
            &per_pixel_[static_cast<size_t>(y - r.top) * static_cast<size_t>(w) + static_cast<size_t>(tx - r.left)];
        if (use_new) {
          SampleOffsets(g_new, turn_new, distance, count, dx2, dy2, offsets);
          Gather(next.bitmap.bits.data(), next.bitmap.bits.size(), offsets, count, from_new);
        }
        if (use_old) {
          SampleOffsets(g_old, turn_old, distance, count, dx2, dy2, offsets);
          Gather(old.bitmap.bits.data(), old.bitmap.bits.size(), offsets, count, from_old);
        }
        // new x w + old x (255 - w), which at the ends is one picture as it is.
        if (use_new && use_old) blend::ConstRow(from_new, from_old, bytes, weight);
        std::memcpy(out.bitmap.Row(y) + static_cast<size_t>(tx) * 3, use_old ? from_old : from_new, bytes);
      }
    }
  }
}

// A band of rippling sine waves travels from left to right: ahead of it the old picture, behind
// it the new one, and within it both, shifted sideways by the waves and blended.
void LibraryEffect::TravellingWave(const SpriteImage& old, const SpriteImage& next, SpriteImage& out,
                                   int progress) const {
  const Rect& r = area_;
  const int amplitude = Param(0, 24, 0, 200);
  const int wavelength = Param(1, 96, 8, 2000);
  const double p = static_cast<double>(progress) / kProgressOne;
  const double band = wavelength;
  const double front = r.left - band + p * (Width(r) + 2 * band);
  const int band_left = std::max(r.left, static_cast<int>(std::floor(front - band)));
  const int band_right = std::min(r.right, static_cast<int>(std::ceil(front)));
  std::vector<double> swell;  // sin(pi x rel) for the columns within the band
  for (int x = band_left; x <= band_right; ++x) {
    const double rel = std::clamp((front - x) / band, 0.0, 1.0);
    swell.push_back(std::sin(kPi * rel));
  }
  for (int y = r.top; y <= r.bottom; ++y) {
    // Left of the band: the new picture; right of it: the old.
    const int new_end = std::min(band_left - 1, r.right);
    if (new_end >= r.left) CopySpan(next, out, r.left, y, r.left, y, new_end - r.left + 1);
    const int old_begin = std::max(band_right + 1, r.left);
    if (old_begin <= r.right) CopySpan(old, out, old_begin, y, old_begin, y, r.right - old_begin + 1);
    const double wave = amplitude * std::sin(2 * kPi * (y - r.top) / wavelength + p * 4 * kPi);
    uint8_t* row = out.bitmap.Row(y);
    for (int x = band_left; x <= band_right; ++x) {
      const double rel = std::clamp((front - x) / band, 0.0, 1.0);
      const int shifted =
          std::clamp(x + static_cast<int>(wave * swell[static_cast<size_t>(x - band_left)]), r.left, r.right);
      BlendPixel(row + static_cast<size_t>(x) * 3, PixelAt(next, shifted, y), PixelAt(old, shifted, y),
                 static_cast<int>(rel * 255));
    }
  }
}

// Snow: a flurry thickens into a white haze over the old picture, the new one shows through
// as the haze lifts, and the flakes thin out and are gone at the end.
void LibraryEffect::Snow(const SpriteImage& old, const SpriteImage& next, SpriteImage& out, int progress) const {
  const Rect& r = area_;
  const int flakes = Param(0, 400, 0, 5000);
  const double p = static_cast<double>(progress) / kProgressOne;
  const double swell = std::sin(kPi * p);
  const int fade = static_cast<int>(p * p * (3 - 2 * p) * 255);  // new over old
  const int haze = static_cast<int>(0.7 * swell * 255);          // white over both
  const size_t begin = static_cast<size_t>(r.left) * 3, bytes = static_cast<size_t>(Width(r)) * 3;
  for (int y = r.top; y <= r.bottom; ++y) {
    blend::FadeUnderHaze(next.bitmap.Row(y) + begin, old.bitmap.Row(y) + begin, out.bitmap.Row(y) + begin, bytes, fade,
                         255 - haze, haze);
  }
  const int w = Width(r), h = Height(r);
  const double shown = (1.0 - p * p * p * p) * (0.35 + 0.65 * swell);  // share of the flakes falling now
  for (int i = 0; i < flakes; ++i) {
    const uint32_t k = static_cast<uint32_t>(i);
    if (Hash01(k * 3 + 1) >= shown) continue;
    const double speed = 1.0 + 2.0 * Hash01(k * 5 + 2);
    const int size = 2 + static_cast<int>(Hash(k) % 3);
    const double fall = std::fmod(Hash01(k * 11 + 5) * (h + size) + p * speed * h, static_cast<double>(h + size));
    const int fy = r.top + static_cast<int>(fall) - size;
    const int fx = r.left + static_cast<int>(Hash01(k * 13 + 7) * w + 8 * std::sin(p * 6 * kPi + Hash01(k) * 2 * kPi));
    for (int y = std::max(fy, r.top); y < std::min(fy + size, r.bottom + 1); ++y) {
      for (int x = std::max(fx, r.left); x < std::min(fx + size, r.right + 1); ++x) {
        std::memset(out.bitmap.Row(y) + static_cast<size_t>(x) * 3, 0xFF, 3);
      }
    }
  }
}

}  // namespace kv::fx
