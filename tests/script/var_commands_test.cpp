// Assignment, arithmetic, random, trigonometry, limit, alias and array commands.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"
#include "script/dispatch.h"
#include "script/loader.h"
#include "script/script_error.h"
#include "support/engine_fixture.h"

namespace kv::testing {
namespace {

// The wrapped results of overflowing arithmetic and the saturated tangent are compared against
// these two ends of the 32-bit range.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The define pass only switches to the game, and the body runs after the *start label; for example
// "inc %0" becomes "*define\ngame\n*start\ninc %0\nend\n".
std::string GameScript(std::string_view body) { return "*define\ngame\n*start\n" + std::string(body) + "\nend\n"; }

class VarCommands : public ::testing::Test {
 protected:
  // Runs `body` in the game pass and expects it to end normally.
  void RunOk(std::string_view body) {
    // Each call loads a new script into the same harness, and the ASSERT below only leaves this
    // helper, so the calling test still runs its own checks afterwards.
    h_.Script(GameScript(body));
    RunResult r = h_.Run();
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.title) << ": " << Utf8(r.message);
  }
  // Runs `body` and expects a script error with this title and message (UTF-8).
  void RunError(std::string_view body, std::string_view title, std::string_view message) {
    h_.Script(GameScript(body));
    RunResult r = h_.Run();
    ASSERT_EQ(r.outcome, EngineOutcome::kScriptError) << body;
    EXPECT_EQ(Utf8(r.title), title) << body;
    EXPECT_EQ(Utf8(r.message), message) << body;
  }
  // Reads the numeric table straight from the engine after the run, so it shows what the script
  // left behind without going through any script command.
  int32_t Num(int i) { return h_.engine().vars.num[static_cast<size_t>(i)]; }
  std::string Str(int i) { return Utf8(h_.engine().vars.str[static_cast<size_t>(i)]); }
  // The array number is mapped through array_index to its slot in arrays, so arrays are looked up
  // by their script number and not by the order they were declared in.
  const ArrayRecord& Array(int32_t number) {
    return h_.engine().vars.arrays[static_cast<size_t>(h_.engine().vars.array_index.at(number))];
  }

  EngineHarness h_;
};

// %0 becomes 12, so %%0 names %12 and $%0 names $12. ?1[2] declares three elements (0 to 2), and
// its last one gets 12+1=13.
TEST_F(VarCommands, MovStoresNumbersStringsAndArrayElements) {
  RunOk(
      "dim ?1[2]\n"
      "mov %0,3*4\n"
      "mov %%0,7\n"
      "mov $1,\"ab\"+\"cd\"\n"
      "mov $%0,$1+\"!\"\n"
      "mov ?1[2],%0+1\n");
  EXPECT_EQ(Num(0), 12);
  EXPECT_EQ(Num(12), 7);
  EXPECT_EQ(Str(1), "abcd");
  EXPECT_EQ(Str(12), "abcd!");
  EXPECT_EQ(Array(1).elements, (std::vector<int32_t>{0, 0, 13}));
}

// mov3 at %10 fills %10 to %12 and leaves %13 at 0. mov10 fills %20 to %29, and %30 stays 0.
TEST_F(VarCommands, MovNFillsConsecutiveVariables) {
  RunOk(
      "mov3 %10,1,2,3\n"
      "mov10 %20,1,2,3,4,5,6,7,8,9,10\n"
      "mov5 %40,-1,-2,-3,-4,-5\n");
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Num(10 + k), k + 1);
  EXPECT_EQ(Num(13), 0);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(Num(20 + k), k + 1);
  EXPECT_EQ(Num(30), 0);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(Num(40 + k), -(k + 1));
}

// Each value is stored before the next one is read: %31 reads the 5 just stored, %32 reads 5+1=6,
// and %33 reads 5+6=11.
TEST_F(VarCommands, MovNStoresEachValueAsItIsRead) {
  RunOk("mov4 %30,5,%30,%30+1,%31+%32\n");
  EXPECT_EQ(Num(30), 5);
  EXPECT_EQ(Num(31), 5);
  EXPECT_EQ(Num(32), 6);
  EXPECT_EQ(Num(33), 11);
}

