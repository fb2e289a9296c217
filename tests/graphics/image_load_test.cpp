// LoadImage: the tag grammar, where files come from, filters, masks and the failure paths.
#include <gtest/gtest.h>

#include "graphics/image_loader.h"
#include "support/engine_fixture.h"
#include "support/picture_bytes.h"

namespace kv::testing {
namespace {

struct Loader {
  ReaderHarness h;
  Loader& Put(const std::string& name, std::string bytes) {
    h.folder.Put(name, std::move(bytes));
    h.engine.files.Invalidate();
    return *this;
  }
  SpriteImage Load(const std::string& image_text) {
    SpriteImage image;
    LoadImage(h.engine, image, Sjis(image_text));
    return image;
  }
  std::string Error(const std::string& image_text) {
    return ErrorOf([&] { Load(image_text); });
  }
};

uint32_t At(const SpriteImage& image, int x, int y) { return PixelColor(image, x, y); }

uint32_t Plain(int x, int y) { return static_cast<uint32_t>(x * 8 << 16 | y * 8 << 8 | 0x40); }

// Each case loads one tag string and checks every field that LoadImage fills from it. The
// 400-pixel-wide picture makes the cell width visible as a whole-number division.
TEST(ImageTags, TransparencyCellsAndDelays) {
  Loader l;
  // The second file really has a semicolon as the first character of its name. This lets the last
  // case show that a string without a leading ":" is taken whole as the file name.
  l.Put("x.bmp", Bmp24(400, 10, Plain)).Put(";bg.bmp", Bmp24(4, 4, Plain));
  struct Case {
    const char* image_text;
    int32_t trans, cell_count, cell_width, delay, loop;
    std::vector<int32_t> delays;
  };
  // Cell width is the picture width divided by the cell count, rounded down: 400 / 3 = 133, 400 /
  // 4 = 100. With loop mode 3 the delay reads 0xFFFFFF even though 50 was written. A <...> delay
  // list sets cell_delay to -1 and fills cell_delays instead, and its entries may be separated by
  // commas or spaces. An empty mode letter (":/3,...") keeps the default leftup.
  const Case cases[] = {
      {"x.bmp", trans::kLeftUp, 1, 400, 0, 0, {}},  // the default trans mode at start
      {":c;x.bmp", trans::kCopy, 1, 400, 0, 0, {}},
      {":r;x.bmp", trans::kRightUp, 1, 400, 0, 0, {}},
      {": \tl;x.bmp", trans::kLeftUp, 1, 400, 0, 0, {}},
      {":a/2,100,0;x.bmp", trans::kAlpha, 2, 100, 100, 0, {}},
      {":/3,100,1;x.bmp", trans::kLeftUp, 3, 133, 100, 1, {}},
      {":l/3,160,2;x.bmp", trans::kLeftUp, 3, 133, 160, 2, {}},
      {":c/4,50,3;x.bmp", trans::kCopy, 4, 100, 0xFFFFFF, 3, {}},
      {":c/3,<10,20 30>,0;x.bmp", trans::kCopy, 3, 133, -1, 0, {10, 20, 30}},
      {":#ff8000;x.bmp", trans::kColorKey, 1, 400, 0, 0, {}},
      {";bg.bmp", trans::kLeftUp, 1, 4, 0, 0, {}},  // no ":": the name includes the ";"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image_text);
    SpriteImage image = l.Load(c.image_text);
    ASSERT_TRUE(image.HasBitmap());
    // The stored name is the whole tag string, not just the file name. A later load with the same
    // string relies on this comparison to skip reading the file again.
    EXPECT_EQ(image.name, c.image_text);
    EXPECT_EQ(image.trans_mode, c.trans);
    EXPECT_EQ(image.cell_count, c.cell_count);
    EXPECT_EQ(image.CellWidth(), c.cell_width);
    EXPECT_EQ(image.cell_delay, c.delay);
    EXPECT_EQ(image.loop_mode, c.loop);
    EXPECT_EQ(image.cell_delays, c.delays);
  }
  // The six hex digits split into one byte per channel: ff, 80 and 00 give 255, 128 and 0.
  SpriteImage keyed = l.Load(":#ff8000;x.bmp");
  EXPECT_EQ((std::array{keyed.key_red, keyed.key_green, keyed.key_blue}), (std::array{255, 128, 0}));
  // ":!" takes a decimal number into key_index. In this table it is checked only as the parsed
  // value.
  EXPECT_EQ(l.Load(":!7;x.bmp").key_index, 7);
}

TEST(ImageTags, MalformedPictureStringsAreTagErrors) {
  Loader l;
  l.Put("x.bmp", Bmp24(4, 4, Plain));
  // Every string here fails in the grammar itself rather than in file reading. Examples are an
  // unknown filter letter, a filter with no closing ">", a space where a comma is expected, a
  // delay list shorter than the cell count (two delays for three cells), a missing ";" and a zero
  // cell count. All of them give the same general tag message.
  for (const char* image_text :
       {"<q>x.bmp", "<b100", "<rg1,2,3>x.bmp", "<rgb1,2 3>x.bmp", ":l/3x.bmp", ":l/3,100;x.bmp", ":l/2,<10,20,0;x.bmp",
        ":l/3,<10,20>,0;x.bmp", ":c", ":l/0,100,0;x.bmp", ":s/24,24;#ffffffabc"}) {
    EXPECT_EQ(l.Error(image_text), "タグの指定がおかしいです。") << image_text;
  }
  // A colour with non-hex digits gets its own message, not the general tag error.
  EXPECT_EQ(l.Error(":#ff00zz;x.bmp"), "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
  // After ":s" the text must start with a "#" colour. Anything else gets this specific message.
  EXPECT_EQ(l.Error(":s/24,24,2;abc"), "画像タグ:sの次は色指定#rrggbbです。");
}

TEST(ImageTags, StringPicturesKeepTheirCellsAndReadNoFile) {
  Loader l;
  // In ":s/24,24,2", the three numbers are the character width, height and spacing. The two "#"
  // colours give two cells, and "$3" takes the text from variable 3. No file is put in the folder,
  // which shows that a string picture never reads one.
  SpriteImage image = l.Load(":s/24,24,2;#ffffff#ff0000$3");
  EXPECT_EQ(image.is_text, 1);
  EXPECT_EQ(image.trans_mode, trans::kAlpha);
  EXPECT_EQ(image.cell_count, 2);
  EXPECT_EQ(image.loop_mode, 3);
  EXPECT_EQ(image.cell_delay, 0xFFFFFF);
  // Rendered from the empty $3: only the shadow's column, in each of two cells and masks.
  EXPECT_EQ(image.Width(), 2 * 2 * 1);
  EXPECT_EQ(image.Height(), 24);
  // ParseImageSpec parses the same grammar without drawing anything. This lets the parsed fields
  // be checked directly, in a spec variable that happens to be named image_text.
  ImageSpec image_text;
  ASSERT_EQ(ParseImageSpec(":s/24,24,2;#ffffff#ff0000$3", image_text), SpecError::kNone);
  EXPECT_TRUE(image_text.text_from_variable);
  EXPECT_EQ(image_text.text_variable, 3);
  EXPECT_EQ(image_text.colours, (std::vector<int32_t>{0xffffff, 0xff0000}));
  EXPECT_EQ((std::array{image_text.char_width, image_text.char_height, image_text.spacing}), (std::array{24, 24, 2}));
  // Without the "/w,h,spacing" part the size counts as unset. Everything after the colour is
  // literal text.
  ASSERT_EQ(ParseImageSpec(":s#123456テキスト", image_text), SpecError::kNone);
  EXPECT_FALSE(image_text.string_size_set);
  EXPECT_EQ(image_text.text, "テキスト");
}

// Decoding is chosen by the extension in any letter case, and the file lookup ignores case too.
TEST(ImageLoad, FilesByExtensionWhateverTheCase) {
  Loader l;
  const std::vector<uint32_t> palette = {0x102030, 0xa0b0c0};
  l.Put("img/Title.BMP", Bmp24(5, 3, Plain))
      .Put("p8.bmp", Bmp8(4, 2, palette, [](int x, int) { return x & 1; }))
      .Put("pic.png", Png(6, 2, Plain))
      .Put("photo.JPG", Jpeg(16, 8, [](int, int) { return 0x808080u; }));
  // The lookup also accepts a backslash as the folder separator: "img\\title.bmp" finds
  // "img/Title.BMP".
  SpriteImage bmp = l.Load(":c;img\\title.bmp");
  ASSERT_TRUE(bmp.HasBitmap());
  EXPECT_EQ(At(bmp, 4, 2), Plain(4, 2));
  // A palette BMP stays 8-bit after loading. Its pixels are read through the palette: the odd
  // column holds index 1, so it reads 0xa0b0c0.
  SpriteImage p8 = l.Load(":c;p8.bmp");
  EXPECT_EQ(p8.bitmap.bit_count, 8);
  EXPECT_EQ(At(p8, 1, 0), 0xa0b0c0u);
  SpriteImage png = l.Load(":c;pic.png");
  ASSERT_EQ(png.Width(), 6);
  EXPECT_EQ(At(png, 5, 1), Plain(5, 1));
  SpriteImage jpg = l.Load(":c;photo.JPG");
  ASSERT_EQ(jpg.Width(), 16);
  ASSERT_EQ(jpg.Height(), 8);
  // A flat grey survives JPEG within a step of rounding.
  for (int x : {0, 15}) EXPECT_NEAR(static_cast<int>(At(jpg, x, 7) & 0xFF), 0x80, 1);
}

TEST(ImageLoad, GreyscaleAndCmykJpegs) {
  Loader l;
  // The trailing true asks Bmp24's JPEG sibling for a single-channel (greyscale) file.
  l.Put("grey.jpg", Jpeg(
                        8, 8, [](int, int) { return 0x50u; }, true))
      .Put("cmyk.jpg", JpegCmyk(8, 8, 0xff8000ffu));
  SpriteImage grey = l.Load(":c;grey.jpg");
  // A greyscale JPEG must come out with the same value in all three channels, each within 1 of
  // 0x50.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(static_cast<int>(At(grey, 3, 3) >> (8 * k) & 0xFF), 0x50, 1);
  // Adobe's CMYK is stored inverted: 255 means no ink, so red = C * K / 255 and so on.
  SpriteImage cmyk = l.Load(":c;cmyk.jpg");
  // The test colour is C=ff, M=80, Y=00, K=ff in the stored (inverted) form. That gives red 255 *
  // 255 / 255 = 255, green 128 * 255 / 255 = 128 and blue 0, each allowed a tolerance of 2.
  const uint32_t c = At(cmyk, 4, 4);
  EXPECT_NEAR(static_cast<int>(c >> 16 & 0xFF), 255, 2);
  EXPECT_NEAR(static_cast<int>(c >> 8 & 0xFF), 128, 2);
  EXPECT_NEAR(static_cast<int>(c & 0xFF), 0, 2);
}

TEST(ImageLoad, PngTransparencyBecomesAnAlphaPictureUnlessTagged) {
  Loader l;
  // Two cells of 2 pixels; opacity differs per pixel.
  auto alpha = [](int x, int y) { return x * 60 + y * 10; };
  l.Put("a.png", Png(4, 2, Plain, alpha));
  // An untagged PNG with an alpha channel turns into an alpha picture. Each cell doubles in width,
  // with its colour half on the left and a mask on the right. That makes 2 cells * 2 * 2 pixels =
  // 8, while CellWidth stays 2.
  SpriteImage image = l.Load(":/2,100,0;a.png");
  ASSERT_TRUE(image.HasBitmap());
  EXPECT_EQ(image.trans_mode, trans::kAlpha);
  EXPECT_EQ(image.Width(), 8);
  EXPECT_EQ(image.CellWidth(), 2);
  for (int c = 0; c < 2; ++c) {
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 2; ++x) {
        int left = c * 4;
        EXPECT_EQ(At(image, left + x, y), Plain(c * 2 + x, y));
        // The mask stores 255 minus the opacity. For example, source pixel (3, 1) has opacity 3 *
        // 60 + 10 = 190, so its mask pixel is 65, or 0x414141.
        uint32_t m = static_cast<uint32_t>(255 - alpha(c * 2 + x, y));
        EXPECT_EQ(At(image, left + 2 + x, y), m << 16 | m << 8 | m);
      }
    }
  }
  // An explicit mode tag wins over the PNG's alpha channel: the picture stays copy mode and no
  // mask half is added.
  SpriteImage tagged = l.Load(":c;a.png");
  EXPECT_EQ(tagged.trans_mode, trans::kCopy);
  EXPECT_EQ(tagged.Width(), 4);
}

TEST(ImageLoad, SamePictureStringKeepsThePictureAndResetsTheCell) {
  Loader l;
  l.Put("x.bmp", Bmp24(8, 2, Plain));
  SpriteImage image;
  // This test calls LoadImage directly on one SpriteImage, because reuse depends on the state left
  // by the previous load.
  LoadImage(l.h.engine, image, ":c/2,10,0;x.bmp");
  image.cell = 1;
  image.bitmap.Row(0)[0] = 0x99;  // a reload would bring back the file's byte
  // An identical tag string keeps the current bitmap, including the byte changed above, but sends
  // the cell back to 0.
  LoadImage(l.h.engine, image, ":c/2,10,0;x.bmp");
  EXPECT_EQ(image.cell, 0);
  EXPECT_EQ(image.bitmap.Row(0)[0], 0x99);
  // Only the loop field differs here, yet the string no longer matches the stored name. So the
  // file is read again and the changed byte returns to the file's value.
  LoadImage(l.h.engine, image, ":c/2,10,1;x.bmp");
  EXPECT_EQ(image.bitmap.Row(0)[0], Plain(0, 0) & 0xFF);
}

TEST(ImageLoad, FiltersChangeTheFirstCellOnly) {
  Loader l;
  l.Put("x.bmp", Bmp24(4, 1, [](int x, int) { return x < 2 ? 0xc86432u : 0xffffffu; }));
  l.Put("p8.bmp", Bmp8(2, 1, {0x000000, 0xffffff}, [](int x, int) { return x; }));
  // The picture is two cells, two pixels each. Only the first cell's pixels go through the
  // brightness filter.
  SpriteImage dark = l.Load("<b128>:c/2,100,0;x.bmp");
  // 0xc8 * 128 / 255 = 100, 0x64 * 128 / 255 = 50, 0x32 * 128 / 255 = 25.
  EXPECT_EQ(At(dark, 0, 0), 0x643219u);
  EXPECT_EQ(At(dark, 2, 0), 0xffffffu);  // cell 1 keeps its colours
  SpriteImage tinted = l.Load("<rgb255,0,510>:c;x.bmp");
  // Factors above 255 are clamped at 255 per byte: blue 0x32 * 510 / 255 = 100.
  EXPECT_EQ(At(tinted, 0, 0), 0xc80064u);
  // White in the last column shows the clamp: 0xff * 0 / 255 gives 0 for green, and 0xff * 510 /
  // 255 = 510 becomes 255 for blue.
  EXPECT_EQ(At(tinted, 3, 0), 0xff00ffu);
  // Colour filters need a full-colour picture, so an 8-bit picture refuses <rgb>.
  EXPECT_EQ(l.Error("<rgb255,0,0>p8.bmp"), "フルカラー画像以外ではフィルタはかけられません");
  // Brightness on an 8-bit picture works on the palette entries: white becomes 255 * 128 / 255 =
  // 128 in each channel, or 0x808080.
  SpriteImage grey = l.Load("<b128>:c;p8.bmp");  // brightness on a palette picture scales the palette
  EXPECT_EQ(At(grey, 1, 0), 0x808080u);
}

TEST(ImageLoad, MaskFileBecomesTheAlphaHalf) {
  Loader l;
  l.Put("pic.bmp", Bmp24(3, 2, Plain)).Put("m.bmp", Bmp24(2, 2, [](int x, int y) { return x == y ? 0u : 0xffffffu; }));
  // ":m" followed by a file name gives the mask file, here m.bmp. Its pixels become the right half
  // of an alpha picture: 3 colour columns plus 3 mask columns make the width 6.
  SpriteImage image = l.Load(":mm.bmp;pic.bmp");
  ASSERT_TRUE(image.HasBitmap());
  EXPECT_EQ(image.trans_mode, trans::kAlpha);
  EXPECT_EQ(image.Width(), 6);
  EXPECT_TRUE(image.name.empty());  // loads again next time
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(At(image, x, y), Plain(x, y));
      // The mask is smaller than the picture: its third column stays black (opaque).
      EXPECT_EQ(At(image, 3 + x, y), x < 2 && x != y ? 0xffffffu : 0u) << x << "," << y;
    }
  }
  // A separate mask file cannot be combined with a cell count.
  EXPECT_EQ(l.Error(":mm.bmp/2,10,0;pic.bmp"), "画像指定タグ:mファイル名のときは複数セル画像はサポートしていません。");
}

