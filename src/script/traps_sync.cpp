// The traps' part of restarting.
#include "script/executor.h"

namespace kv {

void ResetTraps(TrapState& t) {
  t.click_label.clear();
  t.timer_label.clear();
}

}  // namespace kv
