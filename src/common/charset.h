// The engine's two-byte character sets: Shift_JIS (the default) and GBK, chosen per game by its
// compatibility profile. Engine text stays in the game's bytes; every walk over it asks here
// which bytes start a two-byte character, and text leaves the engine through ToUtf8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/compat.h"
#include "common/sjis.h"

namespace kv {

// Whether `b` starts a two-byte character in `encoding`.
constexpr bool IsLeadByte(TextEncoding encoding, uint8_t b) {
  return encoding == TextEncoding::kGbk ? b >= 0x81 && b <= 0xFE : IsSjisLeadByte(b);
}
constexpr bool IsLeadByte(TextEncoding encoding, char c) { return IsLeadByte(encoding, static_cast<uint8_t>(c)); }

// GBK trail bytes: 0x40-0xFE except 0x7F.
constexpr bool IsGbkTrailByte(uint8_t b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// Unicode code point of one character, or 0 when it is not one. `trail` is ignored for
// single-byte characters.
uint32_t CharToCodePoint(TextEncoding encoding, uint8_t lead, uint8_t trail);

// Game text to UTF-8 (bytes that are no character become U+FFFD), and back ("?" for
// characters the set does not have).
std::string ToUtf8(TextEncoding encoding, std::string_view text);
std::string FromUtf8(TextEncoding encoding, std::string_view utf8);

// The longest prefix of at most `max` bytes that does not split a two-byte character.
size_t PrefixLength(TextEncoding encoding, std::string_view text, size_t max);

// Lower-cases ASCII letters, leaving the second bytes of two-byte characters alone.
std::string AsciiLower(TextEncoding encoding, std::string_view text);

// The set's name as profiles and the transcript write it: "shift_jis" or "gbk".
std::string_view EncodingName(TextEncoding encoding);

}  // namespace kv
