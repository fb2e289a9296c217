// State of offscreen drawing.
#pragma once

namespace kv {

struct DrawState {};

}  // namespace kv