TEST(ImageLoad, MissingFiles) {
  {
    Loader l;
    // By default a missing file is an error naming the file.
    EXPECT_EQ(l.Error("none.bmp"), "ファイルnone.bmpを開けません。");
  }
  {
    Loader l;  // noloaderror: the picture keeps its name and has no bitmap
    // With noloaderror set, the failure is silent. The caller gets a picture whose name is set but
    // which holds no bitmap.
    l.h.engine.modes.noloaderror = true;
    SpriteImage image = l.Load(":c;none.bmp");
    EXPECT_FALSE(image.HasBitmap());
    EXPECT_EQ(image.name, ":c;none.bmp");
  }
  {
    Loader l;  // the engine's optional pictures: a 2x2 black stand-in
    // With optional pictures enabled, the missing cursor file still yields a 2x2 black bitmap, and
    // the cell tags are accepted.
    l.h.engine.pictures.optional_image_load = true;
    SpriteImage image = l.Load(":l/3,160,2;cursor0.bmp");
    ASSERT_TRUE(image.HasBitmap());
    EXPECT_EQ((std::array{image.Width(), image.Height()}), (std::array{2, 2}));
    EXPECT_EQ(At(image, 1, 1), 0u);
  }
  {
    Loader l;  // jpegmode: a missing bmp is looked for as jpg, silently
    // With jpegmode set, a .bmp name that is not found is retried with a .jpg extension. The
    // stored name changes to the jpg spelling.
    l.h.engine.pictures.jpegmode = true;
    l.Put("ev01.jpg", Jpeg(8, 8, [](int, int) { return 0u; }));
    SpriteImage image = l.Load(":c;ev01.bmp");
    EXPECT_TRUE(image.HasBitmap());
    EXPECT_EQ(image.name, ":c;ev01.jpg");
    RunResult r;
    // The error is caught here, not through Error, because the jpegmode failure carries its own
    // title as well as a message. The message is the jpg name that was tried.
    try {
      l.Load("ev02.bmp");
    } catch (const ScriptErrorRaised& err) {
      r.title = err.title;
      r.message = err.message;
    }
    EXPECT_EQ(Utf8(r.title), "ロードエラー(JPEGMODE)");
    EXPECT_EQ(Utf8(r.message), "ev02.jpg");
  }
  {
    Loader l;  // an extension no decoder knows
    // A file that exists but has an extension no decoder handles gives the same message as a
    // missing file.
    l.Put("x.gif", "GIF89a");
    EXPECT_EQ(l.Error("x.gif"), "ファイルx.gifを開けません。");
  }
}

