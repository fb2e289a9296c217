// The contents of a save file "save%d.dat" as plain values, in the order of the file, and the
// one routine that writes them or reads them back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/scene.h"

namespace kv {

constexpr int32_t kSaveFormatVersion = 1;

struct SavedSprite {
  std::string name;  // empty: no sprite
  int32_t x = 0, y = 0, visible = 0, cell = 0, opacity = -1;
};

// Part A is what a save point records; part B is added when the game is saved.
struct SaveData {
  // --- part A ---
  int32_t version = kSaveFormatVersion;
  int32_t bold = 0, shadow = 0;
  int32_t page_length = 0;  // bytes of the current page's record
  int32_t rmode = 1;
  int32_t red = 0, blue = 0, green = 0;   // the text colour, in this order
  std::string click_cursor, page_cursor;  // empty: the default cursor
  int32_t window_effect = 1, window_effect_duration = 0;
  std::string window_effect_mask;
  int32_t text_x = 0, text_y = 0, columns = 0, rows = 0;
  int32_t font_w = 0, font_h = 0, pitch_x = 0, pitch_y = 0;
  int32_t back_colour = 0;  // -1: the window picture
  int32_t speed = 0;
  int32_t win_x1 = 0, win_y1 = 0, win_x2 = 0, win_y2 = 0;
  std::string back_image;
  int32_t click_relative = 1, page_relative = 1;
  int32_t click_x = 0, page_x = 0, click_y = 0, page_y = 0;
  std::string background = "black";
  std::array<std::string, kStandingCount> standing;
  std::array<int32_t, kStandingCount> standing_x{}, standing_y{}, standing_cell{}, standing_opacity{};
  std::vector<SavedSprite> sprites = std::vector<SavedSprite>(kSpriteCount);
  std::vector<int32_t> nums;  // variables below the global border
  std::vector<std::string> strs;
  std::vector<int32_t> stack;  // call-stack return positions, oldest first
  bool stack_damaged = false;  // the stored depth was not a possible one
  int32_t monocro = 0, mono_blue = 0, mono_green = 0, mono_red = 0, nega = 0;
  std::string midi_name, wave_name;
  int32_t cd_track = -1, midi_loop = 0, wave_loop = 0, cd_loop = 0, music_loop = 0;
  int32_t music_save = 0;
  std::string music_name;
  int32_t erase_mode = 1, textmode = 1;
  std::array<BarGauge, kBarCount> bars{};
  std::array<NumberDisplay, kNumberDisplayCount> numbers{};
  int32_t speed_choice = 1, all_hidden = 0, recording = 1;
  std::string button_picture;
  std::vector<int32_t> array_elements;  // every array, in declaration order
  int32_t effect_speed = 0, erase_keep = 0;
  std::string intro_name, loop_name;
  int32_t ruby_on = 0, ruby_w = -1, ruby_h = -1;
  std::string ruby_font;

  // --- part B ---
  std::vector<std::string> pages;  // the backlog, oldest first
  int32_t lines = 0;               // line feeds before the save point
  int32_t colons = 0;              // colons from the save point back to its line start
  // --- the trailer of `savegame2` ---
  bool has_trailer = false;
  std::string description;
};

// The call stack a save file may hold; a deeper one cannot be restored.
constexpr int32_t kMaxSavedStackDepth = 1000;
// Backlog pages read from a file; a count beyond what the file holds stops at its end.
constexpr int32_t kMaxSavedPages = 10000;

std::string WritePartA(const SaveData& d);
void WritePartB(const SaveData& d, std::string& out);
// Reads a whole file: part A (with `var_count` variables and `array_elements` array elements,
// which the running script decides), part B and the trailer. Missing data reads as 0 and
// empty strings.
SaveData ReadSaveFile(std::string_view file, int var_count, size_t array_elements);
// The text of a `savegame2` trailer at the end of a file ("" when there is none).
std::string TrailerText(std::string_view file, bool* found = nullptr);

}  // namespace kv
