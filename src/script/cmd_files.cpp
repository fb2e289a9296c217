// File utilities: reading, testing, creating and removing files, registry and INI values.
//
// Every name goes through the game-file resolver, which refuses names that climb out of the
// game folder or are absolute; files the engine writes go to the writable folder, and files
// read are looked for there first, so a game sees what it wrote.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "common/format.h"
#include "common/messages.h"
#include "common/sjis.h"
#include "host/engine.h"
#include "resources/resource_lookup.h"
#include "script/csv_state.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"

namespace kv {

namespace {

// Values read from INI and registry files fill a 256-byte buffer on the systems games were
// written for: at most 255 bytes come back.
constexpr size_t kProfileValueMax = 255;

// The marker file whose presence `chkdbg` reports.
constexpr std::string_view kDebugMarkerFile = "58207493";

// Our stand-in for the current user's registry, in the game folder (see README).
constexpr std::string_view kRegistryFile = "registry.ini";

// Where archived resources join the lookup of loose files: what ExtractResource would copy
// out (a KVA archive while the archive mode is on, or a simple archive registered with `arc`),
// read straight from memory instead of through a temporary file.
std::optional<std::string> ReadArchivedFile(Engine& e, std::string_view name) { return ReadResource(e, name); }

bool WritableIsSeparate(Engine& e) { return &e.files.writable() != &e.files.game(); }

// A loose file in the game folder or (when it is another folder) the writable one.
bool LooseFileExists(Engine& e, std::string_view name) {
  if (e.files.Exists(name)) return true;
  // Only files the engine wrote live there; they are small, so reading one to find it is fine.
  return WritableIsSeparate(e) && e.files.ReadWritable(name).has_value();
}

// Text up to the first NUL byte, as the C string it would be in the engine's buffers.
std::string UpToNul(std::string text) {
  text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
  return text;
}

// Cuts text to `max` bytes without splitting a double-byte character.
std::string CutSjis(std::string_view text, size_t max) {
  return std::string(text.substr(0, SjisPrefixLength(text, max)));
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) { return SjisAsciiLower(a) == SjisAsciiLower(b); }

// A text file as Shift_JIS: files written on this system often are UTF-8, marked by a BOM.
std::string AsSjis(std::string data) {
  data = UpToNul(std::move(data));
  if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0) return Utf8ToSjis(std::string_view(data).substr(3));
  return data;
}

struct IniEntry {
  bool header = false;  // a [section] line: only `section` is set
  std::string_view section;
  std::string_view key;
  std::string_view value;
};

// Calls `visit` for each [section] line and each key=value line under one, in file order,
// until it returns true. Lines before the first section, lines without "=" and ";" comments are passed
// over; names and values lose their surrounding blanks.
template <typename Visit>
void ForEachIniEntry(std::string_view text, Visit visit) {
  std::optional<std::string_view> section;
  while (!text.empty()) {
    size_t lf = text.find('\n');
    std::string_view line = Trim(text.substr(0, lf));
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // "]" can be the trail byte of a double-byte character, so step over those.
      size_t end = 1;
      while (end < line.size() && line[end] != ']') end += IsSjisLeadByte(line[end]) ? 2 : 1;
      section = Trim(line.substr(1, end - 1));
      if (visit(IniEntry{true, *section, {}, {}})) return;
      continue;
    }
    size_t eq = line.find('=');  // never a trail byte
    if (!section || eq == std::string_view::npos) continue;
    if (visit(IniEntry{false, *section, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))})) return;
  }
}

// The value of a key the way the system's profile reader gives it: the first key of that name
// in the first section of that name (a later section of the same name is not looked at), names
// compared without regard to ASCII case, one pair of enclosing quotes removed.
std::string IniValue(std::string_view text, std::string_view section, std::string_view key) {
  std::string out;
  bool in_section = false;
  ForEachIniEntry(text, [&](const IniEntry& entry) {
    if (entry.header) {
      if (in_section) return true;  // the first section of the name has ended
      in_section = SameIgnoringCase(entry.section, section);
      return false;
    }
    if (!in_section || !SameIgnoringCase(entry.key, key)) return false;
    std::string_view v = entry.value;
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    out = CutSjis(v, kProfileValueMax);
    return true;
  });
  return out;
}

// A registry key path in one spelling: "/" as "\", no doubled, leading or trailing "\", lower
// case, and without the current user's root, which every path here is under.
std::string NormalizeKeyPath(std::string_view path) {
  std::string out;
  bool separator_due = false;  // a flag, not a look at out.back(): trail bytes can be "\"
  for (size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '/' || c == '\\') {
      separator_due = !out.empty();
      continue;
    }
    if (separator_due) out.push_back('\\');
    separator_due = false;
    if (IsSjisLeadByte(c) && i + 1 < path.size()) {
      out.push_back(c);
      out.push_back(path[++i]);
    } else {
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    }
  }
  for (std::string_view root : {"hkey_current_user", "hkcu"}) {
    if (out == root) return {};
    if (out.size() > root.size() && out.compare(0, root.size(), root) == 0 && out[root.size()] == '\\') {
      return out.substr(root.size() + 1);
    }
  }
  return out;
}

