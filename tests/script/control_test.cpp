// Control-flow commands: jumps, subroutines, loops, conditions, relative jumps, user commands.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace kv {
namespace {

using testing::EngineHarness;
using testing::RunScript;
using testing::Utf8;

constexpr const char* kHead = "*define\ngame\n*start\n";

// Runs `body` after *start and returns the engine for inspection (the run must end normally).
struct Ran {
  explicit Ran(const std::string& body) {
    h.Script(std::string(kHead) + body);
    result = h.Run();
    EXPECT_EQ(result.outcome, EngineOutcome::kEnded) << Utf8(result.report);
  }
  int32_t Num(int i) { return h.engine().vars.num[static_cast<size_t>(i)]; }
  std::string Str(int i) { return Utf8(h.engine().vars.str[static_cast<size_t>(i)]); }
  EngineHarness h;
  RunResult result;
};

// Traces: up adds 1+2+3 = 6 and leaves %0 at 4, one past the end; skipped never runs its body, so
// %0 keeps its start value 3; down builds 3, 32, 321 by multiplying by 10 and adding, ending at 0;
// expr evaluates start, end and step as expressions, giving 4 to 6 by 1.
TEST(ControlFor, CountsStepsSkipsAndLeavesTheVariableBeyondTheEnd) {
  Ran up("for %0=1 to 3\nadd %1,%0\nnext\nend\n");
  EXPECT_EQ(up.Num(1), 6);
  EXPECT_EQ(up.Num(0), 4);
  Ran skipped("for %0=3 to 1\nadd %1,1\nnext\nend\n");
  EXPECT_EQ(skipped.Num(1), 0);
  EXPECT_EQ(skipped.Num(0), 3);
  Ran down("for %0=3 to 1 step -1:mul %1,10:add %1,%0:next\nend\n");
  EXPECT_EQ(down.Num(1), 321);
  EXPECT_EQ(down.Num(0), 0);
  Ran expr("mov %5,2\nfor %0=%5*2 to %5*3 step %5-1\nadd %1,1\nnext\nend\n");
  EXPECT_EQ(expr.Num(1), 3);  // 4, 5, 6
}

// %0 going from 5 to 1 skips the body, and the skipped part holds the inner for and its add, so %2
// stays 0 while the add after the inner next runs once.
TEST(ControlFor, SkippingABodyStopsAtTheFirstNextEvenANestedOne) {
  // The forward search does not count nested loops: it continues after the inner next.
  Ran r("for %0=5 to 1\nfor %1=1 to 2\nadd %2,1\nnext\nadd %3,1\nend\n");
  EXPECT_EQ(r.Num(2), 0);
  EXPECT_EQ(r.Num(3), 1);
}

// A plain break ends the loop at %0 = 3 after two adds and goes on after next, so %2 is 1; break
// *out leaves at %0 = 2 and jumps, and the later gosub and return leaving depth 0 shows the loop's
// entry was taken off the stack.
TEST(ControlFor, BreakLeavesTheInnermostLoopOrJumps) {
  Ran r("for %0=1 to 10\nif %0 = 3 break\nadd %1,1\nnext\nadd %2,1\nend\n");
  EXPECT_EQ(r.Num(1), 2);
  EXPECT_EQ(r.Num(2), 1);
  Ran jump("for %0=1 to 10\nif %0 = 2 break *out\nnext\nend\n*out\nmov %3,%0\ngosub *sub\nend\n*sub\nreturn\n");
  EXPECT_EQ(jump.Num(3), 2);
  EXPECT_EQ(jump.h.engine().stack.depth, 0);
}

// By the count in the comment below each for takes four slots, so 250 nested loops need 1000 and
// still run, while the 251st raises the stack error with its for-specific message.
TEST(ControlFor, StackLimits) {
  // 249 nested loops fill 996 slots; the next for still fits, one more does not.
  std::string fits, overflows;
  for (int i = 0; i < 250; ++i) fits += "for %0=1 to 1\n";
  // An empty message stands for a run without error here, since RunScript's outcome is not
  // compared.
  EXPECT_EQ(Utf8(RunScript(std::string(kHead) + fits + "end\n").message), "");
  overflows = fits + "for %0=1 to 1\n";
  RunResult r = RunScript(std::string(kHead) + overflows + "end\n");
  EXPECT_EQ(Utf8(r.title), u8"スタックエラー");
  EXPECT_EQ(Utf8(r.message), u8"for文のせいでスタックが溢れました。");
}

// A true condition runs every colon-joined statement after it on the line and a false one skips
// them all; && and & both join conditions, and notif runs only when the whole condition is false.
TEST(ControlIf, ConditionsOperatorsAndTheRestOfTheLine) {
  Ran r(
      "mov %0,1:mov $0,\"a\"\n"
      "if %0==1 && $0==\"a\" mov %1,2:mov %2,3\n"
      "notif %0==1 && $0==\"a\" mov %3,1:mov %4,1\n"
      "notif %0==2 & $0==\"b\" mov %5,1:mov %6,1\n"
      "if %0 mod 2 = 1 mov %7,1\n"
      "if \"abc\" < \"abd\" mov %8,1\n"
      "if \"ab\" < \"abc\" mov %9,1\n"
      u8"if \"あ\" > \"z\" mov %10,1\n"
      "if 3 <> 4 mov %11,1\nif 3 != 3 mov %12,1\nif 3 >= 3 mov %13,1\nif 2 <= 1 mov %14,1\n"
      "if 1 > 2 mov %15,1:mov %16,1\n"
      "end\n");
  EXPECT_EQ(r.Num(1), 2);
  EXPECT_EQ(r.Num(2), 3);
  EXPECT_EQ(r.Num(3) + r.Num(4), 0);
  EXPECT_EQ(r.Num(5) + r.Num(6), 2);
  EXPECT_EQ(r.Num(7), 1);
  EXPECT_EQ(r.Num(8), 1);
  EXPECT_EQ(r.Num(9), 1);   // a prefix is the smaller text
  EXPECT_EQ(r.Num(10), 1);  // bytes compare as unsigned values
  EXPECT_EQ(r.Num(11), 1);
  EXPECT_EQ(r.Num(12), 0);
  EXPECT_EQ(r.Num(13), 1);
  EXPECT_EQ(r.Num(14), 0);
  EXPECT_EQ(r.Num(15) + r.Num(16), 0);  // the whole rest of the line is skipped
}

// lchk is true only for a label the run has already passed through goto, and false for one never
// reached. The error cases: both checks are refused inside the definition block, and a lone !, a
// bare word and a number compared with a string are malformed conditions.
TEST(ControlIf, LogChecksAndTheirErrors) {
  Ran r("goto *seen\n*seen\nif lchk *seen mov %1,1\nif lchk *unseen mov %2,1\nif fchk \"a.bmp\" mov %3,1\nend\n");
  EXPECT_EQ(r.Num(1), 1);
  EXPECT_EQ(r.Num(2), 0);
  EXPECT_EQ(r.Num(3), 0);
  struct Case {
    std::string script;
    const char* message;
  };
  const Case cases[] = {
      {"*define\nif fchk \"a\" mov %0,1\ngame\n", u8"fchk条件式は、定義ブロックでは使えません。"},
      {"*define\nif lchk *a mov %0,1\ngame\n", u8"lchk条件式は、定義ブロックでは使えません。"},
      {std::string(kHead) + "if %0 ! 1 mov %0,1\n", u8"if条件式が間違っています。"},
      {std::string(kHead) + "if flag = 1 mov %0,1\n", u8"if条件式が間違っています。"},
      {std::string(kHead) + "if %0 = \"a\" mov %0,1\n", u8"if条件式が間違っています。"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8(RunScript(c.script).message), c.message) << c.script;
}

// Every error case below shares the stack error title: return and noreturn with no gosub, next
// without a for even when a gosub entry is on top, break outside a loop, and a gosub that never
// returns.
TEST(ControlJumps, GosubReturnNoreturnAndTheirStackErrors) {
  Ran r("gosub *a\nmov %2,1\nend\n*a\nmov %1,1\nreturn\n");
  EXPECT_EQ(r.Num(1) + r.Num(2), 2);
  Ran to_label("gosub *a\nmov %2,1\nend\n*a\nreturn *b\n*b\nmov %3,1\nend\n");
  EXPECT_EQ(to_label.Num(2), 0);  // return with a label does not come back
  EXPECT_EQ(to_label.Num(3), 1);
  EXPECT_EQ(to_label.h.engine().stack.depth, 0);
  struct Case {
    std::string body;
    const char* message;
  };
  // *r calls itself with gosub forever, pushing one return entry per call until the stack is full.
  std::string deep = "*r\ngosub *r\n";
  const Case cases[] = {
      {"return\n", u8"returnとgosub文が正しく対応していません。"},
      {"noreturn\n", u8"noreturnとgosub文が正しく対応していません。"},
      {"next\n", u8"next文とfor文が正しく対応していません。"},
      {"gosub *a\n*a\nnext\n", u8"next文とfor文が正しく対応していません。"},
      {"break\n", u8"break文とfor文が正しく対応していません。"},
      {deep, u8"gosub文のせいでスタックが溢れました。"},
  };
  for (const Case& c : cases) {
    RunResult res = RunScript(std::string(kHead) + c.body);
    EXPECT_EQ(Utf8(res.title), u8"スタックエラー") << c.body;
    EXPECT_EQ(Utf8(res.message), c.message) << c.body;
  }
}

// back re-runs its add line with skip -1 until %0 reaches 3. In marks, jumpf lands on the ~ line
// so %1 and the mov %2,5 are skipped; %2 then goes 1, 2, 3 through jumpb. tablegoto 2 picks *c,
// counting its labels from 0. The errors: a skip past the script's end, jumpf with no ~ ahead, and
// jumpb with only the ミ byte behind it.
TEST(ControlJumps, SkipJumpfJumpbAndTablegoto) {
  // skip 2 goes on at the second line below it, skipping one.
  Ran skip("skip 2\nmov %1,1\nmov %2,1\nskip 2\n*not_run\nmov %3,1\nend\n");
  EXPECT_EQ(skip.Num(1), 0);
  EXPECT_EQ(skip.Num(2), 1);
  EXPECT_EQ(skip.Num(3), 1);
  Ran back("mov %0,0\n*loop\nadd %0,1\nif %0 < 3 skip -1\nend\n");
  EXPECT_EQ(back.Num(0), 3);
  // ミ ends in the byte 0x7E: it must not count as a mark.
  Ran marks(u8"jumpf\n;ミ\nmov %1,1\nmov %2,5\n~add %2,1\nif %2 < 3 jumpb\nend\n");
  EXPECT_EQ(marks.Num(1), 0);
  EXPECT_EQ(marks.Num(2), 3);
  Ran table("tablegoto 2,*a,*b,*c\n*a\nmov %1,1\n*b\nmov %2,1\n*c\nmov %3,1\nend\n");
  EXPECT_EQ(table.Num(1) + table.Num(2), 0);
  EXPECT_EQ(table.Num(3), 1);
  EXPECT_EQ(Utf8(RunScript(std::string(kHead) + "skip 500\n").message), u8"SKIPがスクリプトの範囲を飛び出しました。");
  EXPECT_EQ(Utf8(RunScript(std::string(kHead) + "jumpf\n").message), u8"jumpf命令が~を見つけられませんでした。");
  EXPECT_EQ(Utf8(RunScript(u8"*define\ngame\n*start\n;ミ\njumpb\n").message),
            u8"jumpb命令が~を見つけられませんでした。");
}

// getparam reads mycmd's arguments in order: 5+1 evaluates to 6, *Lab read into a string comes
// back lowercased as *lab, and i% and s% take the number of the variable passed. The error cases:
// a defsub name beginning with _, i% and s% given a plain number, an unknown getparam form, and
// labelexist writing to a string variable.
TEST(ControlUserCommands, DefsubGetparamAndReturnBehindTheArguments) {
  EngineHarness h;
  h.Script(
      "*define\ndefsub mycmd\ndefsub goto\ngame\n*start\n"
      "mov %20,7\nmycmd 5+1,\"x\",*Lab,%20,$3 : mov %11,1\n_goto *after\nend\n"
      "*mycmd\ngetparam %10,$10,$11,i%12,s%13\nreturn\n"
      "*goto\nmov %14,1\nreturn\n*after\nlabelexist %15,*mycmd\nlabelexist %16,*nothere\nend\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.report);
  const Variables& v = h.engine().vars;
  EXPECT_EQ(v.num[10], 6);
  EXPECT_EQ(Utf8(v.str[10]), "x");
  EXPECT_EQ(Utf8(v.str[11]), "*lab");
  EXPECT_EQ(v.num[12], 20);  // the variable's number, not its value
  EXPECT_EQ(v.num[13], 3);
  EXPECT_EQ(v.num[11], 1);  // the caller went on behind its arguments
  EXPECT_EQ(v.num[14], 0);  // _goto is the built-in even with a user goto defined
  EXPECT_EQ(v.num[15], 1);
  EXPECT_EQ(v.num[16], 0);
  struct Case {
    std::string script;
    const char* message;
  };
  const Case cases[] = {
      {"*define\ndefsub _x\ngame\n", u8"defsubサブルーチンの一文字目に_は使えません。"},
      {"*define\ndefsub c\ngame\n*start\nc 5\n*c\ngetparam i%0\n", u8"数字変数があるべきところで数字変数がありません"},
      {"*define\ndefsub c\ngame\n*start\nc 5\n*c\ngetparam s%0\n", u8"文字変数があるべきところで数字変数がありません"},
      {"*define\ndefsub c\ngame\n*start\nc 5\n*c\ngetparam x\n", u8"getparam指定が間違っています。"},
      {std::string(kHead) + "labelexist $0,*start\n", u8"labelexistの第一引数は数字変数です。"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8(RunScript(c.script).message), c.message) << c.script;
}

// f calls itself with no return, so each call stays on the stack until the defsub overflow
// message.
TEST(ControlUserCommands, RecursionOverflowsTheSharedStack) {
  RunResult r = RunScript("*define\ndefsub f\ngame\n*start\nf\n*f\nf\n");
  EXPECT_EQ(Utf8(r.message), u8"defsub文のせいでスタックが溢れました。");
}

}  // namespace
}  // namespace kv
