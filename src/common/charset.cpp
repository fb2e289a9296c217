// GBK conversion through the checked-in table; Shift_JIS goes to the code page 932 helpers.
#include "common/charset.h"

#include <unordered_map>

namespace kv {
namespace charset_detail {
// Rows are lead bytes 0x81-0xFE (lead - 0x81), columns are trail bytes 0x40-0xFE (trail - 0x40);
// an entry of 0 marks a pair with no character.
extern const uint16_t kGbkTable[126][191];
}

namespace {

// Writes one to three bytes, which covers every value below 0x10000, and so every 16-bit table
// entry.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// An ASCII lead returns itself whatever the trail is; an unmapped pair returns 0, which callers
// treat as no character.
uint32_t GbkToCodePoint(uint8_t lead, uint8_t trail) {
  if (lead < 0x80) return lead;
  if (lead < 0x81 || lead > 0xFE || !IsGbkTrailByte(trail)) return 0;
  return charset_detail::kGbkTable[lead - 0x81][trail - 0x40];
}

// Reverse table, built on first use; the table has no duplicates worth choosing between, so
// the first code in byte order wins.
const std::unordered_map<uint32_t, uint16_t>& GbkReverseTable() {
  // The static local is built once, on the first call. Because emplace keeps an existing key, when
  // two byte pairs map to the same code point, the one met first in lead-then-trail order is kept.
  static const std::unordered_map<uint32_t, uint16_t> table = [] {
    std::unordered_map<uint32_t, uint16_t> t;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        uint32_t cp = GbkToCodePoint(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
        if (cp != 0) t.emplace(cp, static_cast<uint16_t>((lead << 8) | trail));
      }
    }
    return t;
  }();
  return table;
}

// Decodes one UTF-8 sequence at `i`; false (and one byte consumed) for a malformed one.
bool NextCodePoint(std::string_view utf8, size_t& i, uint32_t& cp) {
  // The caller must keep i below utf8.size(). Four-byte sequences give code points above 0xFFFF,
  // which the reverse table never holds, so they end up as '?'.
  auto b = static_cast<uint8_t>(utf8[i]);
  int extra = 0;
  if (b < 0x80) {
    cp = b;
  } else if ((b & 0xE0) == 0xC0) {
    cp = b & 0x1F;
    extra = 1;
  } else if ((b & 0xF0) == 0xE0) {
    cp = b & 0x0F;
    extra = 2;
  } else if ((b & 0xF8) == 0xF0) {
    cp = b & 0x07;
    extra = 3;
  } else {
    ++i;
    return false;
  }
  for (int k = 1; k <= extra; ++k) {
    // A continuation byte that is missing or has the wrong top bits rejects the sequence; only the
    // lead byte is consumed, so the next byte is tried again on its own.
    if (i + k >= utf8.size() || (static_cast<uint8_t>(utf8[i + k]) & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return true;
}

}  // namespace

uint32_t CharToCodePoint(TextEncoding encoding, uint8_t lead, uint8_t trail) {
  return encoding == TextEncoding::kGbk ? GbkToCodePoint(lead, trail) : SjisToCodePoint(lead, trail);
}

std::string ToUtf8(TextEncoding encoding, std::string_view text) {
  if (encoding == TextEncoding::kShiftJis) return SjisToUtf8(text);
  std::string out;
  out.reserve(text.size() * 3 / 2);
  for (size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<uint8_t>(text[i]);
    // A byte at 0x80 or above that is not a lead byte keeps cp at 0 and becomes U+FFFD. A NUL byte
    // also gives 0, but it is written as U+0000 by the test below.
    uint32_t cp = b < 0x80 ? b : 0;
    // A lead byte in the last position has no trail to read, so it becomes U+FFFD. For example,
    // 0x81 followed by "0" gives U+FFFD and then "0".
    if (IsLeadByte(encoding, b) && i + 1 < text.size()) {
      cp = GbkToCodePoint(b, static_cast<uint8_t>(text[i + 1]));
      // A byte that cannot follow stays for the next character, as a lone lead byte would.
      if (IsGbkTrailByte(static_cast<uint8_t>(text[i + 1]))) ++i;
    }
    AppendUtf8(out, cp != 0 || b == 0 ? cp : 0xFFFD);
  }
  return out;
}

std::string FromUtf8(TextEncoding encoding, std::string_view utf8) {
  if (encoding == TextEncoding::kShiftJis) return Utf8ToSjis(utf8);
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp = 0;
    // A malformed sequence costs one input byte and one '?'.
    if (!NextCodePoint(utf8, i, cp)) {
      out.push_back('?');
    } else if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (auto it = GbkReverseTable().find(cp); it != GbkReverseTable().end()) {
      out.push_back(static_cast<char>(it->second >> 8));
      out.push_back(static_cast<char>(it->second & 0xFF));
    } else {
      out.push_back('?');
    }
  }
  return out;
}

size_t PrefixLength(TextEncoding encoding, std::string_view text, size_t max) {
  size_t cut = 0;
  while (cut < text.size()) {
    // A lead byte with a byte after it counts as two bytes, so the cut never splits a pair. For
    // example, with max 3 and two pairs, the result is 2. A lead byte in the last position counts
    // as one byte.
    const size_t step = IsLeadByte(encoding, text[cut]) && cut + 1 < text.size() ? 2 : 1;
    if (cut + step > max) break;
    cut += step;
  }
  return cut;
}

std::string AsciiLower(TextEncoding encoding, std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    auto b = static_cast<uint8_t>(out[i]);
    // Skipping the byte after a lead keeps trail bytes in the 'A'-'Z' range from being lowered.
    if (IsLeadByte(encoding, b)) {
      ++i;
    } else if (b >= 'A' && b <= 'Z') {
      out[i] = static_cast<char>(b + 32);
    }
  }
  return out;
}

std::string_view EncodingName(TextEncoding encoding) { return encoding == TextEncoding::kGbk ? "gbk" : "shift_jis"; }

}  // namespace kv
