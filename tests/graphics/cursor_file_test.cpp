// Cursor files made byte by byte: .cur images of each depth with their AND masks, PNG images,
// the choice among several images, .ani animations with rates and frame orders, and files that
// are cut short or lie about their sizes.
#include "graphics/cursor_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/picture_bytes.h"

namespace kv {
namespace {

using Bytes = std::string;

// Builds cursor and animated-cursor files in memory from little-endian fields and checks what
// ParseCurFile, ParseAniFile and ParseCursorFile make of them: frame sizes, hotspots, RGBA pixels
// and animation steps. MakeDib writes a 40-byte bitmap header, a palette, colour rows and a mask.
// MakeCur wraps images in a 6-byte header plus one 16-byte directory entry per image, with offsets
// counted from the file start. Chunk, Anih, Riff and Frames nest such cursors into RIFF ACON
// files. Optional fields let a case lie about heights, sizes and offsets for the refusal tests,
// and the last test feeds every prefix of a valid file, demanding only that whatever parses is
// self-consistent.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// The low half goes first through Put16, giving four bytes, least significant first.
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Views the string's bytes as uint8_t without copying, so the span stays valid only while the
// string does.
std::span<const uint8_t> Span(const Bytes& b) { return {reinterpret_cast<const uint8_t*>(b.data()), b.size()}; }

// Describes one bitmap image for MakeDib. The defaults make a 4 x 2, 24-bit, uncompressed picture,
// so a test sets only what it varies.
struct Dib {
  int width = 4;
  int height = 2;  // colour rows; the header says twice this
  uint16_t bits = 24;
  uint32_t compression = 0;
  std::optional<uint32_t> colours_used;
  std::optional<int32_t> header_height;  // to lie about the height
  std::vector<uint32_t> palette;         // 0xRRGGBB
  Bytes colour_rows;                     // as stored: bottom-up, padded to 4 bytes
  Bytes mask_rows;                       // as stored; empty: an all-opaque mask is made
  bool no_mask = false;
};

Bytes MakeDib(const Dib& d) {
  Bytes b;
  // Fields in order: header size 40, width, height (colour plus mask rows), one plane, bit count,
  // compression, image size, two resolutions, colours used, colours important.
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(d.width));
  Put32(b, static_cast<uint32_t>(d.header_height.value_or(d.height * 2)));
  Put16(b, 1);
  Put16(b, d.bits);
  Put32(b, d.compression);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, d.colours_used.value_or(0));
  Put32(b, 0);
  // Each palette entry is written as four little-endian bytes: blue, green, red, zero.
  for (uint32_t c : d.palette) Put32(b, c & 0xFFFFFF);
  b += d.colour_rows;
  if (!d.no_mask)
    b += d.mask_rows.empty() ? Bytes(static_cast<size_t>(((d.width + 31) / 32) * 4 * d.height), '\0') : d.mask_rows;
  return b;
}

// Mask rows from strings of '0'/'1' given top row first ("1" = transparent or inverted).
Bytes MaskRows(std::vector<std::string> top_down) {
  Bytes out;
  // Rows are emitted bottom row first, since bitmaps are stored bottom-up. Pixel x sets bit 0x80
  // >> (x % 8) of byte x / 8, and rows are padded to 4 bytes; "011111110" gives 0x7F, 0x00, 0, 0.
  for (auto it = top_down.rbegin(); it != top_down.rend(); ++it) {
    Bytes row(static_cast<size_t>(((it->size() + 31) / 32) * 4), '\0');
    for (size_t x = 0; x < it->size(); ++x) {
      if ((*it)[x] == '1') row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
    out += row;
  }
  return out;
}

// One directory entry. The size byte is written as both width and height, and image is the entry's
// data.
struct DirEntry {
  int side = 4;  // the directory's size byte (0 means 256)
  int hot_x = 0, hot_y = 0;
  Bytes image;
  std::optional<uint32_t> size, offset;  // to lie about them
};

// Type 2 is a cursor and 1 an icon. The first image starts after the header and directory, at 6 +
// 16 * n, so a single entry puts it at 22. Images follow in entry order.
Bytes MakeCur(const std::vector<DirEntry>& entries, uint16_t type = 2) {
  Bytes b;
  Put16(b, 0);
  Put16(b, type);
  Put16(b, static_cast<uint32_t>(entries.size()));
  uint32_t at = 6 + 16 * static_cast<uint32_t>(entries.size());
  for (const DirEntry& e : entries) {
    b.push_back(static_cast<char>(e.side));
    b.push_back(static_cast<char>(e.side));
    b.push_back(0);
    b.push_back(0);
    Put16(b, static_cast<uint32_t>(e.hot_x));
    Put16(b, static_cast<uint32_t>(e.hot_y));
    Put32(b, e.size.value_or(static_cast<uint32_t>(e.image.size())));
    Put32(b, e.offset.value_or(at));
    at += static_cast<uint32_t>(e.image.size());
  }
  for (const DirEntry& e : entries) b += e.image;
  return b;
}

uint32_t Pixel(const CursorFrame& f, int x, int y) {
  // Pixels are four bytes in row order, R, G, B, A, so (x, y) starts at (y * width + x) * 4.
  const uint8_t* p = &f.rgba[(static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)) * 4];
  // The tests read alpha alone with & 0xFF.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];  // 0xRRGGBBAA
}

