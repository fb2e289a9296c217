// Temporary folders, the instance lock and started programs.
#include "platform/process_helpers.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace kv {

namespace fs = std::filesystem;

fs::path CreatePrivateTempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/kestrovan-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return fs::path(pattern);
}

void RemoveFolderTree(const fs::path& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  fs::remove_all(folder, ec);
}

fs::path InstanceLockPath(std::string_view name) {
  // KESTROVAN_LOCK_DIR gives a copy (a test, a second game on purpose) a lock of its own.
  const char* chosen = std::getenv("KESTROVAN_LOCK_DIR");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = chosen != nullptr && *chosen != 0 ? chosen : runtime != nullptr && *runtime != 0 ? runtime : "/tmp";
  return fs::path(dir) / ("kestrovan-" + std::string(name) + "-" + std::to_string(::getuid()) + ".lock");
}

bool InstanceLock::Acquire(std::string_view name) {
  // Releasing first means a second Acquire never leaks the descriptor of an earlier lock; on a
  // failed Acquire fd_ stays -1.
  Release();
  const fs::path path = InstanceLockPath(name);
  if (const char* chosen = std::getenv("KESTROVAN_LOCK_DIR"); chosen != nullptr && *chosen != 0) {
    std::error_code ec;
    fs::create_directories(chosen, ec);  // a folder that cannot be made fails the open below
  }
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, which takes
  // the same "start anyway" branch as any other failed open.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;  // no lock file possible: do not refuse to start over it
  // LOCK_NB makes flock fail at once instead of waiting when another open of the file holds the
  // lock, so false means another instance has it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  // The lock lasts as long as this descriptor stays open; closing it also drops the lock.
  fd_ = fd;
  return true;
}

void InstanceLock::Release() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    // Resetting to -1 makes a second Release, and the destructor after an explicit Release, do
    // nothing.
    fd_ = -1;
  }
}

namespace {

// The byte ranges 0x81–0x9F and 0xE0–0xFC; the callers append such a byte together with the next
// one and step over both, so the second byte is never examined as a quote or backslash.
bool IsLead(char c) {
  auto b = static_cast<uint8_t>(c);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

constexpr const char* kControlVariable = "KESTROVAN_CONTROL";

}  // namespace

std::vector<std::string> SplitWindowsCommandLine(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n && IsBlank(line[i])) ++i;
  // An empty or all-blank line yields no arguments, not even a program name.
  if (i == n) return args;

  // The program name: quotes group, backslashes are plain (paths are full of them).
  std::string arg;
  bool quoted = false;
  while (i < n && (quoted || !IsBlank(line[i]))) {
    char c = line[i];
    if (IsLead(c) && i + 1 < n) {
      arg.append(line.substr(i, 2));
      i += 2;
      continue;
    }
    // Here a quote only toggles grouping and is dropped: "C:\Program Files\a.exe" gives C:\Program
    // Files\a.exe with its backslashes untouched.
    if (c == '"') {
      quoted = !quoted;
    } else {
      arg.push_back(c);
    }
    ++i;
  }
  // Pushed even when empty, so a line starting "" x gives the two arguments "" and x.
  args.push_back(arg);

  for (;;) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i == n) break;
    arg.clear();
    quoted = false;
    while (i < n && (quoted || !IsBlank(line[i]))) {
      char c = line[i];
      if (IsLead(c) && i + 1 < n) {
        arg.append(line.substr(i, 2));
        i += 2;
        continue;
      }
      if (c == '\\') {
        size_t slashes = 0;
        while (i < n && line[i] == '\\') ++slashes, ++i;
        if (i < n && line[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            arg.push_back('"');
            ++i;
          }
          // An even run leaves the quote to act as a quote below.
        } else {
          arg.append(slashes, '\\');
        }
        continue;
      }
      if (c == '"') {
        // Inside quotes, "" is one literal quote and quoting goes on: "a""b" gives a"b.
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg.push_back('"');
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg.push_back(c);
      ++i;
    }
    // An argument is pushed even when empty, so "" on its own gives an empty argument.
    args.push_back(arg);
  }
  return args;
}

ProgramState ReadControlFile(const fs::path& path) {
  // O_NONBLOCK keeps the open from waiting if the path is a FIFO; a missing or unopenable file
  // counts as still running.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return ProgramState::kRunning;
  char buf[64];
  // One read of at most 64 bytes; a word beyond that is never seen.
  ssize_t got = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (got <= 0) return ProgramState::kRunning;
  std::string word;
  // Leading whitespace is skipped, the first word ends at the next whitespace, and A–Z are
  // lowered: "  End\n" gives "end".
  for (ssize_t k = 0; k < got; ++k) {
    char c = buf[k];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!word.empty()) break;
      continue;
    }
    word.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  }
  if (word == "resume") return ProgramState::kResume;
  if (word == "end") return ProgramState::kEnd;
  return ProgramState::kRunning;  // nothing yet, half a word, or a word we do not know
}

