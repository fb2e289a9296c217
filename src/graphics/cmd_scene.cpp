// Scene commands: background, standing pictures, sprites, filters, bars and number displays.
// They change the scene and mark what changed; the effect part at their end presents it.
#include <algorithm>

#include "common/format.h"
#include "common/messages.h"
#include "graphics/compositor.h"
#include "graphics/effects.h"
#include "graphics/image_loader.h"
#include "graphics/pixel_ops.h"
#include "host/engine.h"
#include "input/message_pump.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"
#include "script/tolerance.h"

namespace kv {

namespace {

// The screen size comes from the host settings. Every clip and full-screen rectangle below is
// built from it.
int ScreenW(const Engine& e) { return e.host.screen_width; }
int ScreenH(const Engine& e) { return e.host.screen_height; }

// Sprite numbers outside 0-999 are refused: the table has no room for them.
SpriteSlot& Slot(Engine& e, int32_t n) {
  if (n < 0 || n >= kSpriteCount) {
    ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgSpriteNumberRange, {std::to_string(n)}));
  }
  return e.scene.sprites[static_cast<size_t>(n)];
}

// A name starting with '*' names a layer instead of a picture file. An empty name is never a
// layer.
bool IsLayer(const std::string& name) { return !name.empty() && name[0] == '*'; }

// The slot a standing-picture letter names: 0, 1, 2, or -1.
int StandingLetter(Engine& e, bool allow_all) {
  std::string word;
  ReadName(e, word);
  if (word == "l") return 0;
  if (word == "c") return 1;
  if (word == "r") return 2;
  // "a" (all three) is accepted only when allow_all is set, and maps to 3, which cmd_cl treats as
  // every position. An unknown letter gives -1; callers then still read their remaining parameters
  // and run the effect, but leave the pictures alone.
  if (allow_all && word == "a") return 3;
  return -1;
}

void AddStandingDirty(Engine& e, const StandingPicture& p) {
  // An empty name means the position holds no picture, so there is no area to mark.
  if (p.name.empty()) return;
  Rect r = PictureRect(p.image, p.x, p.y);
  AddDirty(e, r.left, r.top, r.right, r.bottom);
}

void cmd_bg(Engine& e) {
  HideTextWindowForPictures(e, false);
  Scene& s = e.scene;
  // bg_window_x of -1 means no bgalia window has been set, so the background is screen-sized.
  // Otherwise it takes the window's size.
  const bool window = s.bg_window_x != -1;
  const int w = window ? s.bg_window_width : ScreenW(e), h = window ? s.bg_window_height : ScreenH(e);
  ResetImage(s.background);
  // The background is rebuilt as a fresh 24-bit image on every call. The "black" branch draws
  // nothing into it.
  CreateImage(s.background, w, h, 24);
  if (SkipBlanks(e) == '#') {
    const int at = e.script.pos;
    const int32_t colour = ReadColourParam(e);  // checks the seven characters before they are kept
    // The seven characters starting at '#' become the background's name, for example "#ff0000".
    const std::string written(e.script.Ptr(at), 7);
    FillImageRect(s.background, 0, 0, w, h, colour);
    s.background_name = written;
  } else if (TakeWord(e, "black")) {
    s.background_name = "black";
  } else if (TakeWord(e, "white")) {
    FillImageRect(s.background, 0, 0, w, h, 0xFFFFFF);
    s.background_name = "white";
  } else {
    const std::string image_text = ReadString(e);
    LoadImage(e, s.background, image_text);
    s.background.trans_mode = trans::kCopy;
    // A picture of the wrong size gets a new frame of the right size. Example: on a 640x480
    // screen, a 320x240 picture is drawn at (160,120).
    if (!s.background.HasBitmap() || s.background.CellWidth() != w || s.background.Height() != h) {
      // A picture of another size is shown centred on black; one that did not load (under
      // noloaderror), as black.
      SpriteImage framed;
      CreateImage(framed, w, h, 24);
      if (s.background.HasBitmap()) {
        s.background.cell = 0;
        DrawSprite(s.background, framed, nullptr, w / 2 - s.background.CellWidth() / 2,
                   h / 2 - s.background.Height() / 2);
      }
      s.background = std::move(framed);
      s.background.trans_mode = trans::kCopy;
    }
    s.background_name = image_text.substr(0, kMaxPictureName);
  }
  // An opacity of -1 is the same value MoveSprite treats as 255.
  s.background.opacity = -1;
  // All three standing pictures are dropped without marking each one, because the whole screen is
  // marked on the next line.
  for (StandingPicture& p : s.standing) p = StandingPicture{};
  AddDirtyAll(e);
  ExpectComma(e);
  // The effect parameter is always last, after a comma. The effect then presents whatever has been
  // marked.
  PlayEffectParam(e);
}

