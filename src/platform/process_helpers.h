// Operating-system helpers shared by the backends: private temporary folders, the
// single-instance lock file, and starting other programs (the winexec protocol, platform.h).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kv {

// Creates a new private folder (mode 0700) under $TMPDIR or /tmp; empty path on failure.
std::filesystem::path CreatePrivateTempFolder();
// Removes a folder and everything in it; errors are ignored.
void RemoveFolderTree(const std::filesystem::path& folder);

// The lock file of the single-instance lock `name`: per user, in KESTROVAN_LOCK_DIR when that
// is set (created when missing), else in XDG_RUNTIME_DIR, else in /tmp.
std::filesystem::path InstanceLockPath(std::string_view name);

// An exclusive lock on a per-user lock file; released on Release() or destruction.
class InstanceLock {
 public:
  InstanceLock() = default;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock() { Release(); }
  bool Acquire(std::string_view name);
  void Release();

 private:
  int fd_ = -1;
};

// Splits a Windows command line (Shift_JIS) into its arguments the way Windows programs read
// theirs: blanks separate, double quotes group, backslashes escape only before a quote, and
// "" inside quotes is a quote; the program name takes quotes but no escapes. Trail bytes of
// double-byte characters are never taken for a backslash.
std::vector<std::string> SplitWindowsCommandLine(std::string_view command_line);

// Starts programs as separate processes (posix_spawn, never a shell) and follows the ones the
// engine waits for through their control files. Programs it stops following are reaped later
// without blocking, so none is left behind as a zombie while the engine runs.
class ProgramLauncher {
 public:
  ProgramLauncher() = default;
  ProgramLauncher(const ProgramLauncher&) = delete;
  ProgramLauncher& operator=(const ProgramLauncher&) = delete;
  ~ProgramLauncher();

  // Starts argv[0] (containing "/": a path; else looked up in PATH). A non-empty
  // `control_folder` makes a new empty control file there and names it in KESTROVAN_CONTROL;
  // a non-empty `working_folder` is where the program starts. Returns an id > 0, or 0.
  int Start(const std::vector<std::string>& argv, const std::filesystem::path& control_folder,
            const std::filesystem::path& working_folder);
  ProgramState Poll(int id);
  // Forgets the program (it keeps running) and removes its control file.
  void Release(int id);

 private:
  struct Started {
    int id = 0;
    pid_t pid = 0;
    std::filesystem::path control;
    bool exited = false;
    ProgramState state = ProgramState::kRunning;
  };
  void ReapReleased();

  std::vector<Started> followed_;
  std::vector<pid_t> released_;
  int next_id_ = 1;
};

// The word a control file holds: kResume, kEnd, or kRunning when it holds neither (yet).
ProgramState ReadControlFile(const std::filesystem::path& path);

}  // namespace kv