ProgramLauncher::~ProgramLauncher() {
  // Running programs go on; whatever is left to reap is reaped by the system once we are gone.
  while (!followed_.empty()) Release(followed_.back().id);
  ReapReleased();
}

int ProgramLauncher::Start(const std::vector<std::string>& argv, const fs::path& control_folder,
                           const fs::path& working_folder) {
  ReapReleased();
  // 0 is the failure result; ids start at 1, so a valid id is never 0.
  if (argv.empty() || argv[0].empty()) return 0;
  // The id is used up even if the start fails below.
  const int id = next_id_++;

  fs::path control;
  if (!control_folder.empty()) {
    // For id 3 this is control_folder/program-3.ctl; O_TRUNC empties a stale file left under that
    // name.
    control = control_folder / ("program-" + std::to_string(id) + ".ctl");
    int fd = ::open(control.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return 0;
    ::close(fd);
  }

  // The engine's environment, with the control variable ours alone to set.
  std::vector<std::string> env;
  const size_t prefix = std::strlen(kControlVariable);
  for (char** p = environ; p != nullptr && *p != nullptr; ++p) {
    // Only the exact name followed by '=' is dropped, so KESTROVAN_CONTROLX=1 is passed on.
    if (std::strncmp(*p, kControlVariable, prefix) == 0 && (*p)[prefix] == '=') continue;
    env.emplace_back(*p);
  }
  if (!control.empty()) env.push_back(std::string(kControlVariable) + "=" + control.string());
  std::vector<char*> envp;
  // The char* pointers point into env and args, which must stay alive until the spawn call
  // returns; args is a copy because argv's strings are const.
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (!working_folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
  // Its own process group, so that the terminal's Ctrl+C meant for the engine misses it; no
  // blocked signals, and the ones an engine might ignore back to their defaults.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGHUP, SIGTERM}) sigaddset(&defaults, sig);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // A process group of 0 makes the child the leader of a new group named by its own pid.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);

  pid_t pid = 0;
  const bool by_path = argv[0].find('/') != std::string::npos;
  int rc = by_path ? ::posix_spawn(&pid, argp[0], &actions, &attr, argp.data(), envp.data())
                   : ::posix_spawnp(&pid, argp[0], &actions, &attr, argp.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    // The control file made above is removed, so a failed start leaves nothing behind.
    if (!control.empty()) ::unlink(control.c_str());
    return 0;
  }
  followed_.push_back({id, pid, control, false, ProgramState::kRunning});
  return id;
}

ProgramState ProgramLauncher::Poll(int id) {
  ReapReleased();
  auto it = std::find_if(followed_.begin(), followed_.end(), [id](const Started& s) { return s.id == id; });
  // An unknown or released id reports kResume, so a caller waiting on it stops waiting.
  if (it == followed_.end()) return ProgramState::kResume;
  Started& s = *it;
  // Once a state other than kRunning is reached it is kept; later polls do not read the file or
  // wait again.
  if (s.state != ProgramState::kRunning) return s.state;
  if (!s.control.empty()) s.state = ReadControlFile(s.control);
  if (s.state != ProgramState::kRunning) return s.state;
  if (!s.exited) {
    int status = 0;
    pid_t r = ::waitpid(s.pid, &status, WNOHANG);
    // ECHILD, a child that can no longer be waited for, is treated as exited.
    s.exited = r == s.pid || (r < 0 && errno == ECHILD);
  }
  if (s.exited) {
    // A word written just before exiting still counts; silence resumes.
    if (!s.control.empty()) s.state = ReadControlFile(s.control);
    // A program that writes "end" and then exits gives kEnd; one that exits with an empty file
    // gives kResume.
    if (s.state == ProgramState::kRunning) s.state = ProgramState::kResume;
  }
  return s.state;
}

void ProgramLauncher::Release(int id) {
  auto it = std::find_if(followed_.begin(), followed_.end(), [id](const Started& s) { return s.id == id; });
  if (it == followed_.end()) return;
  if (!it->control.empty()) ::unlink(it->control.c_str());
  // Only children not yet seen to exit are queued for reaping; waitpid has already reaped the
  // others.
  if (!it->exited) released_.push_back(it->pid);
  followed_.erase(it);
}

void ProgramLauncher::ReapReleased() {
  std::erase_if(released_, [](pid_t pid) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    // A child is dropped from the queue once reaped or no longer waitable; one still running
    // (waitpid returns 0) stays for a later pass.
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

}  // namespace kv
