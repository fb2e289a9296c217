// Command-line parsing and the headless run.
#include "cli.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "common/charset.h"
#include "common/messages.h"
#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/frame_writer.h"
#include "platform/headless/headless_platform.h"
#include "platform/library_trust.h"
#include "platform/process_helpers.h"
#include "platform/profile.h"
#include "plugin/plugin_host.h"
#include "script/dispatch.h"
#include "script/script_state.h"
#include "writable_folder.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// "first", "cycle" or "random:SEED" (SEED a decimal number).
bool ParseChoices(const std::string& text, ChoicePolicy& policy, uint64_t& seed) {
  // Exact, case-sensitive match: "First" or "cycle " fall through to the random check and are
  // refused. The seed is left untouched for these two policies.
  if (text == "first" || text == "cycle") {
    policy = text == "first" ? ChoicePolicy::kFirst : ChoicePolicy::kCycle;
    return true;
  }
  constexpr std::string_view kRandom = "random:";
  // Refuses anything not starting with "random:" (rfind at position 0 is a prefix test), and also
  // the bare prefix with no digits after it.
  if (text.rfind(kRandom, 0) != 0 || text.size() == kRandom.size()) return false;
  uint64_t value = 0;
  for (const char c : text.substr(kRandom.size())) {
    // Rejects any non-digit, a sign included, and any digit that would push value past UINT64_MAX:
    // value may be at most (UINT64_MAX - d) / 10 before value * 10 + d. Example: "random:42" gives
    // 4, then 4 * 10 + 2 = 42.
    if (c < '0' || c > '9' || value > (UINT64_MAX - static_cast<uint64_t>(c - '0')) / 10) return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  // The outputs are written only on success, so a refused text leaves policy and seed as the
  // caller had them.
  policy = ChoicePolicy::kRandom;
  seed = value;
  return true;
}

}  // namespace

std::string UsageText() {
  return "usage: kestrovan [GAME_DIR]\n"
         "       kestrovan --headless [options] [GAME_DIR]\n"
         "  --input FILE        scripted input, one event per line\n"
         "  --auto              answer waits for the player as a player reading along would\n"
         "  --screenshot FILE   at exit, write the last presented frame (.png or .bmp)\n"
         "  --events FILE       JSON Lines transcript of observable events\n"
         "  --audio FILE        the whole mix on the virtual clock, as a 44.1 kHz 16-bit stereo WAV\n"
         "  --timeout MS        virtual-time limit\n"
         "  --profile FILE      a compatibility profile, before the game folder's and the player's\n"
         "  --choices RULE      what --auto chooses: first (the default), cycle, random:SEED\n"
         "  --auto-text TEXT    what --auto types into an empty text input (default Player)\n"
         "  --self-voicing      read the text and the choices aloud (V turns it on and off)\n"
         "  --allow-plugins     let the game folder's native libraries (.so) load without asking\n"
         "  --help, --version\n";
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
  CommandLine cl;
  std::vector<std::string> positional;
  bool headless_only = false;
  // Options may come in any order, and a repeated option keeps its last value; the checks that
  // join several options wait until after the loop.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and steps over it; every option read through
    // here counts as headless-only. Fails when the option is the last argument.
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      headless_only = true;
      return true;
    };
    if (a == "--headless") {
      cl.headless = true;
    } else if (a == "--help" || a == "-h") {
      cl.help = true;
    } else if (a == "--version") {
      cl.version = true;
    } else if (a == "--self-voicing") {
      cl.self_voicing = true;
    } else if (a == "--auto") {
      cl.auto_answer = true;
      headless_only = true;
    } else if (a == "--input") {
      if (!value(cl.input_file)) return std::nullopt;
    } else if (a == "--screenshot") {
      if (!value(cl.screenshot_file)) return std::nullopt;
    } else if (a == "--events") {
      if (!value(cl.events_file)) return std::nullopt;
    } else if (a == "--audio") {
      if (!value(cl.audio_file)) return std::nullopt;
    } else if (a == "--profile") {
      // Read without the value helper, so --profile does not mark the run as headless-only:
      // windowed runs load profiles too.
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return std::nullopt;
      }
      cl.profile_file = args[++i];
    } else if (a == "--timeout") {
      std::string ms;
      if (!value(ms)) return std::nullopt;
      char* end = nullptr;
      // The checks catch what strtoul lets through: an empty text, trailing characters ("15s"
      // stops at 's'), a minus sign that strtoul would wrap to a huge value, and anything past 32
      // bits. "1500" gives 1500.
      unsigned long v = std::strtoul(ms.c_str(), &end, 10);
      if (ms.empty() || *end != 0 || ms[0] == '-' || v > UINT32_MAX) {
        error = "--timeout needs a number of milliseconds";
        return std::nullopt;
      }
      cl.timeout_ms = static_cast<uint32_t>(v);
    } else if (a == "--choices") {
      if (!value(cl.choices)) return std::nullopt;
      // Parsed here only to refuse bad text early; RunHeadless works the policy and seed out again
      // from cl.choices.
      ChoicePolicy policy;
      uint64_t seed = 0;
      if (!ParseChoices(cl.choices, policy, seed)) {
        error = "--choices needs first, cycle or random:SEED";
        return std::nullopt;
      }
    } else if (a == "--allow-plugins") {
      cl.allow_plugins = true;
    } else if (a == "--auto-text") {
      if (!value(cl.auto_text)) return std::nullopt;
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + a;
      return std::nullopt;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() > 1) {
    error = "more than one game folder given";
    return std::nullopt;
  }
  // Checked after the loop, so where --headless stands among the options does not matter.
  if (headless_only && !cl.headless) {
    error = "--input, --auto, --screenshot, --events, --audio, --timeout, --choices and --auto-text need --headless";
    return std::nullopt;
  }
  if (!positional.empty()) cl.game_dir = positional[0];
  return cl;
}