// Two rows of four: red green blue white / black grey yellow cyan.
uint32_t Colour(int x, int y) {
  static const uint32_t kColours[2][4] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
                                          {0x000000, 0x808080, 0xFFFF00, 0x00FFFF}};
  return kColours[y][x];
}

TEST(CurFile, DepthsMasksAndHotspot) {
  // The same picture stored at 24, 8 and 4 bits, with one transparent pixel (black under a set
  // mask bit) and one "inverted" pixel (colour under a set mask bit) that shows as black.
  const Bytes mask = MaskRows({"0001", "1000"});
  std::vector<uint32_t> palette;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) palette.push_back(Colour(x, y));
  // Gives each pixel the palette slot holding its own colour, so the indexed rows reproduce Colour
  // exactly.
  auto index = [](int x, int y) { return y * 4 + x; };
  struct Case {
    const char* what;
    Dib dib;
  };
  const Case cases[] = {
      {"24-bit", {.bits = 24, .colour_rows = testing::Rows24(4, 2, Colour), .mask_rows = mask}},
      {"8-bit, 8 colours used",
       {.bits = 8,
        .colours_used = 8,
        .palette = palette,
        .colour_rows = testing::RowsIndexed(4, 2, 8, index),
        .mask_rows = mask}},
      {"4-bit, 8 colours used",
       {.bits = 4,
        .colours_used = 8,
        .palette = palette,
        .colour_rows = testing::RowsIndexed(4, 2, 4, index),
        .mask_rows = mask}},
  };
  for (const Case& c : cases) {
    auto image = ParseCurFile(Span(MakeCur({{.hot_x = 2, .hot_y = 1, .image = MakeDib(c.dib)}})));
    ASSERT_TRUE(image) << c.what;
    ASSERT_EQ(image->frames.size(), 1u);
    EXPECT_FALSE(image->animated());
    const CursorFrame& f = image->frames[0];
    EXPECT_EQ(f.width, 4) << c.what;
    EXPECT_EQ(f.height, 2) << c.what;
    EXPECT_EQ(f.hotspot_x, 2) << c.what;
    EXPECT_EQ(f.hotspot_y, 1) << c.what;
    EXPECT_EQ(Pixel(f, 0, 0), 0xFF0000FFu) << c.what;
    EXPECT_EQ(Pixel(f, 2, 0), 0x0000FFFFu) << c.what;
    EXPECT_EQ(Pixel(f, 3, 0), 0x000000FFu) << c.what << ": inverted white shows black";
    EXPECT_EQ(Pixel(f, 0, 1) & 0xFF, 0u) << c.what << ": transparent";
    EXPECT_EQ(Pixel(f, 2, 1), 0xFFFF00FFu) << c.what;
  }
}

