// The label log and file log sets.
#include "script/file_name_set.h"

#include "common/sjis.h"

namespace kv {

// Upper-cases ASCII letters and turns "/" into "\", so "bg/a.bmp" and "BG\A.BMP" become one entry.
// After a byte IsSjisLeadByte accepts, the next byte is skipped, so a trail byte in the letter
// range or equal to "/" keeps its value.
std::string FileNameSet::Normalize(std::string_view name) {
  std::string out(name);
  for (size_t i = 0; i < out.size(); ++i) {
    auto b = static_cast<uint8_t>(out[i]);
    if (IsSjisLeadByte(b)) {
      ++i;  // trail bytes keep their value
    } else if (b >= 'a' && b <= 'z') {
      out[i] = static_cast<char>(b - 32);
    } else if (b == '/') {
      out[i] = '\\';
    }
  }
  return out;
}

bool FileNameSet::Contains(std::string_view name) const { return lookup_.count(Normalize(name)) != 0; }

// A name already present counts as added even when the set is full; only a new name beyond
// kMaxFileNameSetEntries is refused.
bool FileNameSet::Add(std::string_view name) {
  std::string n = Normalize(name);
  if (lookup_.count(n) != 0) return true;
  if (static_cast<int>(entries_.size()) >= kMaxFileNameSetEntries) return false;
  lookup_.insert(n);
  entries_.push_back(std::move(n));
  return true;
}

}  // namespace kv
