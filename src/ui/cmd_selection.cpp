// Selection commands: `select`, `selgosub`, `selnum`, the custom-selection hand-over (`csel`,
// `cselgoto`, `getcselnum`, `getcselstr`) and the colours of selections and the right-click
// menu.
#include "common/format.h"
#include "common/messages.h"
#include "common/sjis.h"
#include "graphics/compositor.h"
#include "host/engine.h"
#include "script/dispatch.h"
#include "script/labels.h"
#include "script/reader.h"
#include "script/script_error.h"
#include "text/page_record.h"
#include "text/text_display.h"
#include "ui/selection.h"
#include "ui/selection_state.h"

namespace kv {

namespace {

// The start of the command being run: its name and the blanks after it lie just before the script position.
int CommandStart(const Engine& e) {
  int pos = e.script.pos;
  while (pos > 0 && (e.script.At(pos - 1) == ' ' || e.script.At(pos - 1) == '\t')) --pos;
  while (pos > 0) {
    const uint8_t c = e.script.At(pos - 1);
    const bool name_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!name_char) break;
    --pos;
  }
  return pos;
}

// Whether the choice list goes on: a comma, possibly at the end of a line with the list
// continuing on the next (blank lines and blanks between are skipped).
bool MoreChoices(Engine& e) {
  if (!NextIsComma(e)) return false;
  ExpectComma(e);
  for (;;) {
    const uint8_t c = SkipBlanks(e);
    if (c != '\n' && c != '\r') return true;
    ++e.script.pos;
  }
}

[[noreturn]] void TooManyChoices(Engine& e) {
  ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgTooManyChoices, {CurrentCommandName(e)}));
}

// "text, *label, text, *label, ..." into the shared lists.
void ReadChoicesWithLabels(Engine& e, std::vector<std::string>& texts) {
  SelectionState& s = *e.selection;
  texts.clear();
  s.labels.clear();
  do {
    if (static_cast<int>(texts.size()) >= kMaxChoices) TooManyChoices(e);
    texts.push_back(ReadString(e));
    ExpectComma(e);
    s.labels.push_back(ReadLabel(e));
  } while (MoreChoices(e));
}

void ReadChoicesWithoutLabels(Engine& e, std::vector<std::string>& texts) {
  texts.clear();
  for (;;) {
    if (static_cast<int>(texts.size()) >= kMaxChoices) TooManyChoices(e);
    texts.push_back(ReadString(e));
    if (!MoreChoices(e)) break;
  }
}

// Every label must exist before the player is asked: a missing one is reported at once rather
// than after a choice that leads nowhere.
void CheckLabels(Engine& e) {
  for (const std::string& label : e.selection->labels) {
    if (!FindLabel(e, label)) GotoLabel(e, label);  // raises the missing-label error
  }
}

// The selection in the text window at the pen. Returns the choice, or -1 when the script must
// not go on with it (right-click routine, reset, loaded game, the menu's reset).
int Choose(Engine& e, const std::vector<std::string>& texts, int resume_position) {
  const int choice = RunSelectionResumingAt(e, texts, e.text.pen_col, e.text.pen_line, resume_position);
  if (e.req.menu_reset || e.waits.menu_subroutine_entered || e.req.reset_pending) return -1;
  if (e.waits.game_loaded) {
    e.waits.game_loaded = false;
    return -1;
  }
  return choice;
}

void EndPage(Engine& e) {
  ClearPage(e);
  CommitPage(e);
}

void RestartIfPending(Engine& e) {
  if (e.req.reset_pending) RestartGame(e);
}

void cmd_select(Engine& e) {
  const int start = CommandStart(e);
  SelectionState& s = *e.selection;
  ReadChoicesWithLabels(e, s.texts);
  CheckLabels(e);
  const int choice = Choose(e, s.texts, start);
  if (choice < 0) return RestartIfPending(e);
  EndPage(e);
  GotoLabel(e, s.labels[static_cast<size_t>(choice)]);
}

void cmd_selgosub(Engine& e) {
  const int start = CommandStart(e);
  SelectionState& s = *e.selection;
  ReadChoicesWithLabels(e, s.texts);
  CheckLabels(e);
  const int choice = Choose(e, s.texts, start);
  if (choice < 0) return RestartIfPending(e);
  EndPage(e);
  if (e.stack.depth >= kCallStackSize) ScriptError(e, msg::kTitleStackError, msg::kMsgGosubOverflow);
  e.stack.slots[static_cast<size_t>(e.stack.depth++)] = e.script.pos;
  GotoLabel(e, s.labels[static_cast<size_t>(choice)]);
}

