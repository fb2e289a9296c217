// The line-break look-ahead over the coming bytes of a text line.
#include "text/line_breaking.h"

#include <algorithm>

#include "common/sjis.h"

namespace kv {

namespace {

// （［｛「『
constexpr SjisChar kOpening[] = {0x8169, 0x816D, 0x816F, 0x8175, 0x8177};
// 、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』
constexpr SjisChar kNoLineStart[] = {0x8141, 0x8142, 0x8143, 0x8144, 0x8145, 0x8148, 0x8149, 0x814A, 0x814B, 0x8152,
                                     0x8153, 0x8154, 0x8155, 0x8158, 0x815B, 0x816A, 0x816E, 0x8170, 0x8176, 0x8178};

}  // namespace

bool IsOpeningBracket(SjisChar c) {
  return std::find(std::begin(kOpening), std::end(kOpening), c) != std::end(kOpening);
}

bool IsNoLineStart(SjisChar c) {
  return std::find(std::begin(kNoLineStart), std::end(kNoLineStart), c) != std::end(kNoLineStart);
}

LookAhead ScanAhead(std::string_view rest) {
  LookAhead out;
  const size_t end = std::min(rest.size(), static_cast<size_t>(LookAhead::kWindowBytes));
  for (size_t i = 0; i < end;) {
    const uint8_t c = static_cast<uint8_t>(rest[i]);
    if (IsSjisLeadByte(c)) {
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
    if (!IsOpeningBracket(ahead.chars[k]) && !IsNoLineStart(ahead.chars[k + 1])) break;
    ++length;
  }
  return length;
}

}  // namespace kv