// Whether the lenient reader lets `ld` go without its picture (`ld c,10`): the standing
// picture stays and the effect runs.
bool PictureLeftOut(Engine& e) {
  const uint8_t c = SkipBlanks(e);
  // A digit, '%' or '-' where the picture string should be looks like the effect parameter. Only
  // then is the tolerance for a missing picture consulted.
  const bool number = (c >= '0' && c <= '9') || c == '%' || c == '-';
  return number && TolerateAt(e, e.script.pos, tolerated::kMissingPicture);
}

void cmd_ld(Engine& e) {
  const int index = StandingLetter(e, false);
  ExpectComma(e);
  if (PictureLeftOut(e)) {
    PlayEffectParam(e);
    return;
  }
  const std::string image_text = ReadString(e);
  ExpectComma(e);
  // For an unknown letter the picture string is still consumed and the effect still runs, but no
  // standing picture changes.
  if (index >= 0) {
    HideTextWindowForPictures(e, true);
    Scene& s = e.scene;
    StandingPicture& p = s.standing[static_cast<size_t>(index)];
    AddStandingDirty(e, p);
    // This name is cut to 255 characters, not to kMaxPictureName as the sprite names are.
    p.name = image_text.substr(0, 255);
    LoadImage(e, p.image, image_text);
    p.x = s.standing_centre[static_cast<size_t>(index)] - p.image.CellWidth() / 2;
    p.y = s.base_line - p.image.Height();
    AddStandingDirty(e, p);
  }
  PlayEffectParam(e);
}

void cmd_cl(Engine& e) {
  const int index = StandingLetter(e, true);
  ExpectComma(e);
  if (index >= 0) {
    HideTextWindowForPictures(e, true);
    for (int i = 0; i < kStandingCount; ++i) {
      // Index 3 (the letter "a") clears all three positions. Any other index clears only its own.
      if (index != 3 && index != i) continue;
      StandingPicture& p = e.scene.standing[static_cast<size_t>(i)];
      AddStandingDirty(e, p);
      p = StandingPicture{};
    }
  }
  PlayEffectParam(e);
}

void cmd_tal(Engine& e) {
  const int index = StandingLetter(e, false);
  ExpectComma(e);
  const int32_t opacity = ReadNumber(e);
  ExpectComma(e);
  if (index >= 0) {
    HideTextWindowForPictures(e, true);
    StandingPicture& p = e.scene.standing[static_cast<size_t>(index)];
    // The position does not change, so a single mark covers both the old look and the new one.
    p.image.opacity = std::clamp(opacity, 0, 255);
    AddStandingDirty(e, p);
  }
  PlayEffectParam(e);
}

void cmd_humanz(Engine& e) {
  const int32_t z = ReadNumber(e);
  // Sprites numbered above standing_z are drawn behind the standing pictures; those at or below it
  // are drawn in front (see Compose).
  if (z < 0 || z > 999) ScriptError(e, msg::kTitleError, msg::kMsgHumanzRange);
  e.scene.standing_z = z;
}

void cmd_humanpos(Engine& e) {
  for (int i = 0; i < kStandingCount; ++i) {
    if (i > 0) ExpectComma(e);
    // Only the centre lines are stored. Nothing is marked or moved, so pictures already shown keep
    // their place until the next ld positions them.
    e.scene.standing_centre[static_cast<size_t>(i)] = ReadNumber(e);
  }
}

void cmd_humanorder(Engine& e) {
  // This is the order string that Compose reads. Its first letter is drawn in front.
  e.scene.order = ReadString(e);
  AddDirtyAll(e);
  ExpectComma(e);
  PlayEffectParam(e);
}

void cmd_bgalia(Engine& e) {
  Scene& s = e.scene;
  // Only the window is stored. The next bg sizes the background to it, and DrawBackground places
  // the background inside it.
  s.bg_window_x = ReadNumber(e);
  ExpectComma(e);
  s.bg_window_y = ReadNumber(e);
  ExpectComma(e);
  s.bg_window_width = ReadNumber(e);
  ExpectComma(e);
  s.bg_window_height = ReadNumber(e);
}

