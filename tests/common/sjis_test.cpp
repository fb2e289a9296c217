// Shift_JIS conversion: the code page 932 table, not the host's iconv.
#include "common/sjis.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(Sjis, ConvertsTheCodePage932FormsGamesUse) {
  struct Case {
    std::string sjis;
    std::string utf8;
  };
  const Case cases[] = {
      {"\x5c", "\\"},                // a backslash, not a yen sign: paths rely on it
      {"\x7e", "~"},                 // a tilde, not an overline
      {"\x81\x60", "\xef\xbd\x9e"},  // U+FF5E full-width tilde (not U+301C)
      {"\x87\x40", "\xe2\x91\xa0"},  // NEC row 13: circled one
      {"\xfa\x40", "\xe2\x85\xb0"},  // IBM extension: small roman numeral one
      {"\xf0\x40", "\xee\x80\x80"},  // user-defined area: private use U+E000
      {"\xb1", "\xef\xbd\xb1"},      // half-width katakana
      {"\x82\xa0", "\xe3\x81\x82"},  // hiragana a
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8) << "for bytes of length " << c.sjis.size();
    EXPECT_EQ(Utf8ToSjis(c.utf8), c.sjis);
  }
}

TEST(Sjis, BytesThatAreNotCharactersBecomeReplacementCharacters) {
  EXPECT_EQ(SjisToUtf8("\x80"), "\xef\xbf\xbd");
  EXPECT_EQ(SjisToUtf8("\xa0"), "\xef\xbf\xbd");
  EXPECT_EQ(SjisToUtf8("a\x82"), "a\xef\xbf\xbd");    // a lead byte at the very end
  EXPECT_EQ(SjisToUtf8("\x82\x20"), "\xef\xbf\xbd");  // a lead byte with a bad second byte
}

TEST(Sjis, AsciiLowerLeavesSecondBytesAlone) {
  // 0x83 0x41 is a katakana whose second byte is "A": it must stay as it is.
  EXPECT_EQ(SjisAsciiLower("ABC\x83\x41Z"), "abc\x83\x41z");
}

}  // namespace
}  // namespace kv