// A double-quoted text of a .reg file with its \\ and \" escapes undone; nullopt when `s` is
// not quoted.
std::optional<std::string> Unquote(std::string_view s) {
  if (s.size() < 2 || s.front() != '"') return std::nullopt;
  std::string out;
  for (size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (IsSjisLeadByte(c) && i + 1 < s.size()) {
      out.push_back(c);
      out.push_back(s[++i]);
    } else if (c == '\\' && i + 1 < s.size()) {
      out.push_back(s[++i]);
    } else if (c == '"') {
      return out;
    } else {
      out.push_back(c);
    }
  }
  return std::nullopt;  // no closing quote
}

// A text value of our registry file (see README): the first entry named `name` (ASCII case
// ignored; "@" is the unnamed value) in the first section whose key path matches. Values that
// are not text (dword:, hex:) read as empty, as a text read of such a value returns.
std::string RegistryValue(std::string_view text, std::string_view key_path, std::string_view name) {
  const std::string want_path = NormalizeKeyPath(key_path);
  const std::string want_name = SjisAsciiLower(name);
  std::string out;
  ForEachIniEntry(text, [&](const IniEntry& entry) {
    // Sections of one key path add up, as they do when a .reg file is imported.
    if (entry.header || NormalizeKeyPath(entry.section) != want_path) return false;
    std::string entry_name;
    if (entry.key == "@") {
      entry_name.clear();
    } else if (auto quoted = Unquote(entry.key)) {
      entry_name = *quoted;
    } else {
      entry_name = std::string(entry.key);
    }
    if (SjisAsciiLower(entry_name) != want_name) return false;
    if (auto quoted = Unquote(entry.value)) {
      out = CutSjis(*quoted, kProfileValueMax);
    } else {
      std::string lower = SjisAsciiLower(entry.value);
      if (lower.rfind("dword:", 0) != 0 && lower.rfind("hex", 0) != 0) out = CutSjis(entry.value, kProfileValueMax);
    }
    return true;
  });
  return out;
}

// "$" and a variable number that is a whole expression (getreg, getini).
int ReadStrVarExpr(Engine& e, std::string_view command) {
  if (SkipBlanks(e) != '$')
    ScriptError(e, msg::kTitleSyntaxError, FormatMessage(msg::kMsgFirstParamIsStrVar, {command}));
  ++e.script.pos;
  return CheckVariableNumber(e, ReadNumber(e));
}

std::string& StrVar(Engine& e, int index) { return e.vars.str[static_cast<size_t>(index)]; }

void cmd_readfile(Engine& e) {
  int v = ReadStrVarParam(e, FormatMessage(msg::kMsgFirstParamIsStrVar, {"readfile"}));
  ExpectComma(e);
  std::string name = ReadString(e);
  if (auto data = ReadScriptFile(e, name)) StrVar(e, v) = UpToNul(std::move(*data));
}

void cmd_fileexist(Engine& e) {
  if (SkipBlanks(e) != '%') ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgFirstParamIsNumVar, {"fileexist"}));
  ++e.script.pos;
  int v = CheckVariableNumber(e, ReadNumberTerm(e));
  ExpectComma(e);
  std::string name = ReadString(e);
  // Only the KVA archives count here, not the simple archives of `arc`.
  bool found = LooseFileExists(e, name) || ArchiveLookup(e, name).has_value();
  e.vars.num[static_cast<size_t>(v)] = found ? 1 : 0;
}

void cmd_filecreate(Engine& e) {
  std::string name = ReadString(e);
  // A name the resolver refuses, or a folder that cannot be written, creates nothing; the
  // command has no way to report it.
  e.files.WriteWritable(name, {});
}

void cmd_fileremove(Engine& e) {
  std::string name = ReadString(e);
  e.files.RemoveWritable(name);
}

void cmd_getreg(Engine& e) {
  int v = ReadStrVarExpr(e, "getreg");
  ExpectComma(e);
  std::string key_path = ReadString(e);
  ExpectComma(e);
  std::string name = ReadString(e);
  std::string value;
  if (auto data = e.files.ReadWritable(kRegistryFile)) value = RegistryValue(AsSjis(std::move(*data)), key_path, name);
  StrVar(e, v) = std::move(value);
}

void cmd_getini(Engine& e) {
  int v = ReadStrVarExpr(e, "getini");
  ExpectComma(e);
  std::string file = ReadString(e);
  ExpectComma(e);
  std::string section = ReadString(e);
  ExpectComma(e);
  std::string key = ReadString(e);
  std::string value;
  // A name without a folder is found in the game folder; one with a folder is under it.
  if (auto data = e.files.ReadWritable(file)) value = IniValue(AsSjis(std::move(*data)), section, key);
  StrVar(e, v) = std::move(value);
}

void cmd_chkdbg(Engine& e) {
  int v = ReadNumVarParam(e, FormatMessage(msg::kMsgFirstParamIsNumVar, {"chkdbg"}));
  e.vars.num[static_cast<size_t>(v)] = e.files.Exists(kDebugMarkerFile) ? 1 : 0;
}

// clang-format off
constexpr CommandEntry kFileCommands[] = {
    {"chkdbg",     cmd_chkdbg},
    {"filecreate", cmd_filecreate},
    {"fileexist",  cmd_fileexist},
    {"fileremove", cmd_fileremove},
    {"getini",     cmd_getini},
    {"getreg",     cmd_getreg},
    {"readfile",   cmd_readfile},
};
// clang-format on

}  // namespace

std::optional<std::string> ReadScriptFile(Engine& e, std::string_view name) {
  if (auto data = e.files.ReadWritable(name)) return data;
  return ReadArchivedFile(e, name);
}

std::span<const CommandEntry> FileCommands() { return kFileCommands; }

}  // namespace kv
