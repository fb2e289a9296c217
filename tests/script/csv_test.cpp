// CSV files: csvopen, csvread, csveof, csvwrite, csvclose, plain and scrambled.
#include <gtest/gtest.h>

#include <string>

#include "script/loader.h"
#include "support/engine_fixture.h"

namespace kv::testing {
namespace {

// Runs `body` after an empty definition block, or as the whole script up to its `end`.
RunResult RunGame(EngineHarness& h, const std::string& body, bool add_define = true) {
  // A final end is added in both forms, so a body that leaves a file open still ends normally.
  h.Script((add_define ? "*define\ngame\n*start\n" : "") + body + "\nend\n");
  return h.Run();
}

// ASSERT here returns only from this helper; the calling test still goes on to its own checks.
void RunOk(EngineHarness& h, const std::string& body, bool add_define = true) {
  RunResult r = RunGame(h, body, add_define);
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
}

std::string Str(EngineHarness& h, int n) { return Utf8(h.engine().vars.str[static_cast<size_t>(n)]); }
int32_t Num(EngineHarness& h, int n) { return h.engine().vars.num[static_cast<size_t>(n)]; }

// Applies the same scramble with kScrambleKeyDat to a plain copy, giving the bytes a file opened
// with "wc" should hold.
std::string Scrambled(std::string bytes) {
  ScrambleBytes(bytes, kScrambleKeyDat);
  return bytes;
}

// Records are joined by CRLF only between them, so two records of "1,x" make 3+2+3 = 8 bytes.
TEST(CsvWrite, RecordsAreSeparatedByCrLfWithNoLineEndAfterTheLast) {
  EngineHarness h;
  RunOk(h, "csvopen \"out.csv\",\"w\"\ncsvwrite 1,\"x\"\ncsvwrite 1,\"x\"\ncsvclose");
  EXPECT_EQ(h.folder().files().at("out.csv"), "1,x\r\n1,x");
}

// -2*3 is written as -6, the blanks around 4 are dropped by evaluation, and "a,b"+$3 is joined
// into one string before writing.
TEST(CsvWrite, WritesExpressionsInDecimalAndStringsUnchanged) {
  EngineHarness h;
  h.File("name.txt", "名前");
  RunOk(h,
        "readfile $3,\"name.txt\"\n"
        "csvopen \"out.csv\",\"w\"\ncsvwrite -2*3, 4 ,\"a,b\"+$3,$3\ncsvclose");
  // No quoting: the "," inside the string splits that field when it is read back.
  EXPECT_EQ(Utf8(h.folder().files().at("out.csv")), "-6,4,a,b名前,名前");
}

// The CRLF between records is scrambled along with the fields, and opening with "rc" undoes it so
// csvread sees the plain text.
TEST(CsvWrite, ScrambledModeScramblesEveryByteAndReadsBack) {
  EngineHarness h;
  RunOk(h,
        "csvopen \"s.csv\",\"wc\"\ncsvwrite 12,\"ab\"\ncsvwrite 3,\"c\"\ncsvclose\n"
        "csvopen \"s.csv\",\"rc\"\ncsvread %0,$0,%1,$1\ncsvclose");
  EXPECT_EQ(h.folder().files().at("s.csv"), Scrambled("12,ab\r\n3,c"));
  EXPECT_EQ(Num(h, 0), 12);
  EXPECT_EQ(Str(h, 0), "ab");
  EXPECT_EQ(Num(h, 1), 3);
  EXPECT_EQ(Str(h, 1), "c");
}

// who exists both as a string and a numeric alias; the file shows the string one was used in every
// place it appears, and count*2 evaluates to 8.
TEST(CsvWrite, AWordNamesAnAlias) {
  EngineHarness h;
  RunOk(h,
        "*define\n"
        "stralias who,\"誰\"\nnumalias count,4\nnumalias who,9\n"  // the string alias comes first
        "game\n*start\n"
        "csvopen \"out.csv\",\"w\"\ncsvwrite who,count*2,who+\"!\"\ncsvclose",
        false);
  EXPECT_EQ(Utf8(h.folder().files().at("out.csv")), "誰,8,誰!");
}

// No csvclose is run; the file is stored with its one record when the engine ends.
TEST(CsvWrite, AFileLeftOpenIsStoredWhenTheEngineEnds) {
  EngineHarness h;
  RunOk(h, "csvopen \"open.csv\",\"w\"\ncsvwrite 7");
  EXPECT_EQ(h.folder().files().at("open.csv"), "7");
}

// The csvwrite on a file opened with "r" raises no error (RunOk passes) and leaves the contents as
// they were.
TEST(CsvWrite, AFileOpenForReadingIsNeverWritten) {
  EngineHarness h;
  h.File("in.csv", "1,2");
  RunOk(h, "csvopen \"in.csv\",\"r\"\ncsvwrite 9,9\ncsvclose");
  EXPECT_EQ(h.folder().files().at("in.csv"), "1,2");
}

// Traces: "10" gives 10, " 2 0 " gives 20, "\t-7" gives -7, then $0 takes " text " from the second
// line; the second csvread takes 日本 and x, then 3 from the third line. "IN.CSV" opens in.csv, so
// the name is found regardless of case.
TEST(CsvRead, FieldsEndAtCommasAndLineEndsAndRunOnAcrossLines) {
  EngineHarness h;
  h.File("in.csv", "10, 2 0 ,\t-7\r\n text ,日本,x\r\n3\r\n");
  RunOk(h,
        "csvopen \"IN.CSV\",\"r\"\n"
        "csvread %0,%1,%2,$0\n"  // four targets on a line of three: the fourth is on the next
        "csvread $1,$2,%3\n"
        "csveof %9\ncsvclose");
  EXPECT_EQ(Num(h, 0), 10);
  EXPECT_EQ(Num(h, 1), 20);  // blanks are dropped from numbers
  EXPECT_EQ(Num(h, 2), -7);
  EXPECT_EQ(Str(h, 0), " text ");  // and kept in strings
  EXPECT_EQ(Str(h, 1), "日本");
  EXPECT_EQ(Str(h, 2), "x");
  EXPECT_EQ(Num(h, 3), 3);
  EXPECT_EQ(Num(h, 9), 0);  // the last line end was read, the end itself not yet
}

// For "a,5\r\n" csveof stays 0 after the record and turns 1 after the extra read; for "a,5" it is
// already 1 after the record. In both, the extra read leaves $1 empty and %3 at 0.
TEST(CsvRead, TheEndIsReportedOnceAReadRunsIntoIt) {
  // With a line end after the last record, one more read meets the end and gets empty fields;
  // without one, the read of the last field meets it.
  struct Case {
    const char* file;
    int eof_after_record;
    int eof_after_extra_read;
  };
  for (const Case& c : {Case{"a,5\r\n", 0, 1}, Case{"a,5", 1, 1}}) {
    EngineHarness h;
    h.File("in.csv", c.file);
    RunOk(h,
          "csvopen \"in.csv\",\"r\"\ncsveof %0\ncsvread $0,%1\ncsveof %2\n"
          "csvread $1,%3\ncsveof %4\ncsvclose\ncsveof %5");
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Num(h, 0), 0);
    EXPECT_EQ(Str(h, 0), "a");
    EXPECT_EQ(Num(h, 1), 5);
    EXPECT_EQ(Num(h, 2), c.eof_after_record);
    EXPECT_EQ(Str(h, 1), "");
    EXPECT_EQ(Num(h, 3), 0);
    EXPECT_EQ(Num(h, 4), c.eof_after_extra_read);
    EXPECT_EQ(Num(h, 5), 1);  // nothing open: nothing left to read
  }
}

// csveof is checked before each read; since csvwrite puts no CRLF after the last record, the third
// read reaches the end and the loop stops after 3 records, summing 1+2+3 = 6 and joining "abc".
TEST(CsvRead, AReadingLoopEndsAtTheEndOfAFileWrittenByCsvwrite) {
  EngineHarness h;
  RunOk(h,
        "csvopen \"t.csv\",\"wc\"\ncsvwrite 1,\"a\"\ncsvwrite 2,\"b\"\ncsvwrite 3,\"c\"\ncsvclose\n"
        "csvopen \"t.csv\",\"rc\"\n"
        "*loop\n"
        "csveof %0\nif %0==1 goto *done\n"
        "csvread %1,$1\nadd %2,%1\nadd $2,$1\ninc %3\ngoto *loop\n"
        "*done\ncsvclose");
  EXPECT_EQ(Num(h, 2), 6);
  EXPECT_EQ(Str(h, 2), "abc");
  EXPECT_EQ(Num(h, 3), 3);  // three records, no empty fourth
}

// 500 in %0 (limit 0 to 100) becomes 100, copied to %6 by mov; -3 in %1 becomes 0; %5, limited to
// 0 to 0, gets 7 from atoi and is brought back to 0 by csveof.
TEST(CsvRead, ReadAndEofClampLimitedVariables) {
  EngineHarness h;
  h.File("in.csv", "500,-3");
  RunOk(h,
        "intlimit 0,0,100\nintlimit 1,0,100\nintlimit 5,0,0\n"
        "csvopen \"in.csv\",\"r\"\ncsvread %0\nmov %6,%0\ncsvread %1\n"
        "atoi %5,\"7\"\ncsveof %9");  // atoi stores without clamping
  EXPECT_EQ(Num(h, 6), 100);          // clamped by csvread itself
  EXPECT_EQ(Num(h, 1), 0);
  EXPECT_EQ(Num(h, 5), 0);  // csveof clamps every limited variable
}

// RawFile keeps the NUL byte: the first field ends at "ab" and "cd" is dropped, 600 y bytes keep
// only the first 511, and the field after them, z, is still read whole.
TEST(CsvRead, FieldsAreCutAtNulAndAtTheStringBuffer) {
  EngineHarness h;
  h.RawFile("in.csv", std::string("ab\0cd,", 6) + std::string(600, 'y') + ",z");
  RunOk(h, "csvopen \"in.csv\",\"r\"\ncsvread $0,$1,$2\ncsvclose");
  EXPECT_EQ(Str(h, 0), "ab");
  EXPECT_EQ(Str(h, 1), std::string(511, 'y'));
  EXPECT_EQ(Str(h, 2), "z");
}

// csvread leaves 0 in the integer return register.
TEST(CsvRead, SetsTheIntegerReturnRegisterToZero) {
  EngineHarness h;
  h.File("in.csv", "1");
  RunOk(h, "csvopen \"in.csv\",\"r\"\ncsvread %0");
  EXPECT_EQ(h.engine().ret.number, 0);
}

// Each case gets a fresh harness with in.csv holding "1", so the csvread case fails on its target,
// not on the file. A path climbing out with .. and an open of a missing file both give the
// cannot-open message.
TEST(CsvErrors, AreReportedWithTheirMessages) {
  struct Case {
    const char* body;
    const char* message;
  };
  const Case cases[] = {
      {"csvread $0", "csvファイルを開いていません。"},
      {"csvwrite 1", "csvファイルを開いていません。"},
      {"csvopen \"a.csv\",\"w\"\ncsvopen \"b.csv\",\"w\"", "CSVファイルを二つ同時に開こうとしました。"},
      {"csvopen \"missing.csv\",\"r\"", "csvファイルが開けません。"},
      {"csvopen \"..\\up.csv\",\"w\"", "csvファイルが開けません。"},
      {"csvopen \"a.csv\",\"a\"", "csvopenのモード指定が間違っています（r、rc、w、wcのどれかです）。"},
      {"csvopen \"in.csv\",\"r\"\ncsvread ?0[0]", "csvreadの指定が間違っています。"},
      {"csvopen \"a.csv\",\"w\"\ncsvwrite 1,nosuchalias", "csvwriteの指定が間違っています。"},
  };
  for (const Case& c : cases) {
    EngineHarness h;
    h.File("in.csv", "1");
    RunResult r = RunGame(h, c.body);
    SCOPED_TRACE(c.body);
    EXPECT_EQ(r.outcome, EngineOutcome::kScriptError);
    EXPECT_EQ(Utf8(r.title), "エラー");
    EXPECT_EQ(Utf8(r.message), c.message);
  }
}

// Unlike the other csv errors this one carries the syntax error title.
TEST(CsvErrors, CsveofNeedsANumericVariable) {
  EngineHarness h;
  RunResult r = RunGame(h, "csveof $0");
  EXPECT_EQ(Utf8(r.title), "構文エラー");
  EXPECT_EQ(Utf8(r.message), "csveofの第一引数は数字変数です。");
}

// A folder that takes new empty files but refuses contents: the disk filled up meanwhile.
class FullDisk final : public FileSystem {
 public:
  // Every call is passed to the in-memory folder except writes: a store with any bytes fails,
  // while an empty one still succeeds.
  MemoryFileSystem inner;
  std::optional<std::vector<std::string>> ListFolder(const std::string& f) override { return inner.ListFolder(f); }
  bool IsFile(const std::string& p) override { return inner.IsFile(p); }
  bool IsFolder(const std::string& p) override { return inner.IsFolder(p); }
  std::optional<uint64_t> FileSize(const std::string& p) override { return inner.FileSize(p); }
  std::optional<std::string> ReadFile(const std::string& p) override { return inner.ReadFile(p); }
  bool WriteFileAtomic(const std::string& p, std::string_view d) override {
    return d.empty() && inner.WriteFileAtomic(p, d);
  }
  bool RemoveFile(const std::string& p) override { return inner.RemoveFile(p); }
  // Reporting the folder as writable lets the engine's store get as far as WriteFileAtomic, where
  // it fails.
  bool IsWritable() override { return true; }
  std::string Describe(const std::string& p) override { return p; }
};

// The engine is built by hand instead of through the harness so FullDisk can be its folder; the
// store refused at csvclose ends the run as a script error.
TEST(CsvErrors, AFailedStoreAtCloseIsReportedNotLost) {
  HeadlessPlatform platform;
  FullDisk folder;
  folder.inner.Put("0.txt", "*define\ngame\n*start\ncsvopen \"a.csv\",\"w\"\ncsvwrite 1\ncsvclose\nend\n");
  Engine e(platform, folder);
  RunResult r = RunEngine(e);
  EXPECT_EQ(r.outcome, EngineOutcome::kScriptError);
  EXPECT_EQ(Utf8(r.message), "csvファイルに書き込めません。");
}

}  // namespace
}  // namespace kv::testing
