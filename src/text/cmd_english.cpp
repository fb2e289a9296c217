// Commands of the later script dialect for single-byte text: English mode and its text colour,
// and the line-breaking lists.
#include "host/engine.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "text/line_breaking.h"

namespace kv {

namespace {

// Text lines that begin with ">" are single-byte text from now on.
void cmd_english(Engine& e) {
  e.text.english = true;
  e.text.single_byte_strings = true;
}

// The colour of the text that follows (English lines have no inline colours).
void cmd_textcolor(Engine& e) {
  e.text.colour = TextColour::FromRgb(static_cast<uint32_t>(ReadColourParam(e)) & 0xFFFFFF);
}

void ReadKinsokuLists(Engine& e, bool replace) {
  const std::string no_start = ReadString(e);
  ExpectComma(e);
  const std::string no_end = ReadString(e);
  KinsokuLists& lists = e.text.kinsoku;
  if (replace) lists = KinsokuLists{};
  AddKinsokuCharacters(lists.no_line_start, no_start, e.compat.encoding);
  AddKinsokuCharacters(lists.no_line_end, no_end, e.compat.encoding);
}

// Characters that may not start a line, then characters that may not end one.
void cmd_addkinsoku(Engine& e) { ReadKinsokuLists(e, false); }
void cmd_setkinsoku(Engine& e) { ReadKinsokuLists(e, true); }

// clang-format off
const CommandEntry kEnglishTextCommands[] = {
    {"addkinsoku", cmd_addkinsoku},
    {"english",    cmd_english},
    {"setkinsoku", cmd_setkinsoku},
    {"textcolor",  cmd_textcolor},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> EnglishTextCommands() { return kEnglishTextCommands; }

}  // namespace kv
