// Disk and in-memory folders.
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

namespace kv {

namespace fs = std::filesystem;

namespace {

class StringView final : public FileView {
 public:
  explicit StringView(std::string data) : data_(std::move(data)) {}
  uint64_t size() const override { return data_.size(); }
  // An offset at or past the end reads nothing; otherwise the smaller of the request and what
  // remains is copied: 10 bytes, offset 8, 4 asked gives 2.
  size_t ReadAt(uint64_t offset, std::span<uint8_t> out) const override {
    if (offset >= data_.size()) return 0;
    const size_t n = std::min<size_t>(out.size(), data_.size() - static_cast<size_t>(offset));
    std::memcpy(out.data(), data_.data() + offset, n);
    return n;
  }

 private:
  std::string data_;
};

// Game archives can be hundreds of megabytes: they stay on disk and only the parts the game
// uses are read.
class DiskView final : public FileView {
 public:
  // The view owns the descriptor and closes it on destruction; the size is the one seen when the
  // file was opened.
  DiskView(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~DiskView() override { ::close(fd_); }
  uint64_t size() const override { return size_; }
  // pread may return fewer bytes than asked, so it loops; an interrupted call is retried, and end
  // of file or an error stops with the count read so far. pread takes its own offset, so reads
  // never depend on a shared file position.
  size_t ReadAt(uint64_t offset, std::span<uint8_t> out) const override {
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }

 private:
  int fd_;
  uint64_t size_;
};

}  // namespace

// The default append reads the whole file (a missing one counts as empty) and rewrites it through
// WriteFileAtomic, so each append costs the file's full size.
bool FileSystem::AppendFile(const std::string& path, std::string_view data) {
  std::string contents = ReadFile(path).value_or(std::string());
  contents.append(data);
  return WriteFileAtomic(path, contents);
}

// The default view holds a copy of the whole file in memory.
std::shared_ptr<const FileView> FileSystem::MapFile(const std::string& path) {
  auto data = ReadFile(path);
  if (!data) return nullptr;
  return std::make_shared<StringView>(std::move(*data));
}

DiskFileSystem::DiskFileSystem(fs::path root) : root_(std::move(root)) {}

fs::path DiskFileSystem::Full(const std::string& path) const { return path.empty() ? root_ : root_ / path; }

// An error partway through the listing keeps the names found so far. Sorting makes the order
// independent of the directory's own order.
std::optional<std::vector<std::string>> DiskFileSystem::ListFolder(const std::string& folder) {
  std::error_code ec;
  fs::directory_iterator it(Full(folder), ec);
  if (ec) return std::nullopt;
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool DiskFileSystem::IsFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(Full(path), ec);
}

bool DiskFileSystem::IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(Full(path), ec);
}

std::optional<uint64_t> DiskFileSystem::FileSize(const std::string& path) {
  std::error_code ec;
  auto size = fs::file_size(Full(path), ec);
  if (ec) return std::nullopt;
  return size;
}

// The size comes from seeking to the end; a failed seek or a short read gives nullopt rather than
// a partial file.
std::optional<std::string> DiskFileSystem::ReadFile(const std::string& path) {
  std::ifstream in(Full(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::string data;
  in.seekg(0, std::ios::end);
  auto size = in.tellg();
  if (size < 0) return std::nullopt;
  data.resize(static_cast<size_t>(size));
  in.seekg(0, std::ios::beg);
  if (!in.read(data.data(), static_cast<std::streamsize>(data.size()))) return std::nullopt;
  return data;
}

std::shared_ptr<const FileView> DiskFileSystem::MapFile(const std::string& path) {
  int fd = ::open(Full(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // A folder or device opens too, so anything but a regular file is turned away here, closing the
  // descriptor.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_shared<DiskView>(fd, static_cast<uint64_t>(st.st_size));
}

bool DiskFileSystem::WriteFileAtomic(const std::string& path, std::string_view data) {
  const fs::path target = Full(path);
  // Folders named in the path ("out/x.bmp") are made first.
  if (target.has_parent_path()) {
    std::error_code ec;
    // A folder that cannot be made is not reported here; the open below then fails.
    fs::create_directories(target.parent_path(), ec);
  }
  // The data goes to a temporary file beside the target. The rename below replaces the target in
  // one step, so a failure at any earlier point leaves the old file whole and removes the
  // temporary one.
  const fs::path temp = target.string() + ".kvtmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t written = 0;
  while (written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    // A write of 0 bytes counts as failure, so the loop cannot spin.
    if (n <= 0) {
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    written += static_cast<size_t>(n);
  }
  bool ok = ::fsync(fd) == 0;
  // close runs even when fsync failed, and both results decide.
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool DiskFileSystem::AppendFile(const std::string& path, std::string_view data) {
  const fs::path target = Full(path);
  // O_APPEND writes in place; after a short write, the bytes already written stay in the file and
  // the result is false.
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t written = 0;
  while (written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  return (::close(fd) == 0) && written == data.size();
}

bool DiskFileSystem::RemoveFile(const std::string& path) {
  std::error_code ec;
  return fs::remove(Full(path), ec);
}

std::optional<FileTime> DiskFileSystem::ModifiedTime(const std::string& path) {
  struct stat st {};
  if (::stat(Full(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  struct tm local {};
  if (::localtime_r(&st.st_mtime, &local) == nullptr) return std::nullopt;
  // struct tm counts years from 1900 and months from 0, hence the offsets.
  return FileTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

// Only the root folder's write permission is checked.
bool DiskFileSystem::IsWritable() { return ::access(root_.c_str(), W_OK) == 0; }

std::string DiskFileSystem::Describe(const std::string& path) { return Full(path).string(); }

// Folders exist only through the files under them. Each key under the prefix adds its first path
// component, so "a/b/c" lists "b" under "a"; the set removes repeats and sorts. The root is always
// found, even when empty.
std::optional<std::vector<std::string>> MemoryFileSystem::ListFolder(const std::string& folder) {
  const std::string prefix = folder.empty() ? std::string() : folder + "/";
  std::set<std::string> names;
  bool found = folder.empty();
  for (const auto& [path, data] : files_) {
    if (path.compare(0, prefix.size(), prefix) != 0) continue;
    found = true;
    std::string rest = path.substr(prefix.size());
    names.insert(rest.substr(0, rest.find('/')));
  }
  if (!found) return std::nullopt;
  return std::vector<std::string>(names.begin(), names.end());
}

bool MemoryFileSystem::IsFile(const std::string& path) { return files_.count(path) != 0; }

bool MemoryFileSystem::IsFolder(const std::string& path) {
  if (path.empty()) return true;
  const std::string prefix = path + "/";
  // The first key at or after "path/" starts with that prefix exactly when some file lies inside.
  auto it = files_.lower_bound(prefix);
  return it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

std::optional<uint64_t> MemoryFileSystem::FileSize(const std::string& path) {
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second.size();
}

std::optional<std::string> MemoryFileSystem::ReadFile(const std::string& path) {
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

bool MemoryFileSystem::WriteFileAtomic(const std::string& path, std::string_view data) {
  if (!writable_) return false;
  files_[path] = std::string(data);
  times_[path] = stamp_;
  return true;
}

std::optional<FileTime> MemoryFileSystem::ModifiedTime(const std::string& path) {
  if (files_.count(path) == 0) return std::nullopt;
  // files_ is checked first, so RemoveFile, which leaves the time entry, never makes a removed
  // file report a time.
  return times_[path];
}

bool MemoryFileSystem::RemoveFile(const std::string& path) { return files_.erase(path) != 0; }

// The data is written to "<path>.part" and then renamed onto `path`; on any failure the part file
// is removed and `path` is left as it was.
bool WriteTemporaryFile(const fs::path& path, std::string_view data) {
  fs::path part = path;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
      std::error_code ec;
      fs::remove(part, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(part, path, ec);
  if (ec) {
    fs::remove(part, ec);
    return false;
  }
  return true;
}

// The file is removed once read, even when reading failed, so each file is taken at most once.
std::optional<std::string> TakeTemporaryFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const bool read = !in.bad();
  in.close();
  std::error_code ec;
  fs::remove(path, ec);
  if (!read) return std::nullopt;
  return bytes;
}

}  // namespace kv
