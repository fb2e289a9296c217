// BMP files of every layout games use, and files that lie about themselves.
#include <gtest/gtest.h>

#include "graphics/image_codecs.h"
#include "support/picture_bytes.h"

namespace kv::testing {
namespace {

// Returns a pixel as 0xRRGGBB. An 8-bit pixel is looked up in the 4-byte palette entries; a 24-bit
// pixel is read directly. Both store blue, then green, then red.
uint32_t Colour(const DibBitmap& b, int x, int y) {
  const uint8_t* p = b.bit_count == 8 ? &b.palette[static_cast<size_t>(b.Row(y)[x]) * 4] : b.Row(y) + x * 3;
  return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
}

// ASSERT stops at the first wrong pixel and reports its coordinates.
void ExpectPicture(const DibBitmap& b, int w, int h, const PixelFn& expected) {
  ASSERT_TRUE(b.present);
  ASSERT_EQ(b.width, w);
  ASSERT_EQ(b.height, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) ASSERT_EQ(Colour(b, x, y), expected(x, y)) << "at " << x << "," << y;
  }
}

// With w = 13 and h = 5 every channel stays within a byte; (1,2), for example, gives 0x133C1D.
uint32_t Gradient(int x, int y) { return static_cast<uint32_t>((x * 19) << 16 | (y * 30) << 8 | (x * 7 + y * 11)); }

TEST(BmpDecoder, DepthsAndRowOrders) {
  const std::vector<uint32_t> palette16 = {0x000000, 0xff0000, 0x00ff00, 0x0000ff, 0x123456, 0xabcdef,
                                           0x777777, 0x010203, 0x102030, 0xfefefe, 0x800000, 0x008000,
                                           0x000080, 0x808000, 0x008080, 0xffffff};
  // 13 pixels at 24 bits are 39 bytes, padded to 40.
  const int w = 13, h = 5;  // odd width: every row carries padding
  auto index = [](int x, int y) { return (x * 3 + y) % 16; };
  struct Case {
    const char* name;
    BmpLayout layout;
    PixelFn expected;
  };
  std::vector<Case> cases;
  for (bool top_down : {false, true}) {
    BmpLayout b;
    b.width = w;
    // A negative height marks rows that are stored top row first.
    b.height = top_down ? -h : h;
    b.pixels = Rows24(w, h, Gradient, top_down);
    cases.push_back({top_down ? "24-bit top-down" : "24-bit bottom-up", b, Gradient});
  }
  for (int bits : {1, 4, 8}) {
    BmpLayout b;
    b.width = w;
    b.height = h;
    b.bit_count = static_cast<uint16_t>(bits);
    // Palette sizes are 2 entries for 1 bit and 16 for 4 bits; 8 bits are also held to 16, so the
    // same index function serves every depth.
    int entries = 1 << (bits > 4 ? 4 : bits);
    b.palette.assign(palette16.begin(), palette16.begin() + entries);
    if (bits == 8) b.colours_used = 16;  // a short palette: the rest of the 256 entries unused
    auto idx = [=](int x, int y) { return index(x, y) % entries; };
    b.pixels = RowsIndexed(w, h, bits, idx);
    cases.push_back({bits == 1   ? "1-bit"
                     : bits == 4 ? "4-bit"
                                 : "8-bit",
                     b, [=](int x, int y) { return palette16[static_cast<size_t>(idx(x, y))]; }});
  }
  {
    // 16 bits, default 5-5-5: each channel v of 31 becomes (v * 255 + 15) / 31.
    BmpLayout b;
    b.width = 3;
    b.height = 1;
    b.bit_count = 16;
    // 0x4210 splits into 16, 16 and 16, and each 16 becomes (16 * 255 + 15) / 31 = 132.
    const uint16_t px[3] = {0x7FFF, 0x4210, 0x001F};  // white; 16,16,16; blue
    for (uint16_t v : px) b.pixels += std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    // Pads the 6-byte row to 8.
    b.pixels += std::string(2, '\0');
    const uint32_t mid = (16 * 255 + 15) / 31;
    cases.push_back({"16-bit 555", b, [=](int x, int) {
                       return x == 0 ? 0xffffffu : x == 1 ? (mid << 16 | mid << 8 | mid) : 0x0000ffu;
                     }});
  }
  {
    // 16 bits with 5-6-5 bit fields: green 32 of 63 becomes (32 * 255 + 31) / 63.
    BmpLayout b;
    b.width = 2;
    b.height = 1;
    b.bit_count = 16;
    // Compression 3 reads the channels through the masks. 0xF800 fills red to 0xff0000, and 0x0400
    // is green 32, which becomes (32 * 255 + 31) / 63 = 130.
    b.compression = 3;
    b.masks = {0xF800, 0x07E0, 0x001F};
    const uint16_t px[2] = {0xF800, 0x0400};
    for (uint16_t v : px) b.pixels += std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    const uint32_t g = (32 * 255 + 31) / 63;
    cases.push_back({"16-bit 565", b, [=](int x, int) { return x == 0 ? 0xff0000u : g << 8; }});
  }
  {
    BmpLayout b;  // 32 bits, plain: blue, green, red, unused
    b.width = w;
    b.height = h;
    b.bit_count = 32;
    for (int r = 0; r < h; ++r) {
      for (int x = 0; x < w; ++x) {
        // Rows are written bottom-up, so row r holds picture line h - 1 - r; the fourth byte,
        // 0x55, must not reach the colour.
        uint32_t c = Gradient(x, h - 1 - r);
        b.pixels += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8 & 0xFF),
                                static_cast<char>(c >> 16 & 0xFF), '\x55'};
      }
    }
    cases.push_back({"32-bit", b, Gradient});
  }
  {
    BmpLayout b;  // the old 12-byte header with 3-byte palette entries
    // The 12-byte header uses 3-byte palette entries instead of 4-byte ones.
    b.header_size = 12;
    b.width = w;
    b.height = h;
    b.bit_count = 4;
    b.palette = palette16;
    b.pixels = RowsIndexed(w, h, 4, index);
    cases.push_back({"core header", b, [&](int x, int y) { return palette16[static_cast<size_t>(index(x, y))]; }});
  }
  {
    BmpLayout b;  // a version-5 header (124 bytes) with the pixel offset past a gap
    b.header_size = 124;
    b.width = w;
    b.height = h;
    // The offset 14 + 124 + 64 = 202 leaves 64 unused bytes after the header, so the decoder must
    // find the pixels through the offset.
    b.pixel_offset = 14 + 124 + 64;
    b.pixels = Rows24(w, h, Gradient);
    cases.push_back({"v5 header, gap before pixels", b, Gradient});
  }
  {
    BmpLayout b;  // a pixel offset of 0, as some tools write: the pixels follow the palette
    b.width = w;
    b.height = h;
    b.pixel_offset = 54;
    b.pixels = Rows24(w, h, Gradient);
    std::string file = MakeBmp(b);
    // Bytes 10..13 hold the pixel offset; zeroing them must still lead the decoder to the pixels
    // that follow the headers.
    file[10] = file[11] = file[12] = file[13] = 0;
    DecodedPicture out;
    ASSERT_TRUE(DecodeBmp(file, out));
    ExpectPicture(out.bitmap, w, h, Gradient);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedPicture out;
    ASSERT_TRUE(DecodeBmp(MakeBmp(c.layout), out));
    ExpectPicture(out.bitmap, c.layout.width, c.layout.height < 0 ? -c.layout.height : c.layout.height, c.expected);
    // None of these layouts yields an alpha plane.
    EXPECT_TRUE(out.alpha.empty());
  }
}

