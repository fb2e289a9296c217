// Text wrapping and the shared look of the SDL backend's panels.
#include "platform/sdl/panel.h"

#include <algorithm>

namespace kv {

namespace {

// The byte length of the UTF-8 sequence starting with `lead` (1 for a stray byte).
size_t SequenceLength(unsigned char lead) {
  // Continuation bytes (0x80 to 0xBF) fall below 0xC0 and count as 1, so a broken sequence still
  // moves the scan forward by a byte.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Grows a line one character at a time and measures the whole prefix each time. It stops at the
// first character that would overflow, then backs up to just after the last blank and drops
// trailing blanks. For example, with one pixel per character and width 5, "ab cdefg" stops at "ab
// cd", backs up to "ab " and emits "ab", then "cdefg".
void WrapParagraph(std::string_view text, int width, const MeasureFn& measure, std::vector<std::string>& out) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;     // the line is text[start, end)
    size_t last_blank = 0;  // after the last blank in the line (0: none)
    while (end < text.size()) {
      // min() keeps a sequence cut off at the end of the text from reaching past it.
      const size_t next = std::min(text.size(), end + SequenceLength(static_cast<unsigned char>(text[end])));
      // The `end > start` test lets a line always take at least one character, so a single
      // character wider than `width` still advances the scan instead of looping forever.
      if (end > start && measure(text.substr(start, next - start)) > width) break;
      if (text[end] == ' ') last_blank = next;
      end = next;
    }
    // Backs up only when the line was cut short. last_blank stays 0 when no blank was seen, and 0
    // is never greater than start, so the line then breaks between characters.
    if (end < text.size() && last_blank > start) end = last_blank;
    std::string line(text.substr(start, end - start));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out.push_back(std::move(line));
    // Leading blanks of the next line are skipped only after a break at a blank. A line broken
    // mid-word keeps whatever follows.
    start = end;
    while (start < text.size() && text[start] == ' ' && end == last_blank) ++start;
  }
}

}  // namespace

// Each '\n' ends a paragraph and one '\r' before it is dropped. An empty paragraph still yields
// one empty line, so "" gives one line, and "a\n" gives "a" followed by an empty line.
std::vector<std::string> WrapText(std::string_view utf8, int width, const MeasureFn& measure) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t nl = utf8.find('\n', start);
    std::string_view para = utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    if (para.empty()) {
      lines.emplace_back();
    } else {
      // A width of zero or less is treated as 1.
      WrapParagraph(para, std::max(width, 1), measure, lines);
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

void DrawPanelButton(Canvas& c, const PanelButton& b, bool focused, bool pressed, int line_height,
                     const MeasureFn& measure) {
  using namespace panel_colours;
  c.Fill(b.rect, focused ? kFocus : kFace);
  c.Frame(b.rect, pressed ? kText : kEdge);
  // The label is centred in the rectangle, and a pressed button shifts its text one pixel right
  // and down.
  const int tx = b.rect.x + (b.rect.w - measure(b.label)) / 2 + (pressed ? 1 : 0);
  const int ty = b.rect.y + (b.rect.h - line_height) / 2 + (pressed ? 1 : 0);
  c.Text(b.label, tx, ty, focused ? kFocusText : kText);
}

MenuRect DrawPanelFrame(Canvas& c, const MenuRect& bounds, std::string_view title_utf8, int line_height) {
  using namespace panel_colours;
  c.Fill(bounds, kFace);
  // The title bar is the line height plus 8, and the title is drawn at +4, which leaves 4 pixels
  // above and below it.
  const int title_h = line_height + 8;
  c.Fill({bounds.x, bounds.y, bounds.w, title_h}, kTitle);
  c.Line(bounds.x, bounds.y + title_h - 1, bounds.x + bounds.w - 1, bounds.y + title_h - 1, kEdge);
  c.Frame(bounds, kGrey);
  // The clip keeps a long title inside the frame's side edges.
  c.Clip({bounds.x + 1, bounds.y, bounds.w - 2, title_h});
  c.Text(title_utf8, bounds.x + 8, bounds.y + 4, kText);
  c.ClearClip();
  return {bounds.x, bounds.y + title_h, bounds.w, bounds.h - title_h};
}

}  // namespace kv
