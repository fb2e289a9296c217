/*
 * Builds picture files as byte strings. BMP files are put together in two steps: Rows24 and
 * RowsIndexed make the stored pixel rows, each padded to a 4-byte multiple, and MakeBmp places the
 * file header, bitmap header, masks and palette in front of any pixel bytes. Bmp24 and Bmp8 join
 * the two steps with default layouts. PNG output goes through libpng's simplified writer, and JPEG
 * output through libjpeg compressing into a memory buffer. In every writer the colour callback is
 * asked for each pixel by (x, y) with y = 0 as the top row.
 */
#include "support/picture_bytes.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// jpeglib.h needs stdio.h and stddef.h before it.
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace kv::testing {

namespace {

// Little-endian, low byte first: 0x1234 gives 0x34 then 0x12.
void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8 & 0xFF));
}
// The low half is written first, so 0x11223344 gives bytes 44 33 22 11.
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
// Bits per row are rounded up to a multiple of 32 and returned in bytes. At 24 bits, width 3 is 72
// bits, giving 12 bytes. At 4 bits, width 5 is 20 bits, giving 4 bytes.
int Stride(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

}  // namespace

std::string MakeBmp(const BmpLayout& b) {
  std::string head;
  // A 12-byte header uses the core layout: 16-bit width and height, and 3-byte palette entries.
  // Any other size gets the 40-byte info fields, padded with zeros up to header_size.
  const bool core = b.header_size == 12;
  const uint32_t entry = core ? 3 : 4;
  // The default pixel offset is 14 + header + 4 per mask + one entry per colour. An 8-bit file
  // with 256 colours and a 40-byte header gives 14 + 40 + 1024 = 1078.
  const uint32_t behind =
      14 + b.header_size + static_cast<uint32_t>(b.masks.size()) * 4 + static_cast<uint32_t>(b.palette.size()) * entry;
  const uint32_t offset = b.pixel_offset.value_or(behind);
  head += "BM";
  // The file size field is the pixel offset plus the pixel byte count.
  Put32(head, offset + static_cast<uint32_t>(b.pixels.size()));
  Put32(head, 0);
  Put32(head, offset);
  Put32(head, b.header_size);
  if (core) {
    // In the core layout the values are cut to 16 bits, so a negative height is stored as its
    // 16-bit two's complement.
    Put16(head, static_cast<uint32_t>(b.width));
    Put16(head, static_cast<uint32_t>(b.height));
    Put16(head, 1);
    Put16(head, b.bit_count);
  } else {
    Put32(head, static_cast<uint32_t>(b.width));
    Put32(head, static_cast<uint32_t>(b.height));
    Put16(head, 1);
    Put16(head, b.bit_count);
    Put32(head, b.compression);
    Put32(head, static_cast<uint32_t>(b.pixels.size()));
    // 2835 pixels per metre on both axes.
    Put32(head, 2835);
    Put32(head, 2835);
    Put32(head, b.colours_used.value_or(0));
    Put32(head, 0);
    while (head.size() < 14 + b.header_size) head.push_back('\0');
  }
  // Masks go after the padded header, so a header_size above 40 moves them back.
  for (uint32_t m : b.masks) Put32(head, m);
  // Each 0xRRGGBB colour is written blue, green, red, with a fourth zero byte only in the info
  // layout.
  for (uint32_t c : b.palette) {
    head.push_back(static_cast<char>(c & 0xFF));
    head.push_back(static_cast<char>(c >> 8 & 0xFF));
    head.push_back(static_cast<char>(c >> 16 & 0xFF));
    if (!core) head.push_back('\0');
  }
  // Pads with zeros up to the offset. A smaller pixel_offset cuts off the end of the header and
  // palette.
  head.resize(offset, '\0');
  return head + b.pixels;
}

std::string Rows24(int width, int height, const PixelFn& colour, bool top_down) {
  std::string out;
  const int stride = Stride(width, 24);
  for (int r = 0; r < height; ++r) {
    // By default the stored rows run bottom-up, so the first stored row is y = height - 1.
    int y = top_down ? r : height - 1 - r;
    std::string row;
    for (int x = 0; x < width; ++x) {
      uint32_t c = colour(x, y);
      // Bytes go in blue, green, red order, and the row is then zero-padded to the stride.
      row.push_back(static_cast<char>(c & 0xFF));
      row.push_back(static_cast<char>(c >> 8 & 0xFF));
      row.push_back(static_cast<char>(c >> 16 & 0xFF));
    }
    row.resize(static_cast<size_t>(stride), '\0');
    out += row;
  }
  return out;
}

