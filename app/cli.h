// The runner's command line and the run itself, separate from main() so tests can drive it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kv {

struct CommandLine {
  bool headless = false;
  bool help = false;
  bool version = false;
  bool auto_answer = false;
  bool allow_plugins = false;  // --allow-plugins: the game folder's native libraries load unasked
  std::string input_file;
  std::string screenshot_file;
  std::string events_file;
  std::string audio_file;
  std::optional<uint32_t> timeout_ms;
  std::string profile_file;          // --profile: a compatibility profile that comes before the others
  std::string choices = "first";     // --choices: first, cycle or random:SEED
  std::string auto_text = "Player";  // --auto-text
  std::string game_dir;              // empty: the default folder
  bool self_voicing = false;         // --self-voicing: read the text aloud (windowed: the player's setting)
};

// Parses the arguments (without the program name). On a usage error returns nullopt and sets
// `error`.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

std::string UsageText();

// Exit statuses of the runner.
constexpr int kExitEnded = 0;
constexpr int kExitScriptError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStalled = 3;

struct RunResult;

// What the terminal is told when the engine refused to start, in words a player understands
// (UTF-8, ending in a newline).
std::string RefusalText(const RunResult& result);

// The exit status of a run that ended by a stop signal: 128 + its number, as shells report it.
constexpr int ExitStatusForSignal(int signal) { return 128 + signal; }

struct CompatSettings;

// Reads the game's compatibility profiles (--profile, kestrovan.toml in the game folder, the
// player's profile.toml) into `settings`; false with `error` (file, line, what was expected).
bool LoadGameProfiles(const CommandLine& cl, CompatSettings& settings, std::string& error);

// Runs a game headless as the command line says; messages go to `err` (UTF-8).
int RunHeadless(const CommandLine& cl, std::ostream& err);

// Whether `game_dir` holds a script the engine can start: a numbered text file, a scrambled
// script file, or one of the script files the game's profile names.
bool HasGameScript(const std::string& game_dir, const CompatSettings& settings);

// The line that tells the player no game was found in `game_dir` and which file names a game's
// script has (ending in a newline).
std::string NoGameText(const std::string& game_dir, const CompatSettings& settings);

// Whether a windowed run can reach a display: an X or Wayland display named in the
// environment, or a video driver chosen explicitly (null: unset).
bool DisplayNamed(const char* display, const char* wayland_display, const char* video_driver);

// The line that says no display was found and how to run without one (ending in a newline).
std::string NoDisplayText(const std::string& reason);

// The folder a game runs from when none is given: the executable's folder when it holds a
// script, else the current folder.
std::string DefaultGameDir(const std::string& executable_dir, const std::string& current_dir);

}  // namespace kv
