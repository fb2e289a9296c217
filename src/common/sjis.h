// Shift_JIS (code page 932) helpers. Engine text stays in Shift_JIS bytes; these helpers
// classify bytes and convert to UTF-8 where text leaves the engine (window title, message
// boxes, terminal output, transcripts).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// Lead bytes of double-byte characters: 0x81-0x9F and 0xE0-0xFC.
constexpr bool IsSjisLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool IsSjisLeadByte(char c) { return IsSjisLeadByte(static_cast<uint8_t>(c)); }

// Unicode code point of one Shift_JIS character, or 0 when it is not a character.
// `trail` is ignored for single-byte characters.
uint32_t SjisToCodePoint(uint8_t lead, uint8_t trail);

// Converts Shift_JIS text to UTF-8. Bytes that are not characters become U+FFFD; a lead byte
// at the very end becomes U+FFFD too. ASCII passes through unchanged (0x5C stays "\").
std::string SjisToUtf8(std::string_view sjis);

// Converts UTF-8 text to Shift_JIS; characters without a Shift_JIS form become "?".
std::string Utf8ToSjis(std::string_view utf8);

// The length of the longest prefix of `text` of at most `max` bytes that does not split a
// double-byte character. A lead byte in the last place has no partner and counts as one byte.
size_t SjisPrefixLength(std::string_view text, size_t max);

// Lower-cases the ASCII letters A-Z of Shift_JIS text, leaving trail bytes of double-byte
// characters alone.
std::string SjisAsciiLower(std::string_view sjis);

}  // namespace kv
