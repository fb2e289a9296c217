// The question before a native library of the game folder is loaded.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace kv {

struct Engine;

// The player's answers in this run, by the library's SHA-256: allowed or not.
using LibraryAnswers = std::map<std::string, bool>;

// Whether the game folder's library `name`, loadable at `path`, may be loaded: always for the
// engine's own library folders; otherwise when the player allowed this very file (by its
// SHA-256) in this run or always for this game, or allows it now. The first decision about a
// file in a run is recorded as a "plugin" event; each file is asked about at most once a run.
bool MayLoadGameLibrary(Engine& e, LibraryAnswers& answers, const std::filesystem::path& path, const std::string& name);

}  // namespace kv
