// FluidSynth behind the MIDI player. Each song gets its own synthesiser, owned by its stream,
// so the mix's thread is the only one that ever drives it.
#include "sound/midi_stream.h"

#include <fluidsynth.h>

#include <algorithm>
#include <optional>

#include "platform/platform.h"

namespace kv {

namespace {

uint32_t Be32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Rendering in small slices lets the stream notice the song's end close to where it is.
constexpr size_t kSliceFrames = 256;

class MidiStream final : public AudioStream {
 public:
  ~MidiStream() override {
    if (player_ != nullptr) {
      fluid_player_stop(player_);
      delete_fluid_player(player_);
    }
    if (synth_ != nullptr) delete_fluid_synth(synth_);
    if (settings_ != nullptr) delete_fluid_settings(settings_);
  }

  MidiOpenResult Open(std::span<const uint8_t> file, bool loop, const std::vector<std::string>& fonts) {
    settings_ = new_fluid_settings();
    if (settings_ == nullptr) return MidiOpenResult::kSynthFailed;
    fluid_settings_setnum(settings_, "synth.sample-rate", kAudioRate);
    fluid_settings_setint(settings_, "synth.cpu-cores", 1);
    fluid_settings_setstr(settings_, "player.timing-source", "sample");
    synth_ = new_fluid_synth(settings_);
    if (synth_ == nullptr) return MidiOpenResult::kSynthFailed;
    bool loaded = false;
    for (const std::string& font : fonts) {
      if (fluid_synth_sfload(synth_, font.c_str(), 1) != FLUID_FAILED) {
        loaded = true;
        break;
      }
    }
    if (!loaded) return MidiOpenResult::kNoSoundFont;
    player_ = new_fluid_player(synth_);
    if (player_ == nullptr) return MidiOpenResult::kSynthFailed;
    if (fluid_player_add_mem(player_, file.data(), file.size()) != FLUID_OK) return MidiOpenResult::kBadFile;
    fluid_player_set_loop(player_, loop ? -1 : 0);  // the number of repeats after the first play
    if (fluid_player_play(player_) != FLUID_OK) return MidiOpenResult::kBadFile;
    return MidiOpenResult::kOk;
  }

  size_t Read(float* out, size_t frames) override {
    size_t written = 0;
    while (written < frames) {
      if (fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING) break;
      const size_t n = std::min(kSliceFrames, frames - written);
      float* at = out + written * 2;
      if (fluid_synth_write_float(synth_, static_cast<int>(n), at, 0, 2, at, 1, 2) != FLUID_OK) break;
      written += n;
    }
    return written;
  }

 private:
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
};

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

std::vector<std::string> DefaultSoundFonts() {
  return {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
          "/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf2/FluidR3_GM.sf2"};
}

std::unique_ptr<AudioStream> OpenMidiStream(std::span<const uint8_t> file, bool loop,
                                            const std::vector<std::string>& fonts, MidiOpenResult* result) {
  // The library's own messages would go to stderr; the engine reports failures itself.
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
    fluid_set_log_function(level, nullptr, nullptr);
  }
  MidiOpenResult r = MidiOpenResult::kBadFile;
  std::unique_ptr<MidiStream> s;
  if (const std::optional<uint64_t> ticks = SongTicks(file)) {
    s = std::make_unique<MidiStream>();
    // A song of no length would restart without end inside one render: it plays once.
    r = s->Open(file, loop && *ticks > 0, fonts);
  }
  if (result != nullptr) *result = r;
  if (r != MidiOpenResult::kOk) return nullptr;
  return s;
}

}  // namespace kv
