// The picture tools on small generated pictures: what they write, and what they refuse.
#include "graphics/picture_tools.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <array>

#include "graphics/image_codecs.h"
#include "support/engine_fixture.h"
#include "support/picture_bytes.h"

namespace kv::testing {
namespace {

// Each Run wraps its body in a 320-mode script with an empty define section. It expects the script
// to reach "end", which is why a refused tool must warn rather than stop the run.
struct ToolRun {
  EngineHarness h;
  RunResult Run(const std::string& body) {
    h.Script(";mode320\n*define\ngame\n*start\n" + body + "\nend\n");
    RunResult r = h.Run();
    EXPECT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
    return r;
  }
  // Reads an output file back from the harness folder and decodes it as a BMP. It returns nothing
  // if the file is absent or is not a BMP, so ASSERT_TRUE on the result checks that the tool wrote
  // it.
  std::optional<DibBitmap> Picture(const std::string& name) {
    auto bytes = h.folder().ReadFile(name);
    if (!bytes) return std::nullopt;
    DecodedPicture p;
    if (!DecodeBmp(*bytes, p)) return std::nullopt;
    return p.bitmap;
  }
  // Counts the "warning" events the run produced, one per refused command.
  int Warnings() {
    int n = 0;
    for (const auto& name : h.EventNames()) n += name == "warning";
    return n;
  }
};

// Assumes a 24-bit row, where each pixel's bytes are stored blue, green, red. Px reorders them
// into 0xRRGGBB.
uint32_t Px(const DibBitmap& b, int x, int y) {
  const uint8_t* p = b.Row(y) + x * 3;
  return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
}

// 6 x 3 renders: the outer columns and the top line are fully clear; (1, 1) is opaque red;
// (2 ... 4, 1 ... 2) is half covered grey.
uint32_t OverBlack(int x, int y) {
  // These two functions are renders of the same picture over black and over white. The tools
  // derive a mask from their difference per pixel: equal renders mean opaque (0), and a full
  // black-to-white gap means clear (255).
  if (x == 0 || x == 5 || y == 0) return 0x000000;
  return x == 1 ? 0xff0000u : 0x202020u;
}
uint32_t OverWhite(int x, int y) {
  if (x == 0 || x == 5 || y == 0) return 0xffffff;
  return x == 1 ? 0xff0000u : 0xa0a0a0u;
}

TEST(PictureTools, Bw2aTrimsAndWritesColourBesideMask) {
  ToolRun t;
  t.h.RawFile("ch_b.bmp", Bmp24(6, 3, OverBlack)).RawFile("ch_w.bmp", Bmp24(6, 3, OverWhite));
  // bw2a3, run second, replaces bw2a's file with the untrimmed picture.
  t.Run("bw2a \"ch\"\nbw2a3 \"ch\"");
  auto full = t.Picture("out/ch.bmp");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->width, 12);
  EXPECT_EQ(full->height, 3);
  EXPECT_EQ(Px(*full, 6, 0), 0xffffffu);  // mask of a clear pixel
  EXPECT_EQ(Px(*full, 7, 1), 0x000000u);  // opaque: equal renders
  // The grey is 0xa0 per channel over white and 0x20 over black: (3 * 0xa0 - 3 * 0x20) / 3 = 128.
  EXPECT_EQ(Px(*full, 8, 1), 0x808080u);  // (480 - 96) / 3 = 128

