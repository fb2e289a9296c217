// Where the game's picture sits in the window and how window positions map back to the game's
// own coordinates. Windowed: at its own size below the menu strip. Full screen: scaled to fit
// the desktop with its aspect ratio kept, centred between black bars.
#pragma once

#include <algorithm>

#include "platform/sdl/menu_bar.h"

namespace kv {

// The game area for a game of game_w x game_h in a window of win_w x win_h whose top
// `top_strip` lines belong to the menu bar (windowed; 0 in full screen, where the bar floats).
inline MenuRect GameViewport(int win_w, int win_h, int game_w, int game_h, bool scaled, int top_strip) {
  if (game_w <= 0 || game_h <= 0) return {};
  if (!scaled) return {0, top_strip, game_w, game_h};
  // Integer cross-multiplication keeps the aspect ratio exact: the side that limits gets the
  // whole window, the other is rounded down.
  int w = win_w, h = win_h;
  if (static_cast<long long>(win_w) * game_h > static_cast<long long>(win_h) * game_w) {
    w = static_cast<int>(static_cast<long long>(win_h) * game_w / game_h);
  } else {
    h = static_cast<int>(static_cast<long long>(win_w) * game_h / game_w);
  }
  return {(win_w - w) / 2, (win_h - h) / 2, w, h};
}

// A window position to game coordinates. Positions on the black bars are held to the nearest
// edge of the game, as if the game filled the screen.
inline void WindowToGame(const MenuRect& view, int game_w, int game_h, int x, int y, int& gx, int& gy) {
  if (view.w <= 0 || view.h <= 0) {
    gx = gy = 0;
    return;
  }
  // Each window pixel counts by its centre, so a pixel lands in the game pixel it mostly covers.
  const long long dx = (2LL * (x - view.x) + 1) * game_w;
  const long long dy = (2LL * (y - view.y) + 1) * game_h;
  auto floor_div = [](long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  gx = static_cast<int>(std::clamp<long long>(floor_div(dx, 2LL * view.w), 0, game_w - 1));
  gy = static_cast<int>(std::clamp<long long>(floor_div(dy, 2LL * view.h), 0, game_h - 1));
}

// The inverse for WarpMouse: the window position of the centre of a game pixel.
inline void GameToWindow(const MenuRect& view, int game_w, int game_h, int gx, int gy, int& x, int& y) {
  if (game_w <= 0 || game_h <= 0) {
    x = view.x;
    y = view.y;
    return;
  }
  x = view.x + static_cast<int>((static_cast<long long>(gx) * 2 + 1) * view.w / (2LL * game_w));
  y = view.y + static_cast<int>((static_cast<long long>(gy) * 2 + 1) * view.h / (2LL * game_h));
}

}  // namespace kv