// Three values from %4094 would need %4094 to %4096. 4096 is out of range, and %4094 still holding
// 9 shows that nothing was stored before the check.
TEST_F(VarCommands, MovNRunPastTheLastVariableIsRefusedBeforeStoring) {
  RunError("mov %4094,9\nmov3 %4094,1,2,3", "エラー", "変数番号4096は範囲外です（0～4095）。");
  EXPECT_EQ(Num(4094), 9);
}

// Division truncates toward zero and the remainder takes the dividend's sign: -7/2=-3, -7 mod
// 2=-1, 7 mod -2=1. 65536*65536 is 2^32, which wraps to 0.
TEST_F(VarCommands, ArithmeticTruncatesAndWrapsAround) {
  RunOk(
      "mov %0,-7 : div %0,2\n"
      "mov %1,-7 : mod %1,2\n"
      "mov %2,7 : mod %2,-2\n"
      "mov %3,2147483647 : add %3,1\n"
      "mov %4,65536 : mul %4,65536\n"
      "mov %5,-2147483648 : dec %5\n"
      "mov %6,2147483647 : inc %6\n"
      "mov %7,-2147483648 : sub %7,1\n"
      "mov %8,10 : sub %8,3*4\n"
      "mov %9,6 : mul %9,-7\n");
  EXPECT_EQ(Num(0), -3);
  EXPECT_EQ(Num(1), -1);
  EXPECT_EQ(Num(2), 1);
  EXPECT_EQ(Num(3), kMin);
  EXPECT_EQ(Num(4), 0);
  EXPECT_EQ(Num(5), kMax);
  EXPECT_EQ(Num(6), kMin);
  EXPECT_EQ(Num(7), kMax);
  EXPECT_EQ(Num(8), -2);
  EXPECT_EQ(Num(9), -42);
}

// The minimum divided by -1 wraps back to the minimum instead of stopping the run, and every
// remainder by -1 is 0.
TEST_F(VarCommands, DivAndModOfMinimumByMinusOneWrapAround) {
  RunOk(
      "mov %0,-2147483648 : div %0,-1\n"
      "mov %1,-2147483648 : mod %1,-1\n"
      "mov %2,9 : mod %2,-1\n");
  EXPECT_EQ(Num(0), kMin);
  EXPECT_EQ(Num(1), 0);
  EXPECT_EQ(Num(2), 0);
}

// %1 was never set, so it is 0. %0 keeping 5 shows the error comes before any store.
TEST_F(VarCommands, DivisionByZeroIsReported) {
  RunError("mov %0,5 : div %0,%1", "０除算エラー", "０で除算しました。");
  EXPECT_EQ(Num(0), 5);
}

TEST_F(VarCommands, ModuloByZeroIsReported) {
  RunError("mov %0,5 : mod %0,0", "０除算エラー", "０で剰余演算しました。");
}

// The right side is built first: "cd"+$0 gives "cdab", and appending that to "ab" gives "abcdab".
TEST_F(VarCommands, AddAppendsToStrings) {
  RunOk("mov $0,\"ab\" : add $0,\"cd\"+$0\n");
  EXPECT_EQ(Str(0), "abcdab");
}

