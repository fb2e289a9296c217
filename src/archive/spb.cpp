// SPB decoder and encoder.
#include "archive/spb.h"

#include <algorithm>
#include <cstring>

#include "archive/bit_writer.h"

namespace kv {

namespace {

constexpr int kMaxSide = 65535;

// Bits most significant first from a 64-bit accumulator; past the end of the input every byte
// reads as 0xFF.
struct OnesPaddedBits {
  const uint8_t* next;
  const uint8_t* end;
  uint64_t bits = 0;
  int count = 0;

  void Refill() {
    while (count <= 56) {
      uint64_t b = next < end ? *next++ : 0xFF;
      bits |= b << (56 - count);
      count += 8;
    }
  }
  uint32_t Take(int n) {
    uint32_t v = static_cast<uint32_t>(bits >> (64 - n));
    bits <<= n;
    count -= n;
    return v;
  }
};

// Groups of four values per plane after its first value.
uint64_t GroupsPerPlane(uint64_t pixels) { return pixels <= 1 ? 0 : (pixels - 1 + 3) / 4; }

// The serpentine walk over one plane of bottom-up rows.
class Walk {
 public:
  Walk(uint8_t* bits, ptrdiff_t stride, int width, int height, int plane)
      : bits_(bits), stride_(stride), width_(width), height_(height), plane_(plane) {
    p_ = Row(0);
    step_ = 3;
    left_ = width;
  }
  bool Done() const { return row_ >= height_; }
  // Values the current row still takes before the walk turns.
  int Left() const { return left_; }
  // Stores without looking for the end of the row (the caller checked Left()).
  void PutInRow(uint8_t v) {
    *p_ = v;
    p_ += step_;
    --left_;
  }
  void Put(uint8_t v) {
    if (row_ >= height_) return;
    *p_ = v;
    Advance();
  }
  // Moves on after a value, turning into the next row at either end.
  void Advance() {
    p_ += step_;
    if (--left_ == 0) NextRow();
  }
  void NextRow() {
    ++row_;
    if (row_ >= height_) return;
    // Leaving at the right end starts the next row at its right end, and the other way round.
    p_ = Row(row_) + (step_ > 0 ? 3 * (width_ - 1) : 0);
    step_ = -step_;
    left_ = width_;
  }

 private:
  uint8_t* Row(int y) const { return bits_ + (height_ - 1 - y) * stride_ + plane_; }
  uint8_t* bits_;
  ptrdiff_t stride_;
  int width_, height_, plane_;
  uint8_t* p_ = nullptr;
  ptrdiff_t step_ = 3;
  int left_ = 0;
  int row_ = 0;
};

inline uint8_t ApplyDifference(uint8_t c, uint32_t k) {
  return static_cast<uint8_t>((k & 1) ? c + ((k + 1) >> 1) : c - (k >> 1));
}

}  // namespace

uint64_t SpbMaxStreamBytes(int width, int height) {
  // Per plane: the first value (8 bits), then per group a 3-bit code and four 8-bit values.
  const uint64_t pixels = static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0));
  const uint64_t bits = 32 + 3 * (8 + GroupsPerPlane(pixels) * 35);
  return (bits + 7) / 8;
}

std::optional<SpbSize> SpbCheckedSize(std::span<const uint8_t> input) {
  OnesPaddedBits in{input.data(), input.data() + input.size()};
  in.Refill();
  SpbSize size;
  size.width = static_cast<int>(in.Take(16));
  size.height = static_cast<int>(in.Take(16));
  if (size.width == 0 || size.height == 0) return std::nullopt;
  const uint64_t groups = GroupsPerPlane(static_cast<uint64_t>(size.width) * static_cast<uint64_t>(size.height));
  const uint64_t min_bits = 32 + 3 * (8 + 3 * groups);
  if (static_cast<uint64_t>(input.size()) * 8 < min_bits) return std::nullopt;
  return size;
}

