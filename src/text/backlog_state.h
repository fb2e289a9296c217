// State of the history of past pages and its viewer.
#pragma once

namespace kv {

struct BacklogState {};

}  // namespace kv
