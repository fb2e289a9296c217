// The self-drawn menu bar without a display: labels and access letters, where titles and
// pop-ups go, and what mouse and keys do (open, highlight, choose, close).
#include "platform/sdl/menu_bar.h"

#include <gtest/gtest.h>

#include "common/sjis.h"

namespace kv {
namespace {

// Ten pixels per character, so that positions can be worked out by hand.
int Measure(std::string_view utf8) {
  int n = 0;
  for (char c : utf8) n += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return n * 10;
}

MenuItem Item(const char* utf8, int command, bool checked = false, bool enabled = true) {
  MenuItem m;
  m.text_sjis = Utf8ToSjis(utf8);
  m.command = command;
  m.checked = checked;
  m.enabled = enabled;
  return m;
}
MenuItem Separator() {
  MenuItem m;
  m.separator = true;
  return m;
}
MenuItem Popup(const char* utf8, std::vector<MenuItem> children) {
  MenuItem m = Item(utf8, 0);
  m.children = std::move(children);
  return m;
}

// A bar shaped like the game menu: pop-ups, a nested pop-up, a separator, a disabled item and
// commands right on the bar.
std::vector<MenuItem> GameBar() {
  return {
      Popup("画面(&V)", {Item("フルスクリーン\tAlt+Enter", 40002), Item("ウィンドウ", 40003, true)}),
      Popup("CD-DA(&C)", {Item("演奏ドライブ選択", 40020), Separator(),
                          Popup("CD-DA再生(&P)", {Item("オン(&N)", 40021, true), Item("オフ(&F)", 40022)})}),
      Item("選択肢まで進む(&S)", 40006),
      Popup("ボリューム", {Item("オン", 40017, true), Item("オフ", 40018, false, false)}),
      Item("終了(&X)", 40001),
  };
}

class MenuBarTest : public ::testing::Test {
 protected:
  MenuBarTest() : menu(Measure, 12) {
    menu.SetWindowWidth(640);
    menu.SetBar(GameBar());
  }
  // Centre of bar title i, of item i of open pop-up `level`.
  std::pair<int, int> Title(int i) const {
    const MenuRect& r = menu.bar()[static_cast<size_t>(i)].rect;
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  std::pair<int, int> ItemAt(size_t level, int i) const {
    const MenuRect& r = menu.popups()[level].items[static_cast<size_t>(i)];
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  MenuResult Click(std::pair<int, int> p) {
    MenuResult down = menu.MouseDown(p.first, p.second);
    MenuResult up = menu.MouseUp(p.first, p.second);
    up.consumed = up.consumed && down.consumed;
    return up;
  }
  MenuBarModel menu;
};

TEST(MenuEntry, TextsBecomeLabelsShortcutsAndAccessLetters) {
  struct Case {
    const char* text;
    const char* label;
    const char* shortcut;
    int underline;
    char access;
  };
  const Case cases[] = {
      {"画面(&V)", "画面(V)", "", 7, 'V'},
      {"&file", "file", "", 0, 'F'},
      {"A&&B", "A&B", "", -1, 0},
      {"x&", "x&", "", -1, 0},
      {"フルスクリーン\tAlt+Enter", "フルスクリーン", "Alt+Enter", -1, 0},
      {"&a&b", "ab", "", 0, 'A'},  // only the first "&" marks a letter
  };
  for (const Case& c : cases) {
    const MenuEntry e = MakeMenuEntry(Item(c.text, 1));
    EXPECT_EQ(e.label, c.label) << c.text;
    EXPECT_EQ(e.shortcut, c.shortcut) << c.text;
    EXPECT_EQ(e.underline, c.underline) << c.text;
    EXPECT_EQ(e.access, c.access) << c.text;
  }
}

TEST_F(MenuBarTest, TitlesSitSideBySideAndPopupsOpenBelowAndBeside) {
  ASSERT_EQ(menu.bar().size(), 5u);
  EXPECT_EQ(menu.bar_height(), 20);
  // "画面(V)" is 5 characters: 50 pixels and 8 on each side.
  EXPECT_EQ(menu.bar()[0].rect.x, 0);
  EXPECT_EQ(menu.bar()[0].rect.w, 66);
  EXPECT_EQ(menu.bar()[1].rect.x, 66);
  EXPECT_EQ(menu.bar()[0].rect.h, 20);

  Click(Title(1));
  ASSERT_EQ(menu.popups().size(), 1u);
  const OpenPopup p = menu.popups()[0];  // a copy: opening a sub-menu grows the list
  EXPECT_EQ(p.rect.x, 66);
  EXPECT_EQ(p.rect.y, 20);
  // Items follow one another; the separator is thinner.
  EXPECT_EQ(p.items[1].y, p.items[0].y + menu.item_height());
  EXPECT_EQ(p.items[1].h, MenuBarModel::kSeparatorH);
  // Hovering the nested pop-up's item opens it to the right, level with that item.
  menu.MouseMove(ItemAt(0, 2).first, ItemAt(0, 2).second);
  ASSERT_EQ(menu.popups().size(), 2u);
  EXPECT_EQ(menu.popups()[1].rect.x, p.rect.x + p.rect.w - 2);
  EXPECT_EQ(menu.popups()[1].rect.y, p.items[2].y - 2);
}

TEST_F(MenuBarTest, PopupsStayInsideANarrowWindow) {
  menu.SetWindowWidth(260);
  menu.SetBar(GameBar());
  Click(Title(1));
  menu.MouseMove(ItemAt(0, 2).first, ItemAt(0, 2).second);
  ASSERT_EQ(menu.popups().size(), 2u);
  const MenuRect& parent = menu.popups()[0].rect;
  const MenuRect& child = menu.popups()[1].rect;
  EXPECT_LE(parent.x + parent.w, 260);
  // No room on the right: the sub-menu goes to the left of its parent.
  EXPECT_LT(child.x, parent.x);
  EXPECT_GE(child.x, 0);
}

TEST_F(MenuBarTest, ClickingThroughPopupsChoosesTheItem) {
  EXPECT_TRUE(Click(Title(0)).consumed);
  EXPECT_TRUE(menu.active());
  ASSERT_EQ(menu.popups().size(), 1u);  // the release on the title keeps it open
  MenuResult r = Click(ItemAt(0, 0));
  EXPECT_EQ(r.command, 40002);
  EXPECT_TRUE(r.consumed);
  EXPECT_FALSE(menu.active());
  EXPECT_TRUE(menu.popups().empty());

  // Nested: "CD-DA" → "CD-DA再生" → "オフ".
  Click(Title(1));
  menu.MouseMove(ItemAt(0, 2).first, ItemAt(0, 2).second);
  menu.MouseMove(ItemAt(1, 1).first, ItemAt(1, 1).second);
  EXPECT_EQ(menu.popups()[1].hot, 1);
  EXPECT_EQ(Click(ItemAt(1, 1)).command, 40022);
}

TEST_F(MenuBarTest, PressOnATitleDragToAnItemAndReleaseChooses) {
  const auto t = Title(0);
  menu.MouseDown(t.first, t.second);
  const auto item = ItemAt(0, 1);
  menu.MouseMove(item.first, item.second);
  EXPECT_EQ(menu.MouseUp(item.first, item.second).command, 40003);
}

TEST_F(MenuBarTest, ItemsThatCannotBeChosen) {
  Click(Title(3));
  EXPECT_EQ(Click(ItemAt(0, 1)).command, 0) << "disabled";
  EXPECT_TRUE(menu.active());
  Click(Title(1));
  EXPECT_EQ(Click(ItemAt(0, 1)).command, 0) << "separator";
  EXPECT_EQ(Click(ItemAt(0, 2)).command, 0) << "a pop-up's own item";
  EXPECT_TRUE(menu.active());
}

TEST_F(MenuBarTest, CommandsOnTheBarAreChosenOnReleaseOverThem) {
  EXPECT_EQ(Click(Title(2)).command, 40006);
  EXPECT_FALSE(menu.active());
  // Pressed, then released elsewhere: nothing chosen.
  const auto t = Title(4);
  menu.MouseDown(t.first, t.second);
  EXPECT_EQ(menu.MouseUp(t.first, 300).command, 0);
}

TEST_F(MenuBarTest, ClosingByMouse) {
  Click(Title(0));
  // A second click on the open title closes it.
  EXPECT_TRUE(Click(Title(0)).consumed);
  EXPECT_FALSE(menu.active());
  // A press outside closes and is swallowed; with the menu closed, presses are the game's.
  Click(Title(0));
  EXPECT_TRUE(menu.MouseDown(400, 300).consumed);
  EXPECT_FALSE(menu.active());
  EXPECT_FALSE(menu.MouseDown(400, 300).consumed);
  EXPECT_FALSE(menu.MouseUp(400, 300).consumed);
  EXPECT_FALSE(menu.MouseMove(400, 300).consumed);
}

TEST_F(MenuBarTest, SlidingAlongTheBarMovesTheOpenPopup) {
  Click(Title(0));
  menu.MouseMove(Title(1).first, Title(1).second);
  EXPECT_EQ(menu.bar_hot(), 1);
  ASSERT_EQ(menu.popups().size(), 1u);
  EXPECT_EQ(menu.popups()[0].entries, &menu.bar()[1].children);
}

TEST_F(MenuBarTest, KeyboardWalksTheMenu) {
  EXPECT_FALSE(menu.KeyDown(vk::kDown, false).consumed) << "keys are the game's while the bar is idle";
  EXPECT_TRUE(menu.KeyDown(vk::kF10, false).consumed);
  EXPECT_TRUE(menu.active());
  EXPECT_EQ(menu.bar_hot(), 0);
  EXPECT_TRUE(menu.popups().empty());
  menu.KeyDown(vk::kLeft, false);
  EXPECT_EQ(menu.bar_hot(), 4) << "wraps to the last title";
  menu.KeyDown(vk::kRight, false);
  menu.KeyDown(vk::kRight, false);
  EXPECT_EQ(menu.bar_hot(), 1);
  menu.KeyDown(vk::kDown, false);
  ASSERT_EQ(menu.popups().size(), 1u);
  EXPECT_EQ(menu.popups()[0].hot, 0);
  menu.KeyDown(vk::kDown, false);
  EXPECT_EQ(menu.popups()[0].hot, 2) << "the separator is skipped";
  menu.KeyDown(vk::kRight, false);
  ASSERT_EQ(menu.popups().size(), 2u) << "Right opens the sub-menu";
  EXPECT_EQ(menu.popups()[1].hot, 0);
  menu.KeyDown(vk::kLeft, false);
  EXPECT_EQ(menu.popups().size(), 1u) << "Left closes only the sub-menu";
  menu.KeyDown(vk::kReturn, false);
  ASSERT_EQ(menu.popups().size(), 2u) << "Enter opens it again";
  menu.KeyDown(vk::kDown, false);
  const MenuResult r = menu.KeyDown(vk::kReturn, false);
  EXPECT_EQ(r.command, 40022);
  EXPECT_FALSE(menu.active());
}

TEST_F(MenuBarTest, RightStepsIntoASubMenuTheMouseOpened) {
  Click(Title(1));
  menu.MouseMove(ItemAt(0, 2).first, ItemAt(0, 2).second);
  ASSERT_EQ(menu.popups().size(), 2u);
  EXPECT_EQ(menu.popups()[1].hot, -1);
  menu.KeyDown(vk::kRight, false);
  EXPECT_EQ(menu.bar_hot(), 1) << "stays on its title";
  ASSERT_EQ(menu.popups().size(), 2u);
  EXPECT_EQ(menu.popups()[1].hot, 0);
  menu.KeyDown(vk::kDown, false);
  EXPECT_EQ(menu.KeyDown(vk::kReturn, false).command, 40022);
}

TEST_F(MenuBarTest, EscapeClosesOneLevelAtATime) {
  menu.KeyDown(vk::kF10, false);
  menu.KeyDown(vk::kDown, false);
  ASSERT_EQ(menu.popups().size(), 1u);
  EXPECT_TRUE(menu.KeyDown(vk::kEscape, false).consumed);
  EXPECT_TRUE(menu.popups().empty());
  EXPECT_TRUE(menu.active()) << "the bar keeps the highlight";
  menu.KeyDown(vk::kEscape, false);
  EXPECT_FALSE(menu.active());
}

TEST_F(MenuBarTest, UpOpensAPopupAtItsLastItemAndDisabledItemsAreNotChosen) {
  menu.KeyDown(vk::kF10, false);
  for (int i = 0; i < 3; ++i) menu.KeyDown(vk::kRight, false);
  menu.KeyDown(vk::kUp, false);
  ASSERT_EQ(menu.popups().size(), 1u);
  EXPECT_EQ(menu.popups()[0].hot, 1);
  EXPECT_EQ(menu.KeyDown(vk::kReturn, false).command, 0);
  EXPECT_TRUE(menu.active());
}

TEST_F(MenuBarTest, AltPressAndReleaseTogglesTheBar) {
  EXPECT_FALSE(menu.KeyDown(vk::kMenu, false).consumed);
  const MenuResult up = menu.KeyUp(vk::kMenu);
  EXPECT_FALSE(up.consumed) << "the game hears Alt's release too";
  EXPECT_TRUE(menu.active());
  menu.KeyDown(vk::kMenu, false);
  menu.KeyUp(vk::kMenu);
  EXPECT_FALSE(menu.active());
  // Alt used with another key is not a press-and-release of Alt alone.
  menu.KeyDown(vk::kMenu, false);
  menu.KeyDown('Q', true);
  menu.KeyUp(vk::kMenu);
  EXPECT_FALSE(menu.active());
}

TEST_F(MenuBarTest, AccessLetters) {
  // Alt+C opens "CD-DA" with its first item highlighted.
  EXPECT_TRUE(menu.KeyDown('C', true).consumed);
  ASSERT_EQ(menu.popups().size(), 1u);
  EXPECT_EQ(menu.bar_hot(), 1);
  // P opens the sub-menu, F chooses "オフ" in it.
  menu.KeyDown('P', false);
  ASSERT_EQ(menu.popups().size(), 2u);
  EXPECT_EQ(menu.KeyDown('F', false).command, 40022);
  // With the bar highlighted, a letter picks a title; X is a command on the bar.
  menu.KeyDown(vk::kF10, false);
  EXPECT_EQ(menu.KeyDown('X', false).command, 40001);
  // Without Alt and with the bar idle, letters are the game's.
  EXPECT_FALSE(menu.KeyDown('C', false).consumed);
  EXPECT_FALSE(menu.active());
}

TEST_F(MenuBarTest, ReplacingTheBarClosesEverythingAndAnEmptyBarTakesNothing) {
  Click(Title(1));
  menu.SetBar({});
  EXPECT_FALSE(menu.active());
  EXPECT_TRUE(menu.popups().empty());
  EXPECT_EQ(menu.bar_height(), 0);
  EXPECT_FALSE(menu.KeyDown(vk::kF10, false).consumed);
  menu.KeyDown(vk::kMenu, false);
  menu.KeyUp(vk::kMenu);
  EXPECT_FALSE(menu.active());
  EXPECT_FALSE(menu.MouseDown(5, 5).consumed);
}

}  // namespace
}  // namespace kv
