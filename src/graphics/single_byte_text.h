// Which strings are laid out as single-byte text (each byte one glyph with its own advance):
// shared by the text window and by the pictures drawn from strings.
#pragma once

#include <string_view>

namespace kv {

struct Engine;

// True when `text` holds a back quote outside double-byte characters.
bool HasBackQuote(std::string_view text);

// True once the game has shown single-byte text, when its profile asks for it, or when `text`
// holds back quotes.
bool DrawsAsSingleByteText(const Engine& e, std::string_view text);

}  // namespace kv
