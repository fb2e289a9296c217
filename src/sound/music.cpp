// Background music: single files, the intro-and-loop pair on channels 50 and 51, fades.
// Ducking and the intro-to-loop switch run in the mixer on the audio clock; this side starts
// and stops things, runs fades on the engine's clock and reports what happened.
#include <functional>

#include "host/engine.h"
#include "input/message_pump.h"
#include "sound/decoder.h"
#include "sound/sound.h"
#include "sound/sound_internal.h"
#include "sound/sound_state.h"

namespace kv {

namespace {

// Step length used when no per-step time can be derived from the duration and the level.
constexpr uint32_t kDefaultFadeStepMs = 10;

// Moves an attenuation one step at a time between `b` and silence over `duration_ms` (an
// eighth while skipping), falling back to bigger steps when the steps fall behind. Returns
// false when the window began closing (the fade ends where it is).
bool RunFade(Engine& e, uint32_t duration_ms, int b, bool fade_out, const std::function<void(int)>& apply) {
  // Skip mode or a held skip key cuts the fade to an eighth, e.g. 800 ms becomes 100 ms.
  if (e.input.skip_mode || SkipKeyHeld(e)) duration_ms /= 8;
  // One step per attenuation point between `b` and silence (100): 1000 ms from 20 gives 80 steps
  // of 12 ms each. At `b` 100 or a zero duration the default step is used.
  uint32_t step_ms = (b != 100 && duration_ms != 0) ? duration_ms / static_cast<uint32_t>(100 - b) : kDefaultFadeStepMs;
  if (b > 100) step_ms = kDefaultFadeStepMs;
  int step = 1;
  // A fade-out applies b..99 and a fade-in applies 100..b+1; the end value itself is never applied
  // here, so callers set it once this returns true.
  for (int x = fade_out ? b : 100; fade_out ? x < 100 : x > b; x += fade_out ? step : -step) {
    const uint32_t start = e.platform.NowMs();
    apply(x);
    // Handles the window's messages between steps, so a close request during a long fade is seen
    // at the next step.
    MessagePump(e, 0);
    if (e.req.quit) return false;
    const uint32_t elapsed = e.platform.NowMs() - start;
    // A step that finished early sleeps out the rest of its slot.
    if (elapsed < step_ms) {
      EngineSleep(e, step_ms - elapsed);
    } else {
      // A step that overran doubles both the stride and the slot, so e.g. 80 steps of 12 ms become
      // 40 of 24 ms and the fade keeps roughly its total length.
      EngineSleep(e, 1);
      step *= 2;
      step_ms *= 2;
    }
  }
  return true;
}

// Decodes the whole file into samples; on failure a warning names the file and null is returned,
// which leaves that channel empty.
std::shared_ptr<const PcmSound> DecodeMusic(Engine& e, const std::string& name, const std::string& bytes) {
  std::string why;
  std::shared_ptr<const PcmSound> sound = DecodeAudio(bytes, &why);
  if (!sound) e.platform.Warning(name + ": " + why);
  return sound;
}

// Stopping first may run the old music's fade-out before the new one starts; `loops` stays false
// until the end, so any early return leaves it false.
void StartMusic(Engine& e, const std::string& name, bool loop) {
  MusicState& m = e.sound->music;
  StopMusic(e);
  m.loops = false;
  if (name.empty()) return;
  m.name = name;
  // A missing resource clears the name, so StopMusic and Sync see no music.
  std::optional<std::string> bytes = ReadSoundResource(e, name);
  if (!bytes) {
    m.name.clear();
    return;
  }
  // Without an audio output the name stays recorded while `playing` stays false, so Sync still
  // saves it and StopMusic treats it as stopped.
  if (!EnsureSoundDevice(e)) return;
  // Decoded as it plays: a long piece starts at once.
  std::string why;
  std::unique_ptr<AudioStream> stream = OpenAudioStream(std::move(*bytes), loop, &why);
  if (!stream) {
    e.platform.Warning(name + ": " + why);
    return;  // the music simply does not sound
  }
  m.playing = true;
  // The level to come back to; the transcript reports it as a volume (100 - attenuation).
  const int before = CurrentMusicAttenuation(e);
  if (m.fade_in_ms > 0) {
    // A fade-in starts from silence, set before the stream enters the mix so no sample sounds at
    // full level.
    SetMusicVolume(e, 100);
  } else {
    SetMusicVolume(e, m.voice_as_music ? e.sound->voice_attenuation : before);
  }
  e.sound->mixer.SetMusic(std::move(stream));
  ObserveMusic(e, "play", name, loop, 100 - before);
  if (m.fade_in_ms > 0) {
    ObserveMusic(e, "fadein", name, std::nullopt, 100 - before);
    e.sound->mixer.SetMusicFadeInProgress(true);
    const bool done = RunFade(e, m.fade_in_ms, before, false, [&](int x) { SetMusicVolume(e, x); });
    e.sound->mixer.SetMusicFadeInProgress(false);
    // The fade stops one step short of `before`, so the exact level is set here; after a close
    // request it stays where it stopped.
    if (done) SetMusicVolume(e, before);
  }
  m.loops = loop;
}

}  // namespace

void SetMusicVolume(Engine& e, int attenuation) {
  Mixer& mixer = e.sound->mixer;
  mixer.SetMusicAttenuation(attenuation);
  // A movie's sound follows the music volume.
  if (mixer.IsPlayerActive(PlayerSlot::kMovie)) {
    if (std::optional<float> gain = AttenuationGain(attenuation)) mixer.SetPlayerGain(PlayerSlot::kMovie, *gain);
  }
  // Channels 50 and 51 record the same attenuation, keeping the pair's table entries in step with
  // the music level.
  for (int c : {kPairIntroChannel, kPairLoopChannel})
    e.sound->channels[static_cast<size_t>(c)].attenuation = attenuation;
}

int CurrentMusicAttenuation(const Engine& e) { return e.sound->mixer.GetMusicVolume().attenuation; }

void SetScriptMusicAttenuation(Engine& e, int attenuation) {
  SetMusicVolume(e, attenuation);
  e.sound->mixer.SetScriptMusicAttenuation(attenuation);
}

int ScriptMusicAttenuation(const Engine& e) { return e.sound->mixer.GetMusicVolume().script_attenuation; }

void SetDuckingMode(Engine& e, bool on) { e.sound->mixer.SetDucking(on); }

bool DuckingMode(const Engine& e) { return e.sound->mixer.GetMusicVolume().ducking; }

void PlayMusic(Engine& e, const std::string& name, bool loop) {
  MusicState& m = e.sound->music;
  // Leaving the voice mode first means the new music is saved by Sync and its fade-out runs again.
  if (m.voice_as_music) {
    m.voice_as_music = false;
    e.sound->mixer.SetVoiceAsMusic(false);
  }
  StartMusic(e, name, loop);
}

void PlayVoiceAsMusic(Engine& e, const std::string& name) {
  e.sound->music.voice_as_music = true;
  e.sound->mixer.SetVoiceAsMusic(true);
  StartMusic(e, name, false);
}

void StopMusic(Engine& e) {
  MusicState& m = e.sound->music;
  // A name with nothing in the mix (no device, an undecodable stream) is cleared too.
  if (m.name.empty() || !m.playing) {
    m.name.clear();
    m.playing = false;
    return;
  }
  bool stop = true;
  // A voice through the music player stops at once, without fading.
  if (m.fade_out_ms > 0 && !m.voice_as_music) {
    const int b = CurrentMusicAttenuation(e);
    ObserveMusic(e, "fadeout", m.name, std::nullopt, 100 - b);
    e.sound->mixer.SetMusicFadeInProgress(true);
    stop = RunFade(e, m.fade_out_ms, b, true, [&](int x) { SetMusicVolume(e, x); });
    e.sound->mixer.SetMusicFadeInProgress(false);
    // After the fade the level goes back to `b`, so the next music starts at the level the script
    // set rather than at silence.
    if (stop) SetMusicVolume(e, b);
  }
  if (!stop) return;  // the window is closing: the music is left as it is
  m.playing = false;
  m.loops = false;
  e.sound->mixer.SetMusic(nullptr);
  ObserveMusic(e, "stop", m.name);
  m.name.clear();
  if (m.voice_as_music) {
    m.voice_as_music = false;
    e.sound->mixer.SetVoiceAsMusic(false);
  }
}

void PlayMusicPair(Engine& e, const std::string& intro, const std::string& loop) {
  StopMusicPair(e);
  if (intro.empty()) return;
  MusicState& m = e.sound->music;
  std::optional<std::string> intro_bytes = ReadSoundResource(e, intro);
  std::optional<std::string> loop_bytes = ReadSoundResource(e, loop);
  // Both files must exist; otherwise nothing plays and no names are recorded.
  if (!intro_bytes || !loop_bytes) return;
  m.pair_intro = intro;
  m.pair_loop = loop;
  if (!EnsureSoundDevice(e)) return;
  std::shared_ptr<const PcmSound> intro_sound = DecodeMusic(e, intro, *intro_bytes);
  std::shared_ptr<const PcmSound> loop_sound = DecodeMusic(e, loop, *loop_bytes);
  if (intro_sound) InstallChannel(e, kPairIntroChannel, intro, std::move(intro_sound));
  if (loop_sound) InstallChannel(e, kPairLoopChannel, loop, std::move(loop_sound));
  const int a = CurrentMusicAttenuation(e);
  SetChannelVolume(e, kPairIntroChannel, a);
  SetChannelVolume(e, kPairLoopChannel, a);
  ObserveMusic(e, "play", intro + "," + loop, true, 100 - a);
  // Armed before the intro plays, so the mixer can switch to the loop at the intro's last frame.
  e.sound->mixer.ArmPairSwitch(true);
  PlayChannel(e, kPairIntroChannel, false);
  m.pair_stage = 1;
}

void StopMusicPair(Engine& e) {
  MusicState& m = e.sound->music;
  if (m.pair_intro.empty()) return;
  // Only the channel now sounding fades, the intro at stage 1 or the loop at stage 2; unlike
  // StopMusic, a close request during the fade still frees the pair.
  if (m.fade_out_ms > 0 && m.pair_stage != 0) {
    const int channel = m.pair_stage == 1 ? kPairIntroChannel : kPairLoopChannel;
    const int b = CurrentMusicAttenuation(e);
    ObserveMusic(e, "fadeout", m.pair_intro + "," + m.pair_loop, std::nullopt, 100 - b);
    if (RunFade(e, m.fade_out_ms, b, true, [&](int x) { SetChannelVolume(e, channel, x); })) {
      SetChannelVolume(e, channel, b);
    }
  }
  e.sound->mixer.ArmPairSwitch(false);
  FreeChannel(e, kPairLoopChannel);
  FreeChannel(e, kPairIntroChannel);
  ObserveMusic(e, "stop", m.pair_intro + "," + m.pair_loop);
  m.pair_intro.clear();
  m.pair_loop.clear();
  m.pair_stage = 0;
}

void MusicTimerTick(Engine& e) {
  SoundState& s = *e.sound;
  MusicState& m = s.music;
  // The mixer switches on the audio clock, so this tick may see the switch up to one timer period
  // late.
  if (m.pair_stage == 1 && s.mixer.PairSwitched()) {
    // The mixer switched at the intro's last frame; the tables catch up here.
    ChannelState& intro = s.channels[kPairIntroChannel];
    intro.loaded = intro.playing = false;
    intro.file.clear();
    s.mixer.FreeChannel(kPairIntroChannel);
    ChannelState& loop = s.channels[kPairLoopChannel];
    loop.playing = loop.looping = true;
    m.pair_stage = 2;
    ObserveSound(e, "play", kPairLoopChannel, loop.file, true, 100 - loop.attenuation);
  }
  const MusicVolume v = s.mixer.GetMusicVolume();
  // Ducked means ducking is on and the music sits below the script's level, e.g. script 20,
  // current 50; only a change is reported, with volume 50 here.
  const bool ducked = v.ducking && v.attenuation > v.script_attenuation;
  if (ducked != m.ducked) {
    m.ducked = ducked;
    ObserveMusic(e, "duck", std::nullopt, std::nullopt, 100 - v.attenuation);
  }
}

}  // namespace kv
