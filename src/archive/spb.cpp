// SPB decoder and encoder.
#include "archive/spb.h"

#include <algorithm>
#include <cstring>
#include <memory>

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

  // Tops the accumulator up to more than 56 bits.
  void Refill() {
    if (end - next >= 8) {
      uint64_t word;
      std::memcpy(&word, next, 8);
      bits |= __builtin_bswap64(word) >> count;
      const int take = (63 - count) >> 3;
      next += take;
      count += take * 8;
      return;
    }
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

// Adds (k + 1) / 2 for odd k, subtracts k / 2 for even k.
inline uint8_t ApplyDifference(uint8_t c, uint32_t k) {
  const uint32_t magnitude = (k + 1) >> 1;
  const uint32_t negate = (k & 1) - 1;  // all ones for even k
  return static_cast<uint8_t>(c + ((magnitude ^ negate) - negate));
}

// One plane's values in walk order (`count` of them, and up to three more from the last
// group), leaving the bit source after the plane.
void DecodePlane(OnesPaddedBits& in, uint8_t* values, size_t count) {
  in.Refill();
  uint8_t c = static_cast<uint8_t>(in.Take(8));
  values[0] = c;
  for (size_t i = 1; i < count; i += 4) {
    in.Refill();  // a group takes at most 3 + 1 + 4 * 8 bits
    const uint32_t code = in.Take(3);
    uint8_t* v = values + i;
    if (code == 0) {
      std::memset(v, c, 4);
      continue;
    }
    const int m = code == 7 ? 1 + static_cast<int>(in.Take(1)) : static_cast<int>(code) + 2;
    const uint32_t group = in.Take(4 * m);
    if (m == 8) {
      v[0] = static_cast<uint8_t>(group >> 24);
      v[1] = static_cast<uint8_t>(group >> 16);
      v[2] = static_cast<uint8_t>(group >> 8);
      v[3] = c = static_cast<uint8_t>(group);
      continue;
    }
    const uint32_t mask = (1u << m) - 1;
    v[0] = c = ApplyDifference(c, (group >> (3 * m)) & mask);
    v[1] = c = ApplyDifference(c, (group >> (2 * m)) & mask);
    v[2] = c = ApplyDifference(c, (group >> m) & mask);
    v[3] = c = ApplyDifference(c, group & mask);
  }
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
  // The planes are decoded in walk order first, then laid out in rows together: the walk's
  // turns and 3-byte steps stay out of the bit reader's loop.
  const size_t width = static_cast<size_t>(size.width);
  const size_t count = width * static_cast<size_t>(size.height);
  const size_t plane_room = count + 3;
  std::unique_ptr<uint8_t[]> values(new uint8_t[3 * plane_room]);
  for (int plane = 0; plane < 3; ++plane) DecodePlane(in, values.get() + plane * plane_room, count);
  const uint8_t* blue = values.get();
  const uint8_t* green = blue + plane_room;
  const uint8_t* red = green + plane_room;
  for (int y = 0; y < size.height; ++y) {
    uint8_t* row = bits + (size.height - 1 - y) * stride;
    const size_t first = static_cast<size_t>(y) * width;
    if (y % 2 == 0) {
      for (size_t x = 0; x < width; ++x) {
        row[3 * x] = blue[first + x];
        row[3 * x + 1] = green[first + x];
        row[3 * x + 2] = red[first + x];
      }
    } else {
      // Odd rows run right to left.
      const size_t last = first + width - 1;
      for (size_t x = 0; x < width; ++x) {
        row[3 * x] = blue[last - x];
        row[3 * x + 1] = green[last - x];
        row[3 * x + 2] = red[last - x];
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
