// Button commands: definitions, the settings of the button waits and the inline text buttons'
// results.
#include <algorithm>
#include <string>

#include "common/format.h"
#include "common/messages.h"
#include "graphics/button_state.h"
#include "graphics/buttons.h"
#include "graphics/image_loader.h"
#include "host/engine.h"
#include "input/message_pump.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"

namespace kv {

namespace {

// Rejects a sprite number outside 0..kSpriteCount - 1 with an error that names the number.
SpriteSlot& Slot(Engine& e, int32_t n) {
  if (n < 0 || n >= kSpriteCount) {
    ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgSpriteNumberRange, {std::to_string(n)}));
  }
  return e.scene.sprites[static_cast<size_t>(n)];
}

// The index comes from ReadNumVarParam; after the write, the variable store's integer limits are
// applied.
void StoreVar(Engine& e, int index, int32_t value) {
  e.vars.num[static_cast<size_t>(index)] = value;
  e.vars.ApplyIntLimits();
}

int NumVar(Engine& e, std::string_view command) {
  return ReadNumVarParam(e, FormatMessage(msg::kMsgFirstParamIsNumVar, {std::string(command)}));
}

// With "clear" the current picture is kept; otherwise it is replaced, and an empty file name
// leaves no picture. The table and settings are reset either way.
void cmd_btndef(Engine& e) {
  ButtonState& s = *e.buttons;
  if (!TakeWord(e, "clear")) {
    const std::string file = ReadString(e);
    ResetImage(s.picture);
    if (!file.empty()) LoadImage(e, s.picture, file);
  }
  ResetButtonSettings(e);
}

// `bclear`: every button definition goes, as with `btndef clear`.
void cmd_bclear(Engine& e) {
  e.dialect.used = true;
  ResetButtonSettings(e);
}

void cmd_btn(Engine& e) {
  ButtonEntry b;
  b.number = ReadNumber(e);
  // Reads the parameters in this order: number, x, y, width, height, source x, source y.
  for (int32_t* field : {&b.x, &b.y, &b.width, &b.height, &b.source_x, &b.source_y}) {
    ExpectComma(e);
    *field = ReadNumber(e);
  }
  // Negative sources would make the entry another kind of button; they show nothing instead.
  b.source_x = std::max(b.source_x, 0);
  b.source_y = std::max(b.source_y, 0);
  AddButton(e, b);
}

// The rectangle is taken from the sprite's current position and one cell's size; moving the sprite
// later does not update the entry.
ButtonEntry SpriteEntry(const SpriteSlot& slot, int32_t sprite, int32_t number, bool extended) {
  ButtonEntry b;
  b.number = number;
  b.x = slot.x;
  b.y = slot.y;
  b.width = slot.image.CellWidth();
  b.height = slot.image.Height();
  b.source_y = extended ? -1000 - sprite : -1 - sprite;
  return b;
}

enum class SpriteTest { kNamed, kCells, kAny };

// Both numbers are read before the checks so that the parameters are consumed even when no button
// is defined. kNamed skips an unnamed slot silently, and kCells also skips a single-cell sprite.
void DefineSpriteButton(Engine& e, SpriteTest test) {
  const int32_t sprite = ReadNumber(e);
  ExpectComma(e);
  const int32_t number = ReadNumber(e);
  const SpriteSlot& slot = Slot(e, sprite);
  if (test != SpriteTest::kAny && slot.name.empty()) return;
  if (test == SpriteTest::kCells && slot.image.cell_count == 1) return;
  const ButtonEntry b = SpriteEntry(slot, sprite, number, false);
  // `spbtn2` replaces the first entry with the same number in place, so it keeps that entry's
  // table position and hit priority; only when no entry has that number is a new one appended.
  if (test == SpriteTest::kAny) {
    ButtonState& s = *e.buttons;
    for (int i = 0; i < s.count; ++i) {
      ButtonEntry& old = s.table[static_cast<size_t>(i)];
      if (old.number != number) continue;
      old = b;
      old.right = static_cast<int32_t>(std::clamp<int64_t>(int64_t{b.x} + b.width - 1, INT32_MIN, INT32_MAX));
      old.bottom = static_cast<int32_t>(std::clamp<int64_t>(int64_t{b.y} + b.height - 1, INT32_MIN, INT32_MAX));
      return;
    }
  }
  AddButton(e, b);
}

void cmd_spbtn(Engine& e) { DefineSpriteButton(e, SpriteTest::kNamed); }
void cmd_cellcheckspbtn(Engine& e) { DefineSpriteButton(e, SpriteTest::kCells); }
void cmd_spbtn2(Engine& e) { DefineSpriteButton(e, SpriteTest::kAny); }

void DefineExtendedButton(Engine& e, bool need_cells) {
  const int32_t sprite = ReadNumber(e);
  ExpectComma(e);
  const int32_t number = ReadNumber(e);
  ExpectComma(e);
  // The string is read before the slot check so that the command's parameters are consumed even
  // when the definition is skipped.
  std::string text = ReadString(e);
  const SpriteSlot& slot = Slot(e, sprite);
  if (slot.name.empty() || (need_cells && slot.image.cell_count < 2)) return;
  ButtonEntry b = SpriteEntry(slot, sprite, number, true);
  b.exbtn = std::move(text);
  AddButton(e, b);
}