  ToolRun trimmed;
  trimmed.h.RawFile("ch_b.bmp", Bmp24(6, 3, OverBlack)).RawFile("ch_w.bmp", Bmp24(6, 3, OverWhite));
  trimmed.Run("bw2a \"ch\"");
  auto out = trimmed.Picture("out/ch.bmp");
  ASSERT_TRUE(out);
  // Trimming drops columns 0 and 5 and row 0, which are clear in both renders. That leaves 4 x 2
  // pixels of colour plus 4 x 2 of mask.
  EXPECT_EQ(out->width, 8);  // one clear column cut at each side, twice (colour and mask)
  EXPECT_EQ(out->height, 2);
  // The colour half comes from the black render: trimmed (0, 0) is source (1, 1), red, and (1, 1)
  // is source (2, 2), 0x202020.
  EXPECT_EQ(Px(*out, 0, 0), 0xff0000u);
  EXPECT_EQ(Px(*out, 1, 1), 0x202020u);
  EXPECT_EQ(Px(*out, 4, 0), 0x000000u);
  EXPECT_EQ(Px(*out, 5, 0), 0x808080u);
}

TEST(PictureTools, Bw2a2TakesWhiteAsAllWhite) {
  ToolRun t;
  // bw2a2 reads only the "_b" file and treats the white render as pure white, so the mask is (765
  // - sum of channels) / 3.
  t.h.RawFile("p_b.bmp", Bmp24(2, 1, [](int x, int) { return x == 0 ? 0x000000u : 0x303030u; }));
  t.Run("bw2a2 \"p\"");
  auto out = t.Picture("out/p.bmp");
  ASSERT_TRUE(out);
  // Column 0 is clear (mask 255) but only one of a pair is trimmed away when its partner is not.
  ASSERT_EQ(out->width, 4);
  EXPECT_EQ(Px(*out, 2, 0), 0xffffffu);
  EXPECT_EQ(Px(*out, 3, 0), 0xcfcfcfu);  // (765 - 144) / 3 = 207
}

TEST(PictureTools, BlackWhiteToAlphaRefusesMismatchedPictures) {
  DibBitmap a, b, out;
  // BlackWhiteToAlpha takes the black render, the white render, a trim flag and the output.
  // Pictures of different sizes are refused outright.
  ASSERT_TRUE(CreateDib(a, 2, 2, 24));
  ASSERT_TRUE(CreateDib(b, 3, 2, 24));
  EXPECT_FALSE(BlackWhiteToAlpha(a, b, true, out));
  // All clear: nothing left after trimming.
  ASSERT_TRUE(CreateDib(b, 2, 2, 24));
  std::fill(b.bits.begin(), b.bits.end(), uint8_t{255});
  EXPECT_FALSE(BlackWhiteToAlpha(a, b, true, out));
  // The same all-clear pair succeeds when trimming is off, because then there is no empty result
  // to reject.
  EXPECT_TRUE(BlackWhiteToAlpha(a, b, false, out));
}

TEST(PictureTools, BmpcutWritesEachTile) {
  ToolRun t;
  // Each source pixel is x * 0x10 + y, so a tile's pixels show which column and row of the source
  // they came from.
  t.h.RawFile("t.bmp", Bmp24(4, 2, [](int x, int y) { return static_cast<uint32_t>(x * 0x10 + y); }));
  t.Run("bmpcut \"t.bmp\",2,2");
  for (int c = 0; c < 2; ++c) {
    for (int r = 0; r < 2; ++r) {
      // Tiles are named "_" + source name + column index + row index + ".bmp". A 4 x 2 picture cut
      // 2 by 2 gives four 2 x 1 tiles.
      auto tile = t.Picture("_t.bmp" + std::to_string(c) + std::to_string(r) + ".bmp");
      ASSERT_TRUE(tile) << c << r;
      EXPECT_EQ(tile->width, 2);
      EXPECT_EQ(tile->height, 1);
      // Tile (c, r) pixel 1 is source (c * 2 + 1, r). For example, tile (1, 0) holds 0x30.
      EXPECT_EQ(Px(*tile, 1, 0), static_cast<uint32_t>((c * 2 + 1) * 0x10 + r));
    }
  }
}

TEST(PictureTools, ChainbmpAppendsToTheRight) {
  ToolRun t;
  t.h.RawFile("a.bmp", Bmp24(2, 2, [](int, int) { return 0x0000ffu; }));
  t.h.RawFile("b.bmp", Bmp24(3, 1, [](int, int) { return 0x00ff00u; }));
  // Each chainbmp adds its picture to the right of out.bmp. The width grows to 2 + 3 = 5, but the
  // height becomes that of the picture just added.
  t.Run("chainbmp \"a.bmp\"\nchainbmp \"b.bmp\"");
  auto out = t.Picture("out.bmp");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->width, 5);
  EXPECT_EQ(out->height, 1);  // the height of the picture added
  EXPECT_EQ(Px(*out, 1, 0), 0x0000ffu);
  EXPECT_EQ(Px(*out, 2, 0), 0x00ff00u);
}

