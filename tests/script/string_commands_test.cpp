// String length, slicing, conversion, comparison, splitting, date and time, and tags.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"
#include "script/dispatch.h"
#include "script/loader.h"
#include "script/script_error.h"
#include "support/engine_fixture.h"

namespace kv::testing {
namespace {

std::string GameScript(std::string_view body) { return "*define\ngame\n*start\n" + std::string(body) + "\nend\n"; }

class StringCommands : public ::testing::Test {
 protected:
  // Fails at once unless the game ended normally, and shows the error title and message if it did
  // not.
  void RunOk(std::string_view body) {
    h_.Script(GameScript(body));
    RunResult r = h_.Run();
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.title) << ": " << Utf8(r.message);
  }
  // Each test reads the variables back from the engine after the run.
  int32_t Num(int i) { return h_.engine().vars.num[static_cast<size_t>(i)]; }
  // Shift_JIS bytes as stored.
  const std::string& Raw(int i) { return h_.engine().vars.str[static_cast<size_t>(i)]; }
  std::string Str(int i) { return Utf8(Raw(i)); }

  EngineHarness h_;
};

TEST_F(StringCommands, LenCountsBytes) {
  RunOk("len %0,\"abc\"\nlen %1,\"あいう\"\nmov $0,\"xy\"\nlen %2,$0+\"z\"+$0\nlen %3,\"\"\n");
  EXPECT_EQ(Num(0), 3);
  // あいう is three two-byte Shift_JIS characters, so 6.
  EXPECT_EQ(Num(1), 6);
  // xy + z + xy is 5 bytes.
  EXPECT_EQ(Num(2), 5);
  EXPECT_EQ(Num(3), 0);
}

TEST_F(StringCommands, MidSlicesBytes) {
  RunOk(
      "mid $0,\"abcdef\",2,3\n"
      "mid $1,\"abc\",5,2\n"
      "mid $2,\"abc\",3,1\n"
      "mid $3,\"abc\",1,10\n"
      "mid $4,\"abc\",0,0\n"
      "mid $5,\"あいう\",1,2\n");
  // The start is a zero-based byte offset: from 2, three bytes of "abcdef" are "cde". A start at
  // or past the length gives empty text, and a count running past the end is cut, so "abc",1,10
  // gives "bc".
  EXPECT_EQ(Str(0), "cde");
  EXPECT_EQ(Str(1), "");
  EXPECT_EQ(Str(2), "");
  EXPECT_EQ(Str(3), "bc");
  EXPECT_EQ(Str(4), "");
  // あい is 4 bytes; bytes 1 and 2 are the second byte of あ and the first byte of い.
  EXPECT_EQ(Raw(5), Sjis("あい").substr(1, 2));  // a character may be cut
}

TEST_F(StringCommands, MidWithNegativeStartOrCountGivesEmptyText) {
  RunOk(
      "mov $0,\"old\" : mid $0,\"abcdef\",-1,3\n"
      "mov $1,\"old\" : mid $1,\"abcdef\",1,-1\n"
      "mov $2,\"old\" : mid $2,\"abcdef\",-2147483648,2147483647\n");
  EXPECT_EQ(Str(0), "");
  EXPECT_EQ(Str(1), "");
  EXPECT_EQ(Str(2), "");
}

TEST_F(StringCommands, ItoaWritesAsciiAndItoa2FullWidthDigits) {
  RunOk(
      "itoa $0,-305\nitoa $1,0\nitoa $2,-2147483648\n"
      "itoa2 $3,-305\nitoa2 $4,0\nitoa2 $5,-2147483648\nitoa2 $6,1234567890\n");
  EXPECT_EQ(Str(0), "-305");
  EXPECT_EQ(Str(1), "0");
  EXPECT_EQ(Str(2), "-2147483648");
  EXPECT_EQ(Str(3), "－３０５");
  EXPECT_EQ(Str(4), "０");
  // Both commands write the most negative value in full.
  EXPECT_EQ(Str(5), "－２１４７４８３６４８");
  EXPECT_EQ(Str(6), "１２３４５６７８９０");
}

TEST_F(StringCommands, AtoiReadsTheLeadingNumberAndSaturatesOutOfRange) {
  RunOk(
      "atoi %0,\"500\"\natoi %1,\"  -12abc\"\natoi %2,\"abc\"\natoi %3,\"+7\"\natoi %4,\"\"\n"
      "atoi %5,\"99999999999\"\natoi %6,\"-99999999999\"\natoi %7,\"-2147483648\"\natoi %8,\"2147483647\"\n"
      "atoi %9,\"- 5\"\n");
  // Leading blanks are skipped, "+7" reads 7, and out-of-range values clamp to the int32 ends. In
  // "- 5" the sign is not followed by a digit, so the result is 0.
  const int32_t want[] = {500,
                          -12,
                          0,
                          7,
                          0,
                          std::numeric_limits<int32_t>::max(),
                          std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max(),
                          0};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(Num(k), want[k]) << k;
}

TEST_F(StringCommands, CmpComparesUnsignedBytes) {
  RunOk(
      "cmp %0,\"abc\",\"abd\"\ncmp %1,\"abc\",\"abc\"\ncmp %2,\"abd\",\"abc\"\n"
      "cmp %3,\"ab\",\"abc\"\ncmp %4,\"あ\",\"z\"\ncmp %5,\"\",\"\"\n");
  // Results are -1, 0 or 1. "ab" against "abc" is -1 because a prefix sorts first. あ starts with
  // byte 0x82, which is above 'z' (0x7A) when bytes are compared unsigned, so the result is 1.
  const int32_t want[] = {-1, 0, 1, -1, 1, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(Num(k), want[k]) << k;
}

TEST_F(StringCommands, SplitFillsTargetsAndEmptiesTheRest) {
  RunOk(
      "mov $4,\"old\"\n"
      "split \"a,b,,c\",\",\",$0,$1,$2,$3,$4\n"
      "mov %13,9\n"
      "split \"10 -20 x\",\" \",%10,%11,%12,%13\n"
      "split \"p/q/r\",\"/\",$5\n");
  // "a,b,,c" has four fields, and the empty one between the two commas gives $2 = "". $4 has no
  // field, so its "old" is replaced by empty text.
  EXPECT_EQ(Str(0), "a");
  EXPECT_EQ(Str(1), "b");
  EXPECT_EQ(Str(2), "");
  EXPECT_EQ(Str(3), "c");
  EXPECT_EQ(Str(4), "");
  EXPECT_EQ(Num(10), 10);
  EXPECT_EQ(Num(11), -20);
  // A numeric target takes the field's leading number, and "x" gives 0. %13 has no field, so its 9
  // becomes 0. A single target keeps only the first field.
  EXPECT_EQ(Num(12), 0);
  EXPECT_EQ(Num(13), 0);
  EXPECT_EQ(Str(5), "p");
}

TEST_F(StringCommands, SplitNeverMatchesTheSecondByteOfACharacter) {
  // 表 is 0x95 0x5C: its second byte is the separator "\".
  RunOk("split \"表\\x\\\",\"\\\",$0,$1,$2\n");
  EXPECT_EQ(Str(0), "表");
  EXPECT_EQ(Str(1), "x");
  // The text ends with a separator, so the third field is empty.
  EXPECT_EQ(Str(2), "");
}

TEST_F(StringCommands, SplitFieldsAreBoundByTheParameterBuffer) {
  // $0 grows to 640 bytes; read back as a parameter it holds its first 511 bytes.
  RunOk(
      "mov $0,\"01234567890123456789012345678901234567890123456789012345678901234567890123456789\"\n"
      "add $0,$0\nadd $0,$0\nadd $0,$0\n"
      "len %0,$0\n"
      "split $0,\",\",$1,$2\n");
  // 80 bytes doubled three times gives 640 bytes. Read back as a parameter, $0 has 511 bytes, and
  // with no comma in it $1 gets the whole 511-byte field while $2 is emptied.
  EXPECT_EQ(Raw(0).size(), 640u);
  EXPECT_EQ(Num(0), 511);
  EXPECT_EQ(Raw(1), Raw(0).substr(0, 511));
  EXPECT_EQ(Str(2), "");
}

TEST(StringCommandErrors, WrongParametersAreReported) {
  struct Case {
    const char* body;
    const char* title;
    const char* message;
  };
  // Each command checks that each of its targets is the right kind of variable. split's separator
  // must be exactly one character, and array elements are refused as split targets.
  const Case cases[] = {
      {"len $0,\"a\"", "構文エラー", "lenの第一引数は数字変数です。"},
      {"mid %0,\"a\",0,1", "構文エラー", "midの第一引数は文字変数です。"},
      {"itoa %0,1", "構文エラー", "itoaの第一引数は文字変数です。"},
      {"itoa2 %0,1", "構文エラー", "itoa2の第一引数は文字変数です。"},
      {"atoi $0,\"1\"", "構文エラー", "atoiの第一引数は数字変数です。"},
      {"cmp $0,\"a\",\"b\"", "構文エラー", "cmpの第一引数は数字変数です。"},
      {"date $0,%1,%2", "構文エラー", "dateの第一引数は数字変数です。"},
      {"date %0,$1,%2", "構文エラー", "dateの第ニ引数は数字変数です。"},
      {"date %0,%1,2", "構文エラー", "dateの第三引数は数字変数です。"},
      {"time 0,%1,%2", "構文エラー", "timeの第一引数は数字変数です。"},
      {"time %0,1,%2", "構文エラー", "timeの第ニ引数は数字変数です。"},
      {"time %0,%1,$2", "構文エラー", "timeの第三引数は数字変数です。"},
      {"split \"a,b\",\",,\",$0", "エラー", "splitの分割文字は一文字です"},
      {"split \"a,b\",\"\",$0", "エラー", "splitの分割文字は一文字です"},
      {"dim ?1[2] : split \"a,b\",\",\",$0,?1[0]", "エラー",
       "splitに指定できるのは数字変数か文字変数です（配列は現在のところ不可）"},
      {"gettag $0,5", "エラー", "gettag指定が間違っています。"},
  };
  for (const Case& c : cases) {
    // Each body runs in a fresh engine through RunScript.
    RunResult r = RunScript(GameScript(c.body));
    ASSERT_EQ(r.outcome, EngineOutcome::kScriptError) << c.body;
    EXPECT_EQ(Utf8(r.title), c.title) << c.body;
    EXPECT_EQ(Utf8(r.message), c.message) << c.body;
  }
}

TEST(StringCommandClock, DateAndTimeReadTheLocalClock) {
  HeadlessOptions options;
  options.start_time = LocalDateTime{2026, 12, 14, 9, 5, 7};
  EngineHarness h(options);
  // The variable numbers are whole expressions here: %1+1 is %2, %2*2 is %4.
  h.Script(GameScript("date %0,%1,%1+1\ntime %3,%2*2,%5\n"));
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  const auto& num = h.engine().vars.num;
  // date stores the year within its century, so 2026 gives 26.
  EXPECT_EQ(num[0], 26);
  EXPECT_EQ(num[1], 12);
  EXPECT_EQ(num[2], 14);
  EXPECT_EQ(num[3], 9);
  EXPECT_EQ(num[4], 5);
  EXPECT_EQ(num[5], 7);
}

TEST(StringCommandClock, DateGivesTheYearWithinItsCentury) {
  HeadlessOptions options;
  options.start_time = LocalDateTime{2100, 1, 31, 23, 59, 0};
  EngineHarness h(options);
  h.Script(GameScript("date %0,%1,%2\ntime %3,%4,%5\n"));
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  const auto& num = h.engine().vars.num;
  // 2100 gives 0.
  EXPECT_EQ(num[0], 0);
  EXPECT_EQ(num[2], 31);
  EXPECT_EQ(num[3], 23);
  EXPECT_EQ(num[4], 59);
}

// An engine that is not running. The script text holds a text line and, after it, the
// parameters of gettag; the top of the call stack is the text line position, as the executor
// leaves it when it enters the pretextgosub routine.
class TagReader {
 public:
  // platform_ and folder_ are declared before engine_, so they are built first and exist before
  // engine_ is constructed with them.
  TagReader() : engine_(platform_, folder_) {}
  Engine& e() { return engine_; }
  // Runs gettag with `params` against the text line `line`; the stack holds `slot` (the line's
  // offset by default).
  void Run(std::string_view line, std::string_view params, int depth = 1, int32_t slot = 0) {
    ScriptState& s = engine_.script;
    const std::string text = Sjis(line);
    // The buffer holds the text line, LF, gettag's parameters, LF, so the line begins at offset 0.
    SetScriptText(engine_, text + "\n" + Sjis(params) + "\n");
    // The parameters start right after the line and its LF.
    s.pos = static_cast<int>(text.size()) + 1;
    // Points at the final LF, which is where the position stops once all parameters are read.
    params_end_ = s.length - 1;
    engine_.stack.depth = depth;
    // The default slot 0 is the start of the text line; depth 0 leaves no slot at all.
    if (depth > 0) engine_.stack.slots[static_cast<size_t>(depth - 1)] = slot;
    // gettag is looked up by name and run once on the prepared engine.
    CommandRegistry::Get().Find("gettag")(engine_);
  }
  // Requires a depth of at least 1.
  int32_t Top() const { return engine_.stack.slots[static_cast<size_t>(engine_.stack.depth - 1)]; }
  // The rest of the line from the top slot, which `return` continues with.
  std::string Rest() const {
    const std::string& b = engine_.script.buffer;
    size_t end = b.find('\n', static_cast<size_t>(Top()));
    return Utf8(b.substr(static_cast<size_t>(Top()), end - static_cast<size_t>(Top())));
  }
  std::string Str(int i) const { return Utf8(engine_.vars.str[static_cast<size_t>(i)]); }
  int32_t Num(int i) const { return engine_.vars.num[static_cast<size_t>(i)]; }
  int params_end() const { return params_end_; }

 private:
  HeadlessPlatform platform_;
  MemoryFileSystem folder_;
  Engine engine_;
  int params_end_ = 0;
};

TEST(Gettag, ReadsTheFieldsAndMovesTheLinePastTheTag) {
  TagReader t;
  t.Run("[アリス/5]こんにちは", "$0,%1");
  EXPECT_EQ(t.Str(0), "アリス");
  EXPECT_EQ(t.Num(1), 5);
  EXPECT_EQ(t.Rest(), "こんにちは");
  EXPECT_EQ(t.e().script.pos, t.params_end());  // gettag's own parameters were all read
}

TEST(Gettag, SkipsBlanksAroundSeparators) {
  TagReader t;
  t.Run("[ Bob  /  12 ]text", "$0 , %1");
  // Blanks before a field are skipped, but those before "/" stay in a string field. " 12 " still
  // reads as 12.
  EXPECT_EQ(t.Str(0), "Bob  ");
  EXPECT_EQ(t.Num(1), 12);
  EXPECT_EQ(t.Rest(), "text");
}

TEST(Gettag, TargetsBeyondTheTagAreEmptied) {
  TagReader t;
  t.e().vars.str[1] = "old";
  t.e().vars.num[2] = 9;
  t.Run("[Bob]text", "$0,$1,%2");
  EXPECT_EQ(t.Str(0), "Bob");
  EXPECT_EQ(t.Str(1), "");
  EXPECT_EQ(t.Num(2), 0);
  EXPECT_EQ(t.Rest(), "text");
}

TEST(Gettag, ALineWithoutTagLeavesThePositionAlone) {
  TagReader t;
  t.e().vars.str[0] = "old";
  t.e().vars.num[1] = 9;
  t.Run("こんにちは", "$0,%1");
  // Without a tag every target is emptied, and the top slot stays at 0.
  EXPECT_EQ(t.Str(0), "");
  EXPECT_EQ(t.Num(1), 0);
  EXPECT_EQ(t.Top(), 0);
}

TEST(Gettag, DoubleBracketsFromLenticularQuotesAreSteppedOver) {
  // The executor turns 【name】 into [[name]] and pushes the second "[".
  TagReader t;
  // Slot 1 is the second "[".
  t.Run("[[name]]せりふ", "$0", 1, 1);
  EXPECT_EQ(t.Str(0), "name");
  EXPECT_EQ(t.Rest(), "せりふ");
}

TEST(Gettag, KeepsDoubleByteCharactersWhole) {
  // "‐" is 0x81 0x5D: its second byte is "]".
  TagReader t;
  t.Run("[A‐B]x", "$0");
  EXPECT_EQ(t.Str(0), "A‐B");
  EXPECT_EQ(t.Rest(), "x");
}

TEST(Gettag, NumbersInTheTagMayBeSignedOrVariables) {
  TagReader t;
  t.e().vars.num[7] = 42;
  t.Run("[%7/-3]x", "%0,%1");
  EXPECT_EQ(t.Num(0), 42);
  EXPECT_EQ(t.Num(1), -3);
  EXPECT_EQ(t.Rest(), "x");
}

TEST(Gettag, AnUnclosedTagEndsAtTheEndOfItsLine) {
  TagReader t;
  t.Run("[abc", "$0,$1");
  EXPECT_EQ(t.Str(0), "abc");
  EXPECT_EQ(t.Str(1), "");
  // "[abc" is 4 bytes, so the slot stops at the line's LF.
  EXPECT_EQ(t.Top(), 4);  // the line end: the next line is not swallowed
}

TEST(Gettag, OutsideTheRoutineFindsNoTagAndChangesNoSlot) {
  {
    TagReader t;
    t.Run("[a/1]", "$0,%1", 0);
    EXPECT_EQ(t.Str(0), "");
    EXPECT_EQ(t.Num(1), 0);
    EXPECT_EQ(t.e().stack.depth, 0);
  }
  // One slot lies before the buffer and one beyond it. Neither yields a tag, the targets are
  // emptied and the slot keeps its value.
  for (int32_t bad_slot : {-5, 100000}) {
    TagReader t;
    t.Run("[a/1]", "$0,%1", 1, bad_slot);
    EXPECT_EQ(t.Str(0), "");
    EXPECT_EQ(t.Num(1), 0);
    EXPECT_EQ(t.Top(), bad_slot);
  }
}

TEST(Gettag, ABadNumberInTheTagIsAScriptError) {
  TagReader t;
  try {
    // The tag field "abc" cannot be read by a numeric target, so gettag raises ScriptErrorRaised.
    t.Run("[abc]", "%0");
    FAIL() << "no error";
  } catch (const ScriptErrorRaised& err) {
    EXPECT_EQ(Utf8(err.message), "数字がくるべきところに数字がありません。");
  }
}

}  // namespace
}  // namespace kv::testing
