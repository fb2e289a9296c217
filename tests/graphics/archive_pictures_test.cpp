// Pictures read from archives: SPB and LZSS-packed BMP entries, JPEG entries from memory,
// the refusals of the archive picture loader, and simple archives of `arc`.
#include <gtest/gtest.h>

#include "archive/bmp24.h"
#include "archive/kva_format.h"
#include "archive/pack.h"
#include "archive/spb.h"
#include "graphics/image_loader.h"
#include "support/engine_fixture.h"
#include "support/picture_bytes.h"

namespace kv::testing {
namespace {

// Each pixel gets a distinct 0xRRGGBB colour; (2,3), for example, gives red 10, green 21 and blue
// 2 ^ 3 = 1, which is 0x0A1501.
uint32_t Painted(int x, int y) { return static_cast<uint32_t>((x * 5) << 16 | (y * 7) << 8 | ((x ^ y) & 0xFF)); }

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Packs the entries into KVA bytes and fails the test with the builder's message if building
// fails.
std::string Kva(const std::vector<KvaEntryToWrite>& entries) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(BuildKva(entries, 0, out, error)) << error;
  return {out.begin(), out.end()};
}

// An uncompressed entry whose unpacked length equals its data size.
KvaEntryToWrite StoredEntry(const std::string& name, const std::string& data) {
  return {name, Compression::kStored, Bytes(data), static_cast<uint32_t>(data.size())};
}

// Runs a game in the archive mode whose start loads `image_text` as sprite 0.
RunResult RunWithSprite(EngineHarness& h, const std::string& image_text) {
  // `kva` turns the archive mode on, so lsp reads the picture from arc.kva rather than from loose
  // files.
  h.Script("*define\nkva\ngame\n*start\nlsp 0,\"" + image_text + "\",0,0\nend\n");
  return h.Run();
}

const SpriteImage& Sprite0(EngineHarness& h) { return h.engine().scene.sprites[0].image; }

// Compares each of the three 8-bit channels of every pixel and stops at the first one off by more
// than `tolerance`. JPEG checks pass 3 because the codec is lossy.
void ExpectPixels(const SpriteImage& image, int w, int h, const PixelFn& colour, int tolerance = 0) {
  ASSERT_TRUE(image.HasBitmap());
  ASSERT_EQ(image.Width(), w);
  ASSERT_EQ(image.Height(), h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t got = PixelColor(image, x, y), want = colour(x, y);
      for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
        ASSERT_LE(std::abs(d), tolerance) << "pixel " << x << "," << y;
      }
    }
  }
}

