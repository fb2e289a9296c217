// Resource lookup: which archive holds a name (the scan and the index), extraction, and the
// simple archives of "kvanunarc.dll".
#include "resources/resource_lookup.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include "common/charset.h"
#include "common/format.h"
#include "common/messages.h"
#include "host/engine.h"
#include "platform/file_system.h"
#include "resources/decoder_plugins.h"
#include "resources/dll_cache.h"
#include "resources/resource_name.h"
#include "script/script_error.h"

namespace kv {

namespace {

// The library name whose simple archives the engine reads itself.
constexpr std::string_view kSimpleArchiveLibrary = "kvanunarc.dll";

std::string ToBackslashes(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

// A temporary file may only be named by a plain file name: nothing that would land outside
// the temporary folder or on the folder itself.
bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string_view::npos &&
         name.find('/') == std::string_view::npos;
}

// Reads `length` bytes at `position` of an archive, fewer where the file ended when it was
// opened. A file that holds less now than then has changed under the engine.
std::vector<uint8_t> ReadArchive(const ArchiveFile& file, uint64_t position, uint64_t length) {
  const uint64_t size = file.view->size();
  if (position >= size) return {};
  std::vector<uint8_t> out(static_cast<size_t>(std::min(length, size - position)));
  if (file.view->ReadAt(position, out) != out.size()) throw ArchiveChanged(file.name);
  return out;
}

uint32_t BigEndian(const std::vector<uint8_t>& bytes, size_t at, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width; ++i) {
    v = (v << 8) | (at + static_cast<size_t>(i) < bytes.size() ? bytes[at + static_cast<size_t>(i)] : 0);
  }
  return v;
}

// The start of the file as far as an index of its count of entries can reach (names of at
// most 255 bytes and their 0 byte, then 13 or 8 bytes of numbers), so that parsing it finds
// what parsing the whole file would.
std::vector<uint8_t> ReadIndexBytes(const ArchiveFile& file) {
  const uint64_t header = (file.kind == ArchiveKind::kKva ? file.leading_bytes : 0) + 6;
  std::vector<uint8_t> bytes = ReadArchive(file, 0, header);
  if (bytes.size() < header) return bytes;
  const uint64_t count = BigEndian(bytes, static_cast<size_t>(header - 6), 2);
  const uint64_t per_entry = kMaxEntryNameBytes + 1 + (file.kind == ArchiveKind::kKva ? 13 : 8);
  return ReadArchive(file, 0, header + count * per_entry);
}

const ArchiveFile* OpenArchive(Engine& e, ArchiveKind kind, const std::string& name, uint32_t leading_bytes) {
  std::string key;
  key.reserve(name.size() + 2);
  key.push_back(static_cast<char>(kind));
  key.push_back(static_cast<char>(leading_bytes));
  key.append(name);
  auto& opened = e.archive.opened;
  auto it = opened.find(key);
  if (it != opened.end()) return it->second.get();
  std::unique_ptr<ArchiveFile> file;
  // A file that exists but cannot be read counts as missing, like one that does not exist.
  if (auto view = e.files.Map(name)) {
    file = std::make_unique<ArchiveFile>();
    file->name = name;
    file->kind = kind;
    file->leading_bytes = leading_bytes;
    file->view = std::move(view);
    file->index_bytes = ReadIndexBytes(*file);
    file->index = kind == ArchiveKind::kKva ? ParseKvaIndex(file->index_bytes, leading_bytes)
                                            : ParseSimpleArchive(file->index_bytes);
  }
  const ArchiveFile* result = file.get();
  opened.emplace(std::move(key), std::move(file));
  return result;
}

// Archive `number` of a folder: arc.kva (arcN.kva), else the same name with each extension the
// game's profile adds, in its order.
const ArchiveFile* OpenNumberedArchive(Engine& e, const std::string& folder, int number) {
  const uint32_t leading = e.archive.LeadingBytes();
  const ArchiveFile* file = OpenArchive(e, ArchiveKind::kKva, ArchiveFileName(folder, number), leading);
  for (size_t k = 0; file == nullptr && k < e.compat.archive_extensions.size(); ++k) {
    file = OpenArchive(e, ArchiveKind::kKva, ArchiveFileName(folder, number, e.compat.archive_extensions[k]), leading);
  }
  return file;
}

ArchiveHit HitOf(const ArchiveFile* file, const RawEntry& entry) {
  return ArchiveHit{file, entry.compression, entry.offset, entry.stored_length, entry.unpacked_length};
}

// A stored name matches when it equals the request normalised; also when it equals the
// request with its double-byte characters left whole, because lower-casing their second
// bytes turns a stored "ア" (83 41) into 83 61, which no stored name in lower case holds.
const RawEntry* ScanArchive(const ArchiveFile& file, std::string_view normalized, std::string_view keep_double_bytes) {
  for (const RawEntry& entry : file.index.entries) {
    if (entry.name == normalized || entry.name == keep_double_bytes) return &entry;
  }
  return nullptr;
}

std::optional<ArchiveHit> ScanArchives(Engine& e, std::string_view normalized, std::string_view keep_double_bytes) {
  const ArchiveState& a = e.archive;
  const std::string* folders[2] = {&a.folder, &a.extra_folder};
  for (int f = 0; f < 2; ++f) {
    if (f == 1 && a.extra_folder.empty()) break;
    for (int n = 0; n < kMainArchives; ++n) {
      const ArchiveFile* file = OpenNumberedArchive(e, *folders[f], n);
      if (file == nullptr) break;
      if (const RawEntry* entry = ScanArchive(*file, normalized, keep_double_bytes)) return HitOf(file, *entry);
      if (file->index.damaged) return std::nullopt;
    }
  }
  return std::nullopt;
}

// A stored name as the index keeps it: lower-cased, but a "/" in it stays (requests never
// hold one after their own normalisation, so such a name is not found).
void LowerStoredNameInto(std::string_view name, std::string& out) {
  out.resize(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    out[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
  }
}

struct Fetched {
  std::vector<uint8_t> bytes;
  std::string file_name;  // for the temporary copy
};

[[noreturn]] void CannotOpen(Engine& e, std::string_view name) {
  ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgResourceCannotOpen, {name}));
}