// Each case runs in its own fresh engine through RunScript, so an error in one case cannot affect
// the next.
TEST(VarCommandErrors, WrongFirstParameterNamesTheCommand) {
  struct Case {
    const char* body;
    const char* title;
    const char* message;
  };
  const Case cases[] = {
      {"mov 5,1", "構文エラー", "movの第一引数は数字／文字変数／配列です。"},
      {"mov3 $0,1,2,3", "構文エラー", "mov3の第一引数は数字変数です。"},
      {"mov7 ?0[0],1,2,3,4,5,6,7", "構文エラー", "mov7の第一引数は数字変数です。"},
      {"mov10 0,1,2,3,4,5,6,7,8,9,10", "構文エラー", "mov10の第一引数は数字変数です。"},
      {"movl %0,1", "エラー", "movlの第一引数は?数字です。"},
      {"dim ?1[3] : add ?1[0],1", "構文エラー", "addの第一引数は数字／文字変数です。"},
      {"sub $0,1", "構文エラー", "subの第一引数は数字変数です。"},
      {"mul 1,1", "構文エラー", "mulの第一引数は数字変数です。"},
      {"div $0,1", "構文エラー", "divの第一引数は数字変数です。"},
      {"mod $0,1", "構文エラー", "modの第一引数は数字変数です。"},
      {"inc $0", "構文エラー", "incの引数は数字変数です。"},
      {"dec 3", "構文エラー", "decの引数は数字変数です。"},
      {"rnd $0,5", "構文エラー", "rndの第一引数は数字変数です。"},
      {"rnd2 $0,1,5", "構文エラー", "rnd2の第一引数は数字変数です。"},
      {"sin $0,30", "構文エラー", "sinの第一引数は数字変数です。"},
      {"cos $0,30", "構文エラー", "cosの第一引数は数字変数です。"},
      {"tan $0,30", "構文エラー", "tanの第一引数は数字変数です。"},
      {"dim %1[3]", "エラー", "Dim文の第一引数は~数字です。"},
      {"getversion $0", "構文エラー", "getversionの第一引数は数字変数です。"},
      {"getret 0", "構文エラー", "getretの第一引数は数字／文字変数／配列です。"},
  };
  for (const Case& c : cases) {
    RunResult r = RunScript(GameScript(c.body));
    ASSERT_EQ(r.outcome, EngineOutcome::kScriptError) << c.body;
    EXPECT_EQ(Utf8(r.title), c.title) << c.body;
    EXPECT_EQ(Utf8(r.message), c.message) << c.body;
  }
}

// With bounds 0 to 100: 500 becomes 100, -5 becomes 0, and -5+1000=995 becomes 100. The intlimit
// with maximum -1 lifts the bound, so the final 500 stays.
TEST_F(VarCommands, IntLimitClampsAndCanBeRemoved) {
  RunOk(
      "intlimit 10,0,100\n"
      "mov %10,500 : mov %0,%10\n"
      "mov %10,-5 : mov %1,%10\n"
      "add %10,1000 : mov %2,%10\n"
      "intlimit 10,0,-1\n"
      "mov %10,500\n");
  EXPECT_EQ(Num(0), 100);
  EXPECT_EQ(Num(1), 0);
  EXPECT_EQ(Num(2), 100);
  EXPECT_EQ(Num(10), 500);
}

TEST_F(VarCommands, IntLimitNamesTheVariableByAPlainNumber) {
  // %5 holds 10: intlimit 5 bounds %5 itself, not %10.
  RunOk(
      "mov %5,10\n"
      "intlimit 5,0,3\n"
      "mov %10,50 : mov %5,50\n");
  EXPECT_EQ(Num(5), 3);
  EXPECT_EQ(Num(10), 50);
}

// The upper bound is applied first and the lower bound second. 30 goes to min(30,10)=10 and then
// max(10,50)=50. Likewise -50 is already below -10, and raising it to -20 gives -20.
TEST_F(VarCommands, BoundsApplyUpperThenLower) {
  RunOk("intlimit 11,50,10\nmov %11,30\nintlimit 12,-20,-10\nmov %12,-50\n");
  EXPECT_EQ(Num(11), 50);
  EXPECT_EQ(Num(12), -20);
}

