// State of transition effects, shakes and effect libraries.
#pragma once

namespace kv {

struct EffectState {};

}  // namespace kv
