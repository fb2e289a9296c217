// Voice short-hands.
#include "sound/voice.h"

#include "host/engine.h"
#include "sound/sound.h"

namespace kv {

// Records a "voice" event with the player and file before playback starts. Of the three players,
// only the wave player also sets the input's voice_click_stop flag.
void PlayVoiceShorthand(Engine& e, VoicePlayer player, const std::string& file) {
  // Any player other than wave or channel 0 is recorded as "music".
  const char* name = player == VoicePlayer::kWave ? "wave" : player == VoicePlayer::kChannel0 ? "channel0" : "music";
  e.platform.Observe({"voice", {{"player", std::string(name)}, {"file", file}}});
  switch (player) {
    case VoicePlayer::kWave:
      PlayWave(e, file, false);
      e.input.voice_click_stop = true;
      break;
    case VoicePlayer::kChannel0: LoadAndPlayChannel(e, 0, file, false, true); break;
    case VoicePlayer::kMusic: PlayVoiceAsMusic(e, file); break;
  }
}

}  // namespace kv
