// MIDI songs synthesised with FluidSynth into a stream for the mix.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sound/audio_stream.h"

namespace kv {

// Whether the bytes are a Standard MIDI File whose chunks all lie within it and whose tracks'
// events are well formed (a file cut short or damaged is refused before the synthesiser sees
// it: its player would retry a file it cannot read without end).
bool IsWholeMidiFile(std::span<const uint8_t> file);

enum class MidiOpenResult { kOk, kBadFile, kNoSoundFont, kSynthFailed };

// The General MIDI sound fonts tried in turn when none is chosen.
std::vector<std::string> DefaultSoundFonts();

// Opens `file` as a stream that plays the song once (or, with `loop`, again and again without
// a gap) with the first of `fonts` that loads. Null with the reason in `result` otherwise.
std::unique_ptr<AudioStream> OpenMidiStream(std::span<const uint8_t> file, bool loop,
                                            const std::vector<std::string>& fonts, MidiOpenResult* result);

}  // namespace kv