std::string DefaultGameDir(const std::string& executable_dir, const std::string& current_dir) {
  // The executable's folder wins only when it holds one of these script names; filesystem errors
  // count as not found, and an empty executable_dir goes straight to current_dir.
  for (const char* name : {"0.txt", "00.txt", "kvscript.dat", "kvscript.zat"}) {
    std::error_code ec;
    if (!executable_dir.empty() && fs::is_regular_file(fs::path(executable_dir) / name, ec)) return executable_dir;
  }
  return current_dir;
}

bool HasGameScript(const std::string& game_dir, const CompatSettings& settings) {
  DiskFileSystem folder(game_dir);
  // Each number i is tried as "i.txt" and, for one digit, zero-padded too: i = 3 checks "3.txt",
  // then "03.txt".
  for (int i = 0; i < kNumberedScriptFiles; ++i) {
    if (folder.IsFile(std::to_string(i) + ".txt")) return true;
    if (i < 10 && folder.IsFile("0" + std::to_string(i) + ".txt")) return true;
  }
  if (folder.IsFile("kvscript.dat") || folder.IsFile("kvscript.zat")) return true;
  // The profile's own script names are tried last; with none listed, any_of over the empty list
  // gives false.
  return std::any_of(settings.script_files.begin(), settings.script_files.end(),
                     [&](const ScriptFileAlias& a) { return folder.IsFile(a.file); });
}

std::string NoGameText(const std::string& game_dir, const CompatSettings& settings) {
  std::string names = "0.txt ... 99.txt (or 00.txt ... 09.txt), kvscript.dat, kvscript.zat";
  for (const ScriptFileAlias& a : settings.script_files) names += ", " + a.file;
  return "kestrovan: no game was found in " + game_dir + ": a game's folder holds its script as one of " + names + "\n";
}

bool DisplayNamed(const char* display, const char* wayland_display, const char* video_driver) {
  // A variable that is set but empty counts as unset, the same as null.
  const auto set = [](const char* v) { return v != nullptr && *v != 0; };
  return set(display) || set(wayland_display) || set(video_driver);
}

std::string NoDisplayText(const std::string& reason) {
  return "kestrovan: cannot open a window: no display was found (" + reason +
         "); run with --headless to play without one\n";
}

std::string RefusalText(const RunResult& result) {
  // Title and message are Shift JIS and are converted to UTF-8 for the terminal.
  std::string text = SjisToUtf8(result.title) + ": " + SjisToUtf8(result.message) + "\n";
  // Only the second-instance refusal gets the extra hint, which names the lock file's path and the
  // variable that moves it.
  if (result.message == msg::kMsgSecondInstance) {
    text += "kestrovan: another copy of the engine is already running (it holds the lock " +
            InstanceLockPath(kInstanceLockName).string() +
            "). Close that copy first, or give this one a lock of its own by setting KESTROVAN_LOCK_DIR to another "
            "folder.\n";
  }
  return text;
}

bool LoadGameProfiles(const CommandLine& cl, CompatSettings& settings, std::string& error) {
  // Profiles come from the --profile file, then the game folder, then the player's config folder;
  // the predicate lets LoadProfiles tell which names are commands the registry already has.
  const ProfilePlaces places{cl.profile_file, cl.game_dir, UserConfigDir()};
  const auto built_in = [](std::string_view name) { return CommandRegistry::Get().Find(name) != nullptr; };
  return LoadProfiles(places, built_in, settings, error);
}

