// State of selections and the Yes/No prompt.
#pragma once

namespace kv {

struct SelectionState {};

}  // namespace kv