TEST(PictureTools, GrptestCountsNeighbourDifferences) {
  ToolRun t;
  // The pixels are 0, 10 and 0 in every channel. Moving left to right, the three channel steps of
  // +10 and the three of -10 are counted by value, and the counts appear in ascending order.
  t.h.RawFile("g.bmp", Bmp24(3, 1, [](int x, int) { return x == 1 ? 0x0a0a0au : 0x000000u; }));
  t.Run("grptest \"g.bmp\"");
  auto text = t.h.folder().ReadFile("out.txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(Utf8(*text), "\"g.bmp\" 解析結果\n-10 = 3\n10 = 3\n");
}

TEST(PictureTools, Font2bmpAndCreatedummyDrawText) {
  ToolRun t;
  // font2bmp lays out 55 cells of 8 x 16 in one row. The test checks only that the first cell (a
  // space) is blank and the second has ink.
  t.Run("font2bmp \"MS Gothic\",8,16\ncreatedummy \"dummy.bmp\"");
  auto font = t.Picture("testfont.bmp");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->width, 8 * 55);
  EXPECT_EQ(font->height, 16);
  int lit = 0;
  for (int x = 0; x < 8; ++x) {  // the first cell is a space
    for (int y = 0; y < 16; ++y) lit += Px(*font, x, y) != 0;
  }
  EXPECT_EQ(lit, 0);
  for (int x = 8; x < 16; ++x) {  // "0"
    for (int y = 0; y < 16; ++y) lit += Px(*font, x, y) != 0;
  }
  EXPECT_GT(lit, 5);

  auto dummy = t.Picture("dummy.bmp");
  ASSERT_TRUE(dummy);
  // createdummy writes a 640-wide picture. The test checks only a white pixel near the top right
  // and some dark pixels in the band below.
  EXPECT_EQ(dummy->width, 640);
  EXPECT_EQ(Px(*dummy, 600, 10), 0xffffffu);
  int dark = 0;
  for (int y = 180; y < 280; ++y) {
    for (int x = 0; x < 450; ++x) dark += Px(*dummy, x, y) < 0x808080u;
  }
  EXPECT_GT(dark, 100);
}