TEST(CurFile, MonochromeCursor) {
  // 1-bit, palette black/white, 9 pixels wide so a row spans two bytes.
  Dib d{.width = 9, .height = 1, .bits = 1, .palette = {0x000000, 0xFFFFFF}};
  d.colour_rows = testing::RowsIndexed(9, 1, 1, [](int x, int) { return x == 8 ? 1 : 0; });
  // The mask covers x = 1 to 7, so (4, 0), black under a set bit, turns transparent, while the
  // unmasked ends stay opaque black and white.
  d.mask_rows = MaskRows({"011111110"});
  auto image = ParseCurFile(Span(MakeCur({{.side = 9, .image = MakeDib(d)}})));
  ASSERT_TRUE(image);
  const CursorFrame& f = image->frames[0];
  EXPECT_EQ(Pixel(f, 0, 0), 0x000000FFu);
  EXPECT_EQ(Pixel(f, 4, 0) & 0xFF, 0u);
  EXPECT_EQ(Pixel(f, 8, 0), 0xFFFFFFFFu);
}

TEST(CurFile, ThirtyTwoBitAlphaWinsOverTheMaskUnlessItIsAllZero) {
  Bytes rows;
  // Each stored pixel reads blue 0x10, green 0x20, red 0x30, then alpha 0, 80, 160 and 240 in
  // storage order.
  for (int i = 0; i < 4; ++i) rows += Bytes{'\x10', '\x20', '\x30', static_cast<char>(i * 80)};
  Dib d{.width = 2, .height = 2, .bits = 32, .colour_rows = rows, .mask_rows = MaskRows({"11", "11"})};
  auto with_alpha = ParseCurFile(Span(MakeCur({{.image = MakeDib(d)}})));
  ASSERT_TRUE(with_alpha);
  // Stored bottom-up: the first stored pixel is the bottom-left one.
  EXPECT_EQ(Pixel(with_alpha->frames[0], 0, 1), 0x30201000u);
  // The fourth stored pixel is the top-right one, so its alpha is 3 * 80 = 240 = 0xF0, and the
  // all-set mask is ignored.
  EXPECT_EQ(Pixel(with_alpha->frames[0], 1, 0), 0x302010F0u);

  Dib no_alpha = d;
  // All-zero colour bytes give all-zero alpha, so the mask decides: its set top-left bit makes
  // that pixel transparent, and top-right stays opaque.
  no_alpha.colour_rows = Bytes(16, '\0');
  no_alpha.mask_rows = MaskRows({"10", "00"});
  auto masked = ParseCurFile(Span(MakeCur({{.image = MakeDib(no_alpha)}})));
  ASSERT_TRUE(masked);
  EXPECT_EQ(Pixel(masked->frames[0], 0, 0) & 0xFF, 0u);
  EXPECT_EQ(Pixel(masked->frames[0], 1, 0) & 0xFF, 255u);

  Dib alpha_without_mask = d;
  alpha_without_mask.no_mask = true;
  EXPECT_TRUE(ParseCurFile(Span(MakeCur({{.image = MakeDib(alpha_without_mask)}}))));
}

TEST(CurFile, PngImagesAndTheChoiceAmongImages) {
  // A 3 x 2 PNG whose first column has alpha 0.
  const Bytes png = testing::Png(3, 2, Colour, [](int x, int) { return x == 0 ? 0 : 255; });
  const Bytes small = MakeDib({.width = 4, .height = 2, .bits = 24, .colour_rows = testing::Rows24(4, 2, Colour)});
  // The 32-pixel entry is preferred (here a PNG, whatever its real size), then the others.
  auto image = ParseCurFile(Span(MakeCur({{.side = 4, .image = small}, {.side = 32, .hot_x = 1, .image = png}})));
  ASSERT_TRUE(image);
  const CursorFrame& f = image->frames[0];
  EXPECT_EQ(f.width, 3);
  EXPECT_EQ(f.hotspot_x, 1);
  EXPECT_EQ(Pixel(f, 0, 0) & 0xFF, 0u);
  EXPECT_EQ(Pixel(f, 1, 0), 0x00FF00FFu);
  // A broken preferred image falls back to one that decodes.
  Bytes broken = png;
  broken.resize(20);
  auto fallback = ParseCurFile(Span(MakeCur({{.side = 32, .image = broken}, {.side = 4, .image = small}})));
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->frames[0].width, 4);
}

