// The per-game writable folder for read-only game folders.
#include "writable_folder.h"

#include <cstdlib>
#include <functional>
#include <sstream>

namespace kv {

namespace fs = std::filesystem;

namespace {

// $XDG_DATA_HOME/kestrovan (or ~/.local/share/kestrovan).
fs::path WritableArea() {
  std::error_code ec;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // Precedence: a non-empty XDG_DATA_HOME, then HOME/.local/share, then the temp folder.
  fs::path base = xdg != nullptr && *xdg != 0     ? fs::path(xdg)
                  : home != nullptr && *home != 0 ? fs::path(home) / ".local" / "share"
                                                  : fs::temp_directory_path(ec);
  return base / "kestrovan";
}

fs::path MadeFolder(const fs::path& folder) {
  std::error_code ec;
  // Errors are ignored: the path comes back whether or not it could be made.
  fs::create_directories(folder, ec);
  return folder;
}

}  // namespace

fs::path WritableFolderFor(const std::string& game_dir) {
  std::error_code ec;
  // Canonical form first, so two spellings of one folder share a writable folder.
  fs::path full = fs::weakly_canonical(fs::absolute(game_dir, ec), ec);
  std::ostringstream name;
  // Only the hash's low 32 bits are kept, e.g. "mygame-1a2b3c4d".
  name << full.filename().string() << "-" << std::hex << (std::hash<std::string>{}(full.string()) & 0xFFFFFFFFu);
  return MadeFolder(WritableArea() / name.str());
}

fs::path SaveFolderNamed(const std::string& name) { return MadeFolder(WritableArea() / name); }

}  // namespace kv
