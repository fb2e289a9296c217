// The archive index's hash table.
#include "archive/archive_index.h"

#include <string>

#include "archive/kva_format.h"

namespace kv {

uint32_t ArchiveIndex::Hash(std::string_view name) {
  // FNV-1a: cheap for short names and spreads the shared "bg\" / "se\" prefixes well.
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

void ArchiveIndex::Reserve(size_t entries) {
  entries_.reserve(entries);
  size_t want = 16;
  while (want < entries * 2) want *= 2;
  if (want > slots_.size()) {
    // Rehash into the larger table now rather than growing step by step while adding.
    std::vector<uint32_t> old = std::move(slots_);
    slots_.assign(want, 0);
    mask_ = static_cast<uint32_t>(want - 1);
    for (uint32_t s : old) {
      if (s == 0) continue;
      uint32_t i = entries_[s - 1].hash & mask_;
      while (slots_[i] != 0) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }
}

void ArchiveIndex::Grow() { Reserve(slots_.empty() ? 8 : slots_.size()); }

void ArchiveIndex::Add(std::string_view normalized_name, const IndexedEntry& entry) {
  if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
  IndexedEntry e = entry;
  e.hash = Hash(normalized_name);
  e.name_pos = static_cast<uint32_t>(names_.size());
  e.name_length = static_cast<uint32_t>(normalized_name.size());
  e.next_same = 0;
  names_.append(normalized_name);
  entries_.push_back(e);
  const uint32_t number = static_cast<uint32_t>(entries_.size());
  for (uint32_t i = e.hash & mask_;; i = (i + 1) & mask_) {
    if (slots_[i] == 0) {
      slots_[i] = number;
      return;
    }
    IndexedEntry* first = &entries_[slots_[i] - 1];
    if (first->hash == e.hash && NameOf(*first) == normalized_name) {
      // Same name again: it goes behind the others, which keep winning.
      while (first->next_same != 0) first = &entries_[first->next_same - 1];
      first->next_same = number;
      return;
    }
  }
}

const IndexedEntry* ArchiveIndex::Find(std::string_view normalized_name, std::string_view request) const {
  if (slots_.empty()) return nullptr;
  const uint32_t h = Hash(normalized_name);
  for (uint32_t i = h & mask_;; i = (i + 1) & mask_) {
    const uint32_t s = slots_[i];
    if (s == 0) return nullptr;
    const IndexedEntry& first = entries_[s - 1];
    if (first.hash != h || NameOf(first) != normalized_name) continue;
    if (first.next_same == 0) return &first;
    const std::string keep_double_bytes = NormalizeResourceNameKeepingDoubleBytes(request);
    for (const IndexedEntry* e = &first;; e = &entries_[e->next_same - 1]) {
      if (NormalizeResourceNameKeepingDoubleBytes(e->stored_name) == keep_double_bytes) return e;
      if (e->next_same == 0) break;
    }
    return &first;
  }
}

void ArchiveIndex::Clear() {
  entries_.clear();
  names_.clear();
  slots_.clear();
  mask_ = 0;
}

}  // namespace kv
