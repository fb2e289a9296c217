// The media module: the FFmpeg and FluidSynth code, built as a shared library of its own and
// loaded from the engine's library folder the first time a movie, a MIDI song or a CD track
// needs it, so that a game without them never loads those libraries.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/engine_modules.h"
#include "sound/audio_stream.h"
#include "sound/midi_stream.h"
#include "sound/movie_decoder.h"

namespace kv {

// What the module hands the engine: one table of entry points, from its one exported function.
struct MediaCodecTable {
  uint32_t version = 0;  // kMediaCodecVersion; a module of another build is refused
  std::unique_ptr<MovieVideo> (*open_movie)(std::shared_ptr<const MediaBytes> bytes, std::string* error) = nullptr;
  std::unique_ptr<AudioStream> (*open_movie_audio)(std::shared_ptr<const MediaBytes> bytes, bool loop) = nullptr;
  std::unique_ptr<AudioStream> (*open_midi)(std::span<const uint8_t> file, bool loop,
                                            const std::vector<std::string>& fonts, MidiOpenResult* result) = nullptr;
};

inline constexpr uint32_t kMediaCodecVersion = 1;
inline constexpr const char* kMediaModuleFile = "kestrovan_media.so";
inline constexpr const char* kMediaModuleEntry = "KestrovanMediaCodecs";
using MediaModuleEntry = const MediaCodecTable* (*)();

// The engine's handle on the module: loads it on the first request and keeps it for the run.
// A module that is missing or cannot be loaded (a library it needs is missing) is tried once;
// every request then fails with the same reason.
class MediaModule {
 public:
  // `file_name`: the module's file in the engine's library folder.
  explicit MediaModule(std::string file_name = kMediaModuleFile) : file_name_(std::move(file_name)) {}
  MediaModule(const MediaModule&) = delete;
  MediaModule& operator=(const MediaModule&) = delete;

  // Null, with the reason in `error`, when the bytes are not a movie FFmpeg can open or the
  // module is not there.
  std::unique_ptr<MovieVideo> OpenMovie(std::shared_ptr<const MediaBytes> bytes, std::string* error);
  // The sound of a movie or a CD track at 44,100 Hz stereo; null when there is none it can
  // decode or the module is not there (`error`, when given, then says why).
  std::unique_ptr<AudioStream> OpenMovieAudio(std::shared_ptr<const MediaBytes> bytes, bool loop,
                                              std::string* error = nullptr);
  // Opens a MIDI file as a stream that plays the song once (or, with `loop`, again and again
  // without a gap) with the first of `fonts` that loads. Null with the reason in `result`
  // otherwise (kNoModule: load_error() says why).
  std::unique_ptr<AudioStream> OpenMidi(std::span<const uint8_t> file, bool loop, const std::vector<std::string>& fonts,
                                        MidiOpenResult* result);

  // Why the module could not be loaded (empty while it loaded or was not needed yet).
  const std::string& load_error() const { return error_; }
  bool loaded() const { return table_ != nullptr; }

 private:
  const MediaCodecTable* Table();

  std::string file_name_;
  bool tried_ = false;
  std::unique_ptr<DynamicLibrary> library_;
  const MediaCodecTable* table_ = nullptr;
  std::string error_;
};

}  // namespace kv
