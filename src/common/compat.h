// How a game folder asks to be read: settings that come from a compatibility profile rather
// than from the script. The defaults read a folder exactly as the engine always has.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kv {

enum class TextEncoding {
  kShiftJis,  // lead bytes 0x81-0x9F, 0xE0-0xFC
  kGbk,       // lead bytes 0x81-0xFE, trail bytes 0x40-0xFE except 0x7F
};

// How a script file named by a profile is read.
enum class ScriptFileForm {
  kScrambled,  // every byte exclusive-or'ed with 0x84, as kvscript.dat
  kPlain,      // a text file, as a numbered .txt file
};

struct ScriptFileAlias {
  std::string file;
  ScriptFileForm form = ScriptFileForm::kPlain;
};

struct CompatSettings {
  TextEncoding encoding = TextEncoding::kShiftJis;
  // Small script mistakes that real games contain are reported and passed over instead of
  // stopping the game.
  bool lenient = false;
  // Ordinary text lines keep their half-width spaces and a '!' that starts no inline command,
  // for games that write single-byte text without back-quotes.
  bool single_byte_text = false;

  // Other spellings of built-in commands: lower-case alias -> built-in name.
  std::map<std::string, std::string, std::less<>> command_aliases;
  // Script files tried, in order, when the folder has none of the usual ones.
  std::vector<ScriptFileAlias> script_files;
  // Extensions (lower case, no dot) searched after "kva" for arc.EXT, arc1.EXT ... arc9.EXT.
  std::vector<std::string> archive_extensions;
  // Other file names of libraries: lower-case file name -> the library's file name.
  std::map<std::string, std::string, std::less<>> library_aliases;
  // A folder under the writable area that takes the saves instead of the game folder.
  std::string save_folder;

  // The profile files that were read (UTF-8 paths), the one that wins first.
  std::vector<std::string> profile_files;
};

}  // namespace kv
