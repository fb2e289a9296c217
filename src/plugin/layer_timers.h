// When the layer plug-ins' timers are next due, for waits that move a virtual clock ahead.
#pragma once

#include <cstdint>

namespace kv {

struct Engine;

// Milliseconds until the next layer Timer call is due (0: due now; UINT64_MAX: no layer has a
// timer).
uint64_t MsUntilLayerTick(Engine& e);

}  // namespace kv
