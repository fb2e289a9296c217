// A 16-bit stereo WAVE file written as the audio comes (the headless capture).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kv {

class WavFileWriter {
 public:
  WavFileWriter() = default;
  ~WavFileWriter() { Close(); }
  WavFileWriter(const WavFileWriter&) = delete;
  WavFileWriter& operator=(const WavFileWriter&) = delete;

  // Creates the file (replacing one that is there); false when it cannot be written.
  bool Open(const std::string& path, int rate);
  // Appends interleaved stereo frames.
  void Append(const int16_t* samples, size_t frames);
  // Writes the final sizes into the header and closes the file.
  void Close();
  bool is_open() const { return file_ != nullptr; }

 private:
  void WriteHeader();
  std::FILE* file_ = nullptr;
  int rate_ = 44100;
  uint64_t data_bytes_ = 0;
};

}  // namespace kv
