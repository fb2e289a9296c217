// The per-game writable folder for read-only game folders.
#include "writable_folder.h"

#include <cstdlib>
#include <functional>
#include <sstream>

namespace kv {

namespace fs = std::filesystem;

fs::path WritableFolderFor(const std::string& game_dir) {
  std::error_code ec;
  fs::path full = fs::weakly_canonical(fs::absolute(game_dir, ec), ec);
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  fs::path base = xdg != nullptr && *xdg != 0     ? fs::path(xdg)
                  : home != nullptr && *home != 0 ? fs::path(home) / ".local" / "share"
                                                  : fs::temp_directory_path(ec);
  std::ostringstream name;
  name << full.filename().string() << "-" << std::hex << (std::hash<std::string>{}(full.string()) & 0xFFFFFFFFu);
  fs::path folder = base / "kestrovan" / name.str();
  fs::create_directories(folder, ec);
  return folder;
}

}  // namespace kv
