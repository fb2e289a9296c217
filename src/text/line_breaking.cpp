// The line-break look-ahead over the coming bytes of a text line.
#include "text/line_breaking.h"

#include <algorithm>

#include "common/charset.h"

namespace kv {

namespace {

// The list holds characters as byte pairs, so a lone last byte is never compared; an empty list
// matches nothing.
bool ListHas(const std::string& list, SjisChar c) {
  for (size_t k = 0; k + 1 < list.size(); k += 2) {
    if (MakeSjisChar(static_cast<uint8_t>(list[k]), static_cast<uint8_t>(list[k + 1])) == c) return true;
  }
  return false;
}

}  // namespace

const KinsokuLists& KinsokuLists::Defaults(TextEncoding encoding) {
  // （［｛「『 and 、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』
  static const KinsokuLists sjis{"\x81\x69\x81\x6D\x81\x6F\x81\x75\x81\x77",
                                 "\x81\x41\x81\x42\x81\x43\x81\x44\x81\x45\x81\x48\x81\x49\x81\x4A\x81\x4B\x81\x52"
                                 "\x81\x53\x81\x54\x81\x55\x81\x58\x81\x5B\x81\x6A\x81\x6E\x81\x70\x81\x76\x81\x78"};
  // The same rules for GBK text: （［｛「『《“‘〈【 and 、。，．·？！：；）］｝」』》”’〉】…
  static const KinsokuLists gbk{"\xA3\xA8\xA3\xDB\xA3\xFB\xA1\xB8\xA1\xBA\xA1\xB6\xA1\xB0\xA1\xAE\xA1\xB4\xA1\xBE",
                                "\xA1\xA2\xA1\xA3\xA3\xAC\xA3\xAE\xA1\xA4\xA3\xBF\xA3\xA1\xA3\xBA\xA3\xBB\xA3\xA9"
                                "\xA3\xDD\xA3\xFD\xA1\xB9\xA1\xBB\xA1\xB7\xA1\xB1\xA1\xAF\xA1\xB5\xA1\xBF\xA1\xAD"};
  // Any encoding other than GBK gets the Shift_JIS lists.
  return encoding == TextEncoding::kGbk ? gbk : sjis;
}

// An opening bracket is whatever the no_line_end list holds, so `setkinsoku` and `addkinsoku`
// changes apply here too.
bool IsOpeningBracket(SjisChar c, const KinsokuLists& lists) { return ListHas(lists.no_line_end, c); }

bool IsNoLineStart(SjisChar c, const KinsokuLists& lists) { return ListHas(lists.no_line_start, c); }

void AddKinsokuCharacters(std::string& list, std::string_view sjis, TextEncoding encoding) {
  for (size_t k = 0; k < sjis.size();) {
    // A lead byte with no byte after it is dropped, so the list only ever grows by whole pairs.
    if (IsLeadByte(encoding, static_cast<uint8_t>(sjis[k])) && k + 1 < sjis.size()) {
      list.append(sjis.substr(k, 2));
      k += 2;
    } else {
      ++k;
    }
  }
}

LookAhead ScanAhead(std::string_view rest, TextEncoding encoding) {
  LookAhead out;
  out.encoding = encoding;
  // Each stored character uses two bytes of the window, so 128 bytes fill at most the 64 slots of
  // `chars`.
  const size_t end = std::min(rest.size(), static_cast<size_t>(LookAhead::kWindowBytes));
  for (size_t i = 0; i < end;) {
    const uint8_t c = static_cast<uint8_t>(rest[i]);
    if (IsLeadByte(encoding, c)) {
      // A lead byte in the last place of the window has no trail byte to pair with.
      if (i + 1 >= end) break;
      out.chars[out.count++] = MakeSjisChar(c, static_cast<uint8_t>(rest[i + 1]));
      i += 2;
      continue;
    }
    // Single-byte bytes are passed over; only a wait mark seen before the first double-byte
    // character counts.
    if ((c == '@' || c == '\\') && out.count == 0) out.wait_before_next = true;
    ++i;
  }
  return out;
}

// Starts at 1 for the next character and grows while a pair is joined. For example, 「, あ, い gives
// 2: 「 opens, but あ neither opens nor is followed by closing punctuation. With fewer than two
// characters the result is 1.
int GroupLength(const LookAhead& ahead, const KinsokuLists& lists) {
  int length = 1;
  for (int k = 0; ahead.count - k >= 2; ++k) {
    if (!IsOpeningBracket(ahead.chars[k], lists) && !IsNoLineStart(ahead.chars[k + 1], lists)) break;
    ++length;
  }
  return length;
}

}  // namespace kv