TEST(CurFile, IconsHaveTheirHotspotInTheMiddleAndHotspotsStayOnThePicture) {
  const Bytes dib = MakeDib({.width = 4, .height = 2, .bits = 24, .colour_rows = testing::Rows24(4, 2, Colour)});
  // With type 1 the directory's (9, 9) is ignored and the hotspot goes to the middle: 4 / 2 = 2
  // and 2 / 2 = 1.
  auto icon = ParseCursorFile(Span(MakeCur({{.hot_x = 9, .hot_y = 9, .image = dib}}, 1)));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->frames[0].hotspot_x, 2);
  EXPECT_EQ(icon->frames[0].hotspot_y, 1);
  // A cursor hotspot past the picture is clamped to its last column and row, (3, 1).
  auto far = ParseCursorFile(Span(MakeCur({{.hot_x = 900, .hot_y = 40, .image = dib}})));
  ASSERT_TRUE(far);
  EXPECT_EQ(far->frames[0].hotspot_x, 3);
  EXPECT_EQ(far->frames[0].hotspot_y, 1);
}

TEST(CurFile, BadFilesAreRefused) {
  const Dib good{.width = 4, .height = 2, .bits = 24, .colour_rows = testing::Rows24(4, 2, Colour)};
  // Copies the good image, applies one change and wraps it in a one-entry cursor file.
  auto with = [&](auto change) {
    Dib d = good;
    change(d);
    return MakeCur({{.image = MakeDib(d)}});
  };
  const Bytes valid = MakeCur({{.image = MakeDib(good)}});
  ASSERT_TRUE(ParseCurFile(Span(valid)));
  Bytes bad_reserved = valid;
  // Byte 0 starts the reserved field; byte 4 is the low byte of the entry count.
  bad_reserved[0] = 1;
  Bytes no_entries = valid;
  no_entries[4] = 0;
  Bytes many_entries = valid;
  // Fifty entries would need 6 + 50 * 16 = 806 bytes of directory, far more than the file holds.
  many_entries[4] = 50;
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"empty", ""},
      {"header only", valid.substr(0, 6)},
      {"cut in the directory", valid.substr(0, 15)},
      {"cut in the image", valid.substr(0, valid.size() - 1)},
      {"reserved field set", bad_reserved},
      {"type 3", MakeCur({{.image = MakeDib(good)}}, 3)},
      {"no entries", no_entries},
      {"more entries than the file holds", many_entries},
      {"offset past the end", MakeCur({{.image = MakeDib(good), .offset = 0xFFFFFFF0u}})},
      {"size past the end", MakeCur({{.image = MakeDib(good), .size = 0x7FFFFFFFu}})},
      {"odd height", with([](Dib& d) { d.header_height = 3; })},
      {"negative height", with([](Dib& d) { d.header_height = -4; })},
      {"width 0", with([](Dib& d) { d.width = 0; })},
      {"width 300", with([](Dib& d) { d.width = 300; })},
      {"16 bits", with([](Dib& d) { d.bits = 16; })},
      {"compressed", with([](Dib& d) { d.compression = 1; })},
      {"more colours than the depth has", with([](Dib& d) {
         d.bits = 1;
         // A 1-bit image can have only two colours, so three is too many.
         d.colours_used = 3;
         d.palette = {0, 0, 0};
         d.colour_rows = Bytes(8, '\0');
       })},
      {"8-bit image without its mask", with([](Dib& d) {
         d.bits = 8;
         // 4 bytes per row, 2 rows, with no mask after them.
         d.palette = std::vector<uint32_t>(256, 0);
         d.colour_rows = Bytes(8, '\0');
         d.no_mask = true;
       })},
      {"32-bit image without alpha or mask", with([](Dib& d) {
         d.bits = 32;
         // All-zero alpha and no mask leave nothing that says which pixels show.
         d.colour_rows = Bytes(32, '\0');
         d.no_mask = true;
       })},
  };
  for (const Case& c : cases) EXPECT_FALSE(ParseCursorFile(Span(c.file))) << c.what;
}

// --- .ani ---