int RunHeadless(const CommandLine& cl, std::ostream& err) {
  // Every usage problem is found before the platform is built: a missing folder, a bad profile,
  // unreadable input, an unwritable transcript or no script. Each one writes a line to err and
  // returns kExitUsage.
  std::error_code ec;
  if (!fs::is_directory(cl.game_dir, ec)) {
    err << "kestrovan: game folder not found: " << cl.game_dir << "\n";
    return kExitUsage;
  }
  CompatSettings compat;
  std::string profile_error;
  if (!LoadGameProfiles(cl, compat, profile_error)) {
    err << "kestrovan: profile: " << profile_error << "\n";
    return kExitUsage;
  }
  std::vector<ScriptedInput> events;
  std::vector<std::string> answers;
  std::vector<int> answer_lines;
  if (!cl.input_file.empty()) {
    // Read whole and in binary, so ParseInputScript sees the bytes as written, line ends included.
    std::ifstream in(cl.input_file, std::ios::binary);
    if (!in) {
      err << "kestrovan: cannot read input file " << cl.input_file << "\n";
      return kExitUsage;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string parse_error;
    if (!ParseInputScript(text.str(), events, answers, parse_error, &answer_lines)) {
      err << "kestrovan: " << cl.input_file << ": " << parse_error << "\n";
      return kExitUsage;
    }
  }
  std::ofstream transcript;
  if (!cl.events_file.empty()) {
    // Opening truncates an existing file at once, even if a later check stops the run.
    transcript.open(cl.events_file, std::ios::binary | std::ios::trunc);
    if (!transcript) {
      err << "kestrovan: cannot write events file " << cl.events_file << "\n";
      return kExitUsage;
    }
  }
  // Checked after the profiles load, because the script names a profile lists count as a game.
  if (!HasGameScript(cl.game_dir, compat)) {
    err << NoGameText(cl.game_dir, compat);
    return kExitUsage;
  }
  HeadlessOptions options;
  options.auto_answer = cl.auto_answer;
  // ParseChoices writes only on success, so for a text it refuses, both options keep the values
  // HeadlessOptions gave them.
  ParseChoices(cl.choices, options.choices, options.choice_seed);
  options.auto_text = cl.auto_text;
  options.timeout_ms = cl.timeout_ms;
  options.self_voicing = cl.self_voicing;
  // The stream is declared before the platform, so it outlives the pointer the platform keeps;
  // null turns the transcript off.
  options.transcript = transcript.is_open() ? &transcript : nullptr;
  options.audio_file = cl.audio_file;
  options.allow_plugins = cl.allow_plugins;
  options.library_trust = DefaultLibraryTrust(false);  // nobody to ask: no answers are kept either
  HeadlessPlatform platform(options);
  // Asked only after the platform is built, so an audio file that cannot be written is found here,
  // not among the earlier checks.
  if (!platform.audio_file_ok()) {
    err << "kestrovan: cannot write audio file " << cl.audio_file << "\n";
    return kExitUsage;
  }
  platform.AddInput(std::move(events), std::move(answers), answer_lines);

  DiskFileSystem game(cl.game_dir);
  std::unique_ptr<DiskFileSystem> fallback;
  // The game folder takes the writes unless the profile names a save folder (which wins) or the
  // game folder is read-only; otherwise fallback stays null.
  if (!compat.save_folder.empty()) {
    fallback = std::make_unique<DiskFileSystem>(SaveFolderNamed(compat.save_folder));
  } else if (!game.IsWritable()) {
    fallback = std::make_unique<DiskFileSystem>(WritableFolderFor(cl.game_dir));
  }
  // game and fallback are declared before engine, so both outlive it.
  Engine engine(platform, game, fallback.get());
  engine.compat = std::move(compat);
  SetPluginHostEngine(&engine);  // the engine plug-ins call back into
  RunResult result = RunEngine(engine);
  // Cleared right after the run, while engine still exists, so the plug-in host keeps no pointer
  // to it once this function returns.
  SetPluginHostEngine(nullptr);

  int code = kExitEnded;
  switch (result.outcome) {
    // A run stopped by a signal reports 128 plus its number, e.g. signal 2 gives 130. Script
    // errors and refusals map to 1, and stalls map to 3.
    case EngineOutcome::kEnded: code = result.signal != 0 ? ExitStatusForSignal(result.signal) : kExitEnded; break;
    case EngineOutcome::kScriptError:
      // Script errors use the encoding from the game's profile; the refusal and stall texts are
      // taken as Shift JIS.
      err << ToUtf8(engine.compat.encoding, result.title) << ": " << ToUtf8(engine.compat.encoding, result.report)
          << "\n";
      code = kExitScriptError;
      break;
    case EngineOutcome::kStartupRefused:
      err << RefusalText(result);
      code = kExitScriptError;
      break;
    case EngineOutcome::kStalled:
      err << "kestrovan: stopped: " << SjisToUtf8(result.where) << "\n";
      code = kExitStalled;
      break;
  }
  // Shot errors and the screenshot are reported after the outcome, and neither one changes the
  // exit code.
  for (const std::string& e : platform.shot_errors()) err << "kestrovan: shot: " << e << "\n";
  if (!cl.screenshot_file.empty()) {
    std::string error;
    if (!WriteFrameFile(cl.screenshot_file, platform.LastFrame(), &error))
      err << "kestrovan: screenshot: " << error << "\n";
  }
  // The exit event is the transcript's last entry and carries the same code this function returns.
  platform.Observe({"exit", {{"code", int64_t{code}}}});
  return code;
}

}  // namespace kv
