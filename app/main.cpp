// kestrovan: runs a game windowed (SDL) or headless.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "cli.h"
#include "common/sjis.h"
#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/library_trust.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/stop_signals.h"
#include "plugin/plugin_host.h"
#include "writable_folder.h"

#ifndef KESTROVAN_VERSION
#define KESTROVAN_VERSION "0.1.0"
#endif

namespace {

std::string ExecutableDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

// `folder_given`: the player named the game's folder (else the default was tried, and a folder
// dropped on the window is taken instead when it holds no game).
int RunWindowed(kv::CommandLine cl, bool folder_given) {
  // A bad profile stops the game before anything shows: nothing is guessed.
  kv::CompatSettings compat;
  std::string profile_error;
  if (!kv::LoadGameProfiles(cl, compat, profile_error)) {
    std::cerr << "kestrovan: profile: " << profile_error << "\n";
    return kv::kExitUsage;
  }
  // Without a display SDL would fall back to a driver that draws nowhere and the game would
  // run unseen; a library's own complaint about the desktop must not be the first thing said.
  if (!kv::DisplayNamed(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("SDL_VIDEODRIVER"))) {
    std::cerr << kv::NoDisplayText("DISPLAY and WAYLAND_DISPLAY are not set");
    return kv::kExitScriptError;
  }
  kv::SdlPlatform platform;
  if (!platform.ok()) {
    std::cerr << kv::NoDisplayText(platform.error());
    return kv::kExitScriptError;
  }
  platform.SetSelfVoicing(cl.self_voicing);
  if (!folder_given && !kv::HasGameScript(cl.game_dir, compat)) {
    // Started from the desktop without a game: the player shows us one.
    constexpr std::string_view kPrefix = "kestrovan: ";  // the terminal's line says who speaks; the window need not
    const auto why_not = [&](const std::string& folder) -> std::string {
      kv::CommandLine other = cl;
      other.game_dir = folder;
      kv::CompatSettings settings;
      std::string error;
      if (!kv::LoadGameProfiles(other, settings, error)) return "That folder's profile cannot be used: " + error;
      if (!kv::HasGameScript(folder, settings))
        return kv::NoGameText(folder, settings).substr(kPrefix.size()) + "Drop another.";
      return {};
    };
    const std::string chosen = platform.AskForGameFolder(
        "No game was found in " + cl.game_dir + ".\nDrop a game's folder on this window to play it.", why_not);
    if (chosen.empty()) {
      std::cerr << kv::NoGameText(cl.game_dir, compat);
      return kv::kExitUsage;
    }
    cl.game_dir = chosen;
    compat = {};
    if (!kv::LoadGameProfiles(cl, compat, profile_error)) {
      std::cerr << "kestrovan: profile: " << profile_error << "\n";
      return kv::kExitUsage;
    }
  }
  if (!kv::HasGameScript(cl.game_dir, compat)) {
    const std::string text = kv::NoGameText(cl.game_dir, compat);
    std::cerr << text;
    platform.ShowMessageBox("kestrovan", kv::Utf8ToSjis(text.substr(std::string_view("kestrovan: ").size())),
                            kv::MessageBoxButtons::kOk, kv::MessageBoxIcon::kError);
    return kv::kExitUsage;
  }
  kv::LibraryTrust trust = kv::DefaultLibraryTrust(true);
  trust.allow_all = cl.allow_plugins;
  platform.SetLibraryTrust(std::move(trust));
  kv::DiskFileSystem game(cl.game_dir);
  std::unique_ptr<kv::DiskFileSystem> fallback;
  if (!compat.save_folder.empty()) {
    fallback = std::make_unique<kv::DiskFileSystem>(kv::SaveFolderNamed(compat.save_folder));
  } else if (!game.IsWritable()) {
    fallback = std::make_unique<kv::DiskFileSystem>(kv::WritableFolderFor(cl.game_dir));
  }
  kv::Engine engine(platform, game, fallback.get());
  engine.compat = std::move(compat);
  kv::SetPluginHostEngine(&engine);  // the engine plug-ins call back into
  const kv::RunResult result = kv::RunEngine(engine);
  kv::SetPluginHostEngine(nullptr);
  if (result.outcome == kv::EngineOutcome::kStartupRefused) std::cerr << kv::RefusalText(result);
  if (result.signal != 0) return kv::ExitStatusForSignal(result.signal);
  return kv::kExitEnded;  // the window's end is otherwise a normal exit, errors included
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto cl = kv::ParseCommandLine(args, error);
  if (!cl) {
    std::cerr << "kestrovan: " << error << "\n" << kv::UsageText();
    return kv::kExitUsage;
  }
  if (cl->help) {
    std::cout << kv::UsageText();
    return 0;
  }
  if (cl->version) {
    std::cout << "kestrovan " << KESTROVAN_VERSION << "\n";
    return 0;
  }
  const bool folder_given = !cl->game_dir.empty();
  if (cl->game_dir.empty()) {
    std::error_code ec;
    cl->game_dir = kv::DefaultGameDir(ExecutableDir(), std::filesystem::current_path(ec).string());
  }
  kv::InstallStopSignalHandlers();
  return cl->headless ? kv::RunHeadless(*cl, std::cerr) : RunWindowed(*cl, folder_given);
}
