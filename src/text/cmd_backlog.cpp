// Backlog commands: recording and committing pages, the history's size, the viewer's colour,
// buttons and voice, and reading the recorded text back into variables.
#include "common/format.h"
#include "common/messages.h"
#include "graphics/image_loader.h"
#include "host/engine.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"
#include "text/backlog_state.h"
#include "text/page_record.h"

namespace kv {

namespace {

// These commands only flip the recording flag. Pages already held in the history are left as they
// are.
void cmd_lookbackon(Engine& e) { e.text.recording_on = true; }
void cmd_lookbackoff(Engine& e) { e.text.recording_on = false; }
void cmd_textcommit(Engine& e) { CommitPage(e); }
void cmd_lookbackflush(Engine& e) { ClearPageHistory(e); }

void cmd_maxkaisoupage(Engine& e) {
  e.text.max_pages = ReadNumber(e);
  // A smaller limit takes effect at the next commit, as the history only shrinks there.
}

// The colour must start with '#'. ReadColor reads the six digits after it, and the position then
// moves past all seven characters, so "#ff8000" stores 0xFF8000.
void cmd_lookbackcolor(Engine& e) {
  if (SkipBlanks(e) != '#') ScriptError(e, msg::kTitleError, msg::kMsgLookbackcolorParam);
  e.backlog->colour = static_cast<uint32_t>(ReadColor(e, e.script.pos + 1));
  e.script.pos += 7;
}

// All four names are read before any picture loads, so a missing comma stops the command with
// nothing changed. Loading marks the pictures as set, so the defaults are not looked for, and
// switches the viewer back from sprites to pictures.
void cmd_lookbackbutton(Engine& e) {
  BacklogState& b = *e.backlog;
  std::string names[4];
  for (int k = 0; k < 4; ++k) {
    if (k > 0) ExpectComma(e);
    names[k] = ReadString(e);
  }
  for (int k = 0; k < 4; ++k) LoadImage(e, b.pictures[static_cast<size_t>(k)], names[k]);
  b.pictures_loaded = true;
  b.sprite_mode = false;
}

// Both numbers are read before any field changes. They are stored as given, with no range check
// here, and the viewer switches to sprite mode.
void cmd_lookbacksp(Engine& e) {
  BacklogState& b = *e.backlog;
  const int32_t back = ReadNumber(e);
  ExpectComma(e);
  const int32_t forward = ReadNumber(e);
  b.back_sprite = back;
  b.forward_sprite = forward;
  b.sprite_mode = true;
}

void cmd_lookbackvoice(Engine& e) { e.backlog->voice = ReadString(e); }

// Drops every '\n' and keeps all other bytes, so "ab\ncd" becomes "abcd". Bytes of two-byte
// characters pass through untouched.
std::string WithoutLineFeeds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\n') out.push_back(c);
  }
  return out;
}

// Copies the page being recorded, not a committed one, into the string variable.
void cmd_gettext(Engine& e) {
  const int var = ReadStrVarParam(e, msg::kMsgGettextParam);
  e.vars.str[static_cast<size_t>(var)] = WithoutLineFeeds(e.text.page_record);
}

void cmd_getlog(Engine& e) {
  const int var = ReadStrVarParam(e, FormatMessage(msg::kMsgFirstParamIsStrVar, {"getlog"}));
  ExpectComma(e);
  const int32_t index = ReadNumber(e);
  // A negative index (or an empty history) has no page: the variable is emptied.
  const std::optional<std::string_view> page = GetPage(e, index);
  e.vars.str[static_cast<size_t>(var)] = std::string(page.value_or(std::string_view{}));
}

// Stores 1 when the index is at most the page count, else 0. With 3 pages, index 3 gives 1 and
// index 4 gives 0.
void cmd_checkpage(Engine& e) {
  const int var = ReadNumVarParam(e, FormatMessage(msg::kMsgFirstParamIsNumVar, {"checkpage"}));
  ExpectComma(e);
  const int32_t index = ReadNumber(e);
  e.vars.num[static_cast<size_t>(var)] = index <= PageCount(e) ? 1 : 0;
}

// clang-format off
const CommandEntry kBacklogCommands[] = {
    {"checkpage",      cmd_checkpage},
    {"getlog",         cmd_getlog},
    {"gettext",        cmd_gettext},
    {"lookbackbutton", cmd_lookbackbutton},
    {"lookbackcolor",  cmd_lookbackcolor},
    {"lookbackflush",  cmd_lookbackflush},
    {"lookbackoff",    cmd_lookbackoff},
    {"lookbackon",     cmd_lookbackon},
    {"lookbacksp",     cmd_lookbacksp},
    {"lookbackvoice",  cmd_lookbackvoice},
    {"maxkaisoupage",  cmd_maxkaisoupage},
    {"textcommit",     cmd_textcommit},
};
// clang-format on

}  // namespace

// Entries are kept in alphabetical order of name.
std::span<const CommandEntry> BacklogCommands() { return kBacklogCommands; }

}  // namespace kv