// Marks nothing itself. It only presents, through the effect, what earlier commands have marked.
void cmd_print(Engine& e) { PlayEffectParam(e); }

void cmd_windoweffect(Engine& e) {
  TextWindow& t = e.text;
  t.window_effect = ReadNumber(e);
  // Unlike cmd_effect, the string here is read only for types 15, 18 and 99. For any other type, a
  // comma after the duration is left unread.
  if (t.window_effect != 1 && NextIsComma(e)) {
    ExpectComma(e);
    t.window_effect_duration = ReadNumber(e);
    // The mask picture of the mask wipes, or the library of type 99.
    if ((t.window_effect == 15 || t.window_effect == 18 || t.window_effect == 99) && NextIsComma(e)) {
      ExpectComma(e);
      t.window_effect_mask = ReadString(e);
    }
  }
}

void LoadSprite(Engine& e, bool visible) {
  const int32_t n = ReadNumber(e);
  ExpectComma(e);
  const std::string image_text = ReadString(e);
  SpriteSlot& slot = Slot(e, n);
  HideTextWindowForPictures(e, false);
  // The old area is marked only if the slot held a visible picture.
  if (!slot.name.empty() && slot.visible != 0) AddSpriteDirty(e, slot);
  // Layer names take no x and y, so the slot keeps its previous position.
  if (!IsLayer(image_text)) {
    ExpectComma(e);
    slot.x = ReadNumber(e);
    ExpectComma(e);
    slot.y = ReadNumber(e);
  }
  slot.name = image_text.substr(0, kMaxPictureName);
  LoadImage(e, slot.image, image_text);
  slot.visible = visible ? 1 : 0;
  // When no opacity is given, the image keeps whatever opacity LoadImage left on it.
  if (NextIsComma(e)) {
    ExpectComma(e);
    slot.image.opacity = std::clamp(ReadNumber(e), 0, 255);
  }
  // A hidden sprite (lsph) marks nothing for its new area.
  if (visible) AddSpriteDirty(e, slot);
}

void cmd_lsp(Engine& e) { LoadSprite(e, true); }
void cmd_lsph(Engine& e) { LoadSprite(e, false); }

void FreeSprite(Engine& e, SpriteSlot& slot) {
  // Only a visible picture's area needs redrawing. The slot's position is left as it was.
  if (!slot.name.empty() && slot.visible != 0) AddSpriteDirty(e, slot);
  slot.name.clear();
  ReleaseImage(slot.image);
}

void cmd_csp(Engine& e) {
  const int32_t n = ReadNumber(e);
  HideTextWindowForPictures(e, false);
  // -1 frees every named slot and also moves it to (-1000,-1000). A single number keeps that
  // slot's position.
  if (n == -1) {
    for (SpriteSlot& slot : e.scene.sprites) {
      if (slot.name.empty()) continue;
      FreeSprite(e, slot);
      slot.x = slot.y = -1000;
    }
    return;
  }
  FreeSprite(e, Slot(e, n));
}

void cmd_vsp(Engine& e) {
  const int32_t n = ReadNumber(e);
  ExpectComma(e);
  const int32_t flag = ReadNumber(e) != 0 ? 1 : 0;
  SpriteSlot& slot = Slot(e, n);
  HideTextWindowForPictures(e, false);
  // The sprite's place does not change, so the one area marked serves for both showing and hiding.
  // Nothing is marked when the flag is unchanged or the slot is empty.
  const bool changed = (slot.visible != 0) != (flag != 0);
  slot.visible = flag;
  if (changed && !slot.name.empty()) AddSpriteDirty(e, slot);
}

