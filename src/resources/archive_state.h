// The archive subsystem's part of the engine: the switches scripts set, the plug-in
// registration lists, the archives opened so far, the index and the LZSS decoder's ring.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "archive/archive_index.h"
#include "archive/kva_format.h"
#include "archive/lzss.h"
#include "platform/file_system.h"

namespace kv {

constexpr int kPluginListSize = 50;
// Archive numbers: 0-9 name "arc.kva", "arc1.kva" ... "arc9.kva"; 10 is the extra folder's
// "arc.kva".
constexpr int kMainArchives = 10;
constexpr int kExtraArchiveNumber = 10;
constexpr int kArchiveNumbers = 11;

// One registration list of `spi`, `arc` or `soundpressplgin`: at most 50 lower-cased strings.
struct PluginList {
  std::array<std::string, kPluginListSize> entries;
  int count = 0;

  bool Full() const { return count >= kPluginListSize; }
  void Add(std::string entry) { entries[static_cast<size_t>(count++)] = std::move(entry); }
  void Clear() {
    for (int i = 0; i < count; ++i) entries[static_cast<size_t>(i)].clear();
    count = 0;
  }
  std::span<const std::string> items() const { return {entries.data(), static_cast<size_t>(count)}; }
};

enum class ArchiveKind : uint8_t { kKva, kSimple };

// An archive file as opened once: the open file, the bytes that hold its index and the index
// as read. Entry data are read from the file when asked for.
struct ArchiveFile {
  std::string name;  // the engine's name for it: "arc.kva", "data\arc1.kva"
  ArchiveKind kind = ArchiveKind::kKva;
  uint32_t leading_bytes = 0;
  std::shared_ptr<const FileView> view;
  std::vector<uint8_t> index_bytes;  // the start of the file, as far as the index can reach
  ParsedArchive index;               // its names point into index_bytes
};

struct ArchiveState {
  bool mode = false;         // `kva`, `kv2`, `kv3`: archives are searched at all
  bool one_leading = false;  // `kv2`: one byte before the index
  bool two_leading = false;  // `kv3`: two bytes before the index (both: three)
  std::string folder;        // `kvadir`: where arc.kva ... arc9.kva are; empty: the game folder
  std::string extra_folder;  // `addkvadir`: a second folder searched after the main archives

  PluginList image_plugins;        // `spi`: library|extension
  PluginList archive_plugins;      // `arc`: archive file|library
  PluginList sound_press_plugins;  // `soundpressplgin`: library|extension

  bool index_built = false;  // set when building begins, never cleared
  ArchiveIndex index;
  std::array<const ArchiveFile*, kArchiveNumbers> indexed{};  // the file behind each number

  // Archive files by kind, leading bytes and name; null for names that are not files. Files
  // are opened once per engine and stay open, so index entries can point into them.
  std::map<std::string, std::unique_ptr<ArchiveFile>> opened;

  LzssRing lzss_ring;

  uint32_t LeadingBytes() const { return (one_leading ? 1u : 0u) + (two_leading ? 2u : 0u); }
};

}  // namespace kv
