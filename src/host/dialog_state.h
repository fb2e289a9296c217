// State of input dialogs and the script's own menu bar.
#pragma once

namespace kv {

struct DialogState {};

}  // namespace kv
