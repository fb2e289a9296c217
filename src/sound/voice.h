// The voice short-hands of the dispatcher ("v012", "dv012", "mv012").
#pragma once

#include <string>

namespace kv {

struct Engine;

enum class VoicePlayer {
  kWave,      // the wave player; the next left-button release stops it
  kChannel0,  // sound channel 0, once
  kMusic,     // the music player at the voice volume
};

// Starts a voice file (and records a "voice" transcript event).
void PlayVoiceShorthand(Engine& e, VoicePlayer player, const std::string& file);

}  // namespace kv
