// Reading compatibility profiles with toml++: strict (an unknown key or a value of the wrong
// kind is an error naming its line), and merged key by key.
#include "platform/profile.h"

#include <toml++/toml.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace kv {

namespace fs = std::filesystem;

namespace {

// A profile fault, with the line it is on.
struct ProfileFault {
  // The line where the fault was found, taken from toml++ source positions; ApplyProfiles prefixes
  // it with the profile path.
  uint32_t line = 0;
  std::string what;
};

uint32_t LineOf(const toml::node& node) { return node.source().begin.line; }
uint32_t LineOf(const toml::key& key) { return key.source().begin.line; }

// Never returns, so helpers such as StringOf can go on to read the value after a failed kind
// check.
[[noreturn]] void Fail(uint32_t line, std::string what) { throw ProfileFault{line, std::move(what)}; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    // Only ASCII A–Z change; every other byte, including those of multi-byte text, is kept as it
    // is.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return out;
}

std::string KindName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a number";
    case toml::node_type::boolean: return "true or false";
    // Every kind not listed above lands here.
    default: return "a date or time";
  }
}

[[noreturn]] void WrongKind(const toml::node& node, std::string_view key, std::string_view expected) {
  // For example an integer under text.encoding gives "text.encoding: expected a string, found an
  // integer".
  Fail(LineOf(node), std::string(key) + ": expected " + std::string(expected) + ", found " + KindName(node));
}

std::string StringOf(const toml::node& node, std::string_view key) {
  if (!node.is_string()) WrongKind(node, key, "a string");
  // The as_* pointer is used without a check because WrongKind has thrown for every other kind.
  return node.as_string()->get();
}

bool BoolOf(const toml::node& node, std::string_view key) {
  if (!node.is_boolean()) WrongKind(node, key, "true or false");
  return node.as_boolean()->get();
}

const toml::table& TableOf(const toml::node& node, std::string_view key) {
  if (!node.is_table()) WrongKind(node, key, "a table");
  return *node.as_table();
}

const toml::array& ArrayOf(const toml::node& node, std::string_view key) {
  if (!node.is_array()) WrongKind(node, key, "an array");
  return *node.as_array();
}

