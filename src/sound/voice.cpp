// Voice short-hands.
#include "sound/voice.h"

#include "host/engine.h"

namespace kv {

void PlayVoiceShorthand(Engine& e, VoicePlayer player, const std::string& file) {
  const char* name = player == VoicePlayer::kWave ? "wave" : player == VoicePlayer::kChannel0 ? "channel0" : "music";
  if (player == VoicePlayer::kWave) e.input.voice_click_stop = true;
  e.platform.Observe({"voice", {{"player", std::string(name)}, {"file", file}}});
}

}  // namespace kv
