// State of save points, save files, global data, read marks and logs.
#pragma once

namespace kv {

struct PersistState {};

}  // namespace kv
