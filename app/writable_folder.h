// Where the engine writes its files when the game folder is read-only.
#pragma once

#include <filesystem>
#include <string>

namespace kv {

// $XDG_DATA_HOME/kestrovan/<folder name>-<hash of the full path> (or ~/.local/share/...),
// created when missing.
std::filesystem::path WritableFolderFor(const std::string& game_dir);

// The save folder a game's profile names: $XDG_DATA_HOME/kestrovan/<name>, created when missing.
std::filesystem::path SaveFolderNamed(const std::string& name);

}  // namespace kv
