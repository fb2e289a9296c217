// State of the later script dialect's own commands (`language`, `name`, `checkkey`,
// `autosaveoff`) and of the lenient reader's reports.
#pragma once

#include <map>
#include <string>
#include <unordered_set>

namespace kv {

struct DialectState {
  // A later-dialect command has run: save files then carry the extension block.
  bool used = false;
  std::string language;       // `language`: recorded, not acted on
  std::string speaker_name;   // `name`: "" for narration
  bool autosave_off = false;  // `autosaveoff`: save points only at the start of text
  // The last value `checkkey` read per key name, so that the transcript shows changes only.
  std::map<std::string, int> key_states;
  // Line starts (script offsets) whose tolerated fault has been reported.
  std::unordered_set<int> tolerated_lines;
  // A statement start that the lenient reader has turned into a text line (-1: none).
  int text_statement_at = -1;
};

// A restarted game: no speaker name. The language and `autosaveoff` come from the define
// block and stay.
inline void ResetDialectForRestart(DialectState& d) {
  d.speaker_name.clear();
  d.key_states.clear();
}

}  // namespace kv
