// Layout and behaviour of the SDL backend's message box.
#include "platform/sdl/message_box_panel.h"

#include <algorithm>

namespace kv {

namespace {

constexpr int kScrollBarW = 12;
constexpr int kMargin = 8;  // kept free around the box inside the window

// Caller-given labels win; otherwise each kind has fixed labels, and an unlisted kind gets a lone
// OK, so the list is never empty.
std::vector<std::string> ButtonLabels(MessageBoxButtons kind, const std::vector<std::string>& labels) {
  if (!labels.empty()) return labels;
  switch (kind) {
    case MessageBoxButtons::kOk: return {"OK"};
    case MessageBoxButtons::kOkCancel: return {"OK", "キャンセル"};
    case MessageBoxButtons::kYesNo: return {"はい(Y)", "いいえ(N)"};
  }
  return {"OK"};
}

int ButtonWidth(const std::string& label, const MeasureFn& measure) {
  // Buttons are at least kButtonW wide: a label measuring 70 gives 94, one measuring 40 gives 88.
  return std::max(MessageBoxPanel::kButtonW, measure(label) + 24);
}

int WidestLine(const std::string& text, const MeasureFn& measure) {
  int widest = 0;
  size_t start = 0;
  for (;;) {
    const size_t nl = text.find('\n', start);
    // With no newline left, substr takes the rest of the text, so the last line (or an empty text)
    // is measured too.
    widest = std::max(widest, measure(std::string_view(text).substr(start, nl == std::string::npos ? nl : nl - start)));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return widest;
}

int ButtonsWidth(MessageBoxButtons kind, const std::vector<std::string>& labels, const MeasureFn& measure) {
  int total = 0;
  for (const std::string& l : ButtonLabels(kind, labels)) total += ButtonWidth(l, measure) + MessageBoxPanel::kPad;
  // The pad goes only between buttons: two buttons of 88 give 88 + 12 + 88 = 188.
  return total - MessageBoxPanel::kPad;
}

}  // namespace

void MessageBoxPanel::PreferredSize(const std::string& title, const std::string& text, MessageBoxButtons buttons,
                                    const MeasureFn& measure, int line_height, int& w, int& h,
                                    const std::vector<std::string>& labels) {
  // Unlike the constructor, this caps the text's width at 560, so wider lines are wrapped.
  const int content =
      std::max({std::min(WidestLine(text, measure), 560), ButtonsWidth(buttons, labels, measure), measure(title) + 16});
  w = std::max(kMinWidth, content + 2 * kPad);
  const int lines = static_cast<int>(WrapText(text, w - 2 * kPad, measure).size());
  // Title bar, pad, at most 30 text lines, pad, button row, pad: a line height of 14 and 3 lines
  // give 22 + 12 + 42 + 12 + 24 + 12 = 124.
  h = (line_height + 8) + kPad + std::min(lines, 30) * line_height + kPad + (line_height + 10) + kPad;
}

MessageBoxPanel::MessageBoxPanel(std::string title, std::string text, MessageBoxButtons buttons, MeasureFn measure,
                                 int line_height, int window_w, int window_h, std::vector<std::string> labels)
    : title_(std::move(title)), kind_(buttons), measure_(std::move(measure)), line_h_(std::max(line_height, 1)) {
  const int title_h = line_h_ + 8;
  const int button_h = line_h_ + 10;
  const int max_w = std::max(window_w - 2 * kMargin, 120);
  const int content =
      std::max({WidestLine(text, measure_), ButtonsWidth(kind_, labels, measure_), measure_(title_) + 16});
  // The lower bound is min(kMinWidth, max_w) so it never exceeds the upper one, as std::clamp
  // requires: a 200-wide window gives 184 for both.
  const int box_w = std::clamp(content + 2 * kPad, std::min(kMinWidth, max_w), max_w);
  // Room for text: the window less the box's title, buttons and padding.
  const int room = std::max(window_h - 2 * kMargin - title_h - button_h - 3 * kPad, line_h_);
  const int fit = std::max(room / line_h_, 1);
  int text_w = box_w - 2 * kPad;
  lines_ = WrapText(text, text_w, measure_);
  // Only when the text overflows is it wrapped again, narrower, leaving a column for the scroll
  // bar drawn beside the text area.
  if (static_cast<int>(lines_.size()) > fit) {  // a scroll bar takes its column from the text
    text_w -= kScrollBarW + 4;
    lines_ = WrapText(text, text_w, measure_);
  }
  visible_lines_ = std::min(static_cast<int>(lines_.size()), fit);
  const int box_h = title_h + kPad + visible_lines_ * line_h_ + kPad + button_h + kPad;
  // Clamped to 0 so the title bar never leaves the top of the window.
  bounds_ = {(window_w - box_w) / 2, std::max((window_h - box_h) / 2, 0), box_w, box_h};
  text_area_ = {bounds_.x + kPad, bounds_.y + title_h + kPad, text_w, visible_lines_ * line_h_};
  // The buttons are centred as a group, spaced by kPad.
  int x = bounds_.x + (box_w - ButtonsWidth(kind_, labels, measure_)) / 2;
  const int y = bounds_.y + box_h - kPad - button_h;
  for (const std::string& label : ButtonLabels(kind_, labels)) {
    const int w = ButtonWidth(label, measure_);
    buttons_.push_back({label, {x, y, w, button_h}});
    x += w + kPad;
  }
}

MessageBoxAnswer MessageBoxPanel::AnswerOf(int index) const {
  switch (kind_) {
    case MessageBoxButtons::kOk: return MessageBoxAnswer::kOk;
    case MessageBoxButtons::kOkCancel: return index == 0 ? MessageBoxAnswer::kOk : MessageBoxAnswer::kCancel;
    case MessageBoxButtons::kYesNo: return index == 0 ? MessageBoxAnswer::kYes : MessageBoxAnswer::kNo;
  }
  return MessageBoxAnswer::kOk;
}

// The last button is Cancel, No, or the lone OK.
PanelResult MessageBoxPanel::Dismiss() const { return {true, static_cast<int>(buttons_.size()) - 1, true}; }

bool MessageBoxPanel::ScrollBy(int lines) {
  // The highest first line that still fills the view: 40 lines with 10 visible give 30.
  const int last = std::max(static_cast<int>(lines_.size()) - visible_lines_, 0);
  const int to = std::clamp(first_line_ + lines, 0, last);
  // False tells the caller nothing moved and no redraw is needed.
  if (to == first_line_) return false;
  first_line_ = to;
  return true;
}

PanelResult MessageBoxPanel::KeyDown(int key) {
  PanelResult r;
  const int count = static_cast<int>(buttons_.size());
  switch (key) {
    case vk::kReturn:
    case vk::kSpace: return Choose(focus_);
    case vk::kEscape: return Dismiss();
    case vk::kLeft:
      r.redraw = focus_ > 0;
      focus_ = std::max(focus_ - 1, 0);
      return r;
    case vk::kRight:
      r.redraw = focus_ < count - 1;
      focus_ = std::min(focus_ + 1, count - 1);
      return r;
    case vk::kTab:
      // Tab wraps from the last button to the first.
      focus_ = (focus_ + 1) % count;
      r.redraw = count > 1;
      return r;
    case vk::kUp: r.redraw = ScrollBy(-1); return r;
    case vk::kDown: r.redraw = ScrollBy(1); return r;
    // A page is one line less than the view, keeping one line of context.
    case vk::kPrior: r.redraw = ScrollBy(-std::max(visible_lines_ - 1, 1)); return r;
    case vk::kNext: r.redraw = ScrollBy(std::max(visible_lines_ - 1, 1)); return r;
    // Scrolling by the whole line count is clamped to the top or bottom.
    case vk::kHome: r.redraw = ScrollBy(-static_cast<int>(lines_.size())); return r;
    case vk::kEnd: r.redraw = ScrollBy(static_cast<int>(lines_.size())); return r;
    case 'Y':
      if (kind_ == MessageBoxButtons::kYesNo) return Choose(0);
      return r;
    case 'N':
      if (kind_ == MessageBoxButtons::kYesNo) return Choose(1);
      return r;
    default: return r;
  }
}

int MessageBoxPanel::ButtonAt(int x, int y) const {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    if (buttons_[i].rect.Contains(x, y)) return static_cast<int>(i);
  }
  return -1;
}

PanelResult MessageBoxPanel::MouseDown(int x, int y) {
  PanelResult r;
  const int hit = ButtonAt(x, y);
  if (hit >= 0) {
    // A press only marks and focuses the button; it is chosen on release over the same button.
    pressed_ = focus_ = hit;
    r.redraw = true;
    return r;
  }
  if (scrolls()) {
    const MenuRect bar{text_area_.x + text_area_.w + 4, text_area_.y, kScrollBarW, text_area_.h};
    if (bar.Contains(x, y)) {
      const int page = std::max(visible_lines_ - 1, 1);
      // A click in the bar's upper half pages up, in the lower half pages down.
      r.redraw = ScrollBy(y < bar.y + bar.h / 2 ? -page : page);
    }
  }
  return r;
}

PanelResult MessageBoxPanel::MouseUp(int x, int y) {
  const int was = pressed_;
  pressed_ = -1;
  if (was >= 0 && ButtonAt(x, y) == was) return Choose(was);
  // A release away from the pressed button cancels it, with a redraw if a button had been shown
  // pressed.
  return {false, 0, was >= 0};
}

PanelResult MessageBoxPanel::Wheel(int notches) {
  PanelResult r;
  // One notch scrolls three lines; a positive count scrolls up.
  r.redraw = ScrollBy(-3 * notches);
  return r;
}

void MessageBoxPanel::Draw(Canvas& c) const {
  using namespace panel_colours;
  DrawPanelFrame(c, bounds_, title_, line_h_);
  c.Clip(text_area_);
  for (int i = 0; i < visible_lines_; ++i) {
    const size_t line = static_cast<size_t>(first_line_ + i);
    if (line < lines_.size()) c.Text(lines_[line], text_area_.x, text_area_.y + i * line_h_, kText);
  }
  c.ClearClip();
  if (scrolls()) {
    const MenuRect bar{text_area_.x + text_area_.w + 4, text_area_.y, kScrollBarW, text_area_.h};
    c.Fill(bar, kWhite);
    c.Frame(bar, kEdge);
    const int total = static_cast<int>(lines_.size());
    // Thumb height is proportional to the visible share, at least 8: a bar of 100 showing 10 of 40
    // lines gives 25.
    const int thumb_h = std::max(bar.h * visible_lines_ / total, 8);
    // The thumb moves in proportion to the first line over the last possible one; the max keeps
    // the divisor above zero.
    const int thumb_y = bar.y + (bar.h - thumb_h) * first_line_ / std::max(total - visible_lines_, 1);
    c.Fill({bar.x + 2, thumb_y, bar.w - 4, thumb_h}, kGrey);
  }
  for (size_t i = 0; i < buttons_.size(); ++i) {
    DrawPanelButton(c, buttons_[i], focus_ == static_cast<int>(i), pressed_ == static_cast<int>(i), line_h_, measure_);
  }
}

}  // namespace kv
