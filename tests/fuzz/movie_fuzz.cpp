// Random bytes as a movie, read through the engine's own in-memory I/O as the movie player
// reads a file: open, decode the pictures of the first seconds and scale them, rewind once,
// and pull some of its sound. Any refusal is fine; a crash, a hang or a sanitizer report is not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/movie_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto bytes = kv::MediaBytes::FromString(std::string(reinterpret_cast<const char*>(data), size));
  std::string error;
  std::vector<uint8_t> picture;
  auto video = kv::MovieVideo::Open(bytes, &error);
  for (int pass = 0; video != nullptr && pass < 2; ++pass) {
    for (int64_t t = 0; t <= 2000 && !video->Finished(); t += 100) {
      if (video->AdvanceTo(t)) video->Scaled(40, 30, picture);
    }
    video->Rewind();
  }
  if (auto audio = kv::OpenMovieAudio(bytes, false)) {
    std::vector<float> samples(2 * 4410);
    for (int i = 0; i < 10 && audio->Read(samples.data(), 4410) == 4410; ++i) {
    }
  }
  return 0;
}
