// Screenshots the player takes (F12): where they go and what they are called.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kv {

// The player's pictures folder: `xdg_pictures_dir` when set, else `home`/Pictures (empty when
// neither is known). Arguments are the environment's values (null: unset).
std::filesystem::path PicturesFolder(const char* xdg_pictures_dir, const char* home);

// "GAME YYYY-MM-DD HH-MM-SS.png": the game's name (UTF-8; characters a file name cannot hold
// become "_", "kestrovan" when empty) and the local time.
std::string ScreenshotName(const std::string& game_utf8, const LocalDateTime& when);

// Writes a frame held as top-down rows of blue, green, red bytes (`width` * 3 per row) as a PNG
// file; false with a reason.
bool WriteTopDownBgrPng(const std::filesystem::path& path, const std::vector<uint8_t>& pixels, int width, int height,
                        std::string* error);

}  // namespace kv
