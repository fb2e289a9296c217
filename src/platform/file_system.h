// Access to a folder of files: the game folder on disk, or a folder held in memory (tests,
// fuzzing). Paths are relative, "/"-separated and already resolved to the stored names;
// turning a script's Windows-style name into such a path is the resolver's job (GameFiles).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// A file opened for reading at any offset (large archives are read piece by piece, never
// mapped: a file that shrinks while the engine runs must give a short read, not a SIGBUS).
class FileView {
 public:
  virtual ~FileView() = default;
  // The file's size when it was opened.
  virtual uint64_t size() const = 0;
  // Copies the bytes at `offset` into `out`; returns how many were copied, fewer than asked
  // only where the file ends now.
  virtual size_t ReadAt(uint64_t offset, std::span<uint8_t> out) const = 0;
};

// A file's modification time in local time.
struct FileTime {
  int year = 2000;  // full year
  int month = 1;    // 1 ... 12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Names of the entries of a folder ("" is the root), sorted bytewise; nullopt if not a folder.
  virtual std::optional<std::vector<std::string>> ListFolder(const std::string& folder) = 0;
  virtual bool IsFile(const std::string& path) = 0;
  virtual bool IsFolder(const std::string& path) = 0;
  virtual std::optional<uint64_t> FileSize(const std::string& path) = 0;
  // The whole file, or nullopt when it cannot be read.
  virtual std::optional<std::string> ReadFile(const std::string& path) = 0;
  // The file opened for reading at any offset (large archives); null when it cannot be read.
  // The default reads it into memory; folders on disk keep the file open and read from it.
  virtual std::shared_ptr<const FileView> MapFile(const std::string& path);
  // Replaces the file so that a crash leaves either the old or the new contents, never a mix.
  virtual bool WriteFileAtomic(const std::string& path, std::string_view data) = 0;
  // Adds to the end of the file (created when missing), for logs that only grow. The default
  // rewrites the file with the addition.
  virtual bool AppendFile(const std::string& path, std::string_view data);
  virtual bool RemoveFile(const std::string& path) = 0;
  // Whether files can be created in the root folder.
  virtual bool IsWritable() = 0;
  // When the file was last written, in local time; nullopt when there is no such file.
  virtual std::optional<FileTime> ModifiedTime(const std::string& path) {
    (void)path;
    return std::nullopt;
  }
  // A path for messages ("/games/x/0.txt", "memory:0.txt").
  virtual std::string Describe(const std::string& path) = 0;
  // The file's path on disk, for services that need one (loading a shared library); nullopt
  // for files that exist only in memory.
  virtual std::optional<std::filesystem::path> NativePath(const std::string& path) {
    (void)path;
    return std::nullopt;
  }
};

// Files under a folder on disk.
class DiskFileSystem final : public FileSystem {
 public:
  explicit DiskFileSystem(std::filesystem::path root);
  const std::filesystem::path& root() const { return root_; }

  std::optional<std::vector<std::string>> ListFolder(const std::string& folder) override;
  bool IsFile(const std::string& path) override;
  bool IsFolder(const std::string& path) override;
  std::optional<uint64_t> FileSize(const std::string& path) override;
  std::optional<std::string> ReadFile(const std::string& path) override;
  std::shared_ptr<const FileView> MapFile(const std::string& path) override;
  bool WriteFileAtomic(const std::string& path, std::string_view data) override;
  bool AppendFile(const std::string& path, std::string_view data) override;
  bool RemoveFile(const std::string& path) override;
  bool IsWritable() override;
  std::optional<FileTime> ModifiedTime(const std::string& path) override;
  std::string Describe(const std::string& path) override;
  std::optional<std::filesystem::path> NativePath(const std::string& path) override { return Full(path); }

 private:
  std::filesystem::path Full(const std::string& path) const;
  std::filesystem::path root_;
};

// Files held in memory; folders exist implicitly through the files below them.
class MemoryFileSystem final : public FileSystem {
 public:
  void Put(const std::string& path, std::string data) {
    files_[path] = std::move(data);
    times_[path] = stamp_;
  }
  // The modification time given to files written from now on.
  void SetStamp(const FileTime& stamp) { stamp_ = stamp; }
  const std::map<std::string, std::string>& files() const { return files_; }
  void SetWritable(bool writable) { writable_ = writable; }

  std::optional<std::vector<std::string>> ListFolder(const std::string& folder) override;
  bool IsFile(const std::string& path) override;
  bool IsFolder(const std::string& path) override;
  std::optional<uint64_t> FileSize(const std::string& path) override;
  std::optional<std::string> ReadFile(const std::string& path) override;
  bool WriteFileAtomic(const std::string& path, std::string_view data) override;
  bool RemoveFile(const std::string& path) override;
  bool IsWritable() override { return writable_; }
  std::optional<FileTime> ModifiedTime(const std::string& path) override;
  std::string Describe(const std::string& path) override { return "memory:" + path; }

 private:
  std::map<std::string, std::string> files_;
  std::map<std::string, FileTime> times_;
  FileTime stamp_;
  bool writable_ = true;
};

// Files the engine writes for itself in the temporary folder (resources copied out for loaders
// that take a path, copies handed to plug-ins and to the dynamic loader). Written beside and
// renamed into place, so that no reader ever sees half a file and a copy already open (a
// loaded library) is not truncated under its reader; not synced, since they do not outlive
// the run. False when the file could not be written whole; nothing is left then.
bool WriteTemporaryFile(const std::filesystem::path& path, std::string_view data);

// Reads a file that a plug-in wrote into the temporary folder, and removes it. nullopt when it
// is not there or cannot be read.
std::optional<std::string> TakeTemporaryFile(const std::filesystem::path& path);

}  // namespace kv
