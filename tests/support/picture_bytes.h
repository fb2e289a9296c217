// Picture files made byte by byte for tests: BMP files of every layout, and PNG and JPEG files
// written through their libraries. Colours are 0xRRGGBB, pixels given top row first.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv::testing {

using PixelFn = std::function<uint32_t(int x, int y)>;

struct BmpLayout {
  int32_t width = 1;
  int32_t height = 1;  // negative: stored top-down
  uint16_t bit_count = 24;
  uint32_t compression = 0;
  uint32_t header_size = 40;
  std::vector<uint32_t> palette;  // 0xRRGGBB
  std::vector<uint32_t> masks;    // red, green, blue bit fields, written behind the header
  std::optional<uint32_t> colours_used;
  std::optional<uint32_t> pixel_offset;  // default: right behind the palette
  std::string pixels;                    // the pixel data exactly as stored
};
std::string MakeBmp(const BmpLayout& layout);

// Stored rows (bottom-up unless top_down, each padded to 4 bytes) of a 24-bit picture.
std::string Rows24(int width, int height, const PixelFn& colour, bool top_down = false);
// Stored rows of an indexed picture of 1, 4 or 8 bits; `index` gives each pixel's index.
std::string RowsIndexed(int width, int height, int bits, const std::function<int(int x, int y)>& index,
                        bool top_down = false);

// A whole 24-bit BMP file.
std::string Bmp24(int width, int height, const PixelFn& colour);
// An 8-bit palette BMP file.
std::string Bmp8(int width, int height, const std::vector<uint32_t>& palette,
                 const std::function<int(int x, int y)>& index);

// PNG files through libpng's writer; alpha given per pixel (255 opaque) when `alpha` is set.
std::string Png(int width, int height, const PixelFn& colour, const std::function<int(int x, int y)>& alpha = {});
// A baseline JPEG through libjpeg (quality 100, no chroma subsampling).
std::string Jpeg(int width, int height, const PixelFn& colour, bool greyscale = false);
// A flat CMYK JPEG (with the Adobe marker libjpeg writes), samples stored as given: 0xCCMMYYKK.
std::string JpegCmyk(int width, int height, uint32_t cmyk);

}  // namespace kv::testing