void MoveSprite(Engine& e, bool relative) {
  const int32_t n = ReadNumber(e);
  ExpectComma(e);
  const int32_t x = ReadNumber(e);
  ExpectComma(e);
  const int32_t y = ReadNumber(e);
  SpriteSlot& slot = Slot(e, n);
  HideTextWindowForPictures(e, false);
  if (slot.name.empty()) ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgUndefinedSprite, {std::to_string(n)}));
  if (slot.visible != 0) AddSpriteDirty(e, slot);
  // The relative forms add through uint32_t so that overflow wraps, the same way Added does in the
  // extended-sprite commands.
  slot.x = relative ? static_cast<int32_t>(static_cast<uint32_t>(slot.x) + static_cast<uint32_t>(x)) : x;
  slot.y = relative ? static_cast<int32_t>(static_cast<uint32_t>(slot.y) + static_cast<uint32_t>(y)) : y;
  if (NextIsComma(e)) {
    ExpectComma(e);
    const int64_t v = ReadNumber(e);
    // An opacity of -1 counts as 255 here. Example: opacity -1 and msp adding -55 gives 200.
    const int64_t base = slot.image.opacity == -1 ? 255 : slot.image.opacity;
    slot.image.opacity = static_cast<int32_t>(std::clamp<int64_t>(relative ? base + v : v, 0, 255));
  }
  if (slot.visible != 0) AddSpriteDirty(e, slot);
}

void cmd_msp(Engine& e) { MoveSprite(e, true); }
void cmd_amsp(Engine& e) { MoveSprite(e, false); }

void cmd_cell(Engine& e) {
  const int32_t n = ReadNumber(e);
  ExpectComma(e);
  const int32_t cell = ReadNumber(e);
  SpriteSlot& slot = Slot(e, n);
  // The cell is clamped only from below here.
  slot.image.cell = std::max(cell, 0);  // below 0 is the first cell; past the last, the last
  // Restarting frame_time gives the new cell its full delay before AdvanceCell moves on from it.
  slot.image.frame_time = e.platform.NowMs();
  if (slot.visible != 0) AddSpriteDirty(e, slot);
}

void cmd_allsphide(Engine& e) {
  // Compose checks this flag, so the whole screen is marked to redraw everything behind the
  // sprites.
  e.scene.all_sprites_hidden = true;
  AddDirtyAll(e);
}

void cmd_allspresume(Engine& e) {
  e.scene.all_sprites_hidden = false;
  AddDirtyAll(e);
}

void cmd_spreload(Engine& e) {
  const int32_t n = ReadNumber(e);
  if (n == -1) return;  // the text window's picture: the text window has not arrived yet
  SpriteSlot& slot = Slot(e, n);
  // An empty slot has no file name to load again.
  if (slot.name.empty()) return;
  // The image's own name is cleared, and the picture is then loaded again from the slot's name.
  slot.image.name.clear();
  LoadImage(e, slot.image, slot.name);
  if (slot.visible != 0) AddSpriteDirty(e, slot);
}

void cmd_getspsize(Engine& e) {
  const int32_t n = ReadNumber(e);
  ExpectComma(e);
  // All the variable parameters are read before Slot checks the sprite number. The fourth, the
  // cell count, is optional, and -1 marks it as not asked for.
  const int w = ReadNumVarParam(e, FormatMessage(msg::kMsgSecondParamIsNumVar, {"getspsize"}));
  ExpectComma(e);
  const int h = ReadNumVarParam(e, FormatMessage(msg::kMsgThirdParamIsNumVar, {"getspsize"}));
  int cells = -1;
  if (NextIsComma(e)) {
    ExpectComma(e);
    cells = ReadNumVarParam(e, FormatMessage(msg::kMsgFourthParamIsNumVar, {"getspsize"}));
  }
  SpriteSlot& slot = Slot(e, n);
  // This is the width of one cell, not of the whole picture.
  e.vars.num[static_cast<size_t>(w)] = slot.image.CellWidth();
  e.vars.num[static_cast<size_t>(h)] = slot.image.Height();
  if (cells >= 0) e.vars.num[static_cast<size_t>(cells)] = slot.image.cell_count;
}

void cmd_getspmode(Engine& e) {
  const int v = ReadNumVarParam(e, FormatMessage(msg::kMsgFirstParamIsNumVar, {"getspmode"}));
  ExpectComma(e);
  const int32_t n = ReadNumber(e);
  // Stores the visible flag, which is always 0 or 1 once a vsp or lsp has set it.
  e.vars.num[static_cast<size_t>(v)] = Slot(e, n).visible;
}

// A timed wait that keeps the animations running (1 ms steps).
void WaitOneMs(Engine& e) {
  // Messages are pumped for 1 ms and then the animations are advanced, so the cell being waited on
  // keeps changing during the wait.
  MessagePump(e, 1);
  AnimationTick(e);
}

// Quitting, a menu reset or a pending reset ends any wait in spwait early.
bool Interrupted(const Engine& e) { return e.req.quit || e.req.menu_reset || e.req.reset_pending; }

