// The in-memory index of every archive entry, built once when the game starts: an
// open-addressing hash table over normalised names, so a lookup costs the same with 50 or
// 50,000 entries. When several archives hold the same name, the entry added first wins
// ("arc.kva" before "arc1.kva" ... before the extra folder's archive).
//
// Each record sits with its normalised name in one arena, and each slot of the table keeps
// the name's hash: a lookup touches one slot and one record.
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
  uint32_t next_same = 0;  // (internal) the next record with the same normalised name
  uint16_t name_length = 0;
  uint8_t archive = 0;  // archive number 0-10
  uint8_t compression = 0;

  // The normalised name, stored right behind the record.
  std::string_view name() const { return {reinterpret_cast<const char*>(this + 1), name_length}; }
};

class ArchiveIndex {
 public:
  void Reserve(size_t entries);
  // Adds an entry under its normalised name (at most 65535 bytes).
  void Add(std::string_view normalized_name, const IndexedEntry& entry);
  // The entry for a normalised name; `request` is the name as asked for. When two stored
  // names normalise alike only because the second bytes of double-byte characters were
  // lower-cased with them (ア and ヂ do), the one that really is the name asked for wins;
  // otherwise the first added. The pointer stays valid until the next Add.
  const IndexedEntry* Find(std::string_view normalized_name, std::string_view request) const;
  size_t size() const { return count_; }
  void Clear();

  static uint32_t Hash(std::string_view name);

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t ref = 0;  // 1 + the record's position in the arena, in 8-byte units; 0: empty
  };
  const IndexedEntry* At(uint32_t ref) const {
    return reinterpret_cast<const IndexedEntry*>(arena_.data() + (ref - 1));
  }
  IndexedEntry* At(uint32_t ref) { return reinterpret_cast<IndexedEntry*>(arena_.data() + (ref - 1)); }
  void Rehash(size_t slots);

  std::vector<uint64_t> arena_;  // records and names, 8-byte aligned
  std::vector<Slot> slots_;
  uint32_t mask_ = 0;
  size_t count_ = 0;
};

}  // namespace kv
