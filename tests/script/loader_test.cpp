// Script sources, text-mode reading and the header line.
#include "script/loader.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace kv {
namespace {

using testing::EngineHarness;
using testing::Sjis;
using testing::Utf8;

// Encodes the text with Sjis and then applies ScrambleBytes with the given key, so the raw file
// holds the bytes the loader has to unscramble before it can parse them.
std::string Scrambled(std::string_view utf8, uint8_t key) {
  std::string bytes = Sjis(utf8);
  ScrambleBytes(bytes, key);
  return bytes;
}

// Shared opening for the scrambled-source cases; each case appends its own caption and end, so the
// window title shows which source was loaded.
constexpr const char* kEndsAtStart = "*define\ngame\n*start\n";

// Each block builds its own harness so that only the files named in it exist. Together the blocks
// rank the sources: numbered text files over KVSCRIPT.ZAT, and KVSCRIPT.ZAT over kvscript.dat.
TEST(Loader, ScrambledFilesLoadUnlessNumberedTextFilesExist) {
  {
    EngineHarness h;
    h.RawFile("kvscript.dat", Scrambled(std::string(kEndsAtStart) + "caption \"dat\"\nend\n", kScrambleKeyDat));
    EXPECT_EQ(h.Run().outcome, EngineOutcome::kEnded);
    EXPECT_EQ(h.platform().title(), "dat");
    // A scrambled file is not a numbered source, which matters to how file names and lines are
    // reported.
    EXPECT_FALSE(h.engine().script.numbered_source);
  }
  {
    EngineHarness h;  // .zat is preferred to .dat
    h.RawFile("kvscript.dat", Scrambled(std::string(kEndsAtStart) + "caption \"dat\"\nend\n", kScrambleKeyDat));
    h.RawFile("KVSCRIPT.ZAT", Scrambled(std::string(kEndsAtStart) + "caption \"zat\"\nend\n", kScrambleKeyZat));
    h.Run();
    EXPECT_EQ(h.platform().title(), "zat");
  }
  {
    EngineHarness h;  // an empty 0.txt switches the game to its text files
    h.RawFile("kvscript.dat", Scrambled(std::string(kEndsAtStart) + "caption \"dat\"\nend\n", kScrambleKeyDat));
    // Only its presence counts here: its text is empty, and the game runs from 1.txt.
    h.File("0.txt", "");
    h.File("1.txt", std::string(kEndsAtStart) + "caption \"txt\"\nend\n");
    h.Run();
    EXPECT_EQ(h.platform().title(), "txt");
  }
}

TEST(Loader, ErrorsInAScrambledScriptNameItsFileAndLine) {
  EngineHarness h;
  h.RawFile("kvscript.dat", Scrambled(std::string(kEndsAtStart) + "\nbogus\n", kScrambleKeyDat));
  RunResult r = h.Run();
  EXPECT_EQ(Utf8(r.report), u8"不正な命令\"bogus\"です。\n\nkvscript.dat line:5\n\n|*start\n|\n>bogus");
}

TEST(Loader, NumberedFilesEachStartOnANewLineAndKeepTheirOwnLineNumbers) {
  EngineHarness h;
  h.File("0.txt", "*define\ngame");
  h.File("2.txt", "*start\n");
  // 3.txt is missing; 04.txt stands in for 4.txt only when 4.txt is absent.
  h.File("04.txt", "ignored\n");
  h.File("4.txt", ";one\n;two\nbogus\n");
  h.File("05.txt", "never reached\n");
  RunResult r = h.Run();
  EXPECT_EQ(Utf8(r.message), u8"不正な命令\"bogus\"です。");
  // Lines are counted within each numbered file: ;one is 1, ;two is 2, bogus is 3.
  EXPECT_NE(Utf8(r.report).find("\n4.txt line:3\n"), std::string::npos) << Utf8(r.report);
  const ScriptState& s = h.engine().script;
  // One LF after each file, whether it existed or not.
  EXPECT_EQ(s.file_end_offsets[1], s.file_end_offsets[0] + 1);
  // 2.txt's text begins one byte after 1.txt's end offset, which shows that 0.txt, lacking a final
  // newline, still got its LF.
  EXPECT_EQ(s.buffer.compare(static_cast<size_t>(s.file_end_offsets[1] + 1), 7, "*start\n"), 0);
}

// 0.txt does not exist, so 00.txt is loaded in its place and errors carry that name.
TEST(Loader, PaddedNamesAreUsedWhenTheUnpaddedOneIsAbsentAndNamedSoInErrors) {
  EngineHarness h;
  h.File("00.txt", "*define\ngame\n*start\nbogus\n");
  RunResult r = h.Run();
  EXPECT_NE(Utf8(r.report).find("\n00.txt line:4\n"), std::string::npos) << Utf8(r.report);
}

TEST(Loader, TextModeTurnsCrLfIntoLfAndStopsAtControlZ) {
  EngineHarness h;
  // Written raw, with no newline conversion by the harness, so the loader's text mode has to turn
  // CR LF into LF and stop at the 0x1A byte.
  h.RawFile("0.txt", std::string("*define\r\ngame\r\n*start\r\nend\r\n\x1a") + "garbage that is never read\n");
  EXPECT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  const ScriptState& s = h.engine().script;
  // Only the first s.length bytes of the buffer are the script, so only they are searched.
  EXPECT_EQ(std::string(s.buffer.data(), static_cast<size_t>(s.length)).find('\r'), std::string::npos);
  EXPECT_EQ(std::string(s.buffer.data(), static_cast<size_t>(s.length)).find("garbage"), std::string::npos);
}

TEST(Loader, HeaderSetsScreenSizeAndGlobalBorderOnlyAtTheVeryStart) {
  struct Case {
    const char* first_line;
    int width, height, border;
  };
  // Mode 800, 400 and 320 give 800x600, 400x300 and 320x240; without a mode the size is 640x480
  // and the border 200. A value is clamped into 0..4096: -5 gives 0 and 99999 gives 4096. A
  // leading newline makes ";mode400" no longer the first line, so it is ignored.
  const Case cases[] = {
      {";mode800", 800, 600, 200},        {";mode400", 400, 300, 200},      {";mode320", 320, 240, 200},
      {";value1000", 640, 480, 1000},     {";mode320,value0", 320, 240, 0}, {";mode800,value500", 800, 600, 500},
      {";value-5", 640, 480, 0},          {";value99999", 640, 480, 4096},  {"\n;mode400", 640, 480, 200},
      {";mode640,value7", 640, 480, 200},  // the value part needs a size other than 640 after the mode
  };
  for (const Case& c : cases) {
    EngineHarness h;
    h.Script(std::string(c.first_line) + "\n*define\ngame\n*start\nend\n");
    ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded) << c.first_line;
    EXPECT_EQ(h.engine().host.screen_width, c.width) << c.first_line;
    EXPECT_EQ(h.engine().host.screen_height, c.height) << c.first_line;
    EXPECT_EQ(h.platform().client_width(), c.width) << c.first_line;
    EXPECT_EQ(h.engine().vars.global_border, c.border) << c.first_line;
  }
}

// With no script source at all, the load still ends in a label error, and the first label that
// cannot be found is *define.
TEST(Loader, NothingAtAllReportsTheMissingDefineLabel) {
  EngineHarness h;
  RunResult r = h.Run();
  EXPECT_EQ(r.outcome, EngineOutcome::kScriptError);
  EXPECT_EQ(Utf8(r.title), u8"ラベルエラー");
  EXPECT_EQ(Utf8(r.message), u8"ラベル*defineは存在しません");
  EXPECT_EQ(h.engine().script.length, 100);  // one line per missing file
}

// Skips leading blanks, takes an optional sign and the digits that follow, and stops at the first
// other byte. No digits give 0. Values beyond the int32 range are clamped to its ends.
TEST(Loader, DecimalPrefixSaturatesInsteadOfOverflowing) {
  EXPECT_EQ(ParseDecimalPrefix("  -12abc"), -12);
  EXPECT_EQ(ParseDecimalPrefix("x"), 0);
  EXPECT_EQ(ParseDecimalPrefix("99999999999999999999"), INT32_MAX);
  EXPECT_EQ(ParseDecimalPrefix("-99999999999999999999"), INT32_MIN);
}

}  // namespace
}  // namespace kv
