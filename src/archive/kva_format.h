// The two archive layouts the engine reads: KVA archives ("arc.kva" ... "arc9.kva") and the
// simple archives served in place of the "kvanunarc.dll" unpacker. Both keep big-endian
// integers. Readers work on the whole file's bytes and never read outside them.
//
// KVA: [leading bytes: 0-3, ignored] count (2) | data base (4) | count entries of
//   name (bytes up to a 0 byte, at most 255 before it) | compression (1) | offset (4) |
//   stored length (4) | unpacked length (4)
// The data base counts from the first byte after the leading bytes; an entry's data starts
// at leading bytes + data base + offset in the file.
//
// Simple: count (2) | data base (4, from the start of the file) | count entries of
//   name (up to a 0 byte) | offset (4, from the data base) | length (4); data are stored as is.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

enum class Compression : uint8_t { kStored = 0, kSpb = 1, kLzss = 2 };

// The longest entry name the format allows (the engine's name buffers hold 256 bytes).
constexpr size_t kMaxEntryNameBytes = 255;
// The most entries one archive can list (the count is 16 bits).
constexpr size_t kMaxArchiveEntries = 65535;

struct RawEntry {
  std::string_view name;  // as stored, pointing into the archive's bytes
  uint8_t compression = 0;
  uint64_t offset = 0;  // data base + offset: the entry's position without the leading bytes
  uint32_t stored_length = 0;
  uint32_t unpacked_length = 0;
};

struct ParsedArchive {
  std::vector<RawEntry> entries;  // every complete entry, in file order
  // The index ended early: the file ran out inside it, or a name ran past 255 bytes without
  // its 0 byte. Entries before that point are listed; lookups stop at the damage.
  bool damaged = false;
};

// Reads a KVA index behind `leading_bytes` ignored bytes.
ParsedArchive ParseKvaIndex(std::span<const uint8_t> file, uint32_t leading_bytes);
// Reads the index of a simple archive.
ParsedArchive ParseSimpleArchive(std::span<const uint8_t> file);

// The bytes of an entry's data as far as the file holds them: `length` bytes from file
// position `leading_bytes + offset`, fewer (or none) where the file ends first.
std::span<const uint8_t> EntryBytes(std::span<const uint8_t> file, uint32_t leading_bytes, uint64_t offset,
                                    uint64_t length);

// The form names are compared in: "/" becomes "\" and every byte A-Z becomes a-z (also the
// second byte of a double-byte character, so that both sides of a comparison agree).
std::string NormalizeResourceName(std::string_view name);
// The same, but double-byte characters are kept whole: "/" and letters only in single bytes.
std::string NormalizeResourceNameKeepingDoubleBytes(std::string_view name);

// Writing archives (the archive tool and tests).
struct KvaEntryToWrite {
  std::string name;  // Shift_JIS, "\"-separated, at most 255 bytes, no 0 byte
  Compression compression = Compression::kStored;
  std::vector<uint8_t> data;  // as it lies in the archive (encoded)
  uint32_t unpacked_length = 0;
};
// The archive's bytes; false (and `error` set) when a name or the sizes do not fit the format.
bool BuildKva(const std::vector<KvaEntryToWrite>& entries, uint32_t leading_bytes, std::vector<uint8_t>& out,
              std::string& error);
// A simple archive holding (name, data) pairs.
std::vector<uint8_t> BuildSimpleArchive(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace kv
