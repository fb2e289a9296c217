// kestrovan: runs a game windowed (SDL) or headless.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>

#include "cli.h"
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

int RunWindowed(const kv::CommandLine& cl) {
  // A bad profile stops the game before anything shows: nothing is guessed.
  kv::CompatSettings compat;
  std::string profile_error;
  if (!kv::LoadGameProfiles(cl, compat, profile_error)) {
    std::cerr << "kestrovan: profile: " << profile_error << "\n";
    return kv::kExitUsage;
  }
  kv::SdlPlatform platform;
  if (!platform.ok()) {
    std::cerr << "kestrovan: cannot open a window: " << platform.error() << "\n"
              << "(run with --headless where there is no display)\n";
    return kv::kExitScriptError;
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
  if (cl->game_dir.empty()) {
    std::error_code ec;
    cl->game_dir = kv::DefaultGameDir(ExecutableDir(), std::filesystem::current_path(ec).string());
  }
  kv::InstallStopSignalHandlers();
  return cl->headless ? kv::RunHeadless(*cl, std::cerr) : RunWindowed(*cl);
}
