// Audio files to streams for the mix.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sound/audio_stream.h"

namespace kv {

// A whole sound decoded for the mix: 44,100 Hz stereo, 16-bit, interleaved left, right.
struct PcmSound {
  std::vector<int16_t> samples;
  size_t frames() const { return samples.size() / 2; }
};

// The longest sound decoded (30 minutes): a lying header or a runaway stream stops there
// instead of filling memory.
constexpr size_t kMaxDecodedFrames = size_t{44100} * 60 * 30;

// Decodes the bytes of an audio file by its contents: RIFF WAVE (PCM of 8 to 32 bits, float,
// MS and IMA ADPCM, u-law, A-law, MP3 in WAVE), Ogg Vorbis, FLAC and MP3, resampled to
// 44,100 Hz. Null, with the reason in `error`, when the bytes are not a sound this can play.
std::shared_ptr<const PcmSound> DecodeAudio(std::string_view bytes, std::string* error);

// A stream over a decoded sound; with `loop` it starts again at its end without a gap.
std::unique_ptr<AudioStream> MakePcmStream(std::shared_ptr<const PcmSound> sound, bool loop);

// Opens the bytes of an audio file (RIFF WAVE of the kinds games ship, Ogg Vorbis, MP3, FLAC)
// as a 44,100 Hz stereo stream that decodes as it is read, with the samples DecodeAudio gives;
// with `loop` it starts again at its end without a gap. Null, with the reason in `error`, when
// the bytes are not a sound this can play (found by decoding up to the first samples).
std::unique_ptr<AudioStream> OpenAudioStream(std::string bytes, bool loop, std::string* error);

}  // namespace kv
