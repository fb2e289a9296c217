// State of buttons and button waits.
#pragma once

namespace kv {

struct ButtonState {};

}  // namespace kv
