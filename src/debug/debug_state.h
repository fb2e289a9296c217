// State of the debug window and log.
#pragma once

namespace kv {

struct DebugState {};

}  // namespace kv
