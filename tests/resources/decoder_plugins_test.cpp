// Decoder plug-ins registered by the script: the example picture plug-in (ppm.so, for `spi`)
// on loose files and archive entries, the example archive plug-in (untar.so, for `arc`), and
// what happens when a registered library is missing, broken or lacks its entry point.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/kva_format.h"
#include "archive/pack.h"
#include "graphics/picture.h"
#include "support/engine_fixture.h"
#include "support/file_bytes.h"
#include "support/picture_bytes.h"

namespace kv::testing {
namespace {

// A binary PPM of 3 x 2 pixels (red samples 0..maxval scaled).
std::string Ppm(int w, int h, int maxval, const std::function<uint32_t(int, int)>& rgb) {
  // Writes a P6 header with a comment line, then each pixel's red, green and blue bytes from rgb's
  // 0xRRGGBB, row by row. maxval is only written into the header. Samples are not scaled here, so
  // for a maxval below 255 the caller must give values within it.
  std::string s =
      "P6\n# made by the test\n" + std::to_string(w) + " " + std::to_string(h) + "\n" + std::to_string(maxval) + "\n";
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t c = rgb(x, y);
      s += static_cast<char>(c >> 16);
      s += static_cast<char>(c >> 8 & 0xFF);
      s += static_cast<char>(c & 0xFF);
    }
  }
  return s;
}

// A tar archive of stored files ("ustar" headers).
std::string Tar(const std::vector<std::pair<std::string, std::string>>& files) {
  // Each file is a 512-byte header followed by its data padded to a multiple of 512. Two zero
  // blocks end the archive.
  std::string out;
  for (const auto& [name, data] : files) {
    std::string header(512, '\0');
    header.replace(0, name.size(), name);
    // Writes v in octal, zero-padded to width-1 digits, so the field's last byte keeps its NUL.
    // For example, mode 0644 in an 8-byte field becomes "0000644".
    auto octal = [&](size_t at, size_t width, uint64_t v) {
      std::ostringstream o;
      o << std::oct << v;
      std::string digits = o.str();
      digits.insert(0, width - 1 - digits.size(), '0');
      header.replace(at, digits.size(), digits);
    };
    octal(100, 8, 0644);
    octal(124, 12, data.size());
    octal(136, 12, 1700000000);
    header[156] = '0';
    header.replace(257, 6, std::string("ustar\0", 6));
    header.replace(263, 2, "00");
    // The checksum field counts as eight spaces while the header is summed. The sum is then
    // written as six octal digits, leaving the field's last two spaces.
    header.replace(148, 8, "        ");
    unsigned sum = 0;
    for (char c : header) sum += static_cast<uint8_t>(c);
    octal(148, 7, sum);
    // (512 - size % 512) % 512 gives no padding for an exact multiple; 13 bytes get 499.
    out += header + data + std::string((512 - data.size() % 512) % 512, '\0');
  }
  return out + std::string(1024, '\0');
}

struct DecoderRun {
  // allow_plugins is forced on, whatever options the caller gave.
  static HeadlessOptions WithPlugins(HeadlessOptions options) {
    options.allow_plugins = true;
    return options;
  }
  EngineHarness h;
  explicit DecoderRun(HeadlessOptions options = {}) : h(WithPlugins(options)) {
    h.RawFile("ppm.so", FileBytes(KV_PPM_PLUGIN));
    h.RawFile("rawpcm.so", FileBytes(KV_RAWPCM_PLUGIN));
    h.RawFile("plugins/untar.so", FileBytes(KV_TAR_PLUGIN));
    h.RawFile("example.so", FileBytes(KV_EXAMPLE_PLUGIN));
  }
  RunResult Run(const std::string& define, const std::string& body) {
    h.Script("*define\n" + define + "\ngame\n*start\n" + body + "\nend\n");
    return h.Run();
  }
  const SpriteImage& Sprite(int n) { return h.engine().scene.sprites[static_cast<size_t>(n)].image; }
  int Warnings() {
    int n = 0;
    for (const auto& name : h.EventNames()) n += name == "warning";
    return n;
  }
  // Files the decoder plug-ins' calls left in the temporary folder.
  int PluginLeftovers() {
    int n = 0;
    std::error_code ec;
    // Only names starting with "plugin-" count. The error_code keeps a missing folder from
    // throwing, and it then counts 0.
    for (const auto& entry : std::filesystem::directory_iterator(h.platform().TempFolder(), ec)) {
      n += entry.path().filename().string().rfind("plugin-", 0) == 0;
    }
    return n;
  }
};