// atoi does not clamp, so %10 holds 500 when mov copies it into %0, which has no bound of its own.
TEST_F(VarCommands, NonClampingCommandsLeaveValuesUntilTheNextClamp) {
  RunOk(
      "intlimit 10,0,100\n"
      "atoi %10,\"500\" : mov %0,%10\n"
      "inc %1\n");
  EXPECT_EQ(Num(0), 500);
  EXPECT_EQ(Num(10), 100);  // inc %1 clamped every bounded variable
}

// A fresh harness for each body keeps the bounds and values of one body from reaching the next. In
// the mul case %1 becomes 2500, and mov then clamps %10 to 5.
TEST(VarCommandLimits, EveryClampingCommandAppliesTheBounds) {
  const char* bodies[] = {
      "mov %10,500",      "mov3 %10,500,1,2", "mov10 %10,500,1,2,3,4,5,6,7,8,9",
      "add %10,500",      "sub %10,-500",     "mov %1,50 : mul %1,50 : mov %10,%1",
      "mul %10,1",        "div %10,1",        "mod %10,7",
      "inc %10",          "dec %10",          "rnd %10,1",
      "rnd2 %10,100,200", "sin %10,90",       "cos %10,0",
      "tan %10,60",       "getversion %10",   "getret %10",
  };
  for (const char* body : bodies) {
    // %10 starts out of bounds (900, stored by a command that does not clamp) and every
    // command above must bring it to the bounds 5 ... 5.
    EngineHarness h;
    h.Script(GameScript(std::string("intlimit 10,5,5\natoi %10,\"900\"\n") + body));
    RunResult r = h.Run();
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << body << ": " << Utf8(r.message);
    EXPECT_EQ(h.engine().vars.num[10], 5) << body;
  }
}

TEST_F(VarCommands, LimitsSurviveOnlyUntilTheVariablesAreBoundAgain) {
  // Setting bounds twice must not leave a stale entry that clamps after removal.
  RunOk("intlimit 10,0,5\nintlimit 10,0,7\nintlimit 10,0,-1\nmov %10,99\n");
  EXPECT_EQ(Num(10), 99);
  // Two intlimit calls followed by one removal leave no entry at all, so nothing is still clamped
  // afterwards.
  EXPECT_TRUE(h_.engine().vars.limited.empty());
}

// The generator's state after the run, stepped back `draws` times, gives the values drawn.
std::vector<int32_t> DrawnValues(uint32_t final_state, int draws) {
  // Any odd number is its own inverse modulo 8. Each step of this iteration doubles the number of
  // correct low bits (3, 6, 12, 24, 48), so five steps cover all 32 bits.
  uint32_t inverse = 214013u;  // Newton's iteration for the inverse of the multiplier mod 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
  uint32_t state = final_state;
  // This undoes one step of state*214013+2531011 modulo 2^32. The check on replay.state below
  // confirms that the generator takes exactly these steps.
  for (int i = 0; i < draws; ++i) state = (state - 2531011u) * inverse;
  RandomGenerator replay;
  replay.state = state;
  std::vector<int32_t> values;
  for (int i = 0; i < draws; ++i) values.push_back(replay.Next());
  EXPECT_EQ(replay.state, final_state);
  return values;
}

// rnd2 from -50 to 50 spans 101 values. rnd %2,32768 equals the raw draw. The full 32-bit rnd2
// adds the draw to the minimum with no modulo. rnd2 5,5 gives 5 but still uses up one of the five
// draws.
TEST_F(VarCommands, RndAndRnd2MapTheGeneratorSequenceOntoTheirRanges) {
  RunOk(
      "rnd %0,100\n"
      "rnd2 %1,-50,50\n"
      "rnd %2,32768\n"
      "rnd2 %3,-2147483648,2147483647\n"
      "rnd2 %4,5,5\n");
  std::vector<int32_t> r = DrawnValues(h_.engine().random.state, 5);
  EXPECT_EQ(Num(0), r[0] % 100);
  EXPECT_EQ(Num(1), -50 + r[1] % 101);
  EXPECT_EQ(Num(2), r[2]);
  EXPECT_EQ(Num(3), kMin + r[3]);
  EXPECT_EQ(Num(4), 5);
}

