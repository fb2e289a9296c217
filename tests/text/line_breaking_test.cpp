// The line-break look-ahead: which following characters must stay with the next one.
#include "text/line_breaking.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace kv {
namespace {

using testing::Sjis;

TEST(LineBreaking, GroupsKeepOpeningBracketsAndClosingPunctuationWithTheirNeighbours) {
  struct Case {
    const char* rest;  // the text after the character just drawn
    int group;
  };
  const Case cases[] = {
      {u8"あい", 1},        // nothing binds
      {u8"「あい", 2},      // an opening bracket takes the character after it
      {u8"あ、い", 2},      // a comma takes the character before it
      {u8"あ。」い", 3},    // a run of closing punctuation goes whole
      {u8"「『あ」い", 4},  // nested brackets and the closing one after them
      {u8"「", 1},          // a lone bracket with nothing after it
      {u8"", 1},            // nothing follows
      {u8"ab、", 1},        // single-byte characters are not collected
      {u8"あ@、", 2},       // nor are the controls between characters
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GroupLength(ScanAhead(Sjis(c.rest))), c.group) << c.rest;
  }
}

TEST(LineBreaking, NotesAWaitOnlyBeforeTheFirstCharacter) {
  EXPECT_TRUE(ScanAhead(Sjis(u8" @あ")).wait_before_next);
  EXPECT_TRUE(ScanAhead(Sjis(u8"\\")).wait_before_next);
  EXPECT_FALSE(ScanAhead(Sjis(u8"あ@")).wait_before_next);
  // "@" (0x40) and "\" (0x5C) as trail bytes of a character are not waits.
  EXPECT_FALSE(ScanAhead("\x83\x40\x83\x5c").wait_before_next);
  EXPECT_EQ(ScanAhead("\x83\x40\x83\x5c").count, 2);
}

TEST(LineBreaking, ReadsNoFurtherThan128Bytes) {
  std::string rest;
  for (int i = 0; i < 100; ++i) rest += Sjis(u8"あ");
  EXPECT_EQ(ScanAhead(rest).count, 64);
  // A lead byte in the last place of the window is not paired with a byte beyond it.
  EXPECT_EQ(ScanAhead("a" + rest).count, 63);
}

TEST(LineBreaking, BreaksWhenTheGroupNoLongerFits) {
  const LookAhead plain = ScanAhead(Sjis(u8"あい"));
  const LookAhead bracket = ScanAhead(Sjis(u8"「あ"));
  EXPECT_FALSE(BreakBeforeNext(4, plain, 5));
  EXPECT_TRUE(BreakBeforeNext(5, plain, 5));
  EXPECT_TRUE(BreakBeforeNext(4, bracket, 5));
  EXPECT_FALSE(BreakBeforeNext(3, bracket, 5));
}

}  // namespace
}  // namespace kv
