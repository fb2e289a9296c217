// Standard MIDI Files as the engine checks them before a synthesiser sees them.
#include <optional>

#include "sound/midi_stream.h"

namespace kv {

namespace {

uint32_t Be32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

}  // namespace

namespace {

// Reads a variable-length quantity (at most four bytes); false past the end.
bool ReadVarLength(std::span<const uint8_t> t, size_t& i, uint32_t& value) {
  value = 0;
  for (int k = 0; k < 4; ++k) {
    if (i >= t.size()) return false;
    const uint8_t b = t[i++];
    value = value << 7 | (b & 0x7F);
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

// Walks one track's events the way the synthesiser's reader does (running status carries
// over every kind of event). False when an event is malformed or runs past the chunk; the
// player would otherwise retry the file without end. `ticks` is the track's length.
bool ReadTrackEvents(std::span<const uint8_t> t, uint64_t& ticks) {
  size_t i = 0;
  uint8_t status = 0;
  ticks = 0;
  while (i < t.size()) {
    uint32_t delta = 0;
    if (!ReadVarLength(t, i, delta) || i >= t.size()) return false;
    ticks += delta;
    if ((t[i] & 0x80) != 0) {
      status = t[i++];
    } else if ((status & 0x80) == 0) {
      return false;  // a data byte with no status to repeat
    }
    uint32_t length = 0;
    if (status == 0xFF) {
      if (i >= t.size()) return false;
      const uint8_t type = t[i++];
      if (!ReadVarLength(t, i, length) || length > t.size() - i) return false;
      i += length;
      if (type == 0x2F) return true;  // end of track
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      if (!ReadVarLength(t, i, length) || length > t.size() - i) return false;
      i += length;
      continue;
    }
    if (status > 0xF0) return false;  // system messages do not belong in a file
    const size_t data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
    if (data > t.size() - i) return false;
    for (size_t k = 0; k < data; ++k) {
      if ((t[i + k] & 0x80) != 0) return false;
    }
    i += data;
  }
  return true;
}

// The song's length in ticks (its longest track); nullopt when the file is cut short or damaged.
std::optional<uint64_t> SongTicks(std::span<const uint8_t> file) {
  if (file.size() < 14 || Be32(file, 0) != 0x4D546864 /* MThd */) return std::nullopt;
  const uint32_t header_length = Be32(file, 4);
  if (header_length < 6 || header_length > file.size() - 8) return std::nullopt;
  const unsigned tracks = unsigned{file[10]} << 8 | file[11];
  if (tracks == 0) return std::nullopt;
  size_t at = 8 + size_t{header_length};
  unsigned found = 0;
  uint64_t longest = 0;
  while (at + 8 <= file.size()) {
    const uint32_t length = Be32(file, at + 4);
    if (length > file.size() - at - 8) return std::nullopt;
    if (Be32(file, at) == 0x4D54726B /* MTrk */) {
      ++found;
      uint64_t ticks = 0;
      if (!ReadTrackEvents(file.subspan(at + 8, length), ticks)) return std::nullopt;
      longest = std::max(longest, ticks);
    }
    at += 8 + size_t{length};
  }
  if (found < tracks) return std::nullopt;
  return longest;
}

}  // namespace

bool IsWholeMidiFile(std::span<const uint8_t> file) { return SongTicks(file).has_value(); }

std::optional<uint64_t> MidiSongTicks(std::span<const uint8_t> file) { return SongTicks(file); }

std::vector<std::string> DefaultSoundFonts() {
  return {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
          "/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf2/FluidR3_GM.sf2"};
}

}  // namespace kv
