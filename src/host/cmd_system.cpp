// Message boxes, starting other programs and ending the engine.
//
// Programs and documents are started as separate processes with an argument vector, never
// through a shell, so nothing in a script's text is taken as a shell command. How a started
// program hands control back (the winexec protocol) is described in platform/platform.h.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/format.h"
#include "common/messages.h"
#include "common/sjis.h"
#include "host/engine.h"
#include "host/shutdown.h"
#include "input/modal_loop.h"
#include "platform/process_helpers.h"
#include "plugin/plugin_host.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"

namespace kv {

namespace {

// How long the wait for a started program sleeps when no input came.
constexpr uint32_t kProgramPollMs = 10;

// The window timer stands still while a box is open (nothing may change under the player's
// eyes), and runs on afterwards if it was running.
MessageBoxAnswer AskPlayer(Engine& e, std::string_view title, std::string_view text, MessageBoxButtons buttons,
                           MessageBoxIcon icon) {
  struct TimerPause {
    Engine& e;
    bool was_running;
    ~TimerPause() { e.host.timer_running = was_running; }
  } pause{e, e.host.timer_running};
  e.host.timer_running = false;
  return e.platform.ShowMessageBox(title, text, buttons, icon);
}

void cmd_mesbox(Engine& e) {
  std::string text = ReadString(e);
  ExpectComma(e);
  std::string title = ReadString(e);
  AskPlayer(e, title, text, MessageBoxButtons::kOk, MessageBoxIcon::kNone);
}

// yesnobox and okcancelbox: %var, text, title; 1 for the first button, 0 for the second.
void ChoiceBox(Engine& e, std::string_view command, MessageBoxButtons buttons, MessageBoxAnswer first) {
  int v = ReadNumVarParam(e, FormatMessage(msg::kMsgParamIsNumVar, {command}));
  ExpectComma(e);
  std::string text = ReadString(e);
  ExpectComma(e);
  std::string title = ReadString(e);
  MessageBoxAnswer answer = AskPlayer(e, title, text, buttons, MessageBoxIcon::kQuestion);
  e.vars.num[static_cast<size_t>(v)] = answer == first ? 1 : 0;
}

void cmd_yesnobox(Engine& e) { ChoiceBox(e, "yesnobox", MessageBoxButtons::kYesNo, MessageBoxAnswer::kYes); }
void cmd_okcancelbox(Engine& e) { ChoiceBox(e, "okcancelbox", MessageBoxButtons::kOkCancel, MessageBoxAnswer::kOk); }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "scheme:..." with a scheme of two or more characters; one letter before ":" is a drive.
bool IsUrl(std::string_view s) {
  if (s.empty() || !IsAsciiLetter(s[0])) return false;
  size_t i = 1;
  while (i < s.size() &&
         (IsAsciiLetter(s[i]) || (s[i] >= '0' && s[i] <= '9') || s[i] == '+' || s[i] == '-' || s[i] == '.')) {
    ++i;
  }
  return i >= 2 && i < s.size() && s[i] == ':';
}

// Whether a Shift_JIS name names a folder or a drive (a trail byte can be 0x5C).
bool HasFolderPart(std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsSjisLeadByte(name[i])) {
      ++i;
    } else if (name[i] == '\\' || name[i] == '/' || name[i] == ':') {
      return true;
    }
  }
  return false;
}

const DiskFileSystem* GameFolderOnDisk(Engine& e) { return dynamic_cast<const DiskFileSystem*>(&e.files.game()); }

// A stored game path as the system names it: absolute, so that the handler does not depend on
// the engine's working folder. A folder in memory (tests) has no such name; its stored path
// stands in, and nothing is started from it anyway.
std::string SystemPath(Engine& e, const std::string& stored) {
  const DiskFileSystem* disk = GameFolderOnDisk(e);
  if (disk == nullptr) return stored;
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(disk->root() / stored, ec);
  return ec ? (disk->root() / stored).string() : full.string();
}

