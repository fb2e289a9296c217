// State of string sprites.
#pragma once

namespace kv {

struct StringSpriteState {};

}  // namespace kv