// A command name as scripts write it: a letter, then letters, digits and '_'.
bool IsCommandName(std::string_view name) {
  // Only lowercase ASCII is accepted; alias keys are lowered before this check, so "Go_2" passes
  // as "go_2" while "2go" fails.
  if (name.empty() || !((name[0] >= 'a' && name[0] <= 'z'))) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// A file name without a folder part, as a library or script is named.
bool IsPlainFileName(std::string_view name) {
  // Refuses empty, ".", ".." and any '/' or '\\'; a name such as "a..b" still passes.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos;
}

// One profile's settings, and which keys it set.
struct ParsedProfile {
  CompatSettings settings;
  // Records every key this profile set, even to a default value, so the merge can tell set from
  // unset.
  std::set<std::string> keys;                   // "names.commands", "text.encoding", ...
  // Kept so an error in the chain check after the merge can still point at the alias's own line.
  std::map<std::string, uint32_t> alias_lines;  // command alias -> its line
};

void ReadNames(const toml::table& names, ParsedProfile& out) {
  for (auto&& [key, node] : names) {
    const std::string k(key.str());
    const std::string full = "names." + k;
    if (k == "commands") {
      for (auto&& [alias_key, target] : TableOf(node, full)) {
        const std::string alias = Lower(alias_key.str());
        const std::string name = Lower(StringOf(target, full + "." + alias));
        // Only the alias is checked here; whether its target leads to a built-in is checked after
        // all profiles are merged.
        if (!IsCommandName(alias)) Fail(LineOf(alias_key), full + ": \"" + alias + "\" is not a command name");
        out.settings.command_aliases[alias] = name;
        out.alias_lines[alias] = LineOf(alias_key);
      }
    } else if (k == "scripts") {
      for (const toml::node& item : ArrayOf(node, full)) {
        const toml::table& entry = TableOf(item, full + " entry");
        ScriptFileAlias script;
        bool has_file = false, has_form = false;
        for (auto&& [field, value] : entry) {
          if (field.str() == "file") {
            script.file = StringOf(value, full + ".file");
            if (!IsPlainFileName(script.file))
              Fail(LineOf(value), full + ".file: expected a file name of the game folder");
            has_file = true;
          } else if (field.str() == "form") {
            const std::string form = StringOf(value, full + ".form");
            if (form == "scrambled") {
              script.form = ScriptFileForm::kScrambled;
            } else if (form == "plain") {
              script.form = ScriptFileForm::kPlain;
            } else {
              Fail(LineOf(value), full + ".form: expected \"scrambled\" or \"plain\", found \"" + form + "\"");
            }
            has_form = true;
          } else {
            Fail(LineOf(field), full + ": unknown key \"" + std::string(field.str()) + "\" (expected file, form)");
          }
        }
        // Each entry needs both fields exactly once in effect; any other field has already failed
        // above.
        if (!has_file || !has_form) Fail(LineOf(item), full + ": each entry needs both file and form");
        out.settings.script_files.push_back(std::move(script));
      }
    } else if (k == "archive_extensions") {
      for (const toml::node& item : ArrayOf(node, full)) {
        std::string ext = Lower(StringOf(item, full + " entry"));
        // A leading dot is dropped: ".XYZ" becomes "xyz", while "tar.gz" and an empty extension
        // are refused.
        if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
        if (!IsPlainFileName(ext) || ext.find('.') != std::string::npos)
          Fail(LineOf(item), full + ": expected an extension such as \"xyz\"");
        out.settings.archive_extensions.push_back(std::move(ext));
      }
    } else if (k == "libraries") {
      for (const auto& [lib_key, target] : TableOf(node, full)) {
        const std::string from = Lower(lib_key.str());
        // Library names being replaced are lowered; the replacement keeps the case it was written
        // in.
        const std::string to = StringOf(target, full + "." + from);
        if (!IsPlainFileName(from)) Fail(LineOf(lib_key), full + ": expected a library file name such as \"foo.dll\"");
        if (!IsPlainFileName(to)) Fail(LineOf(target), full + "." + from + ": expected a library file name");
        out.settings.library_aliases[from] = to;
      }
    } else {
      Fail(LineOf(key),
           "[names]: unknown key \"" + k + "\" (expected commands, scripts, archive_extensions, libraries)");
    }
    // Reached only when the value was read without a fault, since every fault throws.
    out.keys.insert(full);
  }
}

void ReadText(const toml::table& text, ParsedProfile& out) {
  for (auto&& [key, node] : text) {
    const std::string k(key.str());
    if (k == "encoding") {
      const std::string name = Lower(StringOf(node, "text.encoding"));
      // The comparison follows lowering, so "Shift_JIS" and "GBK" are both accepted.
      if (name == "shift_jis") {
        out.settings.encoding = TextEncoding::kShiftJis;
      } else if (name == "gbk") {
        out.settings.encoding = TextEncoding::kGbk;
      } else {
        Fail(LineOf(node), "text.encoding: expected \"shift_jis\" or \"gbk\", found \"" + name + "\"");
      }
    } else if (k == "single_byte_text") {
      out.settings.single_byte_text = BoolOf(node, "text.single_byte_text");
    } else {
      Fail(LineOf(key), "[text]: unknown key \"" + k + "\" (expected encoding, single_byte_text)");
    }
    out.keys.insert("text." + k);
  }
}

void ReadPlay(const toml::table& play, ParsedProfile& out) {
  for (auto&& [key, node] : play) {
    const std::string k(key.str());
    if (k == "lenient") {
      out.settings.lenient = BoolOf(node, "play.lenient");
    } else if (k == "save_folder") {
      std::string folder = StringOf(node, "play.save_folder");
      // An empty folder name is allowed and stored as empty.
      if (!folder.empty() && !IsPlainFileName(folder))
        Fail(LineOf(node), "play.save_folder: expected one folder name (no \"/\", \"\\\" or \"..\")");
      out.settings.save_folder = std::move(folder);
    } else {
      Fail(LineOf(key), "[play]: unknown key \"" + k + "\" (expected lenient, save_folder)");
    }
    out.keys.insert("play." + k);
  }
}

// The TOML reader takes a table header without a name ("[" or "[[" and nothing more on the line)
// for granted never to happen, and misbehaves on it: such a line is refused before it is read.
// No value a profile can hold spans lines that start so.
void RefuseNamelessTableHeaders(std::string_view text) {
  uint32_t line = 1;
  for (size_t pos = 0; pos < text.size(); ++line) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(pos, end - pos);
    pos = end + 1;
    const size_t first = l.find_first_not_of(" \t");
    if (first == std::string_view::npos || l[first] != '[') continue;
    // Further '[', blanks and '\r' are skipped: "[", "[[ ]]" and "[ # note" are refused, "[play]"
    // is not.
    const size_t rest = l.find_first_not_of(" \t\r[", first);
    if (rest == std::string_view::npos || l[rest] == '#' || l[rest] == ']')
      Fail(line, "not a valid TOML file: a table header needs a name");
  }
}