void cmd_selnum(Engine& e) {
  const int start = CommandStart(e);
  SelectionState& s = *e.selection;
  const VarTarget target = ReadVarTarget(e);
  if (target.kind != VarTarget::Kind::kNum && target.kind != VarTarget::Kind::kArray) {
    ScriptError(e, msg::kTitleSyntaxError, msg::kMsgSelnumFirstParam);
  }
  ExpectComma(e);
  ReadChoicesWithoutLabels(e, s.texts);
  const int choice = RunSelectionResumingAt(e, s.texts, e.text.pen_col, e.text.pen_line, start);
  if (e.req.menu_reset || e.waits.menu_subroutine_entered) return;
  // The page goes before the reset and load flags are looked at.
  EndPage(e);
  if (e.req.reset_pending) return RestartGame(e);
  if (e.waits.game_loaded) {
    e.waits.game_loaded = false;
    return;
  }
  if (choice >= 0) StoreNumber(e, target, choice);
}

void cmd_csel(Engine& e) {
  SelectionState& s = *e.selection;
  ReadChoicesWithLabels(e, s.csel_texts);
  s.csel_count = static_cast<int>(s.csel_texts.size());
  e.req.save_point_enabled = false;
  e.text.window_in_scene = true;
  Compose(e, nullptr);
  ShowArea(e, Rect{0, 0, e.host.screen_width - 1, e.host.screen_height - 1});
  GotoLabel(e, "customsel");
}

void cmd_cselgoto(Engine& e) {
  const int32_t n = ReadNumber(e);
  SelectionState& s = *e.selection;
  if (n < 0 || n >= static_cast<int32_t>(s.labels.size())) {
    ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgNoSuchChoice, {"cselgoto", std::to_string(n)}));
  }
  EndPage(e);
  GotoLabel(e, s.labels[static_cast<size_t>(n)]);
}

void cmd_getcselnum(Engine& e) {
  const int var = ReadNumVarParam(e, FormatMessage(msg::kMsgFirstParamIsNumVar, {"getcselnum"}));
  e.vars.num[static_cast<size_t>(var)] = e.selection->csel_count;
}

void cmd_getcselstr(Engine& e) {
  const int var = ReadStrVarParam(e, FormatMessage(msg::kMsgFirstParamIsStrVar, {"getcselstr"}));
  ExpectComma(e);
  const int32_t n = ReadNumber(e);
  const SelectionState& s = *e.selection;
  // A number outside the list gives an empty text.
  std::string text;
  if (n >= 0 && n < static_cast<int32_t>(s.csel_texts.size())) text = s.csel_texts[static_cast<size_t>(n)];
  e.vars.str[static_cast<size_t>(var)] = std::move(text);
}

// "#rrggbb" colours, each checked for its "#".
uint32_t ReadHashColour(Engine& e, std::string_view message) {
  if (SkipBlanks(e) != '#') ScriptError(e, msg::kTitleError, message);
  const int32_t rgb = ReadColor(e, e.script.pos + 1);
  e.script.pos += 7;
  return static_cast<uint32_t>(rgb);
}

void cmd_selectcolor(Engine& e) {
  SelectionState& s = *e.selection;
  const uint32_t on = ReadHashColour(e, msg::kMsgSelectcolorParam);
  ExpectComma(e);
  s.select_off = ReadHashColour(e, msg::kMsgSelectcolorParam);
  s.select_on = on;
}

void cmd_menuselectcolor(Engine& e) {
  SelectionState& s = *e.selection;
  const uint32_t on = ReadHashColour(e, msg::kMsgMenuselectcolorParam);
  ExpectComma(e);
  const uint32_t off = ReadHashColour(e, msg::kMsgMenuselectcolorParam);
  ExpectComma(e);
  s.menu_nodata = ReadHashColour(e, msg::kMsgMenuselectcolorParam);
  s.menu_on = on;
  s.menu_off = off;
}

// clang-format off
const CommandEntry kSelectionCommands[] = {
    {"csel",            cmd_csel},
    {"cselgoto",        cmd_cselgoto},
    {"getcselnum",      cmd_getcselnum},
    {"getcselstr",      cmd_getcselstr},
    {"menuselectcolor", cmd_menuselectcolor},
    {"select",          cmd_select},
    {"selectcolor",     cmd_selectcolor},
    {"selgosub",        cmd_selgosub},
    {"selnum",          cmd_selnum},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> SelectionCommands() { return kSelectionCommands; }

}  // namespace kv
