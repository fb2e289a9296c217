// BMP files. The engine of old read the headers and the palette and took the pixels "right
// behind the palette", trusting every field; here each field is checked against the data, and
// the depths and compressions that drawing cannot use are widened at load.
#include <algorithm>
#include <cstring>

#include "graphics/image_codecs.h"

namespace kv {

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

// RLE streams can describe a huge picture in a few bytes; such pictures are far smaller in
// games, so a bound here keeps a lying header from costing a large allocation.
constexpr int64_t kMaxRlePixels = int64_t{4096} * 4096;

struct Reader {
  std::string_view d;
  bool Has(size_t at, size_t n) const { return at <= d.size() && n <= d.size() - at; }
  uint32_t U16(size_t at) const {
    return static_cast<uint32_t>(static_cast<uint8_t>(d[at])) | static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1]))
                                                                    << 8;
  }
  uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }
  uint8_t U8(size_t at) const { return static_cast<uint8_t>(d[at]); }
};

// One colour channel described by a bit mask, scaled to 0...255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit Channel(uint32_t m) : mask(m) {
    if (m == 0) return;
    while (((m >> shift) & 1) == 0) ++shift;
    max = m >> shift;
  }
  uint8_t Get(uint32_t px) const {
    if (max == 0) return 0;
    uint64_t v = (px & mask) >> shift;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
  }
};

// Line of the picture (0 = top) that file row `r` holds.
int LineOf(int r, int height, bool top_down) { return top_down ? r : height - 1 - r; }

bool DecodeRle(const Reader& in, size_t at, size_t end, bool four_bit, bool top_down, DibBitmap& b) {
  int x = 0, r = 0;
  const int w = b.width, h = b.height;
  auto put = [&](uint8_t index) {
    if (x < w && r < h) b.Row(LineOf(r, h, top_down))[x] = index;
    ++x;
  };
  while (r < h) {
    if (at + 2 > end) return false;  // the stream ended before the picture did
    uint8_t count = in.U8(at), value = in.U8(at + 1);
    at += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(four_bit ? static_cast<uint8_t>(i & 1 ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++r;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // move right and down
      if (at + 2 > end) return false;
      x += in.U8(at);
      r += in.U8(at + 1);
      at += 2;
    } else {  // `value` literal pixels, padded to a 16-bit boundary
      size_t bytes = four_bit ? (value + 1u) / 2u : value;
      size_t padded = (bytes + 1) & ~size_t{1};
      if (at + padded > end) return false;
      for (int i = 0; i < value; ++i) {
        uint8_t byte = in.U8(at + static_cast<size_t>(four_bit ? i / 2 : i));
        put(four_bit ? static_cast<uint8_t>(i & 1 ? byte & 15 : byte >> 4) : byte);
      }
      at += padded;
    }
  }
  return true;
}

}  // namespace