ParsedProfile ParseProfile(const ProfileText& profile) {
  // Runs before toml::parse so such a header never reaches the reader.
  RefuseNamelessTableHeaders(profile.text);
  toml::table root;
  try {
    root = toml::parse(profile.text, profile.path);
  } catch (const toml::parse_error& err) {
    // Parse errors become the same kind of fault as the checks below, with the line the reader
    // reported.
    Fail(err.source().begin.line, "not a valid TOML file: " + std::string(err.description()));
  }
  ParsedProfile out;
  // Any other top-level key fails, and a known section given as a plain value, such as text = 1,
  // fails in TableOf.
  for (auto&& [key, node] : root) {
    const std::string k(key.str());
    if (k == "names") {
      ReadNames(TableOf(node, "[names]"), out);
    } else if (k == "text") {
      ReadText(TableOf(node, "[text]"), out);
    } else if (k == "play") {
      ReadPlay(TableOf(node, "[play]"), out);
    } else {
      Fail(LineOf(key), "unknown section \"" + k + "\" (expected [names], [text], [play])");
    }
  }
  return out;
}

// Every alias must lead, perhaps through other aliases, to a built-in command.
void CheckCommandAliases(const CompatSettings& settings, const std::map<std::string, uint32_t>& lines,
                         const BuiltInCommandTest& is_built_in) {
  for (const auto& [alias, target] : settings.command_aliases) {
    const uint32_t line = lines.at(alias);
    // An alias may not have the same name as a built-in command.
    if (is_built_in(alias)) Fail(line, "names.commands: \"" + alias + "\" is a built-in command already");
    std::set<std::string> seen = {alias};
    std::string name = target;
    // Follows targets through the alias map: with a→b and b→print it ends at print; with a→b and
    // b→a, the second visit of a fails as a circle.
    while (settings.command_aliases.count(name) != 0) {
      if (!seen.insert(name).second)
        Fail(line, "names.commands: the aliases of \"" + alias + "\" go round in a circle");
      name = settings.command_aliases.find(name)->second;
    }
    if (!is_built_in(name))
      Fail(line, "names.commands." + alias + ": expected the name of a built-in command, found \"" + name + "\"");
  }
}

template <typename T>
void TakeIfFirst(const ParsedProfile& p, std::set<std::string>& taken, const char* key, T& into, const T& from) {
  // The first profile in the list that set a key supplies its value; later profiles never override
  // it, and keys no profile sets keep the caller's value.
  if (p.keys.count(key) != 0 && taken.insert(key).second) into = from;
}

}  // namespace

