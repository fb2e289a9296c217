// The SDL backend on SDL's display-less driver, fed SDL events directly: the menu strip above
// the game area, clicks and keys going to the menu or to the game (in game coordinates), and
// unreadable cursor files. The real X server is driven by sdl_window_test.sh.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "common/sjis.h"
#include "platform/sdl/sdl_platform.h"

namespace kv {
namespace {

MenuItem Item(const char* utf8, int command) {
  MenuItem m;
  m.text_sjis = Utf8ToSjis(utf8);
  m.command = command;
  return m;
}

class SdlBackendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void SetUp() override {
    platform = std::make_unique<SdlPlatform>();
    ASSERT_TRUE(platform->ok()) << platform->error();
    platform->CreateMainWindow(640, 480);
    MenuItem screen = Item("画面(&V)", 0);
    screen.children = {Item("フルスクリーン", 40002), Item("ウィンドウ", 40003)};
    platform->SetMenuBar({screen, Item("終了(&X)", 40001)});
    platform->ShowMainWindow();
    window = SDL_GetWindowFromID(1);
    for (Uint32 id = 2; window == nullptr && id < 16; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    bar = platform->menu_bar().bar_height();
    ASSERT_GT(bar, 0);
    Drain();
  }
  void TearDown() override { platform.reset(); }

  void Push(SDL_Event ev) {
    ev.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
  }
  void Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event ev{};
    ev.type = type;
    ev.button.windowID = SDL_GetWindowID(window);
    ev.button.button = button;
    ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.button.clicks = 1;
    ev.button.x = x;
    ev.button.y = y;
    Push(ev);
  }
  void Click(int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    Button(SDL_MOUSEBUTTONDOWN, x, y, button);
    Button(SDL_MOUSEBUTTONUP, x, y, button);
  }
  void Key(SDL_Keycode sym, bool down = true) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.windowID = SDL_GetWindowID(window);
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = sym;
    Push(ev);
  }
  void Text(const char* utf8) {
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    ev.text.windowID = SDL_GetWindowID(window);
    SDL_strlcpy(ev.text.text, utf8, sizeof(ev.text.text));
    Push(ev);
  }
  std::vector<InputEvent> Drain() {
    std::vector<InputEvent> out;
    InputEvent ev;
    while (platform->PollEvent(ev)) out.push_back(ev);
    return out;
  }
  int TitleX(int i) const {
    const MenuRect& r = platform->menu_bar().bar()[static_cast<size_t>(i)].rect;
    return r.x + r.w / 2;
  }

  std::unique_ptr<SdlPlatform> platform;
  SDL_Window* window = nullptr;
  int bar = 0;
};

TEST_F(SdlBackendTest, TheWindowGrowsByTheStripAndTheGameKeepsItsCoordinates) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480 + bar);
  Click(10, bar + 20);
  Click(639, bar + 479, SDL_BUTTON_RIGHT);
  const std::vector<InputEvent> got = Drain();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].type, InputEventType::kMouseDown);
  EXPECT_EQ(got[1].type, InputEventType::kMouseUp);
  EXPECT_EQ(got[1].x, 10);
  EXPECT_EQ(got[1].y, 20);
  EXPECT_EQ(got[3].button, MouseButton::kRight);
  EXPECT_EQ(got[3].x, 639);
  EXPECT_EQ(got[3].y, 479);

  // Without a bar the strip goes and the window is the game's size again.
  platform->SetMenuBar({});
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(h, 480);
  Click(10, 5);
  const std::vector<InputEvent> bare = Drain();
  ASSERT_EQ(bare.size(), 2u);
  EXPECT_EQ(bare[1].y, 5);
}

TEST_F(SdlBackendTest, MenuClicksChooseItemsAndNeverReachTheGame) {
  Click(TitleX(0), bar / 2);
  const int item_y = bar + 2 + platform->menu_bar().item_height() / 2;
  Click(TitleX(0), item_y + platform->menu_bar().item_height());  // "ウィンドウ"
  // The release of a press that closed the menu stays with the menu too.
  Click(TitleX(0), bar / 2);
  Click(300, 300);
  const std::vector<InputEvent> got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, InputEventType::kMenuCommand);
  EXPECT_EQ(got[0].command, 40003);
  // A click on an empty part of the strip is nobody's.
  Click(600, bar / 2);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(SdlBackendTest, PendingMenuCommandsCanBeDroppedAndTheGamesInputStays) {
  Click(TitleX(1), bar / 2);  // "終了" sends its command at once
  Click(300, 300);
  platform->DiscardPendingMenuCommands();
  const std::vector<InputEvent> got = Drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, InputEventType::kMouseDown);
  EXPECT_EQ(got[1].type, InputEventType::kMouseUp);
}

TEST_F(SdlBackendTest, KeysTheMenuTakesAreNotTheGames) {
  Key(SDLK_F10);
  Key(SDLK_F10, false);
  Key(SDLK_RIGHT);
  Text("x");  // typed with a key the menu took
  Key(SDLK_RETURN);
  std::vector<InputEvent> got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, InputEventType::kMenuCommand);
  EXPECT_EQ(got[0].command, 40001);
  // With the menu closed, keys and text are the game's again.
  Key(SDLK_n);
  Text("n");
  got = Drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, InputEventType::kKeyDown);
  EXPECT_EQ(got[0].key, 'N');
  EXPECT_EQ(got[1].type, InputEventType::kChar);
  EXPECT_EQ(got[1].ch, 'n');
}

TEST_F(SdlBackendTest, AltEnterIsAKeyButTypesNoEnter) {
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.windowID = SDL_GetWindowID(window);
  ev.key.state = SDL_PRESSED;
  ev.key.keysym.sym = SDLK_RETURN;
  ev.key.keysym.mod = KMOD_LALT;
  Push(ev);
  Key(SDLK_RETURN);
  const std::vector<InputEvent> got = Drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].type, InputEventType::kKeyDown);
  EXPECT_EQ(got[0].key, vk::kReturn);
  // The plain Enter after it types its carriage return as usual.
  EXPECT_EQ(got[1].type, InputEventType::kKeyDown);
  EXPECT_EQ(got[2].type, InputEventType::kChar);
  EXPECT_EQ(got[2].ch, '\r');
}

TEST_F(SdlBackendTest, AltReleaseReachesTheGameAndHighlightsTheBar) {
  Key(SDLK_LALT);
  Key(SDLK_LALT, false);
  std::vector<InputEvent> got = Drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].type, InputEventType::kKeyUp);
  EXPECT_EQ(got[1].key, vk::kMenu);
  EXPECT_TRUE(platform->menu_bar().active());
  Key(SDLK_ESCAPE);
  EXPECT_TRUE(Drain().empty()) << "Escape closed the menu and typed nothing";
  EXPECT_FALSE(platform->menu_bar().active());
}

// (The display-less driver has no cursors at all; the X server run shows a real one.)
TEST_F(SdlBackendTest, FilesThatAreNoCursorLeaveTheArrow) {
  const std::vector<uint8_t> junk = {0, 0, 2, 0, 1, 0, 1, 2, 3};
  EXPECT_FALSE(platform->SetCursorImage(nullptr, junk));
  EXPECT_FALSE(platform->SetCursorImage(nullptr, {}));
  const CursorImage no_frames;
  EXPECT_FALSE(platform->SetCursorImage(&no_frames, junk));
  EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
}

}  // namespace
}  // namespace kv
