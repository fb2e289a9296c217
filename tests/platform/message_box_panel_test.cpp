// The SDL backend's own message box without a display: wrapping, scrolling for long error
// reports, and what keys and the mouse answer.
#include "platform/sdl/message_box_panel.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Ten pixels per character, so that positions can be worked out by hand.
int Measure(std::string_view utf8) {
  int n = 0;
  for (char c : utf8) n += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return n * 10;
}

TEST(WrapText, BreaksAtLineEndsThenBlanksThenBetweenCharacters) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {u8"終了しますか？", 200, {u8"終了しますか？"}},
      {u8"あいうえおかきくけこ", 40, {u8"あいうえ", u8"おかきく", u8"けこ"}},  // no blanks in Japanese
      {"one two three", 80, {"one two", "three"}},
      {"a\r\n\nb", 100, {"a", "", "b"}},
      {"abcdefghij", 30, {"abc", "def", "ghi", "j"}},  // a word longer than the line is cut
      {u8"字", 5, {u8"字"}},                           // wider than the line: a line of its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WrapText(c.text, c.width, Measure), c.lines);
  }
}

TEST(MessageBoxPanel, ALongErrorReportScrollsInsideTheWindow) {
  std::string report = u8"ファイルの終端に達しました。\n\n0.txt line:120\n";
  for (int i = 0; i < 60; ++i) report += "context line " + std::to_string(i) + "\n";
  MessageBoxPanel box(u8"構文エラー", report, MessageBoxButtons::kOk, Measure, 14, 640, 480);
  const MenuRect& b = box.bounds();
  EXPECT_GE(b.x, 0);
  EXPECT_GE(b.y, 0);
  EXPECT_LE(b.x + b.w, 640);
  EXPECT_LE(b.y + b.h, 480);
  ASSERT_TRUE(box.scrolls());
  EXPECT_EQ(box.lines().front(), u8"ファイルの終端に達しました。");
  EXPECT_EQ(box.first_line(), 0);
  EXPECT_TRUE(box.KeyDown(vk::kDown).redraw);
  EXPECT_EQ(box.first_line(), 1);
  box.KeyDown(vk::kEnd);
  EXPECT_EQ(box.first_line() + box.visible_lines(), static_cast<int>(box.lines().size()));
  EXPECT_FALSE(box.KeyDown(vk::kDown).redraw);  // already at the end
  box.Wheel(1);
  EXPECT_EQ(box.first_line() + box.visible_lines(), static_cast<int>(box.lines().size()) - 3);
  box.KeyDown(vk::kHome);
  EXPECT_EQ(box.first_line(), 0);

  // A short text needs no scrolling, and a narrow window wraps it.
  MessageBoxPanel small(u8"確認", u8"終了しますか？", MessageBoxButtons::kYesNo, Measure, 14, 640, 480);
  EXPECT_FALSE(small.scrolls());
  EXPECT_EQ(small.lines(), std::vector<std::string>{u8"終了しますか？"});
  MessageBoxPanel narrow(u8"確認", std::string(80, 'x'), MessageBoxButtons::kOk, Measure, 14, 320, 240);
  EXPECT_LE(narrow.bounds().w, 320);
  EXPECT_GT(narrow.lines().size(), 2u);
}

TEST(MessageBoxPanel, KeysAndMouseChooseTheButtons) {
  auto yes_no = [] {
    return MessageBoxPanel(u8"確認", u8"終了しますか？", MessageBoxButtons::kYesNo, Measure, 14, 640, 480);
  };
  auto answer = [](MessageBoxPanel& box, PanelResult r) {
    EXPECT_TRUE(r.done);
    return box.AnswerOf(r.answer);
  };
  {
    auto box = yes_no();
    EXPECT_EQ(answer(box, box.KeyDown(vk::kReturn)), MessageBoxAnswer::kYes);  // the first button has the focus
  }
  {
    auto box = yes_no();
    EXPECT_FALSE(box.KeyDown(vk::kRight).done);
    EXPECT_EQ(answer(box, box.KeyDown(vk::kReturn)), MessageBoxAnswer::kNo);
  }
  {
    auto box = yes_no();
    EXPECT_EQ(answer(box, box.KeyDown('N')), MessageBoxAnswer::kNo);
    EXPECT_EQ(answer(box, box.KeyDown('Y')), MessageBoxAnswer::kYes);
    EXPECT_EQ(answer(box, box.KeyDown(vk::kEscape)), MessageBoxAnswer::kNo);
    EXPECT_FALSE(box.KeyDown('Q').done);
  }
  {
    auto box = yes_no();
    const MenuRect no = box.buttons()[1].rect;
    const MenuRect yes = box.buttons()[0].rect;
    EXPECT_FALSE(box.MouseDown(no.x + 2, no.y + 2).done);
    EXPECT_EQ(box.focus(), 1);
    EXPECT_FALSE(box.MouseUp(yes.x + 2, yes.y + 2).done);  // released elsewhere: nothing chosen
    box.MouseDown(no.x + 2, no.y + 2);
    EXPECT_EQ(answer(box, box.MouseUp(no.x + no.w - 1, no.y + no.h - 1)), MessageBoxAnswer::kNo);
  }
  MessageBoxPanel ok_cancel(u8"t", u8"x", MessageBoxButtons::kOkCancel, Measure, 14, 640, 480);
  EXPECT_EQ(answer(ok_cancel, ok_cancel.KeyDown(vk::kEscape)), MessageBoxAnswer::kCancel);
  EXPECT_FALSE(ok_cancel.KeyDown('Y').done);  // Y and N answer Yes/No boxes only
  MessageBoxPanel ok(u8"t", u8"x", MessageBoxButtons::kOk, Measure, 14, 640, 480);
  EXPECT_EQ(answer(ok, ok.KeyDown(vk::kEscape)), MessageBoxAnswer::kOk);
}

}  // namespace
}  // namespace kv
