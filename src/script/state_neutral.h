// Commands that never wait, save, or touch the page, the pen or the save switch. A save point
// at one of them is superseded by the next statement's (which they cannot prevent), so it need
// only be recorded; the question is asked before every statement, so it must cost nothing.
#pragma once

#include <string_view>

namespace kv {

// The name a dispatch cache entry keeps for the built-in `name`: the same text, but for a
// state-neutral command held in one block with the others, so that IsStateNeutralName is a
// pointer test.
std::string_view DispatchCacheName(std::string_view name);

// Whether a name DispatchCacheName gave is a state-neutral command's.
bool IsStateNeutralName(std::string_view cached_name);

}  // namespace kv