void cmd_spwait(Engine& e) {
  const int32_t n = ReadNumber(e);
  SpriteSlot& slot = Slot(e, n);
  SpriteImage& p = slot.image;
  // A sprite that never animates never reaches an end: the wait is over at once.
  if (slot.name.empty() || slot.visible == 0 || p.cell_count <= 1 || p.loop_mode == 3) return;
  auto delay = [&] {
    // A cell_delay of -1 means the delay is taken per cell from cell_delays. Negative delays count
    // as 0, and a cell with no entry waits 0 ms.
    if (p.cell_delay != -1) return static_cast<uint32_t>(std::max(p.cell_delay, 0));
    size_t c = static_cast<size_t>(std::clamp(p.cell, 0, p.cell_count - 1));
    return c < p.cell_delays.size() ? static_cast<uint32_t>(std::max(p.cell_delays[c], 0)) : 0u;
  };
  // The unsigned subtraction still measures correctly when NowMs wraps around.
  auto wait_ms = [&](uint32_t ms) {
    const uint32_t start = e.platform.NowMs();
    while (e.platform.NowMs() - start < ms && !Interrupted(e)) WaitOneMs(e);
  };
  // Except in loop mode 1, the wait first lets the animation leave cell 0. Without this, a
  // loop-mode-2 sprite sitting at cell 0 would count as finished at once.
  if (p.loop_mode != 1) {
    while (p.cell == 0 && !Interrupted(e)) WaitOneMs(e);
  }
  if (p.loop_mode == 1) {
    while (p.cell != p.cell_count - 1 && !Interrupted(e)) WaitOneMs(e);
    wait_ms(delay());
    return;
  }
  // Loop mode 2 bounces, so its end is back at cell 0. Other modes end on the last cell.
  const int32_t end_cell = p.loop_mode == 2 ? 0 : p.cell_count - 1;
  while (p.cell != end_cell && !Interrupted(e)) WaitOneMs(e);
  // Hold the last cell for one delay, then let the next tick move on at once.
  const uint32_t hold = delay();
  const int32_t saved = p.cell_delay;
  // While WaitOneMs keeps ticking, a delay of 99999 ms stops AdvanceCell from stepping. Setting
  // frame_time to 0 afterwards makes the elapsed time large when the next tick comes.
  p.cell_delay = 99999;
  wait_ms(hold);
  p.cell_delay = saved;
  p.frame_time = 0;
}

void cmd_repaint(Engine& e) {
  // Composes the whole screen (a null area) and shows it. The dirty record is neither read nor
  // cleared.
  Compose(e, nullptr);
  ShowArea(e, Rect{0, 0, ScreenW(e) - 1, ScreenH(e) - 1});
}

void cmd_bgcpy(Engine& e) {
  // The window shows the display buffer, so its client area is the display buffer itself.
  Scene& s = e.scene;
  // The background becomes a copy of the display buffer: one cell, copy mode, opacity -1. The name
  // "*bgcpy" stands in for a file name.
  s.background = s.display_buffer;
  s.background.name.clear();
  s.background.trans_mode = trans::kCopy;
  s.background.opacity = -1;
  s.background.cell = 0;
  s.background.cell_count = 1;
  s.background_name = "*bgcpy";
}

void cmd_monocro(Engine& e) {
  if (SkipBlanks(e) == '#') {
    // '#rrggbb' turns monochrome on with that tint, and "off" turns it off. Anything else is a
    // syntax error.
    e.scene.monochrome_colour = ReadColourParam(e);
    e.scene.monochrome = true;
  } else if (TakeWord(e, "off")) {
    e.scene.monochrome = false;
  } else {
    ScriptError(e, msg::kTitleSyntaxError, msg::kMsgMonocroForm);
  }
  AddDirtyAll(e);
}

void cmd_nega(Engine& e) {
  // Any number is stored, but ApplyFilters acts only on 1 (invert before the tint) and 2 (invert
  // after it).
  e.scene.negative = ReadNumber(e);
  AddDirtyAll(e);
}

template <typename Record>
Record& Gauge(Engine& e, std::array<Record, 100>& table, int32_t n, std::string_view what) {
  if (n < 0 || n >= 100) {
    ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgBarNumberRange, {what, std::to_string(n)}));
  }
  return table[static_cast<size_t>(n)];
}

