// Shift_JIS to Unicode conversion through the checked-in code page 932 table.
#include "common/sjis.h"

#include <unordered_map>

namespace kv {
namespace sjis_detail {
// Rows are the 60 lead bytes in order (0x81-0x9F, then 0xE0-0xFC) and columns are the trail bytes
// 0x40-0xFC; an entry is the code point, or 0 where the pair is no character.
extern const uint16_t kDoubleByteTable[60][189];
}

namespace {

// Gives the table row for a lead byte: 0x81 is row 0, 0x9F row 30, 0xE0 row 31 and 0xFC row 59;
// any other byte gives -1.
int LeadIndex(uint8_t lead) {
  if (lead >= 0x81 && lead <= 0x9F) return lead - 0x81;
  if (lead >= 0xE0 && lead <= 0xFC) return lead - 0xE0 + 31;
  return -1;
}

// Writes one code point as standard UTF-8 of 1 to 4 bytes; for example, U+3042 becomes E3 81 82.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Reverse table, built on first use. Several codes map to one code point (NEC and IBM
// duplicates); like Windows, prefer the first code in byte order outside the NEC-selected IBM
// rows 0xED and 0xEE, which are used only for characters that exist nowhere else.
const std::unordered_map<uint32_t, uint16_t>& ReverseTable() {
  // As a function-local static, the table is built once, on the first conversion that needs it.
  // Pass one takes every row except 0xED and 0xEE, and pass two takes only those. emplace never
  // replaces a key, so a code point already filled by an earlier pass, lead or trail keeps that
  // first code.
  static const std::unordered_map<uint32_t, uint16_t> table = [] {
    std::unordered_map<uint32_t, uint16_t> t;
    for (bool nec_selected : {false, true}) {
      for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (LeadIndex(static_cast<uint8_t>(lead)) < 0 || (lead == 0xED || lead == 0xEE) != nec_selected) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
          uint32_t cp = SjisToCodePoint(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
          if (cp != 0) t.emplace(cp, static_cast<uint16_t>((lead << 8) | trail));
        }
      }
    }
    return t;
  }();
  return table;
}

}  // namespace

// ASCII bytes are their own code points. Half-width katakana 0xA1-0xDF map in order from U+FF61,
// so 0xB1 gives U+FF71. Bytes 0x80, 0xA0 and 0xFD-0xFF have no row and give 0.
uint32_t SjisToCodePoint(uint8_t lead, uint8_t trail) {
  if (lead < 0x80) return lead;
  if (lead >= 0xA1 && lead <= 0xDF) return 0xFF61 + (lead - 0xA1);
  int index = LeadIndex(lead);
  if (index < 0 || trail < 0x40 || trail > 0xFC) return 0;
  return sjis_detail::kDoubleByteTable[index][trail - 0x40];
}

std::string SjisToUtf8(std::string_view sjis) {
  std::string out;
  // This is only a size hint: each two-byte character grows to three UTF-8 bytes.
  out.reserve(sjis.size() * 3 / 2);
  for (size_t i = 0; i < sjis.size(); ++i) {
    auto b = static_cast<uint8_t>(sjis[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      continue;
    }
    uint32_t cp = 0;
    if (IsSjisLeadByte(b)) {
      // A lead byte with a byte after it consumes both bytes even when the pair is no character,
      // giving one U+FFFD; with no byte left, cp stays 0.
      if (i + 1 < sjis.size()) {
        cp = SjisToCodePoint(b, static_cast<uint8_t>(sjis[i + 1]));
        ++i;
      }
    } else {
      cp = SjisToCodePoint(b, 0);
    }
    AppendUtf8(out, cp != 0 ? cp : 0xFFFD);
  }
  return out;
}

// Each malformed lead byte or broken sequence becomes one '?', and the walk moves on by just one
// byte, so the bytes that follow are read again as fresh starts.
std::string Utf8ToSjis(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    auto b = static_cast<uint8_t>(utf8[i]);
    uint32_t cp = 0;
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
      out.push_back('?');
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= utf8.size() || (static_cast<uint8_t>(utf8[i + k]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    }
    if (!ok) {
      out.push_back('?');
      ++i;
      continue;
    }
    i += static_cast<size_t>(extra) + 1;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp >= 0xFF61 && cp <= 0xFF9F) {
      // Half-width katakana go back to their single byte, the inverse of SjisToCodePoint.
      out.push_back(static_cast<char>(0xA1 + (cp - 0xFF61)));
    } else {
      const auto& rev = ReverseTable();
      auto it = rev.find(cp);
      if (it == rev.end()) {
        out.push_back('?');
      } else {
        out.push_back(static_cast<char>(it->second >> 8));
        out.push_back(static_cast<char>(it->second & 0xFF));
      }
    }
  }
  return out;
}

size_t SjisPrefixLength(std::string_view text, size_t max) {
  size_t cut = 0;
  while (cut < text.size()) {
    // A lead byte with no byte after it counts as one byte. Example: 'A', a two-byte character,
    // then 'B', with max 2, gives 1, since the character would end at byte 3.
    const size_t step = IsSjisLeadByte(text[cut]) && cut + 1 < text.size() ? 2 : 1;
    if (cut + step > max) break;
    cut += step;
  }
  return cut;
}

std::string SjisAsciiLower(std::string_view sjis) {
  std::string out(sjis);
  for (size_t i = 0; i < out.size(); ++i) {
    auto b = static_cast<uint8_t>(out[i]);
    if (IsSjisLeadByte(b)) {
      // Skips the trail byte, which may lie in 'A'-'Z': in the pair 0x83 0x41, the 0x41 stays as
      // it is.
      ++i;
    } else if (b >= 'A' && b <= 'Z') {
      out[i] = static_cast<char>(b + 32);
    }
  }
  return out;
}

}  // namespace kv
