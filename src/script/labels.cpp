// Label scanning and jumps by name.
#include "script/labels.h"

#include "common/format.h"
#include "common/messages.h"
#include "common/sjis.h"
#include "host/engine.h"
#include "script/reader.h"
#include "script/script_error.h"

namespace kv {

// The hash map needs a std::string key, so the view is copied; the stored index then selects the
// label whose offset is returned.
int LabelTable::Find(std::string_view lower_name) const {
  auto it = index.find(std::string(lower_name));
  return it == index.end() ? -1 : labels[static_cast<size_t>(it->second)].offset;
}

// Works line by line: leading spaces, tabs and line feeds are skipped; a line whose first other
// byte is "*" defines a label; any other line is skipped up to its line feed. The recorded offset
// is just past the label's line feed, so a jump lands on the next line. A duplicate lower-case
// name, or a label beyond kMaxLabels, is a script error.
void ScanLabels(Engine& e) {
  auto& s = e.script;
  e.labels.Clear();
  s.pos = 0;
  for (;;) {
    uint8_t c = s.Cur();
    if (c == 0) break;
    if (c == '\t' || c == '\n' || c == ' ') {
      ++s.pos;
      continue;
    }
    if (c == '*') {
      std::string name = SjisAsciiLower(ReadLabel(e));
      if (e.labels.index.count(name) != 0) {
        ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgDuplicateLabel, {name}));
      }
      if (static_cast<int>(e.labels.labels.size()) >= kMaxLabels) {
        ScriptError(e, msg::kTitleError, msg::kMsgTooManyLabels);
      }
      SkipBlanks(e);
      if (s.Cur() == '\n') ++s.pos;
      e.labels.index.emplace(name, static_cast<int>(e.labels.labels.size()));
      e.labels.labels.push_back({std::move(name), s.pos});
      continue;
    }
    while (s.Cur() != '\n' && s.Cur() != 0) ++s.pos;
  }
}

void GotoLabel(Engine& e, std::string_view name) {
  std::string lower = SjisAsciiLower(name);
  int offset = e.labels.Find(lower);
  if (offset < 0) ScriptError(e, msg::kTitleLabelError, FormatMessage(msg::kMsgNoSuchLabel, {name}));
  e.script.pos = offset;
  // The log records the name after the jump, so the "[*label]" choice in ReadStringTerm can test
  // whether the label was reached.
  e.label_log.Add(lower);
}

bool FindLabel(Engine& e, std::string_view name) { return e.labels.Find(SjisAsciiLower(name)) >= 0; }

}  // namespace kv