// Red is x*0x40 and blue is 0x0F+y*0x80, with green 0. For example, (1,1) is 0x40008F.
uint32_t Gradient(int x, int y) { return static_cast<uint32_t>(x * 0x400000 + y * 0x0080 + 0x0F); }

TEST(PicturePlugin, DecodesLooseFilesAndArchiveEntriesOfItsExtension) {
  DecoderRun r;
  r.h.RawFile("pic/a.ppm", Ppm(3, 2, 255, Gradient));
  // maxval 15: samples are scaled to 0-255 (x 17).
  r.h.RawFile("grey.PGM", "P5 2 2 15\n" + std::string("\x00\x05\x0a\x0f", 4));
  const std::string ppm = Ppm(2, 2, 255, [](int x, int y) { return x == y ? 0x102030u : 0xA0B0C0u; });
  std::vector<uint8_t> stored(ppm.begin(), ppm.end());
  std::vector<uint8_t> kva;
  std::string error;
  // The entry is stored uncompressed under a backslash name. The script later asks for it as
  // "img/b.ppm".
  ASSERT_TRUE(
      BuildKva({{"img\\b.ppm", Compression::kStored, stored, static_cast<uint32_t>(stored.size())}}, 0, kva, error));
  r.h.RawFile("arc.kva", std::string(kva.begin(), kva.end()));

  // Both the library name and the extension match in any case, so one library serves .ppm and
  // .pgm. "pic\\A.PPM" finds pic/a.ppm.
  RunResult result = r.Run("kva\nspi \"PPM.DLL|ppm\"\nspi \"ppm.dll|PGM\"",
                           "lsp 1,\":c;pic\\A.PPM\",0,0\nlsp 2,\":c;grey.pgm\",0,0\nlsp 3,\":c;img/b.ppm\",0,0");
  ASSERT_EQ(result.outcome, EngineOutcome::kEnded) << Utf8(result.message);
  const SpriteImage& a = r.Sprite(1);
  ASSERT_TRUE(a.HasBitmap());
  EXPECT_EQ(a.Width(), 3);
  EXPECT_EQ(a.Height(), 2);
  EXPECT_EQ(a.bitmap.bit_count, 24);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelColor(a, x, y), Gradient(x, y)) << x << "," << y;
  }
  const SpriteImage& grey = r.Sprite(2);
  ASSERT_TRUE(grey.HasBitmap());
  EXPECT_EQ(grey.bitmap.bit_count, 8);  // a palette picture, as the plug-in made it
  EXPECT_EQ(PixelColor(grey, 0, 0), 0x000000u);
  // With maxval 15 each step is 17, so sample 5 becomes 85 (0x55) and 10 becomes 170 (0xAA).
  EXPECT_EQ(PixelColor(grey, 1, 0), 0x555555u);
  EXPECT_EQ(PixelColor(grey, 0, 1), 0xAAAAAAu);
  EXPECT_EQ(PixelColor(grey, 1, 1), 0xFFFFFFu);
  const SpriteImage& b = r.Sprite(3);
  ASSERT_TRUE(b.HasBitmap());
  EXPECT_EQ(PixelColor(b, 0, 0), 0x102030u);
  EXPECT_EQ(PixelColor(b, 1, 0), 0xA0B0C0u);
  EXPECT_EQ(r.Warnings(), 0);
  // Decoding through the plug-in leaves no temporary files behind.
  EXPECT_EQ(r.PluginLeftovers(), 0);
}

