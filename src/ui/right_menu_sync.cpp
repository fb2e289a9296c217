// The right-click handling's part of saving, loading and restarting.
#include "common/save_io.h"
#include "ui/right_menu_state.h"

namespace kv {

void Sync(RightMenuState& m, RightMenuRecord& saved, const SaveIo& io) { io.Field(saved.rmode, m.enabled); }

void ResetRightMenu(RightMenuState& m) { m.enabled = 1; }

}  // namespace kv
