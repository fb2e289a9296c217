// State of general and layer plug-ins.
#pragma once

namespace kv {

struct PluginState {};

}  // namespace kv
