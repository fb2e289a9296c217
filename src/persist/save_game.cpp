// Save points, SaveGame and LoadGame.
#include "persist/save_game.h"

#include <algorithm>
#include <cstring>

#include "common/format.h"
#include "common/messages.h"
#include "graphics/button_state.h"
#include "graphics/compositor.h"
#include "graphics/effect_state.h"
#include "graphics/image_codecs.h"
#include "graphics/image_loader.h"
#include "graphics/pixel_ops.h"
#include "graphics/save_bmp.h"
#include "host/engine.h"
#include "persist/persist_state.h"
#include "persist/save_data.h"
#include "script/labels.h"
#include "script/script_error.h"
#include "sound/media_players.h"
#include "sound/media_state.h"
#include "sound/sound.h"
#include "sound/sound_state.h"
#include "text/text_display.h"
#include "text/window_text.h"
#include "ui/right_menu_state.h"
#include "ui/waits.h"

namespace kv {

namespace {

constexpr std::string_view kBacklogSpriteName = "bklg";

size_t ArrayElementCount(const Engine& e) {
  size_t n = 0;
  for (const ArrayRecord& a : e.vars.arrays) n += a.elements.size();
  return n;
}

int LocalCount(const Engine& e) { return std::clamp(e.vars.global_border, 0, kVariableCount); }

std::string CursorName(const Engine& e, int slot) {
  const std::string& name = e.waits.cursors[static_cast<size_t>(slot)].image.name;
  return name == DefaultCursorSpec(slot) ? std::string() : name;
}

// L and C of part B for a script position.
void ResumeCounts(const Engine& e, int pos, int32_t& lines, int32_t& colons) {
  const char* text = e.script.Ptr(0);
  pos = std::clamp(pos, 0, e.script.length);
  lines = static_cast<int32_t>(std::count(text, text + pos, '\n'));
  colons = 0;
  for (int k = pos; k >= 0; --k) {
    const char c = k < e.script.length ? text[k] : '\0';
    if (k < pos && c == '\n') break;
    if (c == ':') ++colons;
  }
}

// The script position L line feeds and then C colons from the start; -1 when the file's
// counts do not fit the script.
int ResumePosition(const Engine& e, int32_t lines, int32_t colons) {
  if (lines < 0 || colons < 0) return -1;
  const char* text = e.script.Ptr(0);
  const int end = e.script.length;
  int pos = 0;
  for (int32_t n = 0; n < lines; ++n) {
    const void* lf = std::memchr(text + pos, '\n', static_cast<size_t>(end - pos));
    if (lf == nullptr) return -1;
    pos = static_cast<int>(static_cast<const char*>(lf) - text) + 1;
  }
  for (int32_t n = 0; n < colons; ++n) {
    while (pos < end && text[pos] != ':' && text[pos] != '\n') ++pos;
    if (pos >= end || text[pos] == '\n') return -1;
    ++pos;
  }
  return pos;
}

// Part B: the backlog pages and where the script resumes.
void AppendPartB(Engine& e) {
  PersistState& p = *e.persist;
  SaveData b;
  b.pages = e.text.page_history;
  ResumeCounts(e, p.save_point_pos, b.lines, b.colons);
  WritePartB(b, p.snapshot);
  p.part_b_added = true;
}

// Hex colour "#rrggbb"; false for anything else.
bool ParseColourName(std::string_view name, int32_t& colour) {
  if (name.size() != 7 || name[0] != '#') return false;
  int32_t v = 0;
  for (char c : name.substr(1)) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return false;
    v = v * 16 + d;
  }
  colour = v;
  return true;
}

// The background from its name, as `bg` and `bgcpy` made it.
void RebuildBackground(Engine& e, const std::string& name, int slot) {
  Scene& s = e.scene;
  const bool window = s.bg_window_x != -1;
  const int w = window ? s.bg_window_width : e.host.screen_width;
  const int h = window ? s.bg_window_height : e.host.screen_height;
  ResetImage(s.background);
  CreateImage(s.background, w, h, 24);
  s.background_name = name;
  int32_t colour = 0;
  if (name == "black" || name.empty()) {
    s.background_name = "black";
  } else if (name == "white") {
    FillImageRect(s.background, 0, 0, w, h, 0xFFFFFF);
  } else if (ParseColourName(name, colour)) {
    FillImageRect(s.background, 0, 0, w, h, colour);
  } else if (name == "*bgcpy") {
    // The screen copy lives in the slot's screenshot file; without it the background is black.
    DecodedPicture shot;
    auto bytes = e.files.ReadWritable(SaveSlotPath(e, slot, "ss"));
    if (bytes && DecodeBmp(*bytes, shot) && shot.bitmap.bit_count == 24) {
      s.background.bitmap = std::move(shot.bitmap);
      s.background.cell_count = 1;
    }
  } else {
    SpriteImage picture;
    LoadImage(e, picture, name);
    picture.trans_mode = trans::kCopy;
    if (picture.HasBitmap() && picture.CellWidth() == w && picture.Height() == h) {
      s.background = std::move(picture);
    } else if (picture.HasBitmap()) {
      picture.cell = 0;
      DrawSprite(picture, s.background, nullptr, w / 2 - picture.CellWidth() / 2, h / 2 - picture.Height() / 2);
    }
  }
  s.background.trans_mode = trans::kCopy;
  s.background.opacity = -1;
}

int32_t ClampCell(const SpriteImage& image, int32_t cell) { return cell >= 0 && cell < image.cell_count ? cell : 0; }

// Puts every value of the file into the engine and rebuilds what the values describe.
void ApplySaveData(Engine& e, const SaveData& d, int slot) {
  TextWindow& t = e.text;
  Scene& s = e.scene;

  t.bold = d.bold;
  t.shadow = d.shadow;
  e.right_menu->enabled = d.rmode;
  t.colour = TextColour{static_cast<uint8_t>(d.red), static_cast<uint8_t>(d.green), static_cast<uint8_t>(d.blue)};
  s.window_effect = d.window_effect;
  s.window_effect_duration = d.window_effect_duration;
  s.window_effect_mask = d.window_effect_mask;
  t.text_x = d.text_x;
  t.text_y = d.text_y;
  t.columns = d.columns;
  t.rows = d.rows;
  t.font_w = d.font_w;
  t.font_h = d.font_h;
  t.pitch_x = d.pitch_x;
  t.pitch_y = d.pitch_y;
  t.back_colour = d.back_colour;
  t.speed = d.speed;
  t.win_x1 = d.win_x1;
  t.win_y1 = d.win_y1;
  t.win_x2 = d.win_x2;
  t.win_y2 = d.win_y2;
  t.back_image = d.back_image;
  WaitCursor& click = e.waits.cursors[0];
  WaitCursor& page = e.waits.cursors[1];
  click.relative = d.click_relative != 0;
  page.relative = d.page_relative != 0;
  click.offset_x = d.click_x;
  page.offset_x = d.page_x;
  click.offset_y = d.click_y;
  page.offset_y = d.page_y;

  const int locals = std::min(LocalCount(e), static_cast<int>(d.nums.size()));
  for (int n = 0; n < locals; ++n) {
    e.vars.num[static_cast<size_t>(n)] = d.nums[static_cast<size_t>(n)];
    e.vars.str[static_cast<size_t>(n)] = d.strs[static_cast<size_t>(n)];
  }
  e.stack.depth = static_cast<int>(d.stack.size());
  std::copy(d.stack.begin(), d.stack.end(), e.stack.slots.begin());

  s.monochrome = d.monocro != 0;
  s.monochrome_colour = ((d.mono_red & 0xFF) << 16) | ((d.mono_green & 0xFF) << 8) | (d.mono_blue & 0xFF);
  s.negative = d.nega;
  t.erase_mode = d.erase_mode;
  t.textmode = d.textmode;
  if (d.version >= 1) {
    s.bars = d.bars;
    s.numbers = d.numbers;
  }
  t.menu_speed_index = std::clamp(d.speed_choice, 0, 2);
  s.all_sprites_hidden = d.all_hidden != 0;
  t.recording_on = d.recording != 0;
  size_t k = 0;
  for (ArrayRecord& a : e.vars.arrays) {
    for (int32_t& v : a.elements) v = k < d.array_elements.size() ? d.array_elements[k++] : 0;
  }
  e.effects->speed = std::clamp(d.effect_speed, 0, 2);
  t.erase_keep_for_pictures = d.erase_keep != 0;
  t.ruby_on = d.ruby_on != 0;
  t.ruby_w = d.ruby_w;
  t.ruby_h = d.ruby_h;
  t.ruby_font = d.ruby_font;

  t.page_history = d.pages;
  t.page_record.clear();
  t.page_committed = false;
  // Waits that the old game's text handed to its routines are not the loaded game's.
  t.textgosub_pending = false;
  t.return_wait = DeferredWait::kNone;

  // The scene: cursors, window picture, an empty page, background, standing pictures, sprites.
  for (int n = 0; n < 2; ++n) {
    const std::string& name = n == 0 ? d.click_cursor : d.page_cursor;
    LoadWaitCursor(e, n, name.empty() ? DefaultCursorSpec(n) : std::string_view(name), name.empty());
  }
  ResetImage(t.back_picture);
  if (t.back_colour == -1) LoadImage(e, t.back_picture, t.back_image);
  t.window_shown = false;
  s.window_in_scene = false;
  t.text_hidden = false;
  ClearPage(e);
  RebuildBackground(e, d.background, slot);
  for (int n = 0; n < kStandingCount; ++n) {
    StandingPicture& sp = s.standing[static_cast<size_t>(n)];
    sp = StandingPicture{};
    sp.name = d.standing[static_cast<size_t>(n)];
    if (!sp.name.empty()) LoadImage(e, sp.image, sp.name);
    sp.x = d.standing_x[static_cast<size_t>(n)];
    sp.y = d.standing_y[static_cast<size_t>(n)];
    sp.image.cell = ClampCell(sp.image, d.standing_cell[static_cast<size_t>(n)]);
    sp.image.opacity = d.standing_opacity[static_cast<size_t>(n)];
  }
  for (int n = 0; n < kSpriteCount; ++n) {
    const SavedSprite& saved = d.sprites[static_cast<size_t>(n)];
    SpriteSlot& slot_ref = s.sprites[static_cast<size_t>(n)];
    slot_ref.name = saved.name;
    slot_ref.x = saved.x;
    slot_ref.y = saved.y;
    slot_ref.visible = saved.visible;
    if (saved.name.empty()) {
      ReleaseImage(slot_ref.image);
      continue;
    }
    LoadImage(e, slot_ref.image, saved.name);
    slot_ref.image.cell = ClampCell(slot_ref.image, saved.cell);
    slot_ref.image.opacity = saved.opacity;
    slot_ref.image.frame_time = e.platform.NowMs();
  }
  ButtonState& buttons = *e.buttons;
  ResetImage(buttons.picture);
  if (!d.button_picture.empty()) LoadImage(e, buttons.picture, d.button_picture);
}

// Starts again what the file says was playing: the CD track and MIDI with their loop flags,
// the wave only when it looped, the music file (when it was to be saved) and the pair.
void RestartSavedSound(Engine& e, const SaveData& d) {
  if (d.cd_track > 0) CdTrack(e, d.cd_track, d.cd_loop != 0);
  if (!d.midi_name.empty()) PlayMidi(e, d.midi_name, d.midi_loop != 0);
  if (d.wave_loop != 0 && !d.wave_name.empty()) PlayWave(e, d.wave_name, true);
  e.sound->music.to_be_saved = d.music_save != 0;
  if (d.music_save != 0 && !d.music_name.empty()) PlayMusic(e, d.music_name, d.music_loop != 0);
  if (!d.intro_name.empty()) PlayMusicPair(e, d.intro_name, d.loop_name);
}

void TakeSavePointAt(Engine& e, int pos) {
  PersistState& p = *e.persist;
  CaptureSaveData(e, p.scratch);
  p.snapshot = WritePartA(p.scratch);
  p.save_point_pos = pos;
  p.have_save_point = true;
  p.part_b_added = false;
  p.deferred_point = false;
}

// Commands that never wait, save, or touch the page, the pen or the save switch. A save point
// at one of them is superseded by the save point of the next statement (which these commands
// cannot prevent), so it is only recorded, not serialized: a busy loop on an empty page would
// otherwise copy the whole game state at every statement.
constexpr std::string_view kStateNeutralCommands[] = {
    "add",   "atoi", "break", "cmp", "dec", "div", "for",  "gosub", "goto", "if",   "inc",  "itoa", "jumpb",
    "jumpf", "len",  "mid",   "mod", "mov", "mul", "next", "notif", "rnd",  "rnd2", "skip", "sub",
};

bool LeavesSavedStateForNextStatement(const Engine& e) {
  const int pos = e.script.pos;
  switch (e.script.At(pos)) {
    case ' ':
    case '\t':
    case '\n':
    case ':':
    case '~':
    case ';':
    case '*': return true;
    default: break;
  }
  const DispatchCacheEntry& entry = e.exec.dispatch_cache[static_cast<size_t>(pos) & (kDispatchCacheSize - 1)];
  if (entry.pos != pos) return false;
  return std::binary_search(std::begin(kStateNeutralCommands), std::end(kStateNeutralCommands), entry.name);
}

}  // namespace

