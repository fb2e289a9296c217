// DllCache: script library names to shared libraries of the game folder.
#include "resources/dll_cache.h"

#include <vector>

#include "common/charset.h"
#include "host/engine.h"
#include "platform/file_system.h"
#include "resources/resource_name.h"

namespace kv {

namespace {

// The folder part of a script name ("plugin\Foo.DLL" -> "plugin/"), "" when there is none.
std::string FolderPart(std::string_view script_name, TextEncoding encoding) {
  size_t cut = std::string_view::npos;
  for (size_t i = 0; i < script_name.size(); ++i) {
    if (IsLeadByte(encoding, script_name[i])) {
      ++i;  // a trail byte can be 0x5C
    } else if (script_name[i] == '\\' || script_name[i] == '/') {
      cut = i;
    }
  }
  if (cut == std::string_view::npos) return "";
  std::string folder(script_name.substr(0, cut + 1));
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  return folder;
}

std::string CacheKey(std::string_view script_name) {
  std::string key = SjisAsciiLower(script_name);
  for (char& c : key) {
    if (c == '\\') c = '/';
  }
  return key;
}

// A path the dynamic loader can open: the file itself on disk, or a copy in the temporary
// folder for a game folder that is not on disk.
std::optional<std::filesystem::path> LoadablePath(Engine& e, const std::string& stored) {
  if (auto native = e.files.game().NativePath(stored)) return native;
  auto bytes = e.files.game().ReadFile(stored);
  if (!bytes) return std::nullopt;
  std::filesystem::path folder = e.platform.TempFolder() / "libraries";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string flat = stored;
  for (char& c : flat) {
    if (c == '/') c = '_';
  }
  std::filesystem::path copy = folder / flat;
  // Written beside and renamed into place: a copy made earlier may be loaded (mapped) already,
  // under another script name for the same file, and must not be truncated under it.
  if (!WriteTemporaryFile(copy, *bytes)) return std::nullopt;
  return copy;
}

}  // namespace

std::string AliasedLibraryName(const Engine& e, std::string_view script_name) {
  const std::string_view file = LastComponent(script_name);
  if (e.compat.library_aliases.empty() || file.empty()) return std::string(script_name);
  auto alias = e.compat.library_aliases.find(AsciiLower(e.compat.encoding, file));
  if (alias == e.compat.library_aliases.end()) return std::string(script_name);
  return std::string(script_name.substr(0, script_name.size() - file.size())) + alias->second;
}

std::string LibraryStem(std::string_view script_name) {
  std::string name = CacheKey(script_name);
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

const DynamicLibrary* DllCache::Get(Engine& e, std::string_view script_name) {
  const std::string key = CacheKey(script_name);
  if (auto it = entries_.find(key); it != entries_.end()) return it->second.get();

  const std::string stem = LibraryStem(AliasedLibraryName(e, script_name));
  std::vector<std::string> candidates;
  // A folder part that is absolute ("C:\Windows\") says where the library was on the
  // author's machine, not where it is in the game: only the game folder itself is searched.
  std::string folder = FolderPart(script_name, e.compat.encoding);
  if (!folder.empty() && SplitScriptPath(folder)) {
    candidates.push_back(folder + stem + ".so");
    candidates.push_back(folder + "lib" + stem + ".so");
  }
  candidates.push_back(stem + ".so");
  candidates.push_back("lib" + stem + ".so");

  std::unique_ptr<DynamicLibrary> library;
  std::string why = "not found in the game folder (looked for " + stem + ".so)";
  for (const std::string& candidate : candidates) {
    auto stored = e.files.Resolve(candidate);
    if (!stored) continue;
    auto path = LoadablePath(e, *stored);
    if (!path) continue;
    if (!MayLoadGameLibrary(e, answers_, *path, *stored)) {
      why = *stored + " was not loaded: the player did not allow its native code";
      break;
    }
    std::string error;
    library = DynamicLibrary::Open(*path, &error);
    if (library) break;
    why = error;
  }
  if (!library) e.platform.Warning(std::string(script_name) + ": " + why);
  return (entries_[key] = std::move(library)).get();
}

void* DllCache::Function(Engine& e, std::string_view script_name, const char* symbol) {
  const DynamicLibrary* library = Get(e, script_name);
  return library != nullptr ? library->Symbol(symbol) : nullptr;
}

bool DllCache::IsLoaded(std::string_view script_name) const {
  auto it = entries_.find(CacheKey(script_name));
  return it != entries_.end() && it->second != nullptr;
}

}  // namespace kv