void cmd_exbtn(Engine& e) { DefineExtendedButton(e, false); }
void cmd_cellcheckexbtn(Engine& e) { DefineExtendedButton(e, true); }
void cmd_exbtn_d(Engine& e) { e.buttons->default_exbtn = ReadString(e); }

// Every entry with the number stays in the table and keeps its width, but its rectangle now starts
// at x 999; for example, width 40 gives right = 1038.
void cmd_delbtn(Engine& e) {
  const int32_t number = ReadNumber(e);
  ButtonState& s = *e.buttons;
  for (int i = 0; i < s.count; ++i) {
    ButtonEntry& b = s.table[static_cast<size_t>(i)];
    if (b.number != number) continue;
    b.x = 999;
    b.right = static_cast<int32_t>(std::min<int64_t>(int64_t{999} + b.width - 1, INT32_MAX));
  }
}

void cmd_btncancel(Engine& e) {
  const int32_t n = ReadNumber(e);
  ButtonState& s = *e.buttons;
  // Only definitions can be dropped: a negative count would bring back entries never defined.
  s.count -= std::clamp(n, 0, s.count);
  // Hover indices are cleared because they may point past the new count.
  s.hovered = s.hovered_text = -1;
}

void cmd_btnarea(Engine& e) { e.buttons->area_line = ReadNumber(e); }
void cmd_btndown(Engine& e) { e.buttons->down_mode = ReadNumber(e) != 0; }
// Both switches can only be turned on here; they go off again only through ResetButtonSettings.
void cmd_spclclk(Engine& e) { e.buttons->space_off = true; }
void cmd_transbtn(Engine& e) { e.buttons->transparent_hit = true; }
void cmd_maskbtn(Engine& e) { e.buttons->mask = ReadNumber(e); }

void cmd_escoutcursor(Engine& e) {
  ButtonState& s = *e.buttons;
  s.esc_x = ReadNumber(e);
  ExpectComma(e);
  s.esc_y = ReadNumber(e);
  s.esc_cursor = true;
}

void cmd_getmouseover(Engine& e) {
  ButtonState& s = *e.buttons;
  s.mouseover_low = ReadNumber(e);
  ExpectComma(e);
  s.mouseover_high = ReadNumber(e);
}

// Shared by `btntime`, `btntimer` and `btntime2`; only `btntime2` also sets the flag that makes
// the time-out wait for the voice.
void SetTimeout(Engine& e, bool waits_voice) {
  e.buttons->timeout_ms = ReadNumber(e);
  e.buttons->timeout_waits_voice = waits_voice;
}
void cmd_btntime(Engine& e) { SetTimeout(e, false); }
void cmd_btntime2(Engine& e) { SetTimeout(e, true); }

void cmd_getbtntimer(Engine& e) {
  const int v = NumVar(e, "getbtntimer");
  // Stores how long the last button wait lasted, in milliseconds.
  StoreVar(e, v, static_cast<int32_t>(e.buttons->elapsed_ms));
}

void cmd_spstr(Engine& e) { ApplyExbtnString(e, ReadString(e)); }

void cmd_isdown(Engine& e) {
  const int v = ReadNumVarParam(e, msg::kMsgIsdownParam);
  // Stores 1 if the left mouse button is held down when the command runs, otherwise 0.
  StoreVar(e, v, KeyDown(e, vk::kLButton) ? 1 : 0);
}

// clang-format off
const CommandEntry kButtonCommands[] = {
    {"bclear",         cmd_bclear},
    {"btndef",         cmd_btndef},
    {"btn",            cmd_btn},
    {"spbtn",          cmd_spbtn},
    {"existspbtn",     cmd_spbtn},
    {"cellcheckspbtn", cmd_cellcheckspbtn},
    {"spbtn2",         cmd_spbtn2},
    {"exbtn",          cmd_exbtn},
    {"cellcheckexbtn", cmd_cellcheckexbtn},
    {"exbtn_d",        cmd_exbtn_d},
    {"delbtn",         cmd_delbtn},
    {"btncancel",      cmd_btncancel},
    {"btnarea",        cmd_btnarea},
    {"btndown",        cmd_btndown},
    {"spclclk",        cmd_spclclk},
    {"transbtn",       cmd_transbtn},
    {"maskbtn",        cmd_maskbtn},
    {"escoutcursor",   cmd_escoutcursor},
    {"getmouseover",   cmd_getmouseover},
    {"btntime",        cmd_btntime},
    {"btntimer",       cmd_btntime},
    {"btntime2",       cmd_btntime2},
    {"getbtntimer",    cmd_getbtntimer},
    {"spstr",          cmd_spstr},
    {"isdown",         cmd_isdown},
};
// clang-format on

}  // namespace

// The table includes the aliases `existspbtn` for `spbtn` and `btntimer` for `btntime`.
std::span<const CommandEntry> ButtonCommands() { return kButtonCommands; }

}  // namespace kv