// rnd with 0 stores 0 yet still draws once, since three draws are replayed. -7 uses 7. The
// minimum's size, 2^31, leaves the draw unchanged.
TEST_F(VarCommands, RndWithZeroRangeGivesZeroAndNegativeRangeUsesItsMagnitude) {
  RunOk("mov %0,9 : rnd %0,0\nrnd %1,-7\nrnd %2,-2147483648\n");
  std::vector<int32_t> r = DrawnValues(h_.engine().random.state, 3);
  EXPECT_EQ(Num(0), 0);
  EXPECT_EQ(Num(1), r[1] % 7);
  EXPECT_EQ(Num(2), r[2]);
}

// The bounds 10 and 5 are swapped to 5 to 10, a span of 6. The bounds 3 and 2 become 2 to 3, a
// span of 2.
TEST_F(VarCommands, Rnd2WithReversedBoundsSwapsThem) {
  RunOk("rnd2 %0,10,5\nrnd2 %1,3,2\n");
  std::vector<int32_t> r = DrawnValues(h_.engine().random.state, 2);
  EXPECT_EQ(Num(0), 5 + r[0] % 6);
  EXPECT_EQ(Num(1), 2 + r[1] % 2);
}

// 400 draws spread over the 7 values from -3 to 3 must hit each of them at least once, so every
// count in seen must be positive.
TEST_F(VarCommands, Rnd2StaysInRangeOverManyDraws) {
  std::string body;
  for (int k = 0; k < 400; ++k) body += "rnd2 %" + std::to_string(k) + ",-3,3\n";
  RunOk(body);
  std::vector<int> seen(7, 0);
  for (int k = 0; k < 400; ++k) {
    ASSERT_GE(Num(k), -3);
    ASSERT_LE(Num(k), 3);
    ++seen[static_cast<size_t>(Num(k) + 3)];
  }
  for (int count : seen) EXPECT_GT(count, 0);
}

// The results are the function's value times 1000, rounded: sin 45 = 0.7071 gives 707, tan -60 =
// -1.732 gives -1732, and 390 degrees wraps to sin 30 = 500.
TEST_F(VarCommands, TrigonometryIsRoundedPerMille) {
  RunOk(
      "sin %0,30\ncos %1,60\nsin %2,-30\ntan %3,45\n"
      "sin %4,0\ncos %5,180\nsin %6,45\ncos %7,90\ntan %8,-60\nsin %9,390\n");
  const int32_t want[] = {500, 500, -500, 1000, 0, -1000, 707, 0, -1732, 500};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(Num(k), want[k]) << k;
}

TEST_F(VarCommands, TanNearRightAnglesSaturates) {
  // With pi as 3.1415927 the tangent at 90 degrees is about -4.3e10: beyond 32 bits.
  RunOk("tan %0,90\ntan %1,-90\n");
  // The saturated end follows the sign of the computed tangent, so +90 gives the minimum and -90
  // gives the maximum.
  EXPECT_EQ(Num(0), kMin);
  EXPECT_EQ(Num(1), kMax);
}

