// FluidSynth behind the MIDI player. Each song gets its own synthesiser, owned by its stream,
// so the mix's thread is the only one that ever drives it.
#include "sound/midi_stream.h"

#include <fluidsynth.h>

#include <algorithm>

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

bool IsWholeMidiFile(std::span<const uint8_t> file) {
  if (file.size() < 14 || Be32(file, 0) != 0x4D546864 /* MThd */) return false;
  const uint32_t header_length = Be32(file, 4);
  if (header_length < 6 || header_length > file.size() - 8) return false;
  const unsigned tracks = unsigned{file[10]} << 8 | file[11];
  if (tracks == 0) return false;
  size_t at = 8 + size_t{header_length};
  unsigned found = 0;
  while (at + 8 <= file.size()) {
    const uint32_t length = Be32(file, at + 4);
    if (length > file.size() - at - 8) return false;
    if (Be32(file, at) == 0x4D54726B /* MTrk */) ++found;
    at += 8 + size_t{length};
  }
  return found >= tracks;
}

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
  if (IsWholeMidiFile(file)) {
    s = std::make_unique<MidiStream>();
    r = s->Open(file, loop, fonts);
  }
  if (result != nullptr) *result = r;
  if (r != MidiOpenResult::kOk) return nullptr;
  return s;
}

}  // namespace kv