TEST(PicturePlugin, MissingBrokenOrRefusingLibrariesLeaveThePictureUnloaded) {
  struct Case {
    const char* what;
    std::string define, file;
    const char* message;
    int warnings;
  };
  // Only failures to load the library itself warn. A library that loads but lacks GetPicture, or
  // that refuses the data, fails silently with the load error. With only pgm registered, a .ppm
  // file cannot be opened at all.
  const Case cases[] = {
      {"no plug-in for the extension", "spi \"ppm.dll|pgm\"", "x.ppm", "ファイルx.ppmを開けません。", 0},
      {"library missing", "spi \"nothere.dll|ppm\"", "x.ppm", "ロード失敗!", 1},
      {"Windows library", "spi \"C:\\susie\\ifppm.spi|ppm\"", "x.ppm", "ロード失敗!", 1},
      {"not a shared library", "spi \"bogus.dll|ppm\"", "x.ppm", "ロード失敗!", 1},
      {"no GetPicture", "spi \"example.dll|ppm\"", "x.ppm", "ロード失敗!", 0},
      {"picture cut short", "spi \"ppm.dll|ppm\"", "cut.ppm", "ロード失敗!", 0},
      {"not a picture", "spi \"ppm.dll|ppm\"", "text.ppm", "ロード失敗!", 0},
  };
  for (const Case& c : cases) {
    DecoderRun r;
    r.h.RawFile("bogus.so", "not a library");
    r.h.RawFile("x.ppm", Ppm(2, 2, 255, Gradient));
    // The first 20 bytes end inside the header comment Ppm writes, which is 22 bytes up to its
    // end.
    r.h.RawFile("cut.ppm", Ppm(2, 2, 255, Gradient).substr(0, 20));
    r.h.RawFile("text.ppm", "hello, world\n");
    RunResult result = r.Run(c.define, "lsp 1,\"" + c.file + "\",0,0\nmov %1,1");
    EXPECT_EQ(result.outcome, EngineOutcome::kScriptError) << c.what;
    EXPECT_EQ(Utf8(result.message), c.message) << c.what;
    EXPECT_EQ(r.Warnings(), c.warnings) << c.what;
    // %1 still 0 shows the script stopped at the failed lsp.
    EXPECT_EQ(r.h.engine().vars.num[1], 0) << c.what;
    EXPECT_EQ(r.PluginLeftovers(), 0) << c.what;
  }
}

TEST(ArchivePlugin, ResourcesComeFromTheFirstRegisteredArchiveThatHasThem) {
  DecoderRun r;
  r.h.RawFile("extra.tar", Tar({{"readme.txt", "not this one"},
                                {"bg/sky.ppm", Ppm(2, 1, 255, Gradient)},
                                {"bg/two.bmp", Bmp24(1, 1, [](int, int) { return 0x123456u; })}}));
  r.h.RawFile("old.tar", Tar({{"bg/two.bmp", Bmp24(1, 1, [](int, int) { return 0x654321u; })}}));
  // missing.tar warns nothing. old.tar with nothere.dll gives the one warning. A name is looked up
  // in registration order, so extra.tar answers before the second old.tar.
  RunResult result = r.Run(
      "arc \"missing.tar|plugins\\untar.dll\"\narc \"old.tar|nothere.dll\"\n"
      "arc \"extra.tar|plugins\\untar.dll\"\narc \"old.tar|plugins\\untar.dll\"\nspi \"ppm.dll|ppm\"",
      "lsp 1,\":c;BG\\Sky.ppm\",0,0\nlsp 2,\":c;bg/two.bmp\",0,0");
  ASSERT_EQ(result.outcome, EngineOutcome::kEnded) << Utf8(result.message);
  ASSERT_TRUE(r.Sprite(1).HasBitmap());
  EXPECT_EQ(PixelColor(r.Sprite(1), 1, 0), Gradient(1, 0));
  ASSERT_TRUE(r.Sprite(2).HasBitmap());
  EXPECT_EQ(PixelColor(r.Sprite(2), 0, 0), 0x123456u);  // extra.tar is registered before old.tar
  EXPECT_EQ(r.Warnings(), 1);                           // nothere.dll, once
  EXPECT_EQ(r.PluginLeftovers(), 0);
}