std::string SaveSlotPath(const Engine& e, int slot, const char* extension) {
  std::string name = "save" + std::to_string(slot) + "." + extension;
  const std::string& folder = e.persist->save_folder;
  return folder.empty() ? name : folder + "\\" + name;
}

void CaptureSaveData(Engine& e, SaveData& d) {
  const TextWindow& t = e.text;
  const Scene& s = e.scene;
  d.version = kSaveFormatVersion;
  d.bold = t.bold;
  d.shadow = t.shadow;
  d.page_length = static_cast<int32_t>(t.page_record.size());
  d.rmode = e.right_menu->enabled;
  d.red = t.colour.r;
  d.blue = t.colour.b;
  d.green = t.colour.g;
  d.click_cursor = CursorName(e, 0);
  d.page_cursor = CursorName(e, 1);
  d.window_effect = s.window_effect;
  d.window_effect_duration = s.window_effect_duration;
  d.window_effect_mask = s.window_effect_mask;
  d.text_x = t.text_x;
  d.text_y = t.text_y;
  d.columns = t.columns;
  d.rows = t.rows;
  d.font_w = t.font_w;
  d.font_h = t.font_h;
  d.pitch_x = t.pitch_x;
  d.pitch_y = t.pitch_y;
  d.back_colour = t.back_colour;
  d.speed = t.speed;
  d.win_x1 = t.win_x1;
  d.win_y1 = t.win_y1;
  d.win_x2 = t.win_x2;
  d.win_y2 = t.win_y2;
  d.back_image = t.back_image;
  const WaitCursor& click = e.waits.cursors[0];
  const WaitCursor& page = e.waits.cursors[1];
  d.click_relative = click.relative ? 1 : 0;
  d.page_relative = page.relative ? 1 : 0;
  d.click_x = click.offset_x;
  d.page_x = page.offset_x;
  d.click_y = click.offset_y;
  d.page_y = page.offset_y;
  d.background = s.background_name;
  for (size_t n = 0; n < kStandingCount; ++n) {
    const StandingPicture& sp = s.standing[n];
    d.standing[n] = sp.name;
    d.standing_x[n] = sp.x;
    d.standing_y[n] = sp.y;
    d.standing_cell[n] = sp.image.cell;
    d.standing_opacity[n] = sp.image.opacity;
  }
  d.sprites.resize(kSpriteCount);
  for (size_t n = 0; n < kSpriteCount; ++n) {
    const SpriteSlot& slot = s.sprites[n];
    SavedSprite& out = d.sprites[n];
    if (slot.name == kBacklogSpriteName) {
      out.name.clear();
    } else {
      out.name = slot.name;
    }
    out.x = slot.x;
    out.y = slot.y;
    out.visible = slot.visible;
    out.cell = slot.image.cell;
    out.opacity = slot.image.opacity;
  }
  const size_t locals = static_cast<size_t>(LocalCount(e));
  d.nums.assign(e.vars.num.begin(), e.vars.num.begin() + static_cast<ptrdiff_t>(locals));
  d.strs.resize(locals);
  for (size_t n = 0; n < locals; ++n) d.strs[n] = e.vars.str[n];
  d.stack.assign(e.stack.slots.begin(), e.stack.slots.begin() + std::clamp(e.stack.depth, 0, kCallStackSize));
  d.monocro = s.monochrome ? 1 : 0;
  d.mono_blue = s.monochrome_colour & 0xFF;
  d.mono_green = (s.monochrome_colour >> 8) & 0xFF;
  d.mono_red = (s.monochrome_colour >> 16) & 0xFF;
  d.nega = s.negative;
  const MediaState& media = *e.media;
  const SoundState& sound = *e.sound;
  const MusicState& music = sound.music;
  d.midi_name = media.midi_name;
  d.wave_name = sound.wave.name;
  d.cd_track = media.current_track;
  d.midi_loop = media.midi_loops ? 1 : 0;
  d.wave_loop = sound.wave.loops ? 1 : 0;
  d.cd_loop = media.cd_loops ? 1 : 0;
  d.music_loop = music.loops ? 1 : 0;
  d.music_save = music.to_be_saved ? 1 : 0;
  // A voice played through the music player is no music to come back to.
  d.music_name = music.to_be_saved && !music.voice_as_music ? music.name : std::string();
  d.erase_mode = t.erase_mode;
  d.textmode = t.textmode;
  d.bars = s.bars;
  d.numbers = s.numbers;
  d.speed_choice = t.menu_speed_index;
  d.all_hidden = s.all_sprites_hidden ? 1 : 0;
  d.recording = t.recording_on ? 1 : 0;
  d.button_picture = e.buttons->picture.name;
  d.array_elements.clear();
  for (const ArrayRecord& a : e.vars.arrays)
    d.array_elements.insert(d.array_elements.end(), a.elements.begin(), a.elements.end());
  d.effect_speed = e.effects->speed;
  d.erase_keep = t.erase_keep_for_pictures ? 1 : 0;
  d.intro_name = music.pair_intro;
  d.loop_name = music.pair_loop;
  d.ruby_on = t.ruby_on ? 1 : 0;
  d.ruby_w = t.ruby_w;
  d.ruby_h = t.ruby_h;
  d.ruby_font = t.ruby_font;
}