bool DecodeBmp(std::string_view data, DecodedPicture& out) {
  out = DecodedPicture{};
  Reader in{data};
  // The signature is not checked: the engine never did, and games may rely on that.
  if (!in.Has(0, 18)) return false;
  const uint32_t header_size = in.U32(14);
  const bool core = header_size == 12;
  int64_t width, height;
  uint32_t bit_count, compression = kBiRgb, colours_used = 0;
  size_t header_end;
  if (core) {
    if (!in.Has(14, 12)) return false;
    width = static_cast<int16_t>(in.U16(18));
    height = static_cast<int16_t>(in.U16(20));
    bit_count = in.U16(24);
    header_end = 26;
  } else {
    // A header that claims a size below 40 (or an absurd one) is read as the 40-byte header
    // the engine always assumed.
    size_t size = (header_size >= 40 && header_size <= 1024) ? header_size : 40;
    if (!in.Has(14, 40)) return false;
    width = static_cast<int32_t>(in.U32(18));
    height = static_cast<int32_t>(in.U32(22));
    bit_count = in.U16(28);
    compression = in.U32(30);
    colours_used = in.U32(46);
    header_end = 14 + size;
  }
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (!PictureSizeAllowed(width, height)) return false;

  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};  // red, green, blue of a plain 16-bit file
  if (bit_count == 32 || bit_count == 24) {
    masks[0] = 0xFF0000;
    masks[1] = 0x00FF00;
    masks[2] = 0x0000FF;
  }
  size_t palette_at = header_end;
  if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
    if (bit_count != 16 && bit_count != 32) return false;
    size_t masks_at = 14 + 40;  // behind a 40-byte header, or inside a longer one
    if (!in.Has(masks_at, 12)) return false;
    for (int i = 0; i < 3; ++i) masks[i] = in.U32(masks_at + static_cast<size_t>(i) * 4);
    if (header_end < masks_at + 12) palette_at = masks_at + (compression == kBiAlphaBitfields ? 16 : 12);
  } else if (compression == kBiRle8) {
    if (bit_count != 8) return false;
  } else if (compression == kBiRle4) {
    if (bit_count != 4) return false;
  } else if (compression != kBiRgb) {
    return false;  // JPEG or PNG inside a BMP: no game writes them
  }
  if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 16 && bit_count != 24 && bit_count != 32)
    return false;

  // The palette: colours-used entries (all the depth allows when 0). More entries than the
  // depth can index are skipped over rather than stored past the palette.
  const size_t entry_size = core ? 3 : 4;
  const uint32_t depth_entries = bit_count <= 8 ? (1u << bit_count) : 0;
  uint64_t listed = colours_used != 0 ? colours_used : depth_entries;
  if (core) listed = depth_entries;
  const uint32_t used = static_cast<uint32_t>(std::min<uint64_t>(listed, depth_entries));
  if (!in.Has(palette_at, used * entry_size)) return false;
  const uint64_t behind_palette = palette_at + listed * entry_size;

  DibBitmap& b = out.bitmap;
  if (!CreateDib(b, static_cast<int32_t>(width), static_cast<int32_t>(height), bit_count <= 8 ? 8 : 24)) return false;
  for (uint32_t i = 0; i < used; ++i) {
    std::memcpy(&b.palette[i * 4], data.data() + palette_at + i * entry_size, 3);
  }

  // Where the pixels start: the header's pixel offset when it points at enough data, else
  // right behind the palette (which is where the engine always read them).
  const uint64_t offset_field = in.U32(10);
  if (compression == kBiRle8 || compression == kBiRle4) {
    if (width * height > kMaxRlePixels) {
      out = DecodedPicture{};
      return false;
    }
    uint64_t at = (offset_field >= header_end && offset_field < data.size()) ? offset_field : behind_palette;
    if (at >= data.size()) {
      out = DecodedPicture{};
      return false;
    }
    uint32_t packed = in.U32(34);
    size_t end = data.size();
    if (packed != 0 && packed < end - at) end = static_cast<size_t>(at + packed);
    if (!DecodeRle(in, static_cast<size_t>(at), end, compression == kBiRle4, top_down, b)) {
      out = DecodedPicture{};
      return false;
    }
    return true;
  }

  const uint64_t src_stride =
      static_cast<uint64_t>(DibStride(static_cast<int32_t>(width), static_cast<int32_t>(bit_count)));
  // The last row's padding may be missing: files cut there loaded fine before.
  const uint64_t needed =
      (static_cast<uint64_t>(height) - 1) * src_stride + (static_cast<uint64_t>(width) * bit_count + 7) / 8;
  uint64_t at;
  if (offset_field >= header_end && offset_field <= data.size() && data.size() - offset_field >= needed) {
    at = offset_field;
  } else if (behind_palette <= data.size() && data.size() - behind_palette >= needed) {
    at = behind_palette;
  } else {
    out = DecodedPicture{};
    return false;  // truncated
  }
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  const int w = static_cast<int>(width);
  for (int r = 0; r < static_cast<int>(height); ++r) {
    const uint8_t* src = reinterpret_cast<const uint8_t*>(data.data()) + at + static_cast<uint64_t>(r) * src_stride;
    uint8_t* dst = b.Row(LineOf(r, static_cast<int>(height), top_down));
    switch (bit_count) {
      case 1:
        for (int x = 0; x < w; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        for (int x = 0; x < w; ++x) dst[x] = (x & 1) ? (src[x >> 1] & 15) : (src[x >> 1] >> 4);
        break;
      case 8: std::memcpy(dst, src, static_cast<size_t>(w)); break;
      case 24:
        if (compression == kBiRgb) {
          std::memcpy(dst, src, static_cast<size_t>(w) * 3);
          break;
        }
        [[fallthrough]];
      default:
        for (int x = 0; x < w; ++x) {
          uint32_t px = bit_count == 16 ? (src[x * 2] | src[x * 2 + 1] << 8)
                                        : (src[x * 4] | src[x * 4 + 1] << 8 | src[x * 4 + 2] << 16 |
                                           static_cast<uint32_t>(src[x * 4 + 3]) << 24);
          dst[x * 3] = blue.Get(px);
          dst[x * 3 + 1] = green.Get(px);
          dst[x * 3 + 2] = red.Get(px);
        }
        break;
    }
  }
  return true;
}

}  // namespace kv
