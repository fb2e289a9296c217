// Reading and writing 24-bit BMP files.
#include "archive/bmp24.h"

namespace kv {

namespace {

// Reads `width` bytes from `at` as a little-endian number by folding from the highest byte down:
// bytes 36 00 00 00 give 54. The caller must make sure the bytes exist.
uint32_t Le(std::span<const uint8_t> b, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
  return v;
}

// Appends the lowest byte first.
void PutLe(std::vector<uint8_t>& out, uint32_t v, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::optional<Bmp24View> ParseBmp24(std::span<const uint8_t> file) {
  constexpr size_t kHeaders = 14 + 40;
  // The 54 bytes of the two headers cover every field read below, so no Le call runs past the end.
  if (file.size() < kHeaders || file[0] != 'B' || file[1] != 'M') return std::nullopt;
  const uint32_t pixel_offset = Le(file, 10, 4);
  const uint32_t info_size = Le(file, 14, 4);
  const int32_t width = static_cast<int32_t>(Le(file, 18, 4));
  const int32_t height = static_cast<int32_t>(Le(file, 22, 4));  // negative: top-down rows
  const uint32_t planes = Le(file, 26, 2);
  const uint32_t bit_count = Le(file, 28, 2);
  const uint32_t compression = Le(file, 30, 4);
  if (info_size < 40 || planes != 1 || bit_count != 24 || compression != 0) return std::nullopt;
  // A height below 1 is rejected, so files with top-down rows are refused.
  if (width < 1 || width > 65535 || height < 1 || height > 65535) return std::nullopt;
  Bmp24View v;
  v.width = width;
  v.height = height;
  v.stride = Dib24Stride(width);
  const uint64_t need = static_cast<uint64_t>(v.stride) * static_cast<uint64_t>(height);
  // pixel_offset is checked against the size first, so that file.size() - pixel_offset cannot
  // wrap. The rows are located by that offset alone, which lets larger info headers through.
  if (pixel_offset < kHeaders || pixel_offset > file.size() || file.size() - pixel_offset < need) return std::nullopt;
  v.bits = file.data() + pixel_offset;
  return v;
}

std::vector<uint8_t> WriteBmp24(const Dib24Picture& picture) {
  // picture.pixels must hold at least stride × height bytes, since that many are copied.
  const uint32_t image_size = static_cast<uint32_t>(picture.stride) * static_cast<uint32_t>(picture.height);
  std::vector<uint8_t> out;
  out.reserve(54 + image_size);
  out.push_back('B');
  out.push_back('M');
  // The file size is the 54 header bytes plus the rows.
  PutLe(out, 54 + image_size, 4);
  PutLe(out, 0, 4);
  // The rows start right after the headers: a 24-bit picture has no palette.
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<uint32_t>(picture.width), 4);
  PutLe(out, static_cast<uint32_t>(picture.height), 4);
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  PutLe(out, 0, 4);
  PutLe(out, image_size, 4);
  PutLe(out, 2835, 4);  // 72 dots per inch
  PutLe(out, 2835, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  out.insert(out.end(), picture.pixels.begin(), picture.pixels.begin() + image_size);
  return out;
}

}  // namespace kv
