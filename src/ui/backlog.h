// The backlog viewer: past pages shown again in the text window, one at a time, in the
// viewer's colour, with buttons (or two sprites) to page back and forward.
#pragma once

namespace kv {

struct Engine;

// Opens the viewer at the newest committed page and runs it until the player closes it (the
// wheel turned back or Down / Page Down on the newest page, a click off the buttons, a right
// click or Escape). Returns 1 when pages were shown; 0 when there were none (the `menu_warn`
// voice plays) or the menu's reset item ended it. The current page's text is back in the
// window afterwards.
int ShowBacklog(Engine& e);

}  // namespace kv
