// State of the right-click menu and the save/load screens.
#pragma once

namespace kv {

struct RightMenuState {};

}  // namespace kv
