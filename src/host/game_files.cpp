// The case-insensitive resolver behind every game-file access.
#include "host/game_files.h"

#include <vector>

#include "common/charset.h"

namespace kv {

// Splits a script name on "\" or "/", dropping empty and "." parts; a leading separator, any "..",
// any ":" or a name with no parts gives nullopt. Lead bytes carry their trail byte, so a trail
// byte equal to "\" never splits. Example: "bg\\.\\a.bmp" gives {"bg","a.bmp"}, while "a\\..\\b"
// gives nullopt.
std::optional<std::vector<std::string>> SplitScriptPath(std::string_view name, TextEncoding encoding) {
  std::vector<std::string> parts;
  std::string current;
  auto flush = [&]() -> bool {
    if (current == "..") return false;
    if (!current.empty() && current != ".") parts.push_back(current);
    current.clear();
    return true;
  };
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    // A lead byte as the last character has no trail byte and is kept as an ordinary character.
    if (IsLeadByte(encoding, c) && i + 1 < name.size()) {
      current.push_back(c);
      current.push_back(name[++i]);
    } else if (c == '\\' || c == '/') {
      if (i == 0) return std::nullopt;  // rooted: "\x" or "/x"
      if (!flush()) return std::nullopt;
    } else if (c == ':') {
      return std::nullopt;  // drive letters and stream names
    } else {
      current.push_back(c);
    }
  }
  if (!flush()) return std::nullopt;
  if (parts.empty()) return std::nullopt;
  return parts;
}

// With no writable folder, writable_ points at the game folder, which the writable methods test
// for with writable_ != &game_.
GameFiles::GameFiles(FileSystem& game, FileSystem* writable)
    : game_(game), writable_(writable != nullptr ? writable : &game) {}

// Lists each folder once per file system and caches the result as a map from the lower-cased name
// to every stored spelling. A folder that cannot be listed is cached as nullopt, so later calls
// return null without listing it again. The writing methods clear both caches.
const GameFiles::FolderIndex* GameFiles::Index(FileSystem& fs, const std::string& folder) {
  auto& cache = (&fs == &game_) ? folders_ : writable_folders_;
  auto it = cache.find(folder);
  if (it == cache.end()) {
    std::optional<FolderIndex> index;
    if (auto names = fs.ListFolder(folder)) {
      index.emplace();
      for (const auto& n : *names) (*index)[SjisAsciiLower(n)].push_back(n);  // names come sorted
    }
    it = cache.emplace(folder, std::move(index)).first;
  }
  return it->second ? &*it->second : nullptr;
}

// Walks the parts depth-first. Each stored spelling that matches a part case-insensitively is
// tried in turn, and the first full match wins. A path is accepted only if its last part is a
// file, so a folder never resolves. Example: "BG/A.BMP" finds the stored "bg/a.bmp".
std::optional<std::string> GameFiles::ResolveFrom(FileSystem& fs, const std::string& folder,
                                                  const std::vector<std::string>& parts, size_t next) {
  if (next == parts.size()) return fs.IsFile(folder) ? std::optional<std::string>(folder) : std::nullopt;
  const FolderIndex* index = Index(fs, folder);
  if (index == nullptr) return std::nullopt;
  const std::string& part = parts[next];
  auto found = index->find(SjisAsciiLower(part));
  if (found == index->end()) {
    // A name with non-ASCII bytes that is not found is tried once more after conversion from the
    // game's character set to UTF-8; a pure-ASCII name gets no second try.
    bool ascii = true;
    for (char c : part) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
    if (ascii) return std::nullopt;
    found = index->find(SjisAsciiLower(ToUtf8(encoding_, part)));
    if (found == index->end()) return std::nullopt;
  }
  for (const std::string& name : found->second) {
    if (auto path = ResolveFrom(fs, folder.empty() ? name : folder + "/" + name, parts, next + 1)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> GameFiles::ResolveIn(FileSystem& fs, std::string_view script_name) {
  auto parts = SplitScriptPath(script_name, encoding_);
  if (!parts) return std::nullopt;
  return ResolveFrom(fs, "", *parts, 0);
}

std::optional<std::string> GameFiles::Resolve(std::string_view script_name) { return ResolveIn(game_, script_name); }

// Read, Map and Size look only in the game folder.
std::optional<std::string> GameFiles::Read(std::string_view script_name) {
  auto path = Resolve(script_name);
  if (!path) return std::nullopt;
  return game_.ReadFile(*path);
}

std::shared_ptr<const FileView> GameFiles::Map(std::string_view script_name) {
  auto path = Resolve(script_name);
  if (!path) return nullptr;
  return game_.MapFile(*path);
}

std::optional<uint64_t> GameFiles::Size(std::string_view script_name) {
  auto path = Resolve(script_name);
  if (!path) return std::nullopt;
  return game_.FileSize(*path);
}

// A file in a separate writable folder wins; otherwise the game folder's copy is read.
std::optional<std::string> GameFiles::ReadWritable(std::string_view name) {
  if (writable_ != &game_) {
    if (auto path = ResolveIn(*writable_, name)) return writable_->ReadFile(*path);
  }
  return Read(name);
}

// An existing file keeps its stored spelling. A new one takes the cleaned parts joined with "/",
// and is_new is set only when a path is returned.
std::optional<std::string> GameFiles::WritablePath(std::string_view name, bool& is_new) {
  auto parts = SplitScriptPath(name, encoding_);
  if (!parts) return std::nullopt;
  // An existing file keeps its stored spelling; a new one takes the name as written.
  if (auto existing = ResolveIn(*writable_, name)) {
    is_new = false;
    return existing;
  }
  is_new = true;
  std::string path;
  for (const auto& p : *parts) path = path.empty() ? p : path + "/" + p;
  return path;
}

bool GameFiles::AppendWritable(std::string_view name, std::string_view data) {
  bool is_new = false;
  const auto path = WritablePath(name, is_new);
  if (!path) return false;
  // Appending to an existing file leaves the folder listings as they were, so the caches are kept.
  if (is_new) {
    folders_.clear();  // a new file: listings change
    writable_folders_.clear();
  }
  return writable_->AppendFile(*path, data);
}

std::optional<FileTime> GameFiles::WritableModifiedTime(std::string_view name) {
  if (writable_ != &game_) {
    if (auto path = ResolveIn(*writable_, name)) return writable_->ModifiedTime(*path);
  }
  auto path = Resolve(name);
  if (!path) return std::nullopt;
  return game_.ModifiedTime(*path);
}

bool GameFiles::WriteWritable(std::string_view name, std::string_view data) {
  bool is_new = false;
  const auto path = WritablePath(name, is_new);
  if (!path) return false;
  bool ok = writable_->WriteFileAtomic(*path, data);
  // Both caches are cleared even when the write fails, since it may still have created the file.
  folders_.clear();
  writable_folders_.clear();
  return ok;
}

// Only files in the writable folder can be removed; the game folder is searched only when it is
// that folder.
bool GameFiles::RemoveWritable(std::string_view name) {
  auto path = ResolveIn(*writable_, name);
  if (!path) return false;
  bool ok = writable_->RemoveFile(*path);
  folders_.clear();
  writable_folders_.clear();
  return ok;
}

}  // namespace kv
