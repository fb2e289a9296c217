// The label table: every "*name" that starts a line, in script order, with the offset where
// execution continues. Lookups go through a hash of the lower-case names.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv {

struct Engine;

constexpr int kMaxLabels = 10000;

struct Label {
  std::string name;  // lower case, without "*"
  int offset = 0;
};

struct LabelTable {
  std::vector<Label> labels;
  std::unordered_map<std::string, int> index;  // name -> position in `labels`

  void Clear() {
    labels.clear();
    index.clear();
  }
  // The label's continuation offset, or -1.
  int Find(std::string_view lower_name) const;
};

// Fills the label table from the script (after each load).
void ScanLabels(Engine& e);
// Moves the script position to the label; a script error when there is no such label.
void GotoLabel(Engine& e, std::string_view name);
// Whether the label exists (case ignored).
bool FindLabel(Engine& e, std::string_view name);

}  // namespace kv
