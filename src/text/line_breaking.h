// The line-break look-ahead: which of the coming characters must stay together with the next
// one, so that a line never ends with an opening bracket and never starts with closing
// punctuation. Shared by text lines and by strings drawn at once into the text window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/compat.h"

namespace kv {

// A double-byte character as its two bytes (lead byte high).
using SjisChar = uint16_t;

inline SjisChar MakeSjisChar(uint8_t lead, uint8_t trail) { return static_cast<SjisChar>(lead << 8 | trail); }

// The characters that may not end a line (opening brackets) and those that may not start one
// (closing brackets and punctuation), as double-byte characters one after another in the game's
// character set. `addkinsoku` adds to them and `setkinsoku` replaces them.
struct KinsokuLists {
  std::string no_line_end;
  std::string no_line_start;
  static const KinsokuLists& Defaults(TextEncoding encoding = TextEncoding::kShiftJis);
};

// What follows the character just drawn.
struct LookAhead {
  static constexpr int kWindowBytes = 128;  // how far ahead the text is read
  SjisChar chars[kWindowBytes / 2] = {};    // the double-byte characters found, in order
  int count = 0;
  bool wait_before_next = false;                    // an "@" or "\" comes before the first of them
  TextEncoding encoding = TextEncoding::kShiftJis;  // the character set the text was read in
};

// Reads up to 128 bytes of `rest` (the text after the character just drawn).
LookAhead ScanAhead(std::string_view rest, TextEncoding encoding = TextEncoding::kShiftJis);

// How many characters, starting with the next one, must go on the same line.
int GroupLength(const LookAhead& ahead, const KinsokuLists& lists = KinsokuLists::Defaults());

// True when a new line must begin before the next character: the pen has already advanced to
// `pen_col` and a line holds `line_length` characters.
inline bool BreakBeforeNext(int pen_col, const LookAhead& ahead, int line_length,
                            const KinsokuLists& lists = KinsokuLists::Defaults()) {
  return pen_col + (GroupLength(ahead, lists) - 1) >= line_length;
}

bool IsOpeningBracket(SjisChar c, const KinsokuLists& lists = KinsokuLists::Defaults());
// Characters that may not start a line: closing brackets and punctuation, iteration marks.
bool IsNoLineStart(SjisChar c, const KinsokuLists& lists = KinsokuLists::Defaults());

// The double-byte characters of `sjis` appended to `list` (single-byte bytes are passed over).
void AddKinsokuCharacters(std::string& list, std::string_view sjis, TextEncoding encoding = TextEncoding::kShiftJis);

}  // namespace kv