void TakeSavePoint(Engine& e) { TakeSavePointAt(e, e.script.pos); }

void MaybeTakeSavePoint(Engine& e) {
  if (e.exec.pass != Pass::kGame || !e.req.save_point_enabled || e.text.pen_col != 0 || e.text.pen_line != 0) return;
  PersistState& p = *e.persist;
  if (LeavesSavedStateForNextStatement(e)) {
    p.deferred_point = true;
    p.deferred_pos = e.script.pos;
    return;
  }
  TakeSavePoint(e);
}

bool SaveGame(Engine& e, int slot, const std::string* description) {
  PersistState& p = *e.persist;
  // Nothing has changed since the deferred save point but what its statement did so far.
  if (p.deferred_point) TakeSavePointAt(e, p.deferred_pos);
  if (!p.have_save_point) TakeSavePoint(e);
  if (!p.part_b_added) AppendPartB(e);
  const std::string path = SaveSlotPath(e, slot);
  bool ok = false;
  if (description == nullptr) {
    ok = e.files.WriteWritable(path, p.snapshot);
  } else {
    // The trailer goes in with the same atomic write: a failure leaves the old file whole.
    ok = e.files.WriteWritable(path, p.snapshot + "\"" + *description + "\"*");
  }
  e.ret.number = ok ? 0 : 1;
  if (!ok) return false;
  // The screen copy a "*bgcpy" background is rebuilt from.
  const std::string shot = SaveSlotPath(e, slot, "ss");
  if (e.scene.background_name == "*bgcpy") {
    e.files.WriteWritable(shot, EncodeBmp(e.scene.background.bitmap));
  } else {
    e.files.RemoveWritable(shot);
  }
  e.platform.Observe({"save", {{"slot", int64_t{slot}}, {"file", path}}});
  return true;
}