TEST(ImageLoad, BrokenFilesAreScriptErrors) {
  Loader l;
  const std::string png = Png(20, 20, Plain);
  const std::string jpg = Jpeg(32, 32, Plain);
  // These are truncated PNG and JPEG files, an empty BMP, text under a .jpg name, and a BMP cut
  // inside its headers. Each must fail as a script error rather than crash or return a partial
  // picture.
  l.Put("cut.png", png.substr(0, png.size() / 2))
      .Put("cut.jpg", jpg.substr(0, jpg.size() / 2))
      .Put("zero.bmp", "")
      .Put("junk.jpg", "not a jpeg at all")
      .Put("lie.bmp", Bmp24(2, 2, Plain).substr(0, 40));
  // PNG and BMP decoding failures share one generic message, while JPEG failures below have their
  // own.
  EXPECT_EQ(l.Error("cut.png"), "ロード失敗!");
  EXPECT_EQ(l.Error("zero.bmp"), "ロード失敗!");
  EXPECT_EQ(l.Error("lie.bmp"), "ロード失敗!");
  EXPECT_EQ(l.Error("cut.jpg"), "JPEGがロード出来ません。OLEが使えません");
  EXPECT_EQ(l.Error("junk.jpg"), "JPEGがロード出来ません。OLEが使えません");
  {
    std::string lie = png;  // a PNG header claiming 16384 x 16384 pixels in a few hundred bytes
    // In a PNG, bytes 16 to 19 hold the width and bytes 20 to 23 the height, as big-endian
    // numbers. 00 00 40 00 is 0x4000. The decoder must refuse sizes its data cannot fill, not
    // allocate for them.
    lie[16] = 0, lie[17] = 0, lie[18] = 0x40, lie[19] = 0;
    lie[20] = 0, lie[21] = 0, lie[22] = 0x40, lie[23] = 0;
    l.Put("lie.png", lie);
    EXPECT_EQ(l.Error("lie.png"), "ロード失敗!");
  }
}

