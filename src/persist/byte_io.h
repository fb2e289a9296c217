// The two primitives of the engine's own binary files: 32-bit little-endian signed integers and
// zero-terminated byte strings. Reading never fails: past the end an integer reads as 0 and a
// string ends where the data ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

class ByteWriter {
 public:
  explicit ByteWriter(std::string& out) : out_(out) {}
  void Int(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    const char bytes[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                           static_cast<char>((u >> 16) & 0xFF), static_cast<char>(u >> 24)};
    out_.append(bytes, 4);
  }
  void Str(std::string_view s) {
    // A string stops at its first 0 byte; the terminator is the only 0 written.
    out_.append(s.substr(0, s.find('\0')));
    out_.push_back('\0');
  }
  // The same calls the reader takes, so that one routine serves both directions.
  void Io(int32_t& v) { Int(v); }
  void Io(std::string& s) { Str(s); }
  static constexpr bool kReading = false;

 private:
  std::string& out_;
};

class ByteReader {
 public:
  explicit ByteReader(std::string_view data) : data_(data) {}
  int32_t Int() {
    if (data_.size() - pos_ < 4) {
      pos_ = data_.size();  // a cut-off integer reads as 0, and so does everything after it
      return 0;
    }
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<uint8_t>(data_[pos_ + static_cast<size_t>(i)]);
    pos_ += 4;
    return static_cast<int32_t>(u);
  }
  std::string Str() {
    const size_t end = data_.find('\0', pos_);
    std::string s(data_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_));
    pos_ = end == std::string_view::npos ? data_.size() : end + 1;
    return s;
  }
  void Io(int32_t& v) { v = Int(); }
  void Io(std::string& s) { s = Str(); }
  static constexpr bool kReading = true;

  bool AtEnd() const { return pos_ >= data_.size(); }
  size_t pos() const { return pos_; }
  std::string_view rest() const { return data_.substr(pos_); }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

}  // namespace kv
