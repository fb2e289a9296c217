// How a game folder asks to be read: settings that come from a compatibility profile rather
// than from the script. The defaults read a folder exactly as the engine always has.
#pragma once

namespace kv {

enum class TextEncoding {
  kShiftJis,  // lead bytes 0x81-0x9F, 0xE0-0xFC
  kGbk,       // lead bytes 0x81-0xFE, trail bytes 0x40-0xFE except 0x7F
};

struct CompatSettings {
  TextEncoding encoding = TextEncoding::kShiftJis;
  // Small script mistakes that real games contain are reported and passed over instead of
  // stopping the game.
  bool lenient = false;
  // Ordinary text lines keep their half-width spaces and a '!' that starts no inline command,
  // for games that write single-byte text without back-quotes.
  bool single_byte_text = false;
};

}  // namespace kv
