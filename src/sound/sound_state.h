// Sound state of the engine: the mix and what plays in it.
#pragma once

#include "sound/mixer.h"

namespace kv {

struct SoundState {
  Mixer mixer;
};

}  // namespace kv
