// Resources inside archives: lookup, extraction and decoding for the engine's loaders.
//
// Lookup. While the archive mode is on (`kva`, `kv2`, `kv3`), a name is searched in
// "arc.kva", "arc1.kva" ... "arc9.kva" (in the `kvadir` folder when one is set; the first
// missing number ends the search) and then in the `addkvadir` folder. Names are compared
// after turning "/" into "\" and lower-casing the bytes A-Z.
// - Before the game starts (during the definition block) the archives are scanned, and each
//   stored name is compared as it is stored: a stored name with capital letters is not found
//   then. The scan looks at the extra folder's arc.kva ... arc9.kva.
// - When the game starts, BuildArchiveIndex reads every main archive and the extra folder's
//   "arc.kva" into a hash table once; from then on lookups use it, with stored names
//   lower-cased too.
// In both, the lowest archive number holding a name wins, and a damaged index (the file ends
// inside it) ends the search (scan) or the building (index) at that point.
//
// For the picture loader:
//   if (auto hit = ArchiveLookup(e, name)) switch (hit->compression) {
//     case 1: SPB  -> DecodeArchivedSpb(*hit): a 24-bit bottom-up picture, or nullopt
//     case 0: raw  -> ArchivedBytes(*hit, hit->unpacked_length) (JPEG, plug-in entries)
//     default: LZSS -> DecodeArchivedLzss(e, *hit, uint64_t{hit->unpacked_length} + 20):
//              the BMP file's bytes (as many as the entry decodes to; check before reading)
//   }
// plus ExtractResource for files other loaders need on disk, and ReadResource for loaders
// that take bytes from memory.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/spb.h"
#include "resources/archive_state.h"

namespace kv {

struct Engine;

// Where an archived resource lies.
struct ArchiveHit {
  const ArchiveFile* archive = nullptr;  // archive->name is the archive's path
  uint8_t compression = 0;               // 0 stored, 1 SPB, 2 LZSS (other codes are kept as read)
  uint64_t offset = 0;                   // data base + offset: without the leading bytes
  uint32_t stored_length = 0;
  uint32_t unpacked_length = 0;
};

// The archive's file name for archive number 0-9 in `folder` (empty: the game folder).
std::string ArchiveFileName(std::string_view folder, int number, std::string_view extension = "kva");

// Finds a name in the archives; nullopt when it is in none, or the archive mode is off.
std::optional<ArchiveHit> ArchiveLookup(Engine& e, std::string_view name);

// Reads the archives into the index, the first time only; called by RestartGame while the
// archive mode is on.
void BuildArchiveIndex(Engine& e);

// `length` bytes of the entry's data from its first byte, fewer where the archive file ends.
// Throws ArchiveChanged when the file has shrunk since it was opened.
std::vector<uint8_t> ArchivedBytes(const ArchiveHit& hit, uint64_t length);

// An archive file shrank (or was replaced by a shorter one) while the engine ran: what the
// index promised is no longer there. The executor reports it as a load error.
struct ArchiveChanged : std::exception {
  explicit ArchiveChanged(std::string archive_name) : name(std::move(archive_name)) {}
  const char* what() const noexcept override { return "archive changed while the engine ran"; }
  std::string name;  // the engine's name for the archive
};

// Decodes an LZSS entry (input limited to its stored length) into at most `capacity` bytes;
// the result holds the bytes decoded. Uses the engine's ring.
std::vector<uint8_t> DecodeArchivedLzss(Engine& e, const ArchiveHit& hit, uint64_t capacity);

// Decodes an SPB entry, reading from its first byte on (the stream ends itself); nullopt when
// the stream is refused (a size of 0, or more pixels than the archive could describe).
std::optional<Dib24Picture> DecodeArchivedSpb(const ArchiveHit& hit);

// The contents of a resource that is not a loose file: from a KVA archive (archive mode on)
// or an archive registered with `arc` (a simple archive for "kvanunarc.dll", read here, or
// the unpacker library named, tried in the order registered). nullopt when none has it.
// Script errors: an SPB entry, or an entry of a compression this engine does not know, is
// "%sが開けませんでした。" (such entries are for the picture loader only).
std::optional<std::string> ReadResource(Engine& e, std::string_view name);

// Copies a resource that is not a loose file into the engine's temporary folder, under the
// part of its name after the last "\" or "/". On success `path` holds the temporary file's
// full path and true is returned; otherwise `path` is unchanged. The caller deletes the file
// when done. Script errors as ReadResource, and when the temporary file cannot be made
// (also when the name ends in "\", ".." or "." and so names no file of its own).
bool ExtractResource(Engine& e, std::string& path);

// What plug-ins learn about an archived resource through the exported KVAGetFile: 1 and the
// archive's path, the entry's offset without the leading bytes, and its unpacked length when
// ArchiveLookup finds the name; else 0 and the outputs untouched.
int KVAGetFile(Engine& e, std::string_view name, std::string* archive, int32_t* offset, int32_t* length);

// The archive folder and plug-in lists start empty at every run of the definition block.
void ResetArchiveSettingsForDefineBlock(Engine& e);

}  // namespace kv
