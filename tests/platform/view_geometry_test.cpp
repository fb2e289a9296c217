// Where the game sits in the window (below the menu strip, or scaled between black bars in full
// screen) and how window positions map back to the game's coordinates.
#include "platform/sdl/view_geometry.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// When not scaled, the game sits at (0, strip) at its own size. When scaled, it gets the largest
// rectangle of the game's shape that fits the window, centred. For example, 1920x1080 with a
// 640x480 game gives a height-bound scale of 2.25, so the game is 1440 wide and the 480 spare
// columns split as 240 per side. With 1000x601 for 800x600, the width is 601*800/600, which rounds
// down to 801. The 199 spare columns split as 99 before and 100 after.
TEST(GameViewport, WindowedAndLetterboxed) {
  struct Case {
    const char* what;
    int win_w, win_h, game_w, game_h;
    bool scaled;
    int strip;
    MenuRect expected;
  };
  const Case cases[] = {
      {"windowed below a 22-line strip", 800, 622, 800, 600, false, 22, {0, 22, 800, 600}},
      {"windowed without a bar", 640, 480, 640, 480, false, 0, {0, 0, 640, 480}},
      {"wide desktop: bars left and right", 1920, 1080, 640, 480, true, 0, {240, 0, 1440, 1080}},
      {"same shape: fills the screen", 1024, 768, 800, 600, true, 0, {0, 0, 1024, 768}},
      {"tall screen: bars above and below", 1080, 1920, 640, 480, true, 0, {0, 555, 1080, 810}},
      {"odd leftover split with the extra line below", 1000, 601, 800, 600, true, 0, {99, 0, 801, 601}},
  };
  for (const Case& c : cases) {
    const MenuRect v = GameViewport(c.win_w, c.win_h, c.game_w, c.game_h, c.scaled, c.strip);
    EXPECT_EQ(v.x, c.expected.x) << c.what;
    EXPECT_EQ(v.y, c.expected.y) << c.what;
    EXPECT_EQ(v.w, c.expected.w) << c.what;
    EXPECT_EQ(v.h, c.expected.h) << c.what;
  }
}

// Window pixels are taken relative to the view, divided by the scale, rounded down and held inside
// the game. At 2.25, x=240+225 maps to 225/2.25=100 and y=450 maps to 200. x=240+224 gives 99.6,
// so 99. The left bar (x=239) holds to column 0, and y=500 gives 222.2, so 222.
TEST(WindowToGame, PositionsMapBackAndBarsHoldToTheEdge) {
  const MenuRect windowed{0, 22, 800, 600};
  const MenuRect full{240, 0, 1440, 1080};  // 640x480 at 2.25
  struct Case {
    const char* what;
    MenuRect view;
    int game_w, game_h, x, y, gx, gy;
  };
  const Case cases[] = {
      {"top-left under the strip", windowed, 800, 600, 0, 22, 0, 0},
      {"bottom-right", windowed, 800, 600, 799, 621, 799, 599},
      {"inside the strip holds to the top row", windowed, 800, 600, 10, 5, 10, 0},
      {"scaled top-left", full, 640, 480, 240, 0, 0, 0},
      {"scaled: 2.25 window pixels per game pixel", full, 640, 480, 240 + 225, 450, 100, 200},
      {"just before a game pixel's edge", full, 640, 480, 240 + 224, 0, 99, 0},
      {"scaled bottom-right", full, 640, 480, 1679, 1079, 639, 479},
      {"left bar", full, 640, 480, 239, 500, 0, 222},
      {"right bar", full, 640, 480, 1919, 0, 639, 0},
  };
  for (const Case& c : cases) {
    // The -7 start values make a case fail if WindowToGame leaves an output unwritten.
    int gx = -7, gy = -7;
    WindowToGame(c.view, c.game_w, c.game_h, c.x, c.y, gx, gy);
    EXPECT_EQ(gx, c.gx) << c.what;
    EXPECT_EQ(gy, c.gy) << c.what;
  }
}

// For views at least as large as the game, including the uneven 1017x763, mapping a game pixel out
// and back must return the same pixel. g*479/639 walks y along the diagonal from 0 to 479.
TEST(GameToWindow, IsUndoneByWindowToGameWhenScaledUp) {
  for (const MenuRect& view : {MenuRect{240, 0, 1440, 1080}, MenuRect{0, 22, 640, 480}, MenuRect{3, 0, 1017, 763}}) {
    for (int g = 0; g < 640; ++g) {
      int x = 0, y = 0, gx = 0, gy = 0;
      GameToWindow(view, 640, 480, g, g * 479 / 639, x, y);
      WindowToGame(view, 640, 480, x, y, gx, gy);
      ASSERT_EQ(gx, g) << view.w;
      ASSERT_EQ(gy, g * 479 / 639) << view.w;
    }
  }
}

}  // namespace
}  // namespace kv
