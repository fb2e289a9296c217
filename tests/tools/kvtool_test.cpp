// The kvtool program as game authors run it: create an archive from a game folder, list and
// extract it, load it in the engine; archives with hostile names; scrambled scripts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "archive/bmp24.h"
#include "archive/kva_format.h"
#include "resources/resource_lookup.h"
#include "script/loader.h"
#include "support/engine_fixture.h"

namespace kv::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder named after the process id and the test's name, so two
// tests, or two runs of the suite at once, never share files; every path handed to Kvtool, Write
// and Read is taken relative to it.
class KvtoolTest : public ::testing::Test {
 protected:
  // The folder is removed before it is created, so leftovers from an earlier run that stopped
  // before TearDown cannot change what a test sees.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kvtool_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs kvtool with `args` in `cwd` (below the test folder); returns its exit status.
  int Kvtool(const std::string& args, const std::string& cwd = ".", const std::string& output = "/dev/null") {
    // The working folder and the output file are wrapped in single quotes. `args` is not quoted,
    // so the shell splits it into words, just as it would for a person typing the command.
    // KVTOOL_PATH must be a string literal, because it is joined to the literals next to it at
    // compile time. Both stdout and stderr go to `output`.
    std::string command = "cd '" + (dir_ / cwd).string() + "' && '" KVTOOL_PATH "' " + args + " >'" + output + "' 2>&1";
    // std::system returns a wait status rather than the exit code.
    int status = std::system(command.c_str());
    // A tool killed by a signal gives -1. No test expects -1, so a crash fails whichever assertion
    // checks the status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Parent folders are created first, so nested paths such as game/bg/Title.bmp need no earlier
  // setup.
  void Write(const fs::path& rel, const std::vector<uint8_t>& data) {
    fs::create_directories((dir_ / rel).parent_path());
    std::ofstream(dir_ / rel, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  // A file that does not exist gives an empty vector, because the failed stream yields no
  // characters; a comparison against expected content then fails rather than throwing.
  std::vector<uint8_t> Read(const fs::path& rel) {
    std::ifstream in(dir_ / rel, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Copies the characters byte for byte, so Shift-JIS strings from Sjis() reach files unchanged.
  static std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

  fs::path dir_;
};

// Builds a 24-bit picture whose rows are padded to Dib24Stride(w). Only the first w*3 bytes of
// each row are filled, so the padding stays zero. The generator is seeded with a fixed 5, so two
// calls with the same size give identical pixels. The last check of the first test relies on that.
Dib24Picture Picture(int w, int h) {
  Dib24Picture p;
  p.width = w;
  p.height = h;
  p.stride = Dib24Stride(w);
  p.pixels.assign(static_cast<size_t>(p.stride * h), 0);
  std::mt19937 rng(5);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w * 3; ++x)
      p.pixels[static_cast<size_t>(y * p.stride + x)] = static_cast<uint8_t>(x + y + rng() % 3);
  }
  return p;
}

TEST_F(KvtoolTest, CreateListExtractAndLoadInTheEngine) {
  const std::vector<uint8_t> bmp = WriteBmp24(Picture(45, 30));
  std::vector<uint8_t> wav(4000);
  std::mt19937 rng(9);
  // Random bytes give audio data that compresses poorly, unlike the bitmap and the repeated text.
  for (auto& b : wav) b = static_cast<uint8_t>(rng());
  std::string text;
  // The text uses CRLF line ends, which must come back unchanged both from extraction and from the
  // engine's readfile.
  for (int i = 0; i < 100; ++i) text += "mov %" + std::to_string(i) + ",1\r\n";
  Write("game/bg/Title.bmp", bmp);
  Write("game/se/click.wav", wav);
  Write("game/scr/readme.txt", Bytes(text));
  Write("game/日本語/名前.txt", Bytes(Sjis("中身")));

  // The tool runs inside game and writes one level up. The listed folders become the top-level
  // names in the archive.
  ASSERT_EQ(Kvtool("archive create ../arc.kva bg se scr 日本語", "game"), 0);
  ASSERT_EQ(Kvtool("archive list arc.kva", ".", (dir_ / "list.txt").string()), 0);
  std::vector<uint8_t> list = Read("list.txt");
  std::string listing(list.begin(), list.end());
  // The listing names an spb form. The bitmap is the entry that DecodeArchivedSpb later decodes,
  // so the tool stores BMP input in that form.
  EXPECT_NE(listing.find("spb"), std::string::npos) << listing;
  // Stored names are lower-cased (Title.bmp becomes title.bmp) and joined with backslashes.
  EXPECT_NE(listing.find("bg\\title.bmp"), std::string::npos) << listing;
  EXPECT_NE(listing.find("日本語\\名前.txt"), std::string::npos) << listing;

  ASSERT_EQ(Kvtool("archive extract arc.kva -o out"), 0);
  // Extraction must give back the exact original BMP bytes, even though the bitmap was stored in
  // its spb form.
  EXPECT_EQ(Read("out/bg/title.bmp"), bmp);
  EXPECT_EQ(Read("out/se/click.wav"), wav);
  EXPECT_EQ(Read("out/scr/readme.txt"), Bytes(text));
  EXPECT_EQ(Read("out/日本語/名前.txt"), Bytes(Sjis("中身")));

  // The requested name differs in case and uses a forward slash, yet it matches se\click.wav. Only
  // that entry is written, as the next check shows.
  ASSERT_EQ(Kvtool("archive extract arc.kva SE/Click.WAV -o one"), 0);
  EXPECT_EQ(Read("one/se/click.wav"), wav);
  EXPECT_FALSE(fs::exists(dir_ / "one/bg"));
  // A name that is not in the archive makes the tool exit with status 1.
  EXPECT_EQ(Kvtool("archive extract arc.kva nothing.txt -o none"), 1);

  // The engine reads what the tool wrote, before and after its index exists.
  std::vector<uint8_t> archive = Read("arc.kva");
  EngineHarness h;
  h.RawFile("arc.kva", std::string(archive.begin(), archive.end()));
  // The names read here differ in case from the stored ones, so the engine's archive lookup
  // ignores case. `$200` is read in the define section and `$1` after `game`.
  h.Script(u8"*define\nkva\nreadfile $200,\"日本語\\名前.txt\"\ngame\n*start\nreadfile $1,\"SCR/README.TXT\"\nend\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_EQ(Utf8(h.engine().vars.str[200]), "中身");
  EXPECT_EQ(h.engine().vars.str[1], text);
  // A mixed-case name with a backslash finds the bitmap entry directly.
  auto hit = ArchiveLookup(h.engine(), "bg\\Title.bmp");
  ASSERT_TRUE(hit.has_value());
  auto pic = DecodeArchivedSpb(*hit);
  ASSERT_TRUE(pic.has_value());
  // A fresh Picture(45, 30) has the same pixels as the one packed, because of its fixed seed.
  EXPECT_EQ(pic->pixels, Picture(45, 30).pixels);
}

TEST_F(KvtoolTest, LeadingBytesForKv2AndKv3Games) {
  Write("a.txt", Bytes("aaaa"));
  // Both create and extract take `--skip 3`, and ParseKvaIndex is given the same 3.
  ASSERT_EQ(Kvtool("archive create --skip 3 arc.kva ."), 0);
  // Made again from the same folder: the archive already there is not packed into itself.
  ASSERT_EQ(Kvtool("archive create --skip 3 arc.kva ."), 0);
  std::vector<uint8_t> archive = Read("arc.kva");
  ParsedArchive index = ParseKvaIndex(archive, 3);
  // Only one entry remains: the first run's arc.kva, which lies in the folder being packed, is
  // left out of the second run.
  ASSERT_EQ(index.entries.size(), 1u);
  EXPECT_EQ(index.entries[0].name, "a.txt");
  ASSERT_EQ(Kvtool("archive extract --skip 3 arc.kva -o out"), 0);
  EXPECT_EQ(Read("out/a.txt"), Bytes("aaaa"));
}

TEST_F(KvtoolTest, NamesThatLeaveTheFolderAreRefusedBothWays) {
  Write("game/x.txt", Bytes("x"));
  // A path that climbs out of the working folder is refused with status 1 before any archive file
  // is written.
  EXPECT_EQ(Kvtool("archive create ../arc.kva ../game/x.txt", "game"), 1);
  EXPECT_FALSE(fs::exists(dir_ / "arc.kva"));

  // The hostile archive is built directly with BuildKva, bypassing the tool's own checks at
  // creation. The last field of each entry equals its byte count.
  std::vector<KvaEntryToWrite> entries = {
      {"..\\..\\evil.txt", Compression::kStored, Bytes("evil"), 4},
      {"\\abs.txt", Compression::kStored, Bytes("abs"), 3},
      {"C:\\drive.txt", Compression::kStored, Bytes("drive"), 5},
      {"ok\\fine.txt", Compression::kStored, Bytes("fine"), 4},
  };
  std::vector<uint8_t> hostile;
  std::string error;
  ASSERT_TRUE(BuildKva(entries, 0, hostile, error));
  Write("deep/hostile.kva", hostile);
  // Status 1 reports the refused names. Even so, the one harmless entry is still written, as the
  // next line checks.
  EXPECT_EQ(Kvtool("archive extract hostile.kva -o out", "deep"), 1);
  EXPECT_EQ(Read("deep/out/ok/fine.txt"), Bytes("fine"));
  // `..\..\` from deep/out would reach the test folder, and one level less would reach deep, so
  // both places are checked.
  EXPECT_FALSE(fs::exists(dir_ / "evil.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "deep/evil.txt"));
  EXPECT_FALSE(fs::exists("/abs.txt"));
}

TEST_F(KvtoolTest, ScriptsAreScrambledWithTheKeyOfTheirFileName) {
  const std::string script = Sjis("*define\ncaption \"こんにちは\"\ngame\n*start\nend\n");
  Write("0.txt", Bytes(script));
  // The key is chosen from the output name alone. Upper-case KVSCRIPT.ZAT selects the zat key just
  // as lower case would.
  ASSERT_EQ(Kvtool("script scramble 0.txt kvscript.dat"), 0);
  ASSERT_EQ(Kvtool("script scramble 0.txt KVSCRIPT.ZAT"), 0);
  std::string dat = script, zat = script;
  ScrambleBytes(dat, kScrambleKeyDat);
  ScrambleBytes(zat, kScrambleKeyZat);
  EXPECT_EQ(Read("kvscript.dat"), Bytes(dat));
  EXPECT_EQ(Read("KVSCRIPT.ZAT"), Bytes(zat));
  // Unscrambling infers the dat key from the input name. The zat case below passes `--key zat`
  // explicitly.
  ASSERT_EQ(Kvtool("script unscramble kvscript.dat back.txt"), 0);
  EXPECT_EQ(Read("back.txt"), Bytes(script));
  ASSERT_EQ(Kvtool("script unscramble --key zat KVSCRIPT.ZAT back2.txt"), 0);
  EXPECT_EQ(Read("back2.txt"), Bytes(script));
  // Status 2 for a name that points to no key is distinct from status 1, which the archive
  // commands use for refused or missing entries.
  EXPECT_EQ(Kvtool("script scramble 0.txt other.bin"), 2);  // which key? it will not guess

  // The engine runs the scrambled script.
  EngineHarness h;
  // Only the scrambled file is supplied and no Script() call is made, so the engine finds
  // kvscript.dat and unscrambles it itself before running it.
  h.RawFile("kvscript.dat", dat);
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_EQ(Utf8(h.engine().modes.caption), "こんにちは");
}

}  // namespace
}  // namespace kv::testing
