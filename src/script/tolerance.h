// The lenient reader: small faults that real games contain are passed over instead of stopping
// the game, when the game folder asks for it (Engine::compat.lenient).
#pragma once

#include <string_view>

namespace kv {

struct Engine;

// What a tolerated fault is, as the report names it.
namespace tolerated {
inline constexpr std::string_view kUnknownCommand = "unknown command";
inline constexpr std::string_view kOpenString = "string not closed before the line end";
inline constexpr std::string_view kSlashBlanks = "blanks after the closing slash";
inline constexpr std::string_view kMissingPicture = "picture name left out";
}  // namespace tolerated

// Whether the fault `what` at script offset `pos` is passed over: true in lenient mode, after
// reporting it (once per script line) on stderr and as a `tolerated` transcript event.
bool TolerateAt(Engine& e, int pos, std::string_view what);

}  // namespace kv
