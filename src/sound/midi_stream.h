// MIDI songs: the file checks the engine makes (midi_file.cpp) and the FluidSynth stream for
// the mix (midi_stream.cpp, part of the media module).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sound/audio_stream.h"

namespace kv {

// Whether the bytes are a Standard MIDI File whose chunks all lie within it and whose tracks'
// events are well formed (a file cut short or damaged is refused before the synthesiser sees
// it: its player would retry a file it cannot read without end).
bool IsWholeMidiFile(std::span<const uint8_t> file);

// The length of a whole file's longest track in ticks; nothing when IsWholeMidiFile says no.
std::optional<uint64_t> MidiSongTicks(std::span<const uint8_t> file);

enum class MidiOpenResult { kOk, kBadFile, kNoSoundFont, kSynthFailed, kNoModule };

// The General MIDI sound fonts tried in turn when none is chosen.
std::vector<std::string> DefaultSoundFonts();

// Opens a whole file (IsWholeMidiFile) as a FluidSynth stream that plays the song once (or,
// with `loop`, again and again without a gap) with the first of `fonts` that loads. Null with
// the reason in `result` otherwise. The engine reaches it through MediaModule::OpenMidi.
std::unique_ptr<AudioStream> OpenFluidSynthStream(std::span<const uint8_t> file, bool loop,
                                                  const std::vector<std::string>& fonts, MidiOpenResult* result);

}  // namespace kv
