// The save file's layout, field by field: one routine for writing and reading.
#include "persist/save_data.h"

#include <algorithm>

#include "persist/byte_io.h"

namespace kv {

namespace {

// The save point's snapshot in file order. `Io` is ByteWriter or ByteReader; `d` is read from
// or filled in.
template <typename Io>
void Snapshot(SaveData& d, Io& io, int var_count, size_t array_elements) {
  // The order of these calls is the file layout for both writing and reading, so a field moved or
  // added here shifts every field after it in existing files.
  io.Io(d.version);
  io.Io(d.bold);
  io.Io(d.shadow);
  io.Io(d.page_length);
  io.Io(d.rmode);
  io.Io(d.red);
  io.Io(d.blue);
  io.Io(d.green);
  io.Io(d.click_cursor);
  io.Io(d.page_cursor);
  io.Io(d.window_effect);
  io.Io(d.window_effect_duration);
  io.Io(d.window_effect_mask);
  for (int32_t* v : {&d.text_x, &d.text_y, &d.columns, &d.rows, &d.font_w, &d.font_h, &d.pitch_x, &d.pitch_y,
                     &d.back_colour, &d.speed, &d.win_x1, &d.win_y1, &d.win_x2, &d.win_y2}) {
    io.Io(*v);
  }
  io.Io(d.back_image);
  for (int32_t* v : {&d.click_relative, &d.page_relative, &d.click_x, &d.page_x, &d.click_y, &d.page_y}) io.Io(*v);
  io.Io(d.background);
  for (auto& s : d.standing) io.Io(s);
  for (auto* table : {&d.standing_x, &d.standing_y, &d.standing_cell, &d.standing_opacity}) {
    for (int32_t& v : *table) io.Io(v);
  }
  // This is resized on both paths, so exactly kSpriteCount sprites are written and read.
  d.sprites.resize(kSpriteCount);
  for (SavedSprite& s : d.sprites) {
    io.Io(s.name);
    io.Io(s.x);
    io.Io(s.y);
    io.Io(s.visible);
    io.Io(s.cell);
    io.Io(s.opacity);
  }
  if constexpr (Io::kReading) {
    // Reading sizes the variable tables from var_count; writing uses the sizes `d` already has.
    d.nums.assign(static_cast<size_t>(var_count), 0);
    d.strs.assign(static_cast<size_t>(var_count), std::string());
  }
  for (size_t n = 0; n < d.nums.size(); ++n) {
    io.Io(d.nums[n]);
    io.Io(d.strs[n]);
  }
  // Writing stores the stack's size; reading takes the depth from the file instead.
  int32_t depth = static_cast<int32_t>(d.stack.size());
  io.Io(depth);
  if constexpr (Io::kReading) {
    // A negative depth, or one above kMaxSavedStackDepth, marks the stack damaged and reads no
    // slots, so the following fields are read from where the slots would have been.
    d.stack_damaged = depth < 0 || depth > kMaxSavedStackDepth;
    d.stack.assign(d.stack_damaged ? 0 : static_cast<size_t>(depth), 0);
  }
  for (int32_t& slot : d.stack) io.Io(slot);
  for (int32_t* v : {&d.monocro, &d.mono_blue, &d.mono_green, &d.mono_red, &d.nega}) io.Io(*v);
  io.Io(d.midi_name);
  io.Io(d.wave_name);
  for (int32_t* v : {&d.cd_track, &d.midi_loop, &d.wave_loop, &d.cd_loop, &d.music_loop, &d.music_save}) io.Io(*v);
  io.Io(d.music_name);
  io.Io(d.erase_mode);
  io.Io(d.textmode);
  // The version is the first field, so a reader follows the layout the file was written with: bars
  // and number displays exist only from version 1.
  if (d.version >= 1) {
    for (BarGauge& b : d.bars) {
      for (int32_t* v : {&b.value, &b.x, &b.y, &b.width, &b.height, &b.maximum, &b.colour}) io.Io(*v);
    }
    for (NumberDisplay& n : d.numbers) {
      for (int32_t* v : {&n.value, &n.x, &n.y, &n.char_width, &n.char_height, &n.colour}) io.Io(*v);
    }
  }
  io.Io(d.speed_choice);
  io.Io(d.all_hidden);
  io.Io(d.recording);
  io.Io(d.button_picture);
  // When reading, the array element count comes from the caller, not the file.
  if constexpr (Io::kReading) d.array_elements.assign(array_elements, 0);
  for (int32_t& v : d.array_elements) io.Io(v);
  io.Io(d.effect_speed);
  io.Io(d.erase_keep);
  io.Io(d.intro_name);
  io.Io(d.loop_name);
  io.Io(d.ruby_on);
  io.Io(d.ruby_w);
  io.Io(d.ruby_h);
  io.Io(d.ruby_font);
}

}  // namespace

std::string WriteSavePointSnapshot(const SaveData& d) {
  std::string out;
  ByteWriter w(out);
  // The writer only reads `d`; the shared routine takes it by reference for the reader's sake.
  Snapshot(const_cast<SaveData&>(d), w, 0, 0);
  return out;
}

void AppendResumeSection(const SaveData& d, std::string& out) {
  ByteWriter w(out);
  // The page count, each page as a string, then the line and colon counts.
  w.Int(static_cast<int32_t>(d.pages.size()));
  for (const std::string& page : d.pages) w.Str(page);
  w.Int(d.lines);
  w.Int(d.colons);
}

SaveData ReadSaveFile(std::string_view file, int var_count, size_t array_elements) {
  SaveData d;
  ByteReader r(file);
  Snapshot(d, r, var_count, array_elements);
  const int32_t pages = r.Int();
  // A count that lies cannot make us read more pages than the file holds.
  for (int32_t i = 0; i < pages && i < kMaxSavedPages && !r.AtEnd(); ++i) d.pages.push_back(r.Str());
  d.lines = r.Int();
  d.colons = r.Int();
  d.description = TrailerText(file, &d.has_trailer);
  // What lies between the resume section and the trailer: the extension block, if any.
  std::string_view rest = r.rest();
  // The trailer is a quote, the text, then a quote and "*", i.e. the text plus 3 bytes: "ab" takes
  // 5.
  const size_t trailer = d.has_trailer ? d.description.size() + 3 : 0;
  // If less remains than the trailer takes, the block is empty.
  d.extension_block = std::string(rest.substr(0, rest.size() >= trailer ? rest.size() - trailer : 0));
  return d;
}

std::string TrailerText(std::string_view file, bool* found) {
  if (found != nullptr) *found = false;
  if (file.size() < 3 || file.substr(file.size() - 2) != "\"*") return "";
  const size_t close = file.size() - 2;
  // The search starts before the closing quote, so the last quote in front of it opens the text; a
  // description with its own quote keeps only what follows that quote.
  const size_t open = file.rfind('"', close - 1);
  if (open == std::string_view::npos) return "";
  if (found != nullptr) *found = true;
  return std::string(file.substr(open + 1, close - open - 1));
}

}  // namespace kv