bool LoadGame(Engine& e, int slot) {
  PersistState& p = *e.persist;
  p.part_b_added = false;
  auto file = e.files.ReadWritable(SaveSlotPath(e, slot));
  if (!file) return false;
  // Everything is read and checked before anything changes.
  SaveData d = ReadSaveFile(*file, LocalCount(e), ArrayElementCount(e));
  const int resume = ResumePosition(e, d.lines, d.colons);
  if (resume < 0 || d.stack_damaged) ScriptError(e, msg::kTitleError, msg::kMsgSaveDataBroken);
  StopAllSoundAtOnce(e);
  ApplySaveData(e, d, slot);
  RestartSavedSound(e, d);
  e.script.pos = resume;
  Compose(e, nullptr);
  ShowArea(e, Rect{0, 0, e.host.screen_width - 1, e.host.screen_height - 1});
  ClearDirty(e);
  TakeSavePoint(e);
  e.waits.game_loaded = true;
  e.platform.Observe({"load", {{"slot", int64_t{slot}}}});
  if (!p.loadgosub_label.empty()) {
    if (e.stack.depth > kCallStackSize - 1) ScriptError(e, msg::kTitleStackError, msg::kMsgGosubOverflow);
    e.stack.slots[static_cast<size_t>(e.stack.depth++)] = e.script.pos;
    GotoLabel(e, p.loadgosub_label);
  }
  return true;
}

void RequestLoad(Engine& e, int slot) {
  // A slot without a file changes nothing, so the game does not stop waiting for it.
  if (!e.files.ReadWritable(SaveSlotPath(e, slot))) return;
  e.persist->pending_load = slot;
  e.waits.game_loaded = true;
}

void HandlePendingLoad(Engine& e) {
  PersistState& p = *e.persist;
  e.waits.game_loaded = false;
  if (p.pending_load < 0 || e.exec.pass != Pass::kGame) return;
  const int slot = p.pending_load;
  p.pending_load = -1;
  LoadGame(e, slot);
  e.waits.game_loaded = false;
}

}  // namespace kv
