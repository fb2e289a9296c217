// Random bytes as a MIDI file, the way the music player hands one to the synthesiser: the
// whole-file check first, then the synthesiser with a small General MIDI sound font, rendering
// the song's first second. A refusal is fine; a crash, a hang or a sanitizer report is not.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sound/midi_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  if (!kv::IsWholeMidiFile(file)) return 0;
  // The smallest sound font Debian ships; without one the synthesiser never sees the file.
  static const std::vector<std::string> kFonts = {"/usr/share/sounds/sf2/TimGM6mb.sf2"};
  kv::MidiOpenResult result = kv::MidiOpenResult::kBadFile;
  auto stream = kv::OpenMidiStream(file, (size & 1) != 0, kFonts, &result);
  if (stream == nullptr) return 0;
  std::vector<float> out(2 * 4410);
  for (int i = 0; i < 10; ++i) {
    if (stream->Read(out.data(), 4410) < 4410) break;
  }
  return 0;
}
