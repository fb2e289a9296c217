// Resource names as scripts write them: Shift_JIS text with "\" or "/" between folders.
#pragma once

#include <string_view>

namespace kv {

// The part of a name after its last "\" or "/". Double-byte characters are stepped over whole:
// their second byte can be 0x5C, which is no separator there.
std::string_view LastComponent(std::string_view name);

}  // namespace kv
