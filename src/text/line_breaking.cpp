// The line-break look-ahead over the coming bytes of a text line.
#include "text/line_breaking.h"

#include <algorithm>

#include "common/charset.h"

namespace kv {

namespace {

// （［｛「『
constexpr SjisChar kOpening[] = {0x8169, 0x816D, 0x816F, 0x8175, 0x8177};
// 、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』
constexpr SjisChar kNoLineStart[] = {0x8141, 0x8142, 0x8143, 0x8144, 0x8145, 0x8148, 0x8149, 0x814A, 0x814B, 0x8152,
                                     0x8153, 0x8154, 0x8155, 0x8158, 0x815B, 0x816A, 0x816E, 0x8170, 0x8176, 0x8178};
// The same rules for GBK text: （［｛「『《“‘〈【 and 、。，．·？！：；）］｝」』》”’〉】…
constexpr SjisChar kGbkOpening[] = {0xA3A8, 0xA3DB, 0xA3FB, 0xA1B8, 0xA1BA, 0xA1B6, 0xA1B0, 0xA1AE, 0xA1B4, 0xA1BE};
constexpr SjisChar kGbkNoLineStart[] = {0xA1A2, 0xA1A3, 0xA3AC, 0xA3AE, 0xA1A4, 0xA3BF, 0xA3A1, 0xA3BA, 0xA3BB, 0xA3A9,
                                        0xA3DD, 0xA3FD, 0xA1B9, 0xA1BB, 0xA1B7, 0xA1B1, 0xA1AF, 0xA1B5, 0xA1BF, 0xA1AD};

template <size_t N>
bool In(const SjisChar (&set)[N], SjisChar c) {
  return std::find(std::begin(set), std::end(set), c) != std::end(set);
}

}  // namespace

bool IsOpeningBracket(SjisChar c, TextEncoding encoding) {
  return encoding == TextEncoding::kGbk ? In(kGbkOpening, c) : In(kOpening, c);
}

bool IsNoLineStart(SjisChar c, TextEncoding encoding) {
  return encoding == TextEncoding::kGbk ? In(kGbkNoLineStart, c) : In(kNoLineStart, c);
}

LookAhead ScanAhead(std::string_view rest, TextEncoding encoding) {
  LookAhead out;
  out.encoding = encoding;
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
    if ((c == '@' || c == '\\') && out.count == 0) out.wait_before_next = true;
    ++i;
  }
  return out;
}

int GroupLength(const LookAhead& ahead) {
  int length = 1;
  for (int k = 0; ahead.count - k >= 2; ++k) {
    if (!IsOpeningBracket(ahead.chars[k], ahead.encoding) && !IsNoLineStart(ahead.chars[k + 1], ahead.encoding)) break;
    ++length;
  }
  return length;
}

}  // namespace kv