// A 4-bit picture is widened to 8 bits with a 256-entry palette, but each index keeps its value:
// here the row reads 0..7.
TEST(BmpDecoder, PaletteDepthsStayIndexedForColourKeys) {
  DecodedPicture out;
  BmpLayout b;
  b.width = 8;
  b.height = 1;
  b.bit_count = 4;
  b.palette = std::vector<uint32_t>(16, 0x112233);
  b.pixels = RowsIndexed(8, 1, 4, [](int x, int) { return x; });
  ASSERT_TRUE(DecodeBmp(MakeBmp(b), out));
  EXPECT_EQ(out.bitmap.bit_count, 8);
  EXPECT_EQ(out.bitmap.palette_count, 256);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(out.bitmap.Row(0)[x], x);
}

TEST(BmpDecoder, Rle8AndRle4) {
  const std::vector<uint32_t> palette = {0x000000, 0x110000, 0x002200, 0x000033, 0x444444, 0x555555};
  BmpLayout b;
  b.width = 4;
  b.height = 3;
  b.bit_count = 8;
  b.compression = 1;
  b.palette = palette;
  b.colours_used = static_cast<uint32_t>(palette.size());
  // Bottom row: a run of four 1s. Middle: literal 2 3 1 (padded), one 0. Top: move right by
  // 2, a run of two 3s, end of picture.
  b.pixels = std::string(
      "\x04\x01\x00\x00"
      "\x00\x03\x02\x03\x01\x00\x01\x00\x00\x00"
      "\x00\x02\x02\x00\x02\x03\x00\x01",
      22);
  DecodedPicture out;
  ASSERT_TRUE(DecodeBmp(MakeBmp(b), out));
  // Rows are listed from the top, so the first RLE row (four 1s) appears last.
  const int top[3][4] = {{0, 0, 3, 3}, {2, 3, 1, 0}, {1, 1, 1, 1}};
  ExpectPicture(out.bitmap, 4, 3, [&](int x, int y) { return palette[static_cast<size_t>(top[y][x])]; });

  b.width = 5;
  b.height = 2;
  b.bit_count = 4;
  b.compression = 2;
  // Bottom row: a run of 5 alternating 1,2. Top row: literal 3 4 5 (two bytes), a run 0 of 2.
  b.pixels = std::string(
      "\x05\x12\x00\x00"
      "\x00\x03\x34\x50\x02\x00\x00\x01",
      12);
  ASSERT_TRUE(DecodeBmp(MakeBmp(b), out));
  // The bottom RLE4 row (1,2,1,2,1) is listed second.
  const int top4[2][5] = {{3, 4, 5, 0, 0}, {1, 2, 1, 2, 1}};
  ExpectPicture(out.bitmap, 5, 2, [&](int x, int y) { return palette[static_cast<size_t>(top4[y][x])]; });
}

