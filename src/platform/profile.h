// Compatibility profiles: TOML files that say how to read a game folder (other names for its
// commands, scripts, archives and libraries, its character set, lenient reading, the save
// folder) without touching it. Three places are read, and for each key the first that sets it
// wins: the file given on the command line, kestrovan.toml in the game folder, and the
// player's own profile.toml in the configuration folder.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/compat.h"

namespace kv {

// One profile's text and the path it is reported under.
struct ProfileText {
  std::string path;
  std::string text;
};

// Whether a name is a built-in command: aliases may only name those.
using BuiltInCommandTest = std::function<bool(std::string_view)>;

// Applies profiles, the first taking precedence for every key it sets, on top of the
// defaults in `settings`. False on the first fault, with `error` as "FILE:LINE: what was
// wrong, and what was expected"; `settings` is then unspecified.
bool ApplyProfiles(std::span<const ProfileText> profiles, const BuiltInCommandTest& is_built_in,
                   CompatSettings& settings, std::string& error);

// Where profiles are looked for.
struct ProfilePlaces {
  std::string command_line_file;  // --profile: must exist when given
  std::string game_dir;           // kestrovan.toml there (any case), when present
  std::string config_dir;         // kestrovan/profile.toml there, when present
};

// The player's configuration folder: $XDG_CONFIG_HOME, else ~/.config; empty when neither is known.
std::string UserConfigDir();

// Reads the profiles of `places` that exist and applies them (ApplyProfiles). Records the files
// read in settings.profile_files.
bool LoadProfiles(const ProfilePlaces& places, const BuiltInCommandTest& is_built_in, CompatSettings& settings,
                  std::string& error);

}  // namespace kv