// An `arc` entry ("archive file|library"): the simple archive when it names kvanunarc.dll,
// which is read here; otherwise the unpacker library of that name.
std::optional<Fetched> FetchFromArchivePlugin(Engine& e, std::string_view registration, const std::string& name) {
  const size_t bar = registration.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  const std::string archive(registration.substr(0, bar));
  const std::string_view library = registration.substr(bar + 1);
  if (AsciiLower(e.compat.encoding, LastComponent(AliasedLibraryName(e, library))) != kSimpleArchiveLibrary) {
    auto bytes = FetchWithArchivePlugin(e, archive, library, name);
    if (!bytes) return std::nullopt;
    return Fetched{std::move(*bytes), std::string(LastComponent(name))};
  }
  const ArchiveFile* file = OpenArchive(e, ArchiveKind::kSimple, archive, 0);
  if (file == nullptr) return std::nullopt;
  const std::string normalized = NormalizeResourceName(name);
  const RawEntry* entry = ScanArchive(*file, normalized, NormalizeResourceNameKeepingDoubleBytes(name));
  if (entry == nullptr) return std::nullopt;
  return Fetched{ReadArchive(*file, entry->offset, entry->stored_length), std::string(LastComponent(normalized))};
}

// ExtractResource's search, with the bytes kept in memory. `name` has "\" separators.
std::optional<Fetched> Fetch(Engine& e, const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (auto hit = ArchiveLookup(e, name)) {
    Fetched out;
    out.file_name = std::string(LastComponent(name));
    switch (hit->compression) {
      case static_cast<uint8_t>(Compression::kStored): out.bytes = ArchivedBytes(*hit, hit->unpacked_length); break;
      case static_cast<uint8_t>(Compression::kLzss): {
        auto data = ArchivedBytes(*hit, hit->stored_length);
        out.bytes = LzssDecodeAll(data, hit->stored_length, e.archive.lzss_ring, hit->unpacked_length);
        break;
      }
      default:
        // SPB entries are pictures, decoded only by the picture loader. An unknown code would
        // otherwise pass for an empty file: a failure reported as a success.
        CannotOpen(e, name);
    }
    return out;
  }
  for (const std::string& registration : e.archive.archive_plugins.items()) {
    if (auto fetched = FetchFromArchivePlugin(e, registration, name)) return fetched;
  }
  return std::nullopt;
}

}  // namespace

std::string ArchiveFileName(std::string_view folder, int number, std::string_view extension) {
  std::string file =
      (number == 0 ? std::string("arc.") : "arc" + std::to_string(number) + ".") + std::string(extension);
  if (folder.empty()) return file;
  return std::string(folder) + "\\" + file;
}

std::optional<ArchiveHit> ArchiveLookup(Engine& e, std::string_view name) {
  ArchiveState& a = e.archive;
  // No stored name is longer than the format's limit, and none is empty.
  if (!a.mode || name.empty() || name.size() > kMaxEntryNameBytes) return std::nullopt;
  char buffer[kMaxEntryNameBytes];
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '/')
      c = '\\';
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + ('a' - 'A'));
    buffer[i] = c;
  }
  const std::string_view normalized(buffer, name.size());
  if (a.index_built) {
    const IndexedEntry* entry = a.index.Find(normalized, name);
    if (entry == nullptr) return std::nullopt;
    return ArchiveHit{a.indexed[entry->archive], entry->compression, entry->offset, entry->stored_length,
                      entry->unpacked_length};
  }
  return ScanArchives(e, normalized, NormalizeResourceNameKeepingDoubleBytes(name));
}

