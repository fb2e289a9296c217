// The menu bar: its items built from engine state, what each menu command does, and the close box.
#pragma once

#include <vector>

#include "input/menu_commands.h"
#include "platform/platform.h"

namespace kv {

struct Engine;

// A menu command, chosen from the bar or posted by a command (menu::kCloseBox: the close box).
void HandleMenuCommand(Engine& e, int command);

// The close box: asks for confirmation and ends the engine on Yes.
void RequestClose(Engine& e);

// The menu bar as engine state makes it now: items, texts and check marks.
std::vector<MenuItem> BuildMainMenu(const Engine& e);
// Hands the menu bar to the platform when it differs from the one shown.
void RefreshMenuBar(Engine& e);
// `game`: the auto-mode item and the volume dialog item leave the menu unless `automode` ran.
void TrimMenuForGame(Engine& e);

// The skip item (and the key N): skip mode goes on unless read-skip keeps it off at unread text.
void RequestSkipMode(Engine& e);

}  // namespace kv