std::string RowsIndexed(int width, int height, int bits, const std::function<int(int, int)>& index, bool top_down) {
  std::string out;
  const int stride = Stride(width, bits);
  for (int r = 0; r < height; ++r) {
    int y = top_down ? r : height - 1 - r;
    std::string row(static_cast<size_t>(stride), '\0');
    for (int x = 0; x < width; ++x) {
      int v = index(x, y);
      int bit = x * bits;
      // Going through unsigned char keeps the OR from depending on whether char is signed.
      auto& byte = reinterpret_cast<unsigned char&>(row[static_cast<size_t>(bit / 8)]);
      // The leftmost pixel takes the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by 0. At
      // 1 bit, x = 0 shifts by 7. Indices must be below 1 << bits.
      byte = static_cast<unsigned char>(byte | v << (8 - bits - bit % 8));
    }
    out += row;
  }
  return out;
}

std::string Bmp24(int width, int height, const PixelFn& colour) {
  BmpLayout b;
  b.width = width;
  b.height = height;
  b.pixels = Rows24(width, height, colour);
  return MakeBmp(b);
}

std::string Bmp8(int width, int height, const std::vector<uint32_t>& palette,
                 const std::function<int(int, int)>& index) {
  BmpLayout b;
  b.width = width;
  b.height = height;
  b.bit_count = 8;
  b.palette = palette;
  // Stores the palette length as the colour count in the header.
  b.colours_used = static_cast<uint32_t>(palette.size());
  b.pixels = RowsIndexed(width, height, 8, index);
  return MakeBmp(b);
}

std::string Png(int width, int height, const PixelFn& colour, const std::function<int(int, int)>& alpha) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  // An empty alpha callback gives RGB. A set one gives RGBA, with channels and the buffer size
  // following it.
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height * channels));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &pixels[static_cast<size_t>((y * width + x) * channels)];
      uint32_t c = colour(x, y);
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
      if (alpha) p[3] = static_cast<uint8_t>(alpha(x, y));
    }
  }
  // The first call, with a null buffer, only reports the needed size. The second writes the file,
  // and the string is cut to the size it really wrote.
  png_alloc_size_t size = 0;
  // A row stride of 0 lets libpng work out the row length from the width and format.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) throw std::runtime_error("png");
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr))
    throw std::runtime_error("png");
  out.resize(size);
  return out;
}

std::string Jpeg(int width, int height, const PixelFn& colour, bool greyscale) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = greyscale ? 1 : 3;
  cinfo.in_color_space = greyscale ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  // Set after jpeg_set_defaults, which would otherwise overwrite them. A factor of 1 on every
  // component means no chroma subsampling.
  for (int i = 0; i < cinfo.num_components; ++i) {
    cinfo.comp_info[i].h_samp_factor = 1;
    cinfo.comp_info[i].v_samp_factor = 1;
  }
  jpeg_start_compress(&cinfo, TRUE);
  // Sized for three channels. A greyscale image uses only the first width bytes.
  std::vector<uint8_t> row(static_cast<size_t>(width * 3));
  while (cinfo.next_scanline < cinfo.image_height) {
    int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < width; ++x) {
      uint32_t c = colour(x, y);
      if (greyscale) {
        // The greyscale sample is the low byte of the colour, so 0x808080 gives 0x80.
        row[static_cast<size_t>(x)] = static_cast<uint8_t>(c);
      } else {
        row[static_cast<size_t>(x * 3)] = static_cast<uint8_t>(c >> 16);
        row[static_cast<size_t>(x * 3 + 1)] = static_cast<uint8_t>(c >> 8);
        row[static_cast<size_t>(x * 3 + 2)] = static_cast<uint8_t>(c);
      }
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The bytes are copied out before the compressor is destroyed. The buffer that jpeg_mem_dest
  // allocated is then released with free.
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

std::string JpegCmyk(int width, int height, uint32_t cmyk) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  // Keeps the stored components as CMYK rather than the default conversion to YCCK, so the samples
  // are written as given.
  jpeg_set_colorspace(&cinfo, JCS_CMYK);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width * 4));
  for (int x = 0; x < width; ++x) {
    // Bytes go from high to low: 0x11223344 gives C 0x11, M 0x22, Y 0x33, K 0x44. The one row is
    // reused for every scanline.
    for (int k = 0; k < 4; ++k) row[static_cast<size_t>(x * 4 + k)] = static_cast<uint8_t>(cmyk >> (24 - 8 * k));
  }
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

}  // namespace kv::testing
