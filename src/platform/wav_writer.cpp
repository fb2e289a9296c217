// The headless audio capture file.
#include "platform/wav_writer.h"

#include <array>
#include <cstring>

namespace kv {

namespace {

// The RIFF sizes are 32-bit: a capture stops growing at what they can describe.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

// Stores v little-endian, lowest byte first: 0x12345678 becomes 78 56 34 12.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// Any earlier file is closed first, which finishes its header, and a header with data size 0 is
// written so that samples start at byte 44.
bool WavFileWriter::Open(const std::string& path, int rate) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) return false;
  rate_ = rate;
  data_bytes_ = 0;
  WriteHeader();
  return true;
}

void WavFileWriter::WriteHeader() {
  std::array<uint8_t, 44> h{};
  std::memcpy(h.data(), "RIFF", 4);
  Put32(h.data() + 4, static_cast<uint32_t>(36 + data_bytes_));
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  Put32(h.data() + 16, 16);
  Put16(h.data() + 20, 1);  // PCM
  Put16(h.data() + 22, 2);
  Put32(h.data() + 24, static_cast<uint32_t>(rate_));
  // The byte rate is rate times 4 bytes per stereo 16-bit frame, so 44100 gives 176400.
  Put32(h.data() + 28, static_cast<uint32_t>(rate_) * 4);
  Put16(h.data() + 32, 4);
  Put16(h.data() + 34, 16);
  std::memcpy(h.data() + 36, "data", 4);
  Put32(h.data() + 40, static_cast<uint32_t>(data_bytes_));
  // The header is written over the file's start, then the position returns to the end so later
  // appends follow the data.
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(h.data(), 1, h.size(), file_);
  std::fseek(file_, 0, SEEK_END);
}

void WavFileWriter::Append(const int16_t* samples, size_t frames) {
  if (file_ == nullptr) return;
  uint64_t bytes = uint64_t{frames} * 4;
  // The clamp rounds down to whole frames, so 10 bytes of room left writes 8.
  if (data_bytes_ + bytes > kMaxDataBytes) bytes = (kMaxDataBytes - data_bytes_) / 4 * 4;
  if (bytes == 0) return;
  // Samples are written little-endian, as the format wants.
  std::array<uint8_t, 4096> buf{};
  // This counts 2-byte samples, not frames, sent in chunks of 2048 through the buffer.
  const size_t count = static_cast<size_t>(bytes / 2);
  for (size_t i = 0; i < count;) {
    const size_t n = std::min(count - i, buf.size() / 2);
    for (size_t k = 0; k < n; ++k) Put16(buf.data() + 2 * k, static_cast<uint16_t>(samples[i + k]));
    std::fwrite(buf.data(), 1, n * 2, file_);
    i += n;
  }
  data_bytes_ += bytes;
}

void WavFileWriter::Close() {
  if (file_ == nullptr) return;
  // Without this rewrite the header's sizes would stay 0.
  WriteHeader();
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace kv
