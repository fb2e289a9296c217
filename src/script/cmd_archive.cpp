// Archive commands: the archive mode and its variants, the archive folders and the plug-in
// registration lists.
#include <string>

#include "common/charset.h"
#include "common/messages.h"
#include "common/sjis.h"
#include "host/engine.h"
#include "resources/resource_lookup.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"

namespace kv {

namespace {

void cmd_kva(Engine& e) { e.archive.mode = true; }

void cmd_kv2(Engine& e) {
  e.archive.mode = true;
  e.archive.one_leading = true;
}

void cmd_kv3(Engine& e) {
  e.archive.mode = true;
  e.archive.two_leading = true;
}

void cmd_kvadir(Engine& e) {
  std::string folder = ReadString(e);
  // One trailing "\" is dropped; a 0x5C that is the second byte of a double-byte character
  // (as in "表") belongs to the folder's name and stays.
  size_t last = std::string::npos;
  for (size_t i = 0; i < folder.size(); ++i) {
    last = i;
    if (IsLeadByte(e.compat.encoding, folder[i]) && i + 1 < folder.size()) ++i;
  }
  if (last != std::string::npos && last + 1 == folder.size() && folder[last] == '\\') folder.pop_back();
  e.archive.folder = std::move(folder);
}

void cmd_addkvadir(Engine& e) { e.archive.extra_folder = ReadString(e); }

// Registration strings are kept lower-cased in full, as lookups by extension expect.
std::string LowerAllBytes(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return s;
}

void Register(Engine& e, PluginList& list, std::string_view too_many) {
  std::string entry = ReadString(e);
  if (list.Full()) ScriptError(e, msg::kTitleError, too_many);
  list.Add(LowerAllBytes(std::move(entry)));
}

void cmd_arc(Engine& e) { Register(e, e.archive.archive_plugins, msg::kMsgTooManySpi); }
void cmd_spi(Engine& e) { Register(e, e.archive.image_plugins, msg::kMsgTooManySpi); }
void cmd_soundpressplgin(Engine& e) { Register(e, e.archive.sound_press_plugins, msg::kMsgTooManySoundPress); }

// clang-format off
constexpr CommandEntry kArchiveCommands[] = {
    {"addkvadir",       cmd_addkvadir},
    {"arc",             cmd_arc},
    {"kv2",             cmd_kv2},
    {"kv3",             cmd_kv3},
    {"kva",             cmd_kva},
    {"kvadir",          cmd_kvadir},
    {"soundpressplgin", cmd_soundpressplgin},
    {"spi",             cmd_spi},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> ArchiveCommands() { return kArchiveCommands; }

}  // namespace kv