TEST(BmpDecoder, LyingAndBrokenFilesAreRefused) {
  BmpLayout good;
  good.width = 7;
  good.height = 4;
  good.pixels = Rows24(7, 4, Gradient);
  const std::string file = MakeBmp(good);
  // Returns the file with a 32-bit little-endian value written at byte `at`; 18 is the width, 22
  // the height and 30 the compression, and byte 28 is the bit count.
  auto with = [&](size_t at, uint32_t v) {
    std::string f = file;
    for (int i = 0; i < 4; ++i) f[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return f;
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  BmpLayout rle;
  rle.width = 4;
  rle.height = 2;
  rle.bit_count = 8;
  rle.compression = 1;
  rle.palette = {0, 0xffffff};
  // The first row fills and ends, then a lone count byte 4 breaks off the second row.
  rle.pixels = std::string("\x04\x01\x00\x00\x04", 5);  // ends inside the second row
  BmpLayout many_colours = good;
  many_colours.bit_count = 8;
  many_colours.pixels = RowsIndexed(7, 4, 8, [](int, int) { return 0; });
  // 0x40000000 entries at 4 bytes each is far beyond the file's length.
  many_colours.colours_used = 0x40000000;  // far more entries than the file holds
  const Case cases[] = {
      {"empty", ""},
      {"header only", file.substr(0, 30)},
      {"pixels cut short", file.substr(0, file.size() - 30)},
      {"zero width", with(18, 0)},
      {"zero height", with(22, 0)},
      {"negative width", with(18, static_cast<uint32_t>(-7))},
      {"huge width", with(18, 0x7FFFFFFF)},
      {"huge height", with(22, 0x80000000u)},
      {"beyond memory", with(22, 20000)},
      {"unknown depth",
       [&] {
         std::string f = file;
         f[28] = 7;
         return f;
       }()},
      {"unknown compression", with(30, 9)},
      {"RLE8 stream ends early", MakeBmp(rle)},
      {"colours used beyond the file", MakeBmp(many_colours)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedPicture out;
    EXPECT_FALSE(DecodeBmp(c.bytes, out));
    // A refusal must also leave no bitmap behind.
    EXPECT_FALSE(out.bitmap.present);
  }
}

TEST(BmpDecoder, MissingPaddingOfTheLastRowIsAccepted) {
  // Cutting 3 bytes removes only the last row's padding and is accepted; cutting 4 also loses a
  // pixel byte and is refused.
  const std::string file = Bmp24(3, 2, Gradient);  // rows of 9 bytes padded to 12
  DecodedPicture out;
  ASSERT_TRUE(DecodeBmp(file.substr(0, file.size() - 3), out));
  ExpectPicture(out.bitmap, 3, 2, Gradient);
  EXPECT_FALSE(DecodeBmp(file.substr(0, file.size() - 4), out));
}

}  // namespace
}  // namespace kv::testing
