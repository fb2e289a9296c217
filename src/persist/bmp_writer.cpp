// The BMP writer.
#include "persist/bmp_writer.h"

#include <cstdint>

namespace kv {

namespace {

// Little-endian: the low byte goes first, and any bits above the lowest 16 are dropped.
void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::string EncodeBmp(const DibBitmap& b) {
  // Only 24-bit and 8-bit bitmaps are written; anything else, like a missing bitmap, gives an
  // empty string.
  if (!b.present || (b.bit_count != 24 && b.bit_count != 8)) return {};
  const uint32_t palette_bytes = b.bit_count == 8 ? 1024u : 0u;
  // Pixel data starts after both headers and the palette: 14 + 40 + 1024 = 1078 for 8 bits, 54 for
  // 24 bits.
  const uint32_t offset = 14 + 40 + palette_bytes;
  const auto image_bytes = static_cast<uint32_t>(b.bits.size());
  std::string out;
  out.reserve(offset + image_bytes);
  out += "BM";
  Put32(out, offset + image_bytes);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(b.width));
  Put32(out, static_cast<uint32_t>(b.height));
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(b.bit_count));
  Put32(out, 0);  // uncompressed
  Put32(out, image_bytes);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, b.bit_count == 8 ? 256 : 0);
  Put32(out, 0);
  if (palette_bytes != 0) {
    std::string palette(b.palette.begin(), b.palette.end());
    // The held palette is padded with zeros or cut to exactly 256 four-byte entries.
    palette.resize(palette_bytes, '\0');
    out += palette;
  }
  out.append(reinterpret_cast<const char*>(b.bits.data()), b.bits.size());
  return out;
}

}  // namespace kv