// ?1[2][3] holds 3 rows of 4, so 12 elements, and row 1 starts at index 4. The last value for row
// 2 reads ?1[1][3], which is 13 by then. ?2[1] holds two elements.
TEST_F(VarCommands, DimAndMovlFillOneRow) {
  RunOk(
      "dim ?1[2][3]\n"
      "movl ?1[1],10,11,12,13\n"
      "movl ?1[2],20,21,22,?1[1][3]\n"
      "dim ?2[1]\n"
      "movl ?2,5,6\n"
      "mov %0,?1[2][3]\n");
  EXPECT_EQ(Array(1).elements, (std::vector<int32_t>{0, 0, 0, 0, 10, 11, 12, 13, 20, 21, 22, 13}));
  EXPECT_EQ(Array(2).elements, (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(Num(0), 13);
}

TEST(VarCommandArrays, BadDeclarationsAndRowsAreReported) {
  struct Case {
    const char* body;
    const char* message;
  };
  // A row must be chosen with exactly one subscript fewer than the declaration has. movl on an
  // undeclared array, or on an array declared with no size, is also refused.
  const Case cases[] = {
      {"dim ?1[2] : dim ?1[3]", "配列変数の二重宣言です。"},
      {"dim ?1[2][3] : movl ?1,1,2,3", "配列の添字指定が間違っています。"},
      {"dim ?1[2][3] : movl ?1[0][0],1", "配列の添字指定が間違っています。"},
      {"movl ?5[0],1", "配列の添字指定が間違っています。"},
      {"dim ?1 : movl ?1,1", "配列の添字指定が間違っています。"},
      {"dim ?1[2][3] : movl ?1[3],1,2,3,4", "配列の添字が宣言された範囲を超えています（第1次元 最大値2 指定値3）"},
      {"dim ?1[2][3] : movl ?1[-1],1,2,3,4", "配列の添字に負の数-1が指定されました。"},
  };
  for (const Case& c : cases) {
    RunResult r = RunScript(GameScript(c.body));
    ASSERT_EQ(r.outcome, EngineOutcome::kScriptError) << c.body;
    EXPECT_EQ(Utf8(r.title), "エラー") << c.body;
    EXPECT_EQ(Utf8(r.message), c.message) << c.body;
  }
}

// ?1[3] has four elements, so the third value is still due where the text ends.
TEST_F(VarCommands, MovlWithTooFewValuesWantsAComma) {
  RunError("dim ?1[3] : movl ?1,1,2", "構文エラー", "コンマが必要なところにコンマが有りません。");
}

TEST_F(VarCommands, ArraysMayBeDeclaredInTheDefinePass) {
  // ?3[4] holds five elements, so movl takes five values in the define pass, and the game pass
  // then reads ?3[4] as 5.
  h_.Script("*define\ndim ?3[4]\nmovl ?3,1,2,3,4,5\ngame\n*start\nmov %0,?3[4]\nend\n");
  RunResult r = h_.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_EQ(Num(0), 5);
}

// Alias names match regardless of case, so "Hero" is read back as "hero". Number and string
// aliases are kept apart, which lets both use "hero". %hero names %7.
TEST_F(VarCommands, AliasesNameNumbersAndStrings) {
  RunOk(
      "numalias Hero,7\n"
      "numalias next_one,hero+1\n"
      "stralias hero,\"ゆうしゃ\"\n"
      "mov %0,hero : mov %1,next_one : mov %hero,3\n"
      "mov $0,hero+\"!\"\n");
  EXPECT_EQ(Num(0), 7);
  EXPECT_EQ(Num(1), 8);
  EXPECT_EQ(Num(7), 3);
  EXPECT_EQ(Str(0), "ゆうしゃ!");
  const Variables& v = h_.engine().vars;
  ASSERT_EQ(v.num_aliases.size(), 2u);
  EXPECT_EQ(v.num_aliases[1].name, "next_one");
  EXPECT_EQ(v.num_alias_index.at("next_one"), 1);
  EXPECT_EQ(v.str_alias_index.at("hero"), 0);
}

TEST(VarCommandAliases, BadDefinitionsAreReported) {
  struct Case {
    const char* body;
    const char* title;
    const char* message;
  };
  // The duplicate check ignores case, so "foo" and "FOO" clash.
  const Case cases[] = {
      {"numalias foo,1\nnumalias FOO,2", "エラー", "数字エイリアスfooが二重定義されています。"},
      {"stralias foo,\"a\"\nstralias foo,\"b\"", "エラー", "文字列エイリアスfooが二重定義されています。"},
      {"numalias 5,1", "構文エラー", "numaliasの第一引数はエイリアス名です。"},
      {"stralias ,\"a\"", "構文エラー", "straliasの第一引数はエイリアス名です。"},
      // The name is entered only once its value has been read.
      {"numalias self,self+1", "構文エラー", "数字がくるべきところに数字がありません。"},
  };
  for (const Case& c : cases) {
    RunResult r = RunScript(GameScript(c.body));
    ASSERT_EQ(r.outcome, EngineOutcome::kScriptError) << c.body;
    EXPECT_EQ(Utf8(r.title), c.title) << c.body;
    EXPECT_EQ(Utf8(r.message), c.message) << c.body;
  }
}

TEST(VarCommandAliases, TenThousandAliasesOfEachKindAreTheLimit) {
  struct Case {
    const char* command;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"numalias", "1", "数字エイリアスが多すぎます。"},
      {"stralias", "\"v\"", "文字列エイリアスが多すぎます。"},
  };
  // For each kind, exactly kMaxAliases definitions must run to the end, and one more must give the
  // error.
  for (const Case& c : cases) {
    std::string body;
    for (int k = 0; k < kMaxAliases; ++k)
      body += std::string(c.command) + " a" + std::to_string(k) + "," + c.value + "\n";
    // In the definition block, where games put their aliases.
    auto defining = [](const std::string& aliases) { return "*define\n" + aliases + "game\n*start\nend\n"; };
    {
      EngineHarness h;
      h.Script(defining(body));
      RunResult r = h.Run();
      ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
    }
    RunResult r = RunScript(defining(body + c.command + " one_more," + c.value + "\n"));
    ASSERT_EQ(r.outcome, EngineOutcome::kScriptError);
    EXPECT_EQ(Utf8(r.title), "エラー");
    EXPECT_EQ(Utf8(r.message), c.message);
  }
}

// %1+2 is read as %(1+2), so the version goes to %3 and %1 stays 0.
TEST_F(VarCommands, GetversionReadsItsVariableAsAnExpression) {
  RunOk("getversion %1+2\n");
  EXPECT_EQ(Num(3), 267);
  EXPECT_EQ(Num(1), 0);
}

// An engine that is not running, for calling one handler on a prepared script text.
class IdleEngine {
 public:
  // Members are built in the order they are declared, so platform_ and folder_ exist before
  // engine_ is given them.
  IdleEngine() : engine_(platform_, folder_) {}
  Engine& e() { return engine_; }
  // Loads the text and runs the command whose parameters follow it.
  void Call(std::string_view command, std::string_view params) {
    // The parameters are converted to Shift-JIS and loaded as the whole script text. The handler
    // is then called directly, with no run loop in between.
    SetScriptText(engine_, Sjis(params) + "\n");
    CommandRegistry::Get().Find(command)(engine_);
  }

 private:
  HeadlessPlatform platform_;
  MemoryFileSystem folder_;
  Engine engine_;
};

TEST(VarCommandGetret, CopiesTheReturnRegisters) {
  IdleEngine idle;
  Engine& e = idle.e();
  e.ret.number = -42;
  e.ret.text = Sjis("結果");
  // Only %5 is bounded (-10 to 10), and its value of 99 starts outside those bounds.
  e.vars.SetLimits(5, -10, 10);
  e.vars.num[5] = 99;
  idle.Call("getret", "%1");
  idle.Call("getret", "$2");
  idle.Call("dim", "?4[1]");
  idle.Call("getret", "?4[1]");
  EXPECT_EQ(e.vars.num[1], -42);
  EXPECT_EQ(Utf8(e.vars.str[2]), "結果");
  // ?4 is the only declared array, so it sits in slot 0. getret stored -42 in element [1].
  EXPECT_EQ(e.vars.arrays[0].elements, (std::vector<int32_t>{0, -42}));
  // %5 becomes 10 even though getret wrote to %1, because a clamping command clamps every bounded
  // variable.
  EXPECT_EQ(e.vars.num[5], 10);  // getret into a number variable clamps
}

}  // namespace
}  // namespace kv::testing
