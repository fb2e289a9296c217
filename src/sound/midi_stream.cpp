// FluidSynth behind the MIDI player. Each song gets its own synthesiser, owned by its stream,
// so the mix's thread is the only one that ever drives it.
#include "sound/midi_stream.h"

#include <fluidsynth.h>

#include <algorithm>

#include "platform/platform.h"

namespace kv {

namespace {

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

std::unique_ptr<AudioStream> OpenFluidSynthStream(std::span<const uint8_t> file, bool loop,
                                                  const std::vector<std::string>& fonts, MidiOpenResult* result) {
  // The library's own messages would go to stderr; the engine reports failures itself.
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
    fluid_set_log_function(level, nullptr, nullptr);
  }
  auto s = std::make_unique<MidiStream>();
  const MidiOpenResult r = s->Open(file, loop, fonts);
  if (result != nullptr) *result = r;
  if (r != MidiOpenResult::kOk) return nullptr;
  return s;
}

}  // namespace kv