std::string TinyGif(int w, int h, bool interlace) {
  std::string out;
  int error = 0;
  // giflib writes through the callback, which appends each block to the std::string passed as
  // UserData. The whole file ends up in memory, and the error codes are not checked.
  GifFileType* gif = EGifOpen(
      &out,
      [](GifFileType* g, const GifByteType* data, int n) {
        static_cast<std::string*>(g->UserData)->append(reinterpret_cast<const char*>(data), n);
        return n;
      },
      &error);
  // Colour index 0 is black and index 1 is 0x123456. Pixels take index (x + y) % 2, so they form a
  // checkerboard.
  GifColorType colours[2] = {{0, 0, 0}, {0x12, 0x34, 0x56}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  EGifPutScreenDesc(gif, w, h, 1, 0, map);
  EGifPutImageDesc(gif, 0, 0, w, h, interlace, nullptr);
  // An interlaced image stores its lines pass by pass.
  std::vector<int> order;
  if (interlace) {
    for (int pass = 0; pass < 4; ++pass) {
      // The standard GIF interlace passes start at rows 0, 4, 2 and 1, with steps 8, 8, 4 and 2.
      // Lines are written in that order, and each keeps the pixels of its own row y.
      for (int y = std::array{0, 4, 2, 1}[pass]; y < h; y += std::array{8, 8, 4, 2}[pass]) order.push_back(y);
    }
  } else {
    for (int y = 0; y < h; ++y) order.push_back(y);
  }
  std::vector<GifPixelType> line(static_cast<size_t>(w));
  for (int y : order) {
    for (int x = 0; x < w; ++x) line[static_cast<size_t>(x)] = (x + y) % 2;
    EGifPutLine(gif, line.data(), w);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

TEST(PictureTools, ConvgifDecodesIntoTheBackground) {
  for (bool interlace : {false, true}) {
    ToolRun t;
    t.h.RawFile("p.gif", TinyGif(9, 11, interlace));
    // The background is white first. convgif must decode into it without covering pixels outside
    // the 9 x 11 GIF.
    t.Run("bg #ffffff,1\nconvgif \"p.gif\"");
    const SpriteImage& bg = t.h.engine().scene.background;
    // Both the interlaced and plain GIFs must give the same checkerboard: even x + y is black, odd
    // x + y is 0x123456.
    EXPECT_EQ(PixelColor(bg, 0, 0), 0u);
    EXPECT_EQ(PixelColor(bg, 1, 0), 0x123456u);
    EXPECT_EQ(PixelColor(bg, 8, 10), 0u);
    EXPECT_EQ(PixelColor(bg, 3, 6), 0x123456u);
    EXPECT_EQ(PixelColor(bg, 9, 0), 0xffffffu);  // the rest of the background stays
    // Drawing into the background this way must not set the scene's dirty flag.
    EXPECT_FALSE(t.h.engine().scene.dirty_set);
  }
  DecodedPicture p;
  std::string cut = TinyGif(9, 11, false);
  // A GIF cut in half must make DecodeGif fail.
  EXPECT_FALSE(DecodeGif(std::string_view(cut).substr(0, cut.size() / 2), p));
}

TEST(PictureTools, BadInputWarnsAndWritesNothing) {
  ToolRun t;
  t.h.RawFile("junk_b.bmp", "not a picture at all");
  t.h.RawFile("junk_w.bmp", "BM");
  t.h.RawFile("wide.bmp", Bmp24(3, 1, [](int, int) { return 0u; }));
  t.h.RawFile("cut.bmp", Bmp24(40, 40, [](int, int) { return 0u; }).substr(0, 300));
  BmpLayout huge;
  huge.width = 100000;
  huge.height = 100000;
  huge.pixels = "xx";
  // The header claims 100000 x 100000 pixels but carries two bytes of pixel data.
  t.h.RawFile("huge.bmp", MakeBmp(huge));
  // Ten commands, each refused with one warning: bad or missing render pairs, truncated and
  // oversized BMPs, 0 or too many tiles for a 3-wide picture, a negative font width, a non-GIF,
  // and output paths leading out of the folder.
  t.Run(
      "bw2a \"junk\"\nbw2a3 \"missing\"\nchainbmp \"cut.bmp\"\nchainbmp \"huge.bmp\"\n"
      "bmpcut \"wide.bmp\",0,1\nbmpcut \"wide.bmp\",4,1\nfont2bmp \"x\",-3,10\nconvgif \"junk_b.bmp\"\n"
      "createdummy \"..\\\\outside.bmp\"\ncreatedummy \"/tmp/kv_outside.bmp\"");
  EXPECT_EQ(t.Warnings(), 10);
  const std::vector<std::string> names = t.h.folder().ListFolder("").value_or(std::vector<std::string>{});
  // Any file whose name contains "bmp" must be one of the inputs, so no refused command has left a
  // partial output behind.
  for (const std::string& name : names) {
    EXPECT_TRUE(name.find("bmp") == std::string::npos || name == "junk_b.bmp" || name == "junk_w.bmp" ||
                name == "wide.bmp" || name == "cut.bmp" || name == "huge.bmp")
        << name;
  }
  // The absolute path must not have been written either.
  EXPECT_FALSE(std::filesystem::exists("/tmp/kv_outside.bmp"));
}

}  // namespace
}  // namespace kv::testing