TEST(ArchivePlugin, ANameInNoArchiveIsTheLoadError) {
  DecoderRun r;
  r.h.RawFile("extra.tar", Tar({{"a.bmp", Bmp24(1, 1, [](int, int) { return 0u; })}}));
  // b.bmp is in no registered archive and not loose, so lsp fails with the file-open error.
  RunResult result = r.Run("arc \"extra.tar|plugins\\untar.dll\"", "lsp 1,\"b.bmp\",0,0");
  EXPECT_EQ(result.outcome, EngineOutcome::kScriptError);
  EXPECT_EQ(Utf8(result.message), "ファイルb.bmpを開けません。");
  EXPECT_EQ(r.PluginLeftovers(), 0);
}

// Headerless stereo samples, the raw sound plug-in's input.
std::string RawStereo(size_t frames, int16_t value) {
  // Writes frames*2 little-endian 16-bit samples, all equal to value.
  std::string s;
  for (size_t i = 0; i < frames * 2; ++i) {
    s += static_cast<char>(value & 0xFF);
    s += static_cast<char>(value >> 8 & 0xFF);
  }
  return s;
}

TEST(SoundPressPlugin, ConvertsTheChannelsSoundsOfItsExtension) {
  std::vector<int16_t> audio;
  HeadlessOptions o;
  o.audio_samples = &audio;
  DecoderRun r(o);
  r.h.RawFile("se/tone.pcm", RawStereo(44100, 16384));
  RunResult result = r.Run("soundpressplgin \"RawPCM.dll|PCM\"", "sevol 80\ndwave 1,\"se\\tone.pcm\"\nwait 300");
  ASSERT_EQ(result.outcome, EngineOutcome::kEnded) << Utf8(result.message);
  EXPECT_EQ(r.h.EventField("sound", "file"), "se\\tone.pcm");
  // A quarter second of the tone at the sound-effect volume 80 (20 steps of 0.25 dB down).
  const int16_t level = static_cast<int16_t>(std::lrint(0.5 * std::pow(10.0, -0.25 * 20 / 20.0) * 32767.0));
  int at_level = 0;
  // Only even indexes are counted, which is the first channel of each stereo frame.
  for (size_t i = 0; i < audio.size(); i += 2) at_level += audio[i] == level;
  // More than 11025 matching samples is more than a quarter second at 44100 per second.
  EXPECT_GT(at_level, 44100 / 4);
  // The converted sound is not left in the temporary folder as Kvantmp.wav.
  EXPECT_FALSE(std::filesystem::exists(r.h.platform().TempFolder() / "Kvantmp.wav"));
  EXPECT_EQ(r.PluginLeftovers(), 0);
}

TEST(SoundPressPlugin, WithoutAWorkingConverterTheSoundIsNotLoaded) {
  struct Case {
    const char* what;
    std::string define, body, message;
    int warnings;
  };
  // ppm.dll has no expand function, so the sound cannot be opened. A song with no converter stops
  // the script with the file-open error. A song whose converter library is missing does not stop
  // the script. An empty message marks that case.
  const Case cases[] = {
      {"library missing", "soundpressplgin \"nothere.dll|pcm\"", "dwave 1,\"a.pcm\"", "ファイルa.pcmを開けません。", 1},
      {"no expand", "soundpressplgin \"ppm.dll|pcm\"", "dwave 1,\"a.pcm\"", "ファイルa.pcmを開けません。", 0},
      {"no converter for a song", "", "play \"song.xmi\"", "ファイルsong.xmiを開けません。", 0},
      {"library missing for a song", "soundpressplgin \"nothere.dll|xmi\"", "play \"song.xmi\"", "", 1},
  };
  for (const Case& c : cases) {
    DecoderRun r;
    r.h.RawFile("a.pcm", RawStereo(100, 1000));
    r.h.RawFile("song.xmi", "not a song");
    RunResult result = r.Run(c.define, c.body);
    // For the song whose converter library is missing, the run ends normally and the "midi" event
    // reports an error instead.
    if (c.message.empty()) {
      EXPECT_EQ(result.outcome, EngineOutcome::kEnded) << c.what;
      EXPECT_EQ(r.h.EventField("midi", "action"), "error") << c.what;
    } else {
      EXPECT_EQ(result.outcome, EngineOutcome::kScriptError) << c.what;
      EXPECT_EQ(Utf8(result.message), c.message) << c.what;
    }
    EXPECT_EQ(r.Warnings(), c.warnings) << c.what;
  }
}

}  // namespace
}  // namespace kv::testing
