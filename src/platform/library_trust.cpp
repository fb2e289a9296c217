// The player's consent to native libraries: trusted folders and the kept "always" answers.
//
// The answers file has one line per allowed file: the SHA-256 in hex, a tab, the game (its
// folder's path), a tab, the file's name in that game. A game folder path cannot hold a line
// end, and its tabs are kept as they are since the game comes last but one and the hash first.
#include "platform/library_trust.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/file_system.h"
#include "platform/profile.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

struct RememberedLine {
  std::string sha256, game, file;
};

// The lines of the answers file; empty when there is none or it cannot be read.
std::vector<RememberedLine> ReadRemembered(const fs::path& file) {
  std::vector<RememberedLine> lines;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const size_t first = line.find('\t');
    const size_t last = line.rfind('\t');
    if (first == std::string::npos || last == first) continue;  // not a line of ours
    lines.push_back({line.substr(0, first), line.substr(first + 1, last - first - 1), line.substr(last + 1)});
  }
  return lines;
}

// Removes line ends and tabs from a name that goes into one field of a line.
std::string OneField(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return out;
}

fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : c;
}

}  // namespace

LibraryTrust DefaultLibraryTrust(bool remember) {
  LibraryTrust trust;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path dir = exe.parent_path();
    trust.trusted_folders.push_back(dir.parent_path() / "lib" / "kestrovan");
    // CMake leaves its bookkeeping folder beside every program it builds; an installed engine
    // has none, and its own folder (/usr/bin) is then not a library folder.
    if (fs::is_directory(dir / "CMakeFiles", ec)) trust.trusted_folders.push_back(dir);
  }
  if (remember) {
    const std::string config = UserConfigDir();
    if (!config.empty()) trust.remembered_file = fs::path(config) / "kestrovan" / "allowed-libraries";
  }
  return trust;
}

bool InTrustedFolder(const LibraryTrust& trust, const fs::path& file) {
  const fs::path where = Canonical(file).parent_path();
  for (const fs::path& folder : trust.trusted_folders) {
    // Only the folder itself: a game folder placed under a library folder is still a game's.
    if (!folder.empty() && Canonical(folder) == where) return true;
  }
  return false;
}

std::string FolderIdentity(const fs::path& folder) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(folder, ec);
  return Canonical(ec ? folder : absolute).string();
}

bool IsRememberedLibrary(const fs::path& remembered_file, std::string_view game, std::string_view sha256_hex) {
  if (remembered_file.empty()) return false;
  for (const RememberedLine& l : ReadRemembered(remembered_file)) {
    if (l.sha256 == sha256_hex && l.game == OneField(game)) return true;
  }
  return false;
}

bool RememberLibrary(const fs::path& remembered_file, std::string_view game, std::string_view sha256_hex,
                     std::string_view file_name) {
  if (remembered_file.empty()) return false;
  std::ostringstream text;
  const std::string this_game = OneField(game), this_file = OneField(file_name);
  for (const RememberedLine& l : ReadRemembered(remembered_file)) {
    // A file of the same name in this game that changed is asked about again; its old line
    // goes, so that the file does not grow with every update of a game.
    if (l.game == this_game && (l.file == this_file || l.sha256 == sha256_hex)) continue;
    text << l.sha256 << '\t' << l.game << '\t' << l.file << '\n';
  }
  text << sha256_hex << '\t' << this_game << '\t' << this_file << '\n';
  // Written beside, synced and renamed into place: readers see the old list or the new one.
  DiskFileSystem folder(remembered_file.parent_path());
  return folder.WriteFileAtomic(remembered_file.filename().string(), text.str());
}

std::string LibraryConsentQuestion(std::string_view file_sjis, std::string_view sha256_hex) {
  return "This game wants to run native code: " + std::string(file_sjis) + " (SHA-256 " + std::string(sha256_hex) +
         ").\nNative code runs with all your rights. Allow it only when you trust where the game came from.";
}

}  // namespace kv