void cmd_bar(Engine& e) {
  // Seven numbers and then a colour. The first number selects the bar.
  int32_t v[7];
  for (int i = 0; i < 7; ++i) {
    if (i > 0) ExpectComma(e);
    v[i] = ReadNumber(e);
  }
  ExpectComma(e);
  const int32_t colour = ReadColourParam(e);
  BarGauge& bar = Gauge(e, e.scene.bars, v[0], "bar");
  auto mark = [&] {
    // x of -1 is an unused bar. The area is marked before and after the replacement, in 64-bit
    // sums so that x plus width cannot overflow.
    if (bar.x != -1) {
      AddDirty(e, bar.x, bar.y, static_cast<int64_t>(bar.x) + bar.width, static_cast<int64_t>(bar.y) + bar.height);
    }
  };
  mark();
  bar = BarGauge{v[1], v[2], v[3], v[4], v[5], v[6], colour};
  mark();
}

// Resets every bar to its default without marking anything, so old bars stay on the screen until
// something redraws them.
void cmd_barclear(Engine& e) { e.scene.bars.fill(BarGauge{}); }

void cmd_prnum(Engine& e) {
  int32_t v[6];
  for (int i = 0; i < 6; ++i) {
    if (i > 0) ExpectComma(e);
    v[i] = ReadNumber(e);
  }
  ExpectComma(e);
  const int32_t colour = ReadColourParam(e);
  NumberDisplay& d = Gauge(e, e.scene.numbers, v[0], "prnum");
  auto mark = [&] {
    // The marked area is three character widths wide, the same width DrawNumberDisplays gives each
    // display.
    if (d.x != -1) {
      AddDirty(e, d.x, d.y, static_cast<int64_t>(d.x) + 3 * static_cast<int64_t>(d.char_width),
               static_cast<int64_t>(d.y) + d.char_height);
    }
  };
  mark();
  d = NumberDisplay{v[1], v[2], v[3], v[4], v[5], colour};
  mark();
}

// Like barclear, this marks nothing.
void cmd_prnumclear(Engine& e) { e.scene.numbers.fill(NumberDisplay{}); }

void cmd_sp_rgb_gradation(Engine& e) {
  int32_t v[11];
  // The sprite number and then ten values, which are passed unchanged to GradationRecolour.
  for (int i = 0; i < 11; ++i) {
    if (i > 0) ExpectComma(e);
    v[i] = ReadNumber(e);
  }
  if (v[0] == -1) return;  // the text window's picture: the text window has not arrived yet
  SpriteSlot& slot = Slot(e, v[0]);
  // A slot without a bitmap is skipped without an error.
  if (!slot.image.HasBitmap()) return;
  GradationRecolour(slot.image, v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]);
  AddSpriteDirty(e, slot);
}

// clang-format off
constexpr CommandEntry kSceneCommands[] = {
    {"allsphide",        cmd_allsphide},
    {"allspresume",      cmd_allspresume},
    {"amsp",             cmd_amsp},
    {"bar",              cmd_bar},
    {"barclear",         cmd_barclear},
    {"bg",               cmd_bg},
    {"bgalia",           cmd_bgalia},
    {"bgcopy",           cmd_bgcpy},
    {"bgcpy",            cmd_bgcpy},
    {"cell",             cmd_cell},
    {"cl",               cmd_cl},
    {"csp",              cmd_csp},
    {"getspmode",        cmd_getspmode},
    {"getspsize",        cmd_getspsize},
    {"humanorder",       cmd_humanorder},
    {"humanpos",         cmd_humanpos},
    {"humanz",           cmd_humanz},
    {"ld",               cmd_ld},
    {"lsp",              cmd_lsp},
    {"lsph",             cmd_lsph},
    {"monocro",          cmd_monocro},
    {"msp",              cmd_msp},
    {"nega",             cmd_nega},
    {"print",            cmd_print},
    {"prnum",            cmd_prnum},
    {"prnumclear",       cmd_prnumclear},
    {"repaint",          cmd_repaint},
    {"sp_rgb_gradation", cmd_sp_rgb_gradation},
    {"spreload",         cmd_spreload},
    {"spwait",           cmd_spwait},
    {"tal",              cmd_tal},
    {"vsp",              cmd_vsp},
    {"windoweffect",     cmd_windoweffect},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> SceneCommands() { return kSceneCommands; }

}  // namespace kv
