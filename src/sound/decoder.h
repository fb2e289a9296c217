// Audio files to streams for the mix.
#pragma once

#include <memory>
#include <string>

#include "sound/audio_stream.h"

namespace kv {

// Opens the bytes of an audio file (RIFF WAVE of the kinds games ship, Ogg Vorbis, MP3, FLAC)
// as a 44,100 Hz stereo stream; with `loop` it starts again at its end without a gap. Null,
// with the reason in `error`, when the bytes are not a sound this can play.
std::unique_ptr<AudioStream> OpenAudioStream(std::string bytes, bool loop, std::string* error);

}  // namespace kv
