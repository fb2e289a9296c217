// Movies decoded with FFmpeg's libraries from bytes in memory: pictures for the engine thread,
// sound as a stream for the mix. The two read the file through separate demuxers, so neither
// waits for the other and nothing is shared between threads but the read-only bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sound/audio_stream.h"

namespace kv {

// Read-only file bytes kept alive by whoever still reads them (a mapped file or a copy).
struct MediaBytes {
  std::shared_ptr<const void> owner;
  std::span<const uint8_t> bytes;
  static std::shared_ptr<const MediaBytes> FromString(std::string data);
};

// The pictures of a movie, scaled on request into a 24-bit top-down BGR picture. Made by the
// media module (media_module.h); everything here is inline so that the module and the engine
// share no code but this shape.
class MovieVideo {
 public:
  virtual ~MovieVideo() = default;

  virtual bool has_video() const = 0;
  virtual bool has_audio() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Where the movie ends, counted from its first frame or sample (ms).
  virtual int64_t length_ms() const = 0;

  // Decodes up to the picture due at `t_ms` from the start. True when the picture to show
  // changed since the last call.
  virtual bool AdvanceTo(int64_t t_ms) = 0;
  // True once every picture has been decoded (the last one stays current).
  virtual bool Finished() const = 0;
  // Back to the first picture.
  virtual void Rewind() = 0;

  // The current picture scaled to width x height, 3 bytes a pixel, rows top-down without
  // padding. False when there is no picture yet.
  virtual bool Scaled(int width, int height, std::vector<uint8_t>& out) = 0;
};

// Null, with the reason in `error`, when the bytes are not a movie FFmpeg can open. A file with
// sound but no pictures opens too (it shows nothing).
std::unique_ptr<MovieVideo> OpenFfmpegMovie(std::shared_ptr<const MediaBytes> bytes, std::string* error);

// The sound of a movie at 44,100 Hz stereo; null when the file has none it can decode.
std::unique_ptr<AudioStream> OpenFfmpegAudio(std::shared_ptr<const MediaBytes> bytes, bool loop);

}  // namespace kv
