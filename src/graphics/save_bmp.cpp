// The BMP writer.
#include "graphics/save_bmp.h"

#include <cstdint>

#include "host/engine.h"

namespace kv {

namespace {

// Values are written little-endian, low byte first, so 0x1234 becomes the bytes 0x34, 0x12.
void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8 & 0xFF));
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::string EncodeBmp(const DibBitmap& bitmap) {
  // Requiring the pixel bytes to equal image_size keeps the header's file size equal to the bytes
  // actually written.
  if (!bitmap.present || bitmap.bits.size() != static_cast<size_t>(bitmap.image_size)) return {};
  const bool palette = bitmap.bit_count == 8;
  // An 8-bit picture always carries its whole 256-entry palette here (colours used is 0).
  const uint32_t palette_bytes = palette ? 256 * 4 : 0;
  // 54 is the 14-byte file header plus the 40-byte info header, so an 8-bit picture's pixels start
  // at 1078.
  const uint32_t offset = 54 + palette_bytes;
  const uint32_t file_size = offset + static_cast<uint32_t>(bitmap.image_size);
  std::string out;
  out.reserve(file_size);
  out += "BM";
  Put32(out, file_size);
  Put32(out, 0);  // two reserved words
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(bitmap.width));
  // A positive height marks the rows as bottom-up, which is how they are stored.
  Put32(out, static_cast<uint32_t>(bitmap.height));
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bitmap.bit_count));
  Put32(out, 0);  // compression
  Put32(out, 0);  // image size
  Put32(out, 0);  // pixels per metre
  Put32(out, 0);
  Put32(out, 0);  // colours used
  Put32(out, 0);  // colours important
  if (palette) {
    for (size_t i = 0; i < palette_bytes; ++i) {
      // A palette shorter than 1024 bytes is padded with zeros.
      out.push_back(i < bitmap.palette.size() ? static_cast<char>(bitmap.palette[i]) : '\0');
    }
  }
  out.append(reinterpret_cast<const char*>(bitmap.bits.data()), bitmap.bits.size());
  return out;
}

bool SaveBmp(Engine& e, const DibBitmap& bitmap, std::string_view name) {
  std::string bytes = EncodeBmp(bitmap);
  if (bytes.empty()) return false;
  return e.files.WriteWritable(name, bytes);
}

}  // namespace kv