TEST(ImageLoad, LayerNamesMakeAOnePixelPicture) {
  Loader l;
  // A name starting with "*" reads no file at all, since this loader has none. The result is a 1x1
  // leftup picture that keeps the name.
  SpriteImage image = l.Load("*3");
  ASSERT_TRUE(image.HasBitmap());
  EXPECT_EQ((std::array{image.Width(), image.Height(), image.trans_mode}), (std::array{1, 1, trans::kLeftUp}));
  EXPECT_EQ(image.name, "*3");
}

TEST(ImageCommands, TransmodeSetsTheDefault) {
  EngineHarness h;
  h.RawFile("x.bmp", Bmp24(2, 2, Plain));
  // "transmode" in the define section changes the mode used by pictures that give no mode letter.
  h.Script("*define\ntransmode alpha\ngame\n*start\nend\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  EXPECT_EQ(h.engine().pictures.default_trans_mode, trans::kAlpha);
  // RunScript uses a fresh engine. "rightup" is not an accepted transmode argument, so the script
  // stops with an invalid-command error naming the word.
  RunResult r = RunScript("*define\ntransmode rightup\ngame\n*start\nend\n");
  EXPECT_EQ(Utf8(r.message), "不正な命令\"rightup\"です。");
}

}  // namespace
}  // namespace kv::testing