// What `shell` hands to the desktop: an address as it stands, or a file or folder of the game
// (names outside the game folder are refused by the resolver). Folders must be spelled as
// stored, since the resolver matches files only.
std::optional<std::string> ShellTarget(Engine& e, std::string_view target) {
  if (IsUrl(target)) return SjisToUtf8(target);
  if (auto stored = e.files.Resolve(target)) return SystemPath(e, *stored);
  if (auto parts = SplitScriptPath(target)) {
    std::string joined;
    for (const auto& p : *parts) joined = joined.empty() ? p : joined + "/" + p;
    if (e.files.game().IsFolder(joined)) return SystemPath(e, joined);
  }
  return std::nullopt;
}

void cmd_shell(Engine& e) {
  std::string target = ReadString(e);
  std::optional<std::string> open = ShellTarget(e, target);
  e.platform.Observe({"shell", {{"target", target}, {"resolved", open.has_value()}}});
  if (open) e.platform.OpenWithDefaultHandler(*open);
}

// Turns a split command line into what the system starts: a program of the game runs from the
// game folder ("./" and its stored path, started there), a bare name is looked up in PATH, and
// any other name (a drive, a path outside the game) is not started. Arguments become UTF-8.
bool PrepareProgram(Engine& e, std::vector<std::string>& argv, std::filesystem::path& working_folder) {
  if (argv.empty() || argv[0].empty()) return false;
  if (auto stored = e.files.Resolve(argv[0])) {
    argv[0] = "./" + *stored;
  } else if (!HasFolderPart(argv[0])) {
    argv[0] = SjisToUtf8(argv[0]);
  } else {
    return false;
  }
  for (size_t i = 1; i < argv.size(); ++i) argv[i] = SjisToUtf8(argv[i]);
  if (const DiskFileSystem* disk = GameFolderOnDisk(e)) working_folder = disk->root();
  return true;
}

void cmd_winexec(Engine& e) {
  std::string command = ReadString(e);
  ExpectComma(e);
  const bool wait = ReadNumber(e) != 0;
  // Stopping CD audio, music and the wave player before the start joins with the sound
  // subsystem. The window state of the program is the desktop's business here.
  std::vector<std::string> argv = SplitWindowsCommandLine(command);
  std::filesystem::path working_folder;
  const bool found = PrepareProgram(e, argv, working_folder);
  e.platform.Observe({"winexec", {{"command", command}, {"wait", wait}, {"found", found}}});
  if (!found) return;
  const int id = e.platform.StartProgram(argv, wait, working_folder);
  if (id == 0) return;  // nothing started, so nothing to wait for
  struct Release {
    Engine& e;
    int id;
    ~Release() { e.platform.ReleaseProgram(id); }
  } release{e, id};
  if (!wait) return;
  ModalOptions o;
  o.idle_pause_ms = kProgramPollMs;
  RunModal(e, o,
           [&](uint32_t) {
             switch (e.platform.PollProgram(id)) {
               case ProgramState::kResume: return ModalStatus::kDone;
               case ProgramState::kEnd: RunPluginCleanup(e); DestroyMainWindow(e);
               case ProgramState::kRunning: break;
             }
             return ModalStatus::kGoOn;
           },
           {});
}

// `end`: the plug-ins clean up and the main window goes, as when the player closes it.
void cmd_end(Engine& e) {
  RunPluginCleanup(e);
  DestroyMainWindow(e);
}

// clang-format off
constexpr CommandEntry kSystemCommands[] = {
    {"end",         cmd_end},
    {"mesbox",      cmd_mesbox},
    {"okcancelbox", cmd_okcancelbox},
    {"shell",       cmd_shell},
    {"winexec",     cmd_winexec},
    {"yesnobox",    cmd_yesnobox},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> SystemCommands() { return kSystemCommands; }

}  // namespace kv
