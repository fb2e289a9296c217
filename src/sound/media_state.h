// State of MIDI, CD music and movies.
#pragma once

namespace kv {

struct MediaState {};

}  // namespace kv
