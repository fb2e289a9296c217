// A set of names stored upper-case with "/" as "\": the label log and the file log.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kv {

constexpr int kMaxFileNameSetEntries = 10000;

class FileNameSet {
 public:
  static std::string Normalize(std::string_view name);
  bool Contains(std::string_view name) const;
  // Adds the normalised name unless present. A full set stops growing (returns false).
  bool Add(std::string_view name);
  const std::vector<std::string>& entries() const { return entries_; }
  void Clear() {
    entries_.clear();
    lookup_.clear();
  }

 private:
  std::vector<std::string> entries_;  // in order of addition, as saved
  std::unordered_set<std::string> lookup_;
};

}  // namespace kv
