// Streams the mixer pulls: music files, the wave player, MIDI synthesis, CD tracks and the
// sound of movies all reach the mix through this one shape.
#pragma once

#include <cstddef>

namespace kv {

// 44,100 Hz stereo samples as floats in [-1, 1], interleaved left, right.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  // Writes up to `frames` frames and returns how many it wrote; fewer than asked means the
  // stream has ended (a looping stream rewinds itself and never ends).
  virtual size_t Read(float* out, size_t frames) = 0;
};

}  // namespace kv
