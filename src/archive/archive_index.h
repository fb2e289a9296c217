// The in-memory index of every archive entry, built once when the game starts: an
// open-addressing hash table over normalised names, so a lookup costs the same with 50 or
// 50,000 entries. When several archives hold the same name, the entry added first wins
// ("arc.kva" before "arc1.kva" ... before the extra folder's archive).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct IndexedEntry {
  std::string_view stored_name;  // as the archive holds it (points into the mapped archive)
  uint64_t offset = 0;           // data base + offset, without the leading bytes
  uint32_t stored_length = 0;
  uint32_t unpacked_length = 0;
  uint32_t hash = 0;
  uint32_t name_pos = 0;  // the normalised name in the index's name store
  uint32_t name_length = 0;
  uint32_t next_same = 0;  // 1 + the next entry with the same normalised name; 0: none
  uint8_t archive = 0;     // archive number 0-10
  uint8_t compression = 0;
};

class ArchiveIndex {
 public:
  void Reserve(size_t entries);
  // Adds an entry under its normalised name (see NormalizeResourceName).
  void Add(std::string_view normalized_name, const IndexedEntry& entry);
  // The entry for a normalised name; `request` is the name as asked for. When two stored
  // names normalise alike only because the second bytes of double-byte characters were
  // lower-cased with them (ア and ヂ do), the one that really is the name asked for wins;
  // otherwise the first added.
  const IndexedEntry* Find(std::string_view normalized_name, std::string_view request) const;
  size_t size() const { return entries_.size(); }
  void Clear();

  static uint32_t Hash(std::string_view name);

 private:
  std::string_view NameOf(const IndexedEntry& e) const { return {names_.data() + e.name_pos, e.name_length}; }
  void Grow();
  std::vector<IndexedEntry> entries_;
  std::string names_;
  std::vector<uint32_t> slots_;  // 1 + entry number of the first entry of a name; 0: empty
  uint32_t mask_ = 0;
};

}  // namespace kv