TEST(ArchivePictures, PackedBmpEntriesLoadPixelForPixel) {
  const std::string bmp24 = Bmp24(37, 23, Painted);  // packed as SPB
  const std::string bmp8 = Bmp8(19, 11, {0x102030, 0xA0B0C0, 0xFFFFFF}, [](int x, int y) { return (x + y) % 3; });
  // PackFile picks the compression itself; the asserts below pin it to SPB for the 24-bit picture
  // and LZSS for the 8-bit one.
  const std::vector<KvaEntryToWrite> entries = {PackFile("bg\\a.bmp", Bytes(bmp24)),
                                                PackFile("bg\\b.bmp", Bytes(bmp8))};
  ASSERT_EQ(entries[0].compression, Compression::kSpb);
  ASSERT_EQ(entries[1].compression, Compression::kLzss);
  const std::vector<uint32_t> palette = {0x102030, 0xA0B0C0, 0xFFFFFF};
  struct Case {
    const char* name;
    int w, h;
    PixelFn colour;
  };
  // "BG/A.BMP" has to find the entry stored as "bg\\a.bmp", so the lookup tolerates a difference
  // in case and in the slash used.
  const Case cases[] = {
      {"BG/A.BMP", 37, 23, Painted},
      {"bg\\b.bmp", 19, 11, [&](int x, int y) { return palette[static_cast<size_t>((x + y) % 3)]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHarness h;
    h.RawFile("arc.kva", Kva(entries));
    RunResult r = RunWithSprite(h, c.name);
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
    ExpectPixels(Sprite0(h), c.w, c.h, c.colour);
  }
}

TEST(ArchivePictures, JpegEntriesDecodeFromMemory) {
  const std::string jpeg = Jpeg(16, 8, [](int, int) { return 0x3060C0u; });
  EngineHarness h;
  h.RawFile("arc.kva", Kva({PackFile("photo.jpg", Bytes(jpeg))}));
  RunResult r = RunWithSprite(h, "photo.jpg");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  ExpectPixels(
      Sprite0(h), 16, 8, [](int, int) { return 0x3060C0u; }, 3);
  // A JPEG entry that decodes whole from memory leaves jpeg_stream_decode on.
  EXPECT_TRUE(h.engine().pictures.jpeg_stream_decode);
}

// An entry whose unpacked length runs past the JPEG's end still decodes (the decoder stops at
// the end marker); one whose unpacked length cuts the stream short is read again with its
// stored length, and from then on every JPEG entry is.
TEST(ArchivePictures, AJpegEntryCutShortByItsUnpackedLengthIsReadAgainWhole) {
  const std::string jpeg = Jpeg(16, 8, [](int, int) { return 0x808080u; });
  KvaEntryToWrite entry = StoredEntry("photo.jpg", jpeg);
  // 40 bytes is shorter than the JPEG, so the first decode reads a truncated stream and the loader
  // falls back to the stored length.
  entry.unpacked_length = 40;
  EngineHarness h;
  h.RawFile("arc.kva", Kva({entry}));
  RunResult r = RunWithSprite(h, "photo.jpg");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  ExpectPixels(
      Sprite0(h), 16, 8, [](int, int) { return 0x808080u; }, 3);
  // The fallback turns jpeg_stream_decode off, which is how later JPEG entries come to be read
  // with their stored length too.
  EXPECT_FALSE(h.engine().pictures.jpeg_stream_decode);
}

TEST(ArchivePictures, RefusedEntriesAreScriptErrors) {
  struct Case {
    const char* name;
    std::vector<KvaEntryToWrite> entries;
    const char* message;
  };
  // In order: a stored BMP that is not compressed, two names absent from the archive, and an
  // LZSS-packed entry of 200 'B' bytes that unpacks but is not a valid picture.
  const Case cases[] = {
      {"plain.bmp", {StoredEntry("plain.bmp", Bmp24(4, 4, Painted))}, "BMPが圧縮されていません"},
      {"gone.bmp", {StoredEntry("other.txt", "x")}, "KVAアーカイブからファイルgone.bmpがみつかりません"},
      {"gone.jpg", {StoredEntry("other.txt", "x")}, "KVAアーカイブからファイルgone.jpgがみつかりません"},
      {"broken.bmp", {PackFile("broken.bmp", Bytes(std::string(200, 'B')))}, "ロード失敗!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHarness h;
    h.RawFile("arc.kva", Kva(c.entries));
    RunResult r = RunWithSprite(h, c.name);
    ASSERT_EQ(r.outcome, EngineOutcome::kScriptError);
    EXPECT_EQ(Utf8(r.message), c.message);
  }
}

TEST(ArchivePictures, LooseSpbFilesDecodeToo) {
  const std::vector<uint8_t> bmp = Bytes(Bmp24(21, 13, Painted));
  auto view = ParseBmp24(bmp);
  ASSERT_TRUE(view.has_value());
  // The SPB stream is encoded straight from the BMP's pixel rows and is loaded as a loose file
  // with the archive mode off.
  const std::vector<uint8_t> spb = SpbEncode(view->bits, view->stride, view->width, view->height);
  EngineHarness h;
  h.RawFile("pic.spb", std::string(spb.begin(), spb.end()));
  h.Script("*define\ngame\n*start\nlsp 0,\"pic.spb\",0,0\nend\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  ExpectPixels(Sprite0(h), 21, 13, Painted);
}

TEST(ArchivePictures, SimpleArchivesOfArcServePicturesWithoutTheArchiveMode) {
  auto simple = BuildSimpleArchive({{"pic.bmp", Bmp24(9, 5, Painted)}});
  EngineHarness h;
  h.RawFile("pack.dat", std::string(simple.begin(), simple.end()));
  // The "file|dll" form of arc lets lsp find pic.bmp in pack.dat even though `kva` is never given.
  h.Script("*define\narc \"pack.dat|kvanunarc.dll\"\ngame\n*start\nlsp 0,\"pic.bmp\",0,0\nend\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  ExpectPixels(Sprite0(h), 9, 5, Painted);
}

}  // namespace
}  // namespace kv::testing
