// Operating-system helpers shared by the backends: private temporary folders and the
// single-instance lock file.
#pragma once

#include <filesystem>
#include <string_view>

namespace kv {

// Creates a new private folder (mode 0700) under $TMPDIR or /tmp; empty path on failure.
std::filesystem::path CreatePrivateTempFolder();
// Removes a folder and everything in it; errors are ignored.
void RemoveFolderTree(const std::filesystem::path& folder);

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

}  // namespace kv