Bytes Chunk(const char* id, const Bytes& data) {
  // Copies exactly four characters of the id, with no terminator.
  Bytes b(id, 4);
  Put32(b, static_cast<uint32_t>(data.size()));
  b += data;
  // RIFF chunks are padded to an even length, while the size field keeps the unpadded length.
  if (data.size() % 2 == 1) b.push_back('\0');
  return b;
}

Bytes Anih(uint32_t frames, uint32_t steps, uint32_t rate, uint32_t flags = 1) {
  Bytes b;
  // Nine 32-bit words make the 36-byte header: its size, frame and step counts, four zero fields,
  // the rate in sixtieths of a second, and flags, where 1 marks frames stored as cursor files.
  for (uint32_t v : {36u, frames, steps, 0u, 0u, 0u, 0u, rate, flags}) Put32(b, v);
  return b;
}

Bytes Words(std::vector<uint32_t> values) {
  Bytes b;
  for (uint32_t v : values) Put32(b, v);
  return b;
}

Bytes Riff(const Bytes& body, std::optional<uint32_t> size = {}) {
  Bytes b = "RIFF";
  // The RIFF size counts "ACON" and the body, hence body + 4, unless a case lies about it.
  Put32(b, size.value_or(static_cast<uint32_t>(body.size() + 4)));
  return b + "ACON" + body;
}

// A one-pixel cursor of one colour (odd length, so chunks get padded).
Bytes OnePixelCur(uint32_t rgb, int hot = 0) {
  Dib d{.width = 1, .height = 1, .bits = 24};
  d.colour_rows = testing::Rows24(1, 1, [rgb](int, int) { return rgb; });
  // The 1 x 1 image takes 40 + 4 + 4 = 48 bytes, so the cursor takes 6 + 16 + 48 = 70. That is
  // even, so one zero byte is appended.
  Bytes cur = MakeCur({{.side = 1, .hot_x = hot, .image = MakeDib(d)}});
  return cur + (cur.size() % 2 == 0 ? Bytes("\0", 1) : Bytes());
}

Bytes Frames(std::vector<Bytes> curs) {
  // A LIST of type "fram" holding one "icon" chunk per cursor, in frame order.
  Bytes b = "fram";
  for (const Bytes& c : curs) b += Chunk("icon", c);
  return Chunk("LIST", b);
}

TEST(AniFile, RatesAndSequence) {
  // An INFO list with a name must be skipped without disturbing the frames.
  const Bytes info = Chunk("LIST", Bytes("INFO") + Chunk("INAM", "spin"));
  const Bytes file = Riff(Chunk("anih", Anih(2, 3, 6)) + info + Chunk("rate", Words({6, 12, 3})) +
                          Chunk("seq ", Words({1, 0, 1})) + Frames({OnePixelCur(0xFF0000), OnePixelCur(0x0000FF)}));
  auto image = ParseCursorFile(Span(file));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->frames.size(), 2u);
  EXPECT_EQ(Pixel(image->frames[0], 0, 0), 0xFF0000FFu);
  EXPECT_EQ(Pixel(image->frames[1], 0, 0), 0x0000FFFFu);
  ASSERT_EQ(image->steps.size(), 3u);
  EXPECT_TRUE(image->animated());
  // Rates count sixtieths of a second.
  EXPECT_EQ(image->steps[0].frame, 1);
  // Rate 6 sixtieths gives 6 * 1000 / 60 = 100 ms, 12 gives 200 and 3 gives 50; seq orders the
  // frames 1, 0, 1.
  EXPECT_EQ(image->steps[0].duration_ms, 100u);
  EXPECT_EQ(image->steps[1].frame, 0);
  EXPECT_EQ(image->steps[1].duration_ms, 200u);
  EXPECT_EQ(image->steps[2].duration_ms, 50u);
}

TEST(AniFile, WithoutRateOrSequenceTheHeaderRateAndFrameOrderApply) {
  const Bytes file = Riff(Chunk("anih", Anih(3, 0, 0)) + Frames({OnePixelCur(1), OnePixelCur(2, 0), OnePixelCur(3)}));
  auto image = ParseAniFile(Span(file));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->steps.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(image->steps[static_cast<size_t>(i)].frame, i);
    // A zero rate is taken as one tick, never as "no time at all".
    EXPECT_EQ(image->steps[static_cast<size_t>(i)].duration_ms, 16u);
  }
}

