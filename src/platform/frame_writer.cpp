// PNG (through libpng) and BMP frame files.
#include "platform/frame_writer.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace kv {

namespace {

// Compares the last four characters after folding ASCII capitals, so "SHOT.PNG" and "shot.Png"
// both count; a name shorter than four characters is never PNG.
bool EndsWithPng(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return ext == ".png";
}

// Put16 and Put32 store the value little-endian at byte offset `at`, as the BMP header fields
// need; `b` must already be long enough.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

bool WriteBmp(const std::string& path, const FrameView& f) {
  // Each BMP row is padded to a multiple of four bytes: width 5 gives 15 bytes of pixels and a row
  // of (15 + 3) & ~3 = 16.
  const uint32_t row = static_cast<uint32_t>((f.width * 3 + 3) & ~3);
  const uint32_t image = row * static_cast<uint32_t>(f.height);
  // A 14-byte file header followed by a 40-byte info header, so the pixels start at offset 54; the
  // fields not set here stay zero.
  std::vector<uint8_t> header(54, 0);
  header[0] = 'B';
  header[1] = 'M';
  Put32(header, 2, 54 + image);
  Put32(header, 10, 54);
  Put32(header, 14, 40);
  Put32(header, 18, static_cast<uint32_t>(f.width));
  Put32(header, 22, static_cast<uint32_t>(f.height));
  Put16(header, 26, 1);
  Put16(header, 28, 24);
  Put32(header, 34, image);
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  // Zeroed once; each row copies only width * 3 bytes over its start, so the padding stays zero
  // while the source stride may differ from `row`.
  std::vector<char> padded(row, 0);
  for (int y = 0; y < f.height; ++y) {  // the frame is bottom-up already, as BMP wants
    std::memcpy(padded.data(), f.pixels + static_cast<size_t>(y) * static_cast<size_t>(f.stride),
                static_cast<size_t>(f.width) * 3);
    out.write(padded.data(), static_cast<std::streamsize>(row));
  }
  return static_cast<bool>(out);
}

bool WritePng(const std::string& path, const FrameView& f) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(f.width) * 3);
  // libpng reports errors by jumping back here with setjmp returning nonzero; both structures and
  // the file are released, and a partly written file may remain.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(f.width), static_cast<png_uint_32>(f.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The frame is stored bottom-up with each pixel's three bytes in the reverse of PNG's RGB order,
  // so rows are written from the last up and bytes 0 and 2 are swapped.
  for (int y = f.height - 1; y >= 0; --y) {  // top row first
    const uint8_t* src = f.pixels + static_cast<size_t>(y) * static_cast<size_t>(f.stride);
    for (int x = 0; x < f.width; ++x) {
      rgb[static_cast<size_t>(x) * 3] = src[x * 3 + 2];
      rgb[static_cast<size_t>(x) * 3 + 1] = src[x * 3 + 1];
      rgb[static_cast<size_t>(x) * 3 + 2] = src[x * 3];
    }
    png_write_row(png, rgb.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // The result of fclose decides success, since buffered bytes reach the file only then.
  return std::fclose(file) == 0;
}

}  // namespace

bool WriteFrameFile(const std::string& path, const FrameView& frame, std::string* error) {
  // A frame with no pixels or no area is reported as nothing having been presented yet.
  if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) {
    if (error) *error = "no frame has been presented";
    return false;
  }
  bool ok = EndsWithPng(path) ? WritePng(path, frame) : WriteBmp(path, frame);
  if (!ok && error) *error = "cannot write " + path;
  return ok;
}

}  // namespace kv
