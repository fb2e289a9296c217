// Parameter readers and the expression grammar, driven directly on a script text.
#include <gtest/gtest.h>

#include "script/arrays.h"
#include "script/reader.h"
#include "support/engine_fixture.h"

namespace kv {
namespace {

using testing::ErrorOf;
using testing::ReaderHarness;

TEST(ReadNumber, GrammarAndQuirks) {
  struct Case {
    const char* text;
    int32_t value;
    const char* rest;  // what the script position is left at
  };
  // Division and mod truncate toward zero: -7/2 is -3 and -7 mod 3 is -1. mod is an operator only
  // when blanks separate it from its operands. A number of up to 18 digits keeps only its low 32
  // bits. A closing parenthesis ends the term, so "(2)3" stops before the 3.
  const Case cases[] = {
      {"1+2*3", 7, ""},
      {"(1+2)*3", 9, ""},
      {"8/2/2", 2, ""},
      {"10-4-3", 3, ""},
      {"7 mod 3", 1, ""},
      {"-7 mod 3", -1, ""},
      {"-7/2", -3, ""},
      {"-2*3", -6, ""},
      {"2*-3", -3, ""},      // a sign is "0 minus" at the additive level: (2*0)-3
      {"2--3", -1, ""},      // (2-0)-3
      {"7mod3", 7, "mod3"},  // not the operator: the expression ends before the word
      {"7 MOD\n3", 1, ""},   // the blank after mod may be the line end
      {"12 , 5", 12, ", 5"},
      {"(1+2) = 3", 3, "= 3"},
      {"-0012", -12, ""},
      {"999999999999999999", static_cast<int32_t>(999999999999999999LL & 0xFFFFFFFF), ""},  // 18 digits wrap
      {"(0-2147483648)/(0-1)", INT32_MIN, ""},  // the one quotient that does not fit wraps
      {"(0-2147483648) mod (0-1)", 0, ""},
      {"((2))*((3)+1)", 8, ""},
      {"2*(3)", 6, ""},
      {"(2)3", 2, "3"},
  };
  for (const Case& c : cases) {
    ReaderHarness h;
    h.Load(c.text);
    int32_t v = 0;
    // An empty string means the read raised no script error; v keeps the value that was read.
    std::string error = ErrorOf([&] { v = ReadNumber(h.engine); });
    EXPECT_EQ(error, "") << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(h.Rest(), c.rest) << c.text;
  }
}

TEST(ReadNumber, ErrorsNameTheFault) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Nineteen digits are too many, and the message quotes only the first 18. Variable numbers must
  // lie in 0..4095. A name that is not an alias is not a number.
  const Case cases[] = {
      {"(1+2,", u8"式のカッコの対応が間違っています"},
      {"1+,", u8"数字がくるべきところに数字がありません。"},
      {"*3", u8"式が間違っています"},
      {"1 mod mod 2", u8"式が間違っています"},
      {")1(,", u8"式が間違っています"},
      {"2*()", u8"式が間違っています"},
      {"(1+2", u8"式のカッコの対応が間違っています"},  // cut off by the end of the script
      {"", u8"式が間違っています"},
      {"1/0", u8"ゼロで割り算をしました。"},
      {"5 mod (3-3)", u8"ゼロで割り算をしました。"},
      {"1234567890123456789", u8"数字が長すぎます。:123456789012345678"},
      {"%4096", u8"変数番号4096は範囲外です（0～4095）。"},
      {"%-1", u8"変数番号-1は範囲外です（0～4095）。"},
      {"nosuchalias", u8"数字がくるべきところに数字がありません。"},
  };
  for (const Case& c : cases) {
    ReaderHarness h;
    h.Load(c.text);
    EXPECT_EQ(ErrorOf([&] { ReadNumber(h.engine); }), c.message) << c.text;
  }
}

TEST(ReadNumberTerm, VariablesIndirectionAndAliases) {
  ReaderHarness h;
  Variables& v = h.engine.vars;
  // num[0] is 5, so %%0 reads num[num[0]], that is num[5] = 42.
  v.num[0] = 5;
  v.num[5] = 42;
  v.num[7] = -9;
  // An alias needs both its list entry and the name-to-position entry in num_alias_index. %seven
  // reads num[7] = -9, while a bare "seven" is the alias value 7, so seven*2 gives 14.
  v.num_aliases.push_back({"seven", 7});
  v.num_alias_index.emplace("seven", 0);
  h.Load("%%0 , %seven,seven*2");
  EXPECT_EQ(ReadNumberTerm(h.engine), 42);
  ExpectComma(h.engine);
  EXPECT_EQ(ReadNumberTerm(h.engine), -9);
  ExpectComma(h.engine);
  EXPECT_EQ(ReadNumber(h.engine), 14);
}

TEST(ReadString, LiteralsVariablesAndConcatenation) {
  ReaderHarness h;
  h.engine.vars.str[1] = testing::Sjis(u8"中");
  h.Load(u8"\"あ\"+$1+\"c\" ,");
  EXPECT_EQ(testing::Utf8(ReadString(h.engine)), u8"あ中c");
  EXPECT_EQ(h.Rest(), ",");

  // 510 bytes is the longest literal that is accepted; with one more byte the error quotes the
  // first 510.
  const std::string ok510(510, 'x');
  h.Load("\"" + ok510 + "\"");
  EXPECT_EQ(ReadString(h.engine).size(), 510u);
  h.Load("\"" + ok510 + "y\"");
  EXPECT_EQ(ErrorOf([&] { ReadString(h.engine); }), u8"文字列が長すぎます。:" + ok510);
  h.Load("\"ab\ncd\"");
  EXPECT_EQ(ErrorOf([&] { ReadString(h.engine); }), u8"文字列中に改行が有ります。");
  h.Load("\"ab");
  // A literal cut off by the end of the script is also an error; its message is not fixed here.
  EXPECT_NE(ErrorOf([&] { ReadString(h.engine); }), "");
  h.Load("123");
  EXPECT_EQ(ErrorOf([&] { ReadString(h.engine); }), u8"文字列が来るべきところに文字列がありません。");
}

TEST(ReadString, ConcatenationIsClampedTo511BytesAtACharacterBoundary) {
  ReaderHarness h;
  h.engine.vars.str[0] = std::string(300, 'a');
  h.engine.vars.str[1] = testing::Sjis(std::string(150, 'b') + std::string(u8"あいう"));
  // Before clamping the sum is 300 + 156 + 156 = 612 bytes. A length of 510 is also accepted, so a
  // two-byte character that would cross the limit may be dropped whole.
  h.Load("$0+$1+$1");
  std::string s = ReadString(h.engine);
  EXPECT_LE(s.size(), 511u);
  EXPECT_GE(s.size(), 510u);
  EXPECT_EQ(testing::Utf8(s).find("\xef\xbf\xbd"), std::string::npos) << "a character was cut in two";
}

TEST(ReadString, LogChoicesPickByWhatWasSeen) {
  ReaderHarness h;
  h.engine.file_log.Add("img/A.BMP");
  h.engine.label_log.Add("seen");
  // ("file")"a" "b" picks a when the file is in the file log, and [*label]"a" "b" picks a when the
  // label is in the label log. "IMG\a.bmp" matches "img/A.BMP" regardless of case and slash
  // direction, and *SEEN matches "seen".
  h.Load("(\"IMG\\a.bmp\")\"yes\" \"no\" [*SEEN]\"l1\" \"l2\" (\"b.bmp\")\"yes\" \"no\" [*other]\"l1\" \"l2\"");
  EXPECT_EQ(ReadStringTerm(h.engine), "yes");
  EXPECT_EQ(ReadStringTerm(h.engine), "l1");
  EXPECT_EQ(ReadStringTerm(h.engine), "no");
  EXPECT_EQ(ReadStringTerm(h.engine), "l2");
  // Without the closing parenthesis after the file name, the form is rejected.
  h.Load("(\"a.bmp\"\"x\" \"y\"");
  EXPECT_EQ(ErrorOf([&] { ReadStringTerm(h.engine); }), u8"ファイル文字列指定は(\"ファイル名\")という形式です。");
}

TEST(ReadLabelAndColour, FormsAndErrors) {
  ReaderHarness h;
  h.Load("*ABC_1 \"*Foo\" \"Foo\"");
  // A bare *label is lower-cased. A quoted "*Foo" keeps its case, and a quoted string without the
  // leading * is an error.
  EXPECT_EQ(ReadLabel(h.engine), "abc_1");
  EXPECT_EQ(ReadLabel(h.engine), "Foo");  // case kept: the jump lower-cases it
  EXPECT_EQ(ErrorOf([&] { ReadLabel(h.engine); }),
            u8"ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。");
  h.Load("5");
  EXPECT_EQ(ErrorOf([&] { ReadLabel(h.engine); }), u8"ラベル名が来るべきところにラベル名が来ませんでした。");

  // ReadColor takes # and six hex digits in either case; five digits, as in the second colour,
  // fail.
  h.Load("#FF00aa #ff00a,");
  EXPECT_EQ(ReadColor(h.engine, 1), 0xFF00AA);
  EXPECT_EQ(ErrorOf([&] { ReadColor(h.engine, 9); }),
            u8"カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
}

TEST(Arrays, SubscriptsAreCheckedAgainstTheDeclaration) {
  ReaderHarness h;
  const int32_t bounds[] = {2, 3};
  // Bounds 2 and 3 are the largest subscripts, so there are 3 x 4 = 12 elements in row order, and
  // ?1[2][3] is element 2*4+3 = 11.
  ArrayDeclare(h.engine, 1, bounds, 2);
  h.engine.vars.arrays[0].elements[11] = 77;
  h.Load("?1[2][3]");
  EXPECT_EQ(ReadNumberTerm(h.engine), 77);  // the last of 12 elements
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"?1[3][0]", u8"配列の添字が宣言された範囲を超えています（第1次元 最大値2 指定値3）"},
      {"?1[1]", u8"配列の添字指定が間違っています。"},
      {"?1[1][1][1]", u8"配列の添字指定が間違っています。"},
      {"?2[0]", u8"配列の添字指定が間違っています。"},  // undeclared counts as -1 dimensions
      {"?1[1[1]", u8"配列変数指定が間違っています。"},
      {"?1[-1][0]", u8"配列の添字に負の数-1が指定されました。"},
  };
  for (const Case& c : cases) {
    h.Load(c.text);
    EXPECT_EQ(ErrorOf([&] { ReadNumberTerm(h.engine); }), c.message) << c.text;
  }
  // Declaring ?1 again fails even with a different dimension count.
  EXPECT_EQ(ErrorOf([&] { ArrayDeclare(h.engine, 1, bounds, 1); }), u8"配列変数の二重宣言です。");
  const int32_t huge[] = {100000, 100000};
  // 100001 x 100001 elements, about 10^10, is refused.
  EXPECT_EQ(ErrorOf([&] { ArrayDeclare(h.engine, 3, huge, 2); }), u8"配列が大きすぎます。");
  ArrayDeclare(h.engine, 4, nullptr, 0);
  // arrays.back() is the entry that was just declared for ?4.
  EXPECT_EQ(h.engine.vars.arrays.back().elements.size(), 1u);  // no dimension: one element
}

TEST(FullWidthNumber, DigitsAndSign) {
  EXPECT_EQ(testing::Utf8(FullWidthNumber(0)), u8"０");
  EXPECT_EQ(testing::Utf8(FullWidthNumber(-12)), u8"－１２");
  // The most negative value converts without its magnitude overflowing.
  EXPECT_EQ(testing::Utf8(FullWidthNumber(INT32_MIN)), u8"－２１４７４８３６４８");
}

}  // namespace
}  // namespace kv
