// Reading and writing archive indexes.
#include "archive/kva_format.h"

#include <algorithm>
#include <cstring>

#include "common/sjis.h"

namespace kv {

namespace {

// Reads big-endian numbers and 0-terminated names from a byte range; any read that would go
// past the end fails and leaves the reader failed.
class IndexReader {
 public:
  // A start past the end fails at once, which keeps pos_ at or below the size. Number and Name
  // rely on that for their unsigned subtractions.
  IndexReader(std::span<const uint8_t> bytes, size_t start) : bytes_(bytes), pos_(start) {
    if (start > bytes.size()) failed_ = true;
  }
  bool failed() const { return failed_; }
  // On failure it returns 0, and every later call fails as well, so a parser can read a whole
  // entry and check failed() once.
  uint32_t Number(int width) {
    if (failed_ || bytes_.size() - pos_ < static_cast<size_t>(width)) {
      failed_ = true;
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | bytes_[pos_++];
    return v;
  }
  std::string_view Name() {
    if (failed_) return {};
    const size_t room = bytes_.size() - pos_;
    // It searches at most 256 bytes: a 255-byte name and its 0.
    const size_t look = room < kMaxEntryNameBytes + 1 ? room : kMaxEntryNameBytes + 1;
    const void* nul = std::memchr(bytes_.data() + pos_, 0, look);
    if (nul == nullptr) {
      failed_ = true;  // the file ends, or the name is longer than the format allows
      return {};
    }
    size_t length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - (bytes_.data() + pos_));
    // The view points into the file's bytes and is valid only as long as they are.
    std::string_view name(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
    pos_ += length + 1;
    return name;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_;
  bool failed_ = false;
};

// Writes the highest byte first, matching Number.
void PutNumber(std::vector<uint8_t>& out, uint32_t v, int width) {
  for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

ParsedArchive ParseKvaIndex(std::span<const uint8_t> file, uint32_t leading_bytes) {
  ParsedArchive out;
  IndexReader in(file, leading_bytes);
  const uint32_t count = in.Number(2);
  // The base counts from the first byte after the leading bytes. With two leading bytes, the count
  // is read at file offset 2.
  const uint64_t base = in.Number(4);
  if (in.failed()) {
    out.damaged = true;
    return out;
  }
  // Each entry takes at least 14 bytes, so a count the file cannot hold reserves no more
  // than the file could.
  out.entries.reserve(std::min<size_t>(count, file.size() / 14));
  // Reading stops at the first incomplete entry and keeps those before it.
  for (uint32_t i = 0; i < count; ++i) {
    RawEntry e;
    e.name = in.Name();
    e.compression = static_cast<uint8_t>(in.Number(1));
    // Base plus offset is summed in 64 bits, so it cannot wrap. EntryBytes adds the leading bytes
    // later.
    e.offset = base + in.Number(4);
    e.stored_length = in.Number(4);
    e.unpacked_length = in.Number(4);
    if (in.failed()) {
      out.damaged = true;
      break;
    }
    out.entries.push_back(e);
  }
  return out;
}

ParsedArchive ParseSimpleArchive(std::span<const uint8_t> file) {
  ParsedArchive out;
  IndexReader in(file, 0);
  const uint32_t count = in.Number(2);
  const uint64_t base = in.Number(4);
  if (in.failed()) {
    out.damaged = true;
    return out;
  }
  // The smallest simple entry is 9 bytes: an empty name's 0 and two 4-byte numbers.
  out.entries.reserve(std::min<size_t>(count, file.size() / 9));
  for (uint32_t i = 0; i < count; ++i) {
    RawEntry e;
    e.name = in.Name();
    e.offset = base + in.Number(4);
    // Simple archives store data unpacked, so both lengths are the same.
    e.stored_length = e.unpacked_length = in.Number(4);
    if (in.failed()) {
      out.damaged = true;
      break;
    }
    out.entries.push_back(e);
  }
  return out;
}

std::span<const uint8_t> EntryBytes(std::span<const uint8_t> file, uint32_t leading_bytes, uint64_t offset,
                                    uint64_t length) {
  const uint64_t start = static_cast<uint64_t>(leading_bytes) + offset;
  // A start at or past the end yields no bytes. Otherwise the length is clamped: a 100-byte file
  // with 3 leading bytes, offset 90 and length 20 gives start 93 and 7 bytes.
  if (start >= file.size()) return {};
  const uint64_t room = file.size() - start;
  return file.subspan(static_cast<size_t>(start), static_cast<size_t>(length < room ? length : room));
}

std::string NormalizeResourceName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    // Only ASCII letters fold, and bytes of 0x80 and above pass unchanged.
    if (c == '/')
      c = '\\';
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + ('a' - 'A'));
  }
  return out;
}

std::string NormalizeResourceNameKeepingDoubleBytes(std::string_view name) {
  std::string out(name);
  for (size_t i = 0; i < out.size(); ++i) {
    char& c = out[i];
    // A lead byte skips its trail byte, so a trail byte that equals "/" or a letter stays as it
    // is. A lead byte in the last position is treated as a single byte.
    if (IsSjisLeadByte(c) && i + 1 < out.size()) {
      ++i;
    } else if (c == '/') {
      c = '\\';
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c + ('a' - 'A'));
    }
  }
  return out;
}

bool BuildKva(const std::vector<KvaEntryToWrite>& entries, uint32_t leading_bytes, std::vector<uint8_t>& out,
              std::string& error) {
  if (entries.size() > kMaxArchiveEntries) {
    error = "more than 65535 entries";
    return false;
  }
  uint64_t index_size = 6;
  for (const auto& e : entries) {
    if (e.name.size() > kMaxEntryNameBytes || e.name.find('\0') != std::string::npos) {
      error = "entry name longer than 255 bytes or holding a 0 byte: " + SjisToUtf8(e.name);
      return false;
    }
    // Each entry takes its name, the 0, the compression byte and three 4-byte numbers. The header
    // adds 6.
    index_size += e.name.size() + 1 + 1 + 12;
  }
  uint64_t data_size = 0;
  for (const auto& e : entries) data_size += e.data.size();
  // Offsets and the data base are 32-bit, counted without the leading bytes.
  if (index_size + data_size > UINT32_MAX) {
    error = "archive larger than 4 GiB";
    return false;
  }
  out.clear();
  out.reserve(leading_bytes + index_size + data_size);
  // The leading bytes are zeros and are not counted in the data base.
  out.insert(out.end(), leading_bytes, 0);
  PutNumber(out, static_cast<uint32_t>(entries.size()), 2);
  // The data base equals the index size, because the data follow the index directly.
  PutNumber(out, static_cast<uint32_t>(index_size), 4);
  uint32_t offset = 0;
  for (const auto& e : entries) {
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(e.compression));
    // Each offset is the running total of the data before it, counted from the data base.
    PutNumber(out, offset, 4);
    PutNumber(out, static_cast<uint32_t>(e.data.size()), 4);
    PutNumber(out, e.unpacked_length, 4);
    offset += static_cast<uint32_t>(e.data.size());
  }
  for (const auto& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
  return true;
}

std::vector<uint8_t> BuildSimpleArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<uint8_t> out;
  uint32_t index_size = 6;
  // Each entry is its name, the 0 and two 4-byte numbers. Here the data base counts from the start
  // of the file, as ParseSimpleArchive reads it.
  for (const auto& [name, data] : entries) index_size += static_cast<uint32_t>(name.size()) + 1 + 8;
  PutNumber(out, static_cast<uint32_t>(entries.size()), 2);
  PutNumber(out, index_size, 4);
  uint32_t offset = 0;
  for (const auto& [name, data] : entries) {
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    PutNumber(out, offset, 4);
    PutNumber(out, static_cast<uint32_t>(data.size()), 4);
    offset += static_cast<uint32_t>(data.size());
  }
  for (const auto& [name, data] : entries) out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace kv
