// The voice short-hands: a statement "v012" plays voice\012.wav on the wave player, "dv012" on
// sound channel 0, "mv012" voice\012.mp3 on the music player at the voice volume.
#pragma once

#include <string_view>

namespace kv {

struct Engine;

// Plays the voice a short-hand command name stands for (and records a "voice" transcript
// event); false, with nothing done, when the name is no short-hand.
bool RunVoiceShorthand(Engine& e, std::string_view command);

}  // namespace kv
