// The archive index's hash table.
#include "archive/archive_index.h"

#include <cstring>
#include <new>
#include <string>

#include "archive/kva_format.h"

namespace kv {

namespace {

// Records are measured in 8-byte words because the arena is a vector of uint64_t, so every record
// and the name stored behind it start 8-byte aligned.
constexpr size_t kWords = sizeof(IndexedEntry) / 8;
static_assert(sizeof(IndexedEntry) % 8 == 0, "records are laid out in 8-byte words");

// Words for one record plus its name rounded up to whole words: a 9-byte name adds (9 + 7) / 8 = 2
// words.
size_t WordsFor(size_t name_length) { return kWords + (name_length + 7) / 8; }

}  // namespace

uint32_t ArchiveIndex::Hash(std::string_view name) {
  // FNV-1a: cheap for short names and spreads the shared "bg\" / "se\" prefixes well.
  uint32_t h = 2166136261u;
  // Each byte is cast to uint8_t, so Shift_JIS bytes of 0x80 and above mix in as 128-255 and not
  // as negative values.
  for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

// `slots` must be a power of two, because the mask is slots - 1. Occupied slots are re-placed by
// their stored hash with linear probing, so no name is hashed again and no arena record moves.
void ArchiveIndex::Rehash(size_t slots) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(slots, Slot{});
  mask_ = static_cast<uint32_t>(slots - 1);
  for (const Slot& s : old) {
    if (s.ref == 0) continue;
    uint32_t i = s.hash & mask_;
    while (slots_[i].ref != 0) i = (i + 1) & mask_;
    slots_[i] = s;
  }
}

void ArchiveIndex::Reserve(size_t entries) {
  // The arena's growth assumes 24-byte names.
  arena_.reserve(arena_.size() + entries * WordsFor(24));
  size_t want = 16;
  while (want < (count_ + entries) * 2) want *= 2;
  if (want > slots_.size()) Rehash(want);
}

void ArchiveIndex::Add(std::string_view normalized_name, const IndexedEntry& entry) {
  // Keeping the table at most half full means every probe loop below meets an empty slot and ends.
  // The first Add makes 16 slots.
  if ((count_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 16 : slots_.size() * 2);
  const uint32_t hash = Hash(normalized_name);
  // Longer names are cut to fit the 16-bit name_length, and the cut name is what is stored and
  // compared.
  const size_t length = normalized_name.size() < 65535 ? normalized_name.size() : 65535;
  const size_t pos = arena_.size();
  // Resizing may move the arena, which is why pointers from Find stay valid only until the next
  // Add.
  arena_.resize(pos + WordsFor(length), 0);
  IndexedEntry* record = new (arena_.data() + pos) IndexedEntry(entry);
  record->name_length = static_cast<uint16_t>(length);
  record->next_same = 0;
  if (length > 0) std::memcpy(record + 1, normalized_name.data(), length);
  // Refs are one-based so that 0 can mark an empty slot.
  const uint32_t ref = static_cast<uint32_t>(pos + 1);
  ++count_;
  for (uint32_t i = hash & mask_;; i = (i + 1) & mask_) {
    Slot& slot = slots_[i];
    if (slot.ref == 0) {
      slot = {hash, ref};
      return;
    }
    // A duplicate name takes no slot of its own: it is linked at the tail of the first record's
    // chain, so the first added stays at the head.
    if (slot.hash == hash && At(slot.ref)->name() == record->name()) {
      // Same name again: it goes behind the others, which keep winning.
      IndexedEntry* e = At(slot.ref);
      while (e->next_same != 0) e = At(e->next_same);
      e->next_same = ref;
      return;
    }
  }
}

const IndexedEntry* ArchiveIndex::Find(std::string_view normalized_name, std::string_view request) const {
  if (slots_.empty()) return nullptr;
  const uint32_t hash = Hash(normalized_name);
  for (uint32_t i = hash & mask_;; i = (i + 1) & mask_) {
    const Slot& slot = slots_[i];
    // An empty slot ends the probe run, so the name is absent.
    if (slot.ref == 0) return nullptr;
    if (slot.hash != hash) continue;
    const IndexedEntry* first = At(slot.ref);
    if (first->name() != normalized_name) continue;
    if (first->next_same == 0) return first;
    // Only a chain of same-named records pays for re-normalising, and each record's stored name is
    // compared with the request with double-byte characters kept whole. The first match in adding
    // order wins; with no match the head does.
    const std::string keep_double_bytes = NormalizeResourceNameKeepingDoubleBytes(request);
    for (const IndexedEntry* e = first;; e = At(e->next_same)) {
      if (NormalizeResourceNameKeepingDoubleBytes(e->stored_name) == keep_double_bytes) return e;
      if (e->next_same == 0) break;
    }
    return first;
  }
}

void ArchiveIndex::Clear() {
  arena_.clear();
  // With no slots left, Find returns nullptr until the next Add makes 16 new ones.
  slots_.clear();
  mask_ = 0;
  count_ = 0;
}

}  // namespace kv
