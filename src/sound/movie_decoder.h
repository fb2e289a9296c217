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

// FFmpeg's types, declared here so that its headers stay in the decoder's source file.
struct AVFrame;
struct SwsContext;

namespace kv {

// Read-only file bytes kept alive by whoever still reads them (a mapped file or a copy).
struct MediaBytes {
  std::shared_ptr<const void> owner;
  std::span<const uint8_t> bytes;
  static std::shared_ptr<const MediaBytes> FromString(std::string data);
};

struct MovieDemuxer;  // FFmpeg's contexts, kept out of this header

// The pictures of a movie, scaled on request into a 24-bit top-down BGR picture.
class MovieVideo {
 public:
  ~MovieVideo();
  MovieVideo(const MovieVideo&) = delete;
  MovieVideo& operator=(const MovieVideo&) = delete;

  // Null, with the reason in `error`, when the bytes are not a movie FFmpeg can open. A file
  // with sound but no pictures opens too (it shows nothing).
  static std::unique_ptr<MovieVideo> Open(std::shared_ptr<const MediaBytes> bytes, std::string* error);

  bool has_video() const { return has_video_; }
  bool has_audio() const { return has_audio_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Where the movie ends, counted from its first frame or sample (ms).
  int64_t length_ms() const { return length_ms_; }

  // Decodes up to the picture due at `t_ms` from the start. True when the picture to show
  // changed since the last call.
  bool AdvanceTo(int64_t t_ms);
  // True once every picture has been decoded (the last one stays current).
  bool Finished() const { return finished_; }
  // Back to the first picture.
  void Rewind();

  // The current picture scaled to width x height, 3 bytes a pixel, rows top-down without
  // padding. False when there is no picture yet.
  bool Scaled(int width, int height, std::vector<uint8_t>& out);

 private:
  MovieVideo();
  bool DecodeNextFrame();

  std::shared_ptr<const MediaBytes> bytes_;
  std::unique_ptr<MovieDemuxer> demux_;
  bool has_video_ = false;
  bool has_audio_ = false;
  int width_ = 0;
  int height_ = 0;
  int64_t length_ms_ = 0;
  int64_t current_pts_ms_ = -1;  // the picture shown; -1 none yet
  int64_t next_pts_ms_ = -1;     // the picture decoded ahead of its time
  bool have_next_ = false;
  bool finished_ = false;
  ::AVFrame* shown_ = nullptr;  // the current picture
  ::AVFrame* next_ = nullptr;   // decoded ahead of its time
  ::SwsContext* sws_ = nullptr;
};

// The sound of a movie at 44,100 Hz stereo; null when the file has none it can decode.
std::unique_ptr<AudioStream> OpenMovieAudio(std::shared_ptr<const MediaBytes> bytes, bool loop);

}  // namespace kv