TEST(AniFile, BadFilesAreRefused) {
  const Bytes frames = Frames({OnePixelCur(1), OnePixelCur(2)});
  const Bytes valid = Riff(Chunk("anih", Anih(2, 2, 5)) + frames);
  ASSERT_TRUE(ParseAniFile(Span(valid)));
  Bytes cut_chunk = Chunk("anih", Anih(2, 2, 5));
  // Byte 4 is the low byte of the size field that follows the four-character id.
  cut_chunk[4] = 100;  // says 100 bytes
  Bytes bad_frame = OnePixelCur(1);
  // Byte 2 is the low byte of the cursor header's type field, now 7.
  bad_frame[2] = 7;  // not a cursor directory
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"RIFF of something else", Bytes("RIFF\4\0\0\0WAVE", 12)},
      {"RIFF size past the end", Riff(Chunk("anih", Anih(2, 2, 5)) + frames, 4000)},
      {"cut short", valid.substr(0, valid.size() - 3)},
      {"chunk size past the end", Riff(cut_chunk + frames)},
      {"no header", Riff(frames)},
      {"header too short", Riff(Chunk("anih", Anih(2, 2, 5).substr(0, 20)) + frames)},
      {"raw frames (no icon flag)", Riff(Chunk("anih", Anih(2, 2, 5, 0)) + frames)},
      {"fewer frames than the header says", Riff(Chunk("anih", Anih(3, 3, 5)) + frames)},
      {"more frames than the header says", Riff(Chunk("anih", Anih(1, 1, 5)) + frames)},
      {"no frames", Riff(Chunk("anih", Anih(0, 0, 5)))},
      {"more steps than frames without a sequence", Riff(Chunk("anih", Anih(2, 5, 5)) + frames)},
      {"sequence names a missing frame", Riff(Chunk("anih", Anih(2, 2, 5)) + Chunk("seq ", Words({0, 2})) + frames)},
      {"rate chunk shorter than the steps", Riff(Chunk("anih", Anih(2, 2, 5)) + Chunk("rate", Words({1})) + frames)},
      {"rate before the header", Riff(Chunk("rate", Words({1, 1})) + Chunk("anih", Anih(2, 2, 5)) + frames)},
      {"a second header with more steps than the rates",
       Riff(Chunk("anih", Anih(2, 1, 5)) + Chunk("rate", Words({1})) + Chunk("anih", Anih(2, 2, 5)) + frames)},
      {"a second header with more steps than the sequence",
       Riff(Chunk("anih", Anih(2, 1, 5)) + Chunk("seq ", Words({1})) + Chunk("anih", Anih(2, 2, 5)) + frames)},
      {"a frame that is no cursor", Riff(Chunk("anih", Anih(2, 2, 5)) + Frames({OnePixelCur(1), bad_frame}))},
      {"huge frame count", Riff(Chunk("anih", Anih(0xFFFFFFFFu, 1, 5)) + frames)},
  };
  for (const Case& c : cases) EXPECT_FALSE(ParseCursorFile(Span(c.file))) << c.what;
}

TEST(CursorFile, EveryCutOfAValidFileIsRefusedOrConsistent) {
  const Bytes cur = MakeCur(
      {{.image = MakeDib({.width = 4, .height = 2, .bits = 24, .colour_rows = testing::Rows24(4, 2, Colour)})}});
  const Bytes ani = Riff(Chunk("anih", Anih(2, 2, 5)) + Frames({OnePixelCur(1), OnePixelCur(2)}));
  for (const Bytes* file : {&cur, &ani}) {
    // Tries every prefix from empty up to one byte short. A prefix may parse, but each of its
    // frames must hold exactly width * height * 4 bytes.
    for (size_t n = 0; n < file->size(); ++n) {
      auto image = ParseCursorFile(Span(file->substr(0, n)));
      if (!image) continue;
      for (const CursorFrame& f : image->frames) {
        ASSERT_EQ(f.rgba.size(), static_cast<size_t>(f.width * f.height * 4)) << n;
      }
    }
  }
}

}  // namespace
}  // namespace kv
