// Temporary folders and the instance lock.
#include "platform/process_helpers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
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

bool InstanceLock::Acquire(std::string_view name) {
  Release();
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = runtime != nullptr && *runtime != 0 ? runtime : "/tmp";
  std::string path = dir + "/kestrovan-" + std::string(name) + "-" + std::to_string(::getuid()) + ".lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;  // no lock file possible: do not refuse to start over it
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void InstanceLock::Release() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace kv
