// RIFF WAVE files made in tests: exact samples, and headers that lie on purpose.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::testing {

struct WavLayout {
  int rate = 44100;
  int channels = 2;
  int bits = 16;
  uint16_t format_tag = 1;            // 1 = PCM
  std::optional<uint32_t> data_size;  // the size the "data" chunk claims (default: true)
  std::string chunk_before_data;      // a whole chunk put between "fmt " and "data"
};

inline void PutLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A WAVE file of 16-bit samples (or 8-bit, taking the high byte), laid out as `layout` says.
inline std::string WavBytes(const std::vector<int16_t>& samples, const WavLayout& layout = {}) {
  std::string data;
  for (int16_t s : samples) {
    if (layout.bits == 8) {
      data.push_back(static_cast<char>((s >> 8) + 128));
    } else {
      PutLe(data, static_cast<uint16_t>(s), 2);
    }
  }
  std::string fmt;
  PutLe(fmt, layout.format_tag, 2);
  PutLe(fmt, static_cast<uint32_t>(layout.channels), 2);
  PutLe(fmt, static_cast<uint32_t>(layout.rate), 4);
  const int block = layout.channels * layout.bits / 8;
  PutLe(fmt, static_cast<uint32_t>(static_cast<int64_t>(layout.rate) * block), 4);
  PutLe(fmt, static_cast<uint32_t>(block), 2);
  PutLe(fmt, static_cast<uint32_t>(layout.bits), 2);
  std::string body = "WAVEfmt ";
  PutLe(body, static_cast<uint32_t>(fmt.size()), 4);
  body += fmt + layout.chunk_before_data + "data";
  PutLe(body, layout.data_size.value_or(static_cast<uint32_t>(data.size())), 4);
  body += data;
  std::string out = "RIFF";
  PutLe(out, static_cast<uint32_t>(body.size()), 4);
  return out + body;
}

// `frames` stereo frames of one constant value in both channels.
inline std::vector<int16_t> Constant(size_t frames, int16_t value) { return std::vector<int16_t>(frames * 2, value); }

// Stereo frames counting up from `first` in both channels (every frame tells its index).
inline std::vector<int16_t> Ramp(size_t frames, int16_t first) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < frames; ++i) {
    out.push_back(static_cast<int16_t>(first + static_cast<int>(i)));
    out.push_back(static_cast<int16_t>(first + static_cast<int>(i)));
  }
  return out;
}

}  // namespace kv::testing