void BuildArchiveIndex(Engine& e) {
  ArchiveState& a = e.archive;
  if (a.index_built) return;
  a.index_built = true;

  std::array<const ArchiveFile*, kArchiveNumbers> files{};
  bool damaged = false;
  for (int n = 0; n < kMainArchives && !damaged; ++n) {
    files[static_cast<size_t>(n)] = OpenNumberedArchive(e, a.folder, n);
    if (files[static_cast<size_t>(n)] == nullptr) break;
    damaged = files[static_cast<size_t>(n)]->index.damaged;
  }
  if (!damaged && !a.extra_folder.empty()) {
    files[kExtraArchiveNumber] = OpenNumberedArchive(e, a.extra_folder, 0);
  }

  size_t total = 0;
  for (const ArchiveFile* f : files) total += f != nullptr ? f->index.entries.size() : 0;
  a.index.Reserve(total);
  std::string normalized;
  for (int n = 0; n < kArchiveNumbers; ++n) {
    const ArchiveFile* f = files[static_cast<size_t>(n)];
    a.indexed[static_cast<size_t>(n)] = f;
    if (f == nullptr) continue;
    for (const RawEntry& raw : f->index.entries) {
      LowerStoredNameInto(raw.name, normalized);
      IndexedEntry entry;
      entry.stored_name = raw.name;
      entry.offset = raw.offset;
      entry.stored_length = raw.stored_length;
      entry.unpacked_length = raw.unpacked_length;
      entry.archive = static_cast<uint8_t>(n);
      entry.compression = raw.compression;
      a.index.Add(normalized, entry);
    }
  }
}

std::vector<uint8_t> ArchivedBytes(const ArchiveHit& hit, uint64_t length) {
  return ReadArchive(*hit.archive, uint64_t{hit.archive->leading_bytes} + hit.offset, length);
}

std::vector<uint8_t> DecodeArchivedLzss(Engine& e, const ArchiveHit& hit, uint64_t capacity) {
  auto input = ArchivedBytes(hit, hit.stored_length);
  // The buffer is no larger than the entry's bytes could ever decode to, whatever length the
  // archive claims.
  const uint64_t room = std::min(capacity, LzssMaxOutput(input.size()));
  std::vector<uint8_t> out(static_cast<size_t>(room));
  out.resize(LzssDecode(input, hit.stored_length, e.archive.lzss_ring, out.data(), out.size()));
  return out;
}

std::optional<Dib24Picture> DecodeArchivedSpb(const ArchiveHit& hit) {
  // The stream runs to its own end; the stored length has never limited it. It can take no
  // more than its widest coding of the size it declares, so that much is read at most.
  const std::vector<uint8_t> header = ArchivedBytes(hit, 4);
  if (header.size() < 4) return SpbDecode(header);
  const int width = static_cast<int>(BigEndian(header, 0, 2)), height = static_cast<int>(BigEndian(header, 2, 2));
  return SpbDecode(ArchivedBytes(hit, SpbMaxStreamBytes(width, height)));
}

std::optional<std::string> ReadResource(Engine& e, std::string_view name) {
  auto fetched = Fetch(e, ToBackslashes(name));
  if (!fetched) return std::nullopt;
  return std::string(fetched->bytes.begin(), fetched->bytes.end());
}

bool ExtractResource(Engine& e, std::string& path) {
  const std::string name = ToBackslashes(path);
  auto fetched = Fetch(e, name);
  if (!fetched) return false;
  if (!IsPlainFileName(fetched->file_name)) CannotOpen(e, name);
  const std::filesystem::path target = e.platform.TempFolder() / fetched->file_name;
  const std::string_view data(reinterpret_cast<const char*>(fetched->bytes.data()), fetched->bytes.size());
  if (!WriteTemporaryFile(target, data)) {
    // An older copy would be taken for the resource by the next loader.
    std::error_code ec;
    std::filesystem::remove(target, ec);
    CannotOpen(e, name);
  }
  path = target.string();
  return true;
}

int KVAGetFile(Engine& e, std::string_view name, std::string* archive, int32_t* offset, int32_t* length) {
  auto hit = ArchiveLookup(e, name);
  if (!hit) return 0;
  if (archive != nullptr) *archive = hit->archive->name;
  if (offset != nullptr) *offset = static_cast<int32_t>(static_cast<uint32_t>(hit->offset));
  if (length != nullptr) *length = static_cast<int32_t>(hit->unpacked_length);
  return 1;
}

void ResetArchiveSettingsForDefineBlock(Engine& e) {
  e.archive.folder.clear();
  e.archive.image_plugins.Clear();
  e.archive.archive_plugins.Clear();
  e.archive.sound_press_plugins.Clear();
}

}  // namespace kv