void SpbDecodeInto(std::span<const uint8_t> input, SpbSize size, uint8_t* bits, ptrdiff_t stride) {
  OnesPaddedBits in{input.data(), input.data() + input.size()};
  in.Refill();
  in.Take(32);  // the size, already read by the caller
  for (int plane = 0; plane < 3; ++plane) {
    Walk walk(bits, stride, size.width, size.height, plane);
    in.Refill();
    uint8_t c = static_cast<uint8_t>(in.Take(8));
    walk.Put(c);
    while (!walk.Done()) {
      in.Refill();  // a group takes at most 3 + 1 + 4 * 8 bits
      uint32_t code = in.Take(3);
      if (code == 0) {
        if (walk.Left() >= 4) {
          for (int i = 0; i < 4; ++i) walk.PutInRow(c);
          if (walk.Left() == 0) walk.NextRow();
        } else {
          for (int i = 0; i < 4; ++i) walk.Put(c);
        }
        continue;
      }
      const int m = code == 7 ? 1 + static_cast<int>(in.Take(1)) : static_cast<int>(code) + 2;
      uint8_t v[4];
      if (m == 8) {
        for (int i = 0; i < 4; ++i) v[i] = static_cast<uint8_t>(in.Take(8));
        c = v[3];
      } else {
        for (int i = 0; i < 4; ++i) v[i] = c = ApplyDifference(c, in.Take(m));
      }
      if (walk.Left() >= 4) {
        for (int i = 0; i < 4; ++i) walk.PutInRow(v[i]);
        if (walk.Left() == 0) walk.NextRow();
      } else {
        for (int i = 0; i < 4; ++i) walk.Put(v[i]);
      }
    }
  }
}

std::optional<Dib24Picture> SpbDecode(std::span<const uint8_t> input) {
  auto size = SpbCheckedSize(input);
  if (!size) return std::nullopt;
  Dib24Picture pic;
  pic.width = size->width;
  pic.height = size->height;
  pic.stride = Dib24Stride(size->width);
  pic.pixels.assign(static_cast<size_t>(pic.stride) * static_cast<size_t>(pic.height), 0);
  SpbDecodeInto(input, *size, pic.pixels.data(), pic.stride);
  return pic;
}

namespace {

// Marks a step that no difference of 7 bits or fewer makes: the group stores values.
constexpr uint32_t kNeedsValue = 256;

// The smallest difference code taking `from` to `to`.
uint32_t DifferenceCode(uint8_t from, uint8_t to) {
  uint32_t d = static_cast<uint8_t>(to - from);
  if (d == 0) return 0;
  uint32_t up = d <= 64 ? 2 * d - 1 : kNeedsValue;         // odd codes add up to 64
  uint32_t down = d >= 193 ? 2 * (256 - d) : kNeedsValue;  // even codes subtract up to 63
  return up < down ? up : down;
}

int WidthOf(uint32_t k) {
  int m = 1;
  while (m < 8 && k >= (1u << m)) ++m;
  return m;
}

}  // namespace

std::vector<uint8_t> SpbEncode(const uint8_t* bits, ptrdiff_t stride, int width, int height) {
  BitWriter out;
  out.Put(static_cast<uint32_t>(width), 16);
  out.Put(static_cast<uint32_t>(height), 16);
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return out.Finish();

  // The values of a plane in walk order, gathered with the decoder's own walk over a copy.
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> order(count);
  for (int plane = 0; plane < 3; ++plane) {
    size_t n = 0;
    {
      // Walk the source rows the way the decoder walks its output.
      int y = 0, x = 0, dir = 1;
      auto at = [&](int yy, int xx) { return bits[(height - 1 - yy) * stride + 3 * xx + plane]; };
      order[n++] = at(0, 0);
      x = 1;
      if (x >= width) {
        ++y;
        x = width - 1;
        dir = -1;
      }
      while (n < count) {
        order[n++] = at(y, x);
        x += dir;
        if (x < 0) {
          ++y;
          x = 0;
          dir = 1;
        } else if (x >= width) {
          ++y;
          x = width - 1;
          dir = -1;
        }
      }
    }
    uint8_t c = order[0];
    out.Put(c, 8);
    for (size_t i = 1; i < count; i += 4) {
      uint8_t v[4];
      for (int j = 0; j < 4; ++j)
        v[j] = i + static_cast<size_t>(j) < count ? order[i + static_cast<size_t>(j)] : (j ? v[j - 1] : c);
      uint32_t k[4];
      int m = 1;
      bool same = true;
      uint8_t prev = c;
      for (int j = 0; j < 4; ++j) {
        k[j] = DifferenceCode(prev, v[j]);
        same = same && k[j] == 0;
        m = std::max(m, k[j] == kNeedsValue ? 8 : WidthOf(k[j]));
        prev = v[j];
      }
      if (same) {
        out.Put(0, 3);
      } else if (m <= 2) {
        out.Put(7, 3);
        out.Put(static_cast<uint32_t>(m - 1), 1);
      } else {
        out.Put(static_cast<uint32_t>(m - 2), 3);
      }
      if (!same) {
        for (int j = 0; j < 4; ++j) out.Put(m == 8 ? v[j] : k[j], m);
      }
      c = v[3];
    }
  }
  return out.Finish();
}

}  // namespace kv