bool ApplyProfiles(std::span<const ProfileText> profiles, const BuiltInCommandTest& is_built_in,
                   CompatSettings& settings, std::string& error) {
  std::set<std::string> taken;
  std::string alias_path;
  std::map<std::string, uint32_t> alias_lines;
  for (const ProfileText& profile : profiles) {
    try {
      const ParsedProfile p = ParseProfile(profile);
      const CompatSettings& s = p.settings;
      // This must run before TakeIfFirst marks names.commands as taken, so the path and lines come
      // from the profile whose aliases are used.
      if (p.keys.count("names.commands") != 0 && taken.count("names.commands") == 0) {
        alias_path = profile.path;
        alias_lines = p.alias_lines;
      }
      TakeIfFirst(p, taken, "names.commands", settings.command_aliases, s.command_aliases);
      TakeIfFirst(p, taken, "names.scripts", settings.script_files, s.script_files);
      TakeIfFirst(p, taken, "names.archive_extensions", settings.archive_extensions, s.archive_extensions);
      TakeIfFirst(p, taken, "names.libraries", settings.library_aliases, s.library_aliases);
      TakeIfFirst(p, taken, "text.encoding", settings.encoding, s.encoding);
      TakeIfFirst(p, taken, "text.single_byte_text", settings.single_byte_text, s.single_byte_text);
      TakeIfFirst(p, taken, "play.lenient", settings.lenient, s.lenient);
      TakeIfFirst(p, taken, "play.save_folder", settings.save_folder, s.save_folder);
    } catch (const ProfileFault& fault) {
      // Stops at the first faulty profile with "path:line: message"; settings may already hold
      // values from earlier profiles.
      error = profile.path + ":" + std::to_string(fault.line) + ": " + fault.what;
      return false;
    }
  }
  try {
    // Runs once on the merged result, since aliases come from one profile but are checked against
    // the final table.
    CheckCommandAliases(settings, alias_lines, is_built_in);
  } catch (const ProfileFault& fault) {
    error = alias_path + ":" + std::to_string(fault.line) + ": " + fault.what;
    return false;
  }
  return true;
}

std::string UserConfigDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME wins, then $HOME/.config; an empty result leaves LoadProfiles nothing to look
  // up there.
  if (xdg != nullptr && *xdg != 0) return xdg;
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != 0) return (fs::path(home) / ".config").string();
  return {};
}

namespace {

// The game folder's profile, whatever the case of its name (the first in byte order).
std::optional<fs::path> GameFolderProfile(const std::string& game_dir) {
  std::error_code ec;
  std::optional<fs::path> found;
  // The error_code form makes a missing or unreadable folder give no profile instead of throwing.
  for (const auto& entry : fs::directory_iterator(game_dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (Lower(name) != "kestrovan.toml" || !entry.is_regular_file(ec)) continue;
    // With Kestrovan.toml and KESTROVAN.TOML both present, the upper-case name wins because
    // upper-case letters sort first in byte order.
    if (!found || name < found->filename().string()) found = entry.path();
  }
  return found;
}

bool ReadWhole(const fs::path& path, std::string& out) {
  // Binary mode keeps every byte, so line endings reach the TOML reader as written.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

}  // namespace

bool LoadProfiles(const ProfilePlaces& places, const BuiltInCommandTest& is_built_in, CompatSettings& settings,
                  std::string& error) {
  std::vector<ProfileText> profiles;
  // The command-line profile comes first and so takes priority; unlike the places below, failing
  // to read it is always an error.
  if (!places.command_line_file.empty()) {
    ProfileText p{places.command_line_file, {}};
    if (!ReadWhole(places.command_line_file, p.text)) {
      error = places.command_line_file + ": cannot read the profile";
      return false;
    }
    profiles.push_back(std::move(p));
  }
  std::vector<fs::path> optional_places;
  if (!places.game_dir.empty()) {
    if (auto in_game = GameFolderProfile(places.game_dir)) optional_places.push_back(*in_game);
  }
  if (!places.config_dir.empty()) optional_places.push_back(fs::path(places.config_dir) / "kestrovan" / "profile.toml");
  for (const fs::path& path : optional_places) {
    std::error_code ec;
    // A missing optional profile is skipped, but one that exists and cannot be read is an error.
    if (!fs::is_regular_file(path, ec)) continue;
    ProfileText p{path.string(), {}};
    if (!ReadWhole(path, p.text)) {
      error = p.path + ": cannot read the profile";
      return false;
    }
    profiles.push_back(std::move(p));
  }
  if (!ApplyProfiles(profiles, is_built_in, settings, error)) return false;
  // Recorded only after the merge succeeds, in the same order as their priority.
  for (const ProfileText& p : profiles) settings.profile_files.push_back(p.path);
  return true;
}

}  // namespace kv
