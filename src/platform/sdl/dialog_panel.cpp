// Layout and behaviour of the SDL backend's settings and input dialogs.
#include "platform/sdl/dialog_panel.h"

#include <algorithm>

namespace kv {

namespace {

// Spacing and sizes in pixels, shared by the layout in the constructor and by Draw.
constexpr int kPad = 12;
constexpr int kTrackThickness = 20;
constexpr int kVerticalTrackLength = 120;
constexpr int kHorizontalTrackLength = 260;
constexpr int kColumnW = 80;
constexpr int kButtonW = 88;
// The list never grows taller than this many rows; Draw scrolls longer lists.
constexpr int kMaxListRows = 6;

// Removes one whole UTF-8 character: continuation bytes (10xxxxxx) are popped until a lead or
// ASCII byte has gone too. For "é" (C3 A9) it pops A9, then C3, and stops.
void PopLastCharacter(std::string& utf8) {
  while (!utf8.empty()) {
    const auto c = static_cast<unsigned char>(utf8.back());
    utf8.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

}  // namespace

// Lays every control out with the box's top-left at (0, 0), growing `y` downwards and `content_w`
// to the widest control, then centres the box in the window and shifts the controls by the box
// origin.
DialogPanel::DialogPanel(const DialogRequest& r, const DialogValues& v, MeasureFn measure, int line_height,
                         int window_w, int window_h)
    : title_(r.title_sjis), message_(r.message_sjis), measure_(std::move(measure)), line_h_(std::max(line_height, 1)) {
  const int title_h = line_h_ + 8;
  const int button_h = line_h_ + 10;
  // Content size first, at the origin; moved to the centre below.
  int y = title_h + kPad;
  // The box is at least 260 wide, or the title plus 32.
  int content_w = std::max(260, measure_(title_) + 32);
  std::vector<MenuRect> rows;
  if (!message_.empty()) {
    // A long message is wrapped to the content width; it widens the box by at most 480, though the
    // title may already have made it wider.
    content_w = std::max(content_w, std::min(measure_(message_), 480));
    y += static_cast<int>(WrapText(message_, content_w, measure_).size()) * line_h_ + kPad / 2;
  }
  // The first slider alone decides the layout, and every slider is laid out that way.
  const bool vertical = !r.sliders.empty() && r.sliders[0].vertical;
  for (size_t i = 0; i < r.sliders.size(); ++i) {
    const DialogSlider& s = r.sliders[i];
    Slider out;
    out.label = s.label_sjis;
    out.left_end = s.left_end_sjis;
    out.right_end = s.right_end_sjis;
    out.minimum = s.minimum;
    // A maximum below the minimum is raised to it; a slider with no value given opens at its
    // minimum.
    out.maximum = std::max(s.minimum, s.maximum);
    out.value = std::clamp(i < v.sliders.size() ? v.sliders[i] : s.minimum, out.minimum, out.maximum);
    out.enabled = s.enabled;
    out.vertical = s.vertical;
    sliders_.push_back(out);
  }
  if (vertical) {
    // Columns side by side: label, track, value.
    const int columns_w = static_cast<int>(sliders_.size()) * kColumnW;
    content_w = std::max(content_w, columns_w);
    for (size_t i = 0; i < sliders_.size(); ++i) {
      // `cx` is the centre of column i, the columns being centred in the content. With two sliders
      // and content 260 wide: columns 160, offset 50, first centre 12 + 50 + 40 = 102, so its
      // track starts at 92.
      const int cx = kPad + (content_w - columns_w) / 2 + static_cast<int>(i) * kColumnW + kColumnW / 2;
      sliders_[i].track = {cx - kTrackThickness / 2, y + line_h_ + 4, kTrackThickness, kVerticalTrackLength};
    }
    // One band for all vertical sliders: label line, gap, track, gap, value line, padding.
    y += line_h_ + 4 + kVerticalTrackLength + 4 + line_h_ + kPad;
  } else {
    content_w = std::max(content_w, kHorizontalTrackLength);
    for (Slider& s : sliders_) {
      s.track = {kPad + (content_w - kHorizontalTrackLength) / 2, y + line_h_ + 4, kHorizontalTrackLength,
                 kTrackThickness};
      // Each horizontal slider has its own band: label, track, then the end labels and value
      // beneath it.
      y += line_h_ + 4 + kTrackThickness + 2 + line_h_ + kPad;
    }
  }
  if (r.kind == DialogKind::kInput) {
    has_edit_ = true;
    text_ = v.text_sjis;
    // The edit defaults to 300 wide and is never shorter than a line plus 8.
    const int w = r.edit_width_px > 0 ? r.edit_width_px : 300;
    const int h = std::max(r.edit_height_px, line_h_ + 8);
    content_w = std::max(content_w, w);
    edit_ = {kPad, y, w, h};
    y += h + kPad;
  }
  choices_ = r.choices_sjis;
  // With no choices the choice stays 0.
  choice_ = std::clamp(v.choice, 0, std::max(static_cast<int>(choices_.size()) - 1, 0));
  if (!choices_.empty()) {
    for (const std::string& c : choices_) content_w = std::max(content_w, measure_(c) + 16);
    const int rows_shown = std::min(static_cast<int>(choices_.size()), kMaxListRows);
    // Height is the rows shown, each a line plus 4, plus 2 for the frame lines.
    list_ = {kPad, y, content_w, rows_shown * (line_h_ + 4) + 2};
    y += list_.h + kPad;
  }
  // An OK button always exists and Cancel only when it has a label, so button index 1 is always
  // Cancel; the key and mouse handlers map index 1 to kCancel and every other button to kAccept.
  std::vector<std::string> labels = {r.ok_label_sjis.empty() ? std::string("OK") : r.ok_label_sjis};
  if (!r.cancel_label_sjis.empty()) labels.push_back(r.cancel_label_sjis);
  int buttons_w = 0;
  // Each button is at least kButtonW wide, or its text plus 24, with kPad between buttons; the pad
  // after the last is taken off again.
  for (const std::string& l : labels) buttons_w += std::max(kButtonW, measure_(l) + 24) + kPad;
  buttons_w -= kPad;
  content_w = std::max(content_w, buttons_w);
  // The box is narrowed to the window minus 16 (never below 120), so content can be wider than the
  // box; the height is not limited, and a box taller than the window is pinned to the top.
  const int box_w = std::min(content_w + 2 * kPad, std::max(window_w - 16, 120));
  const int box_h = y + button_h + kPad;
  const int ox = (window_w - box_w) / 2, oy = std::max((window_h - box_h) / 2, 0);
  bounds_ = {ox, oy, box_w, box_h};
  // Buttons are placed at their final position straight away, so they are not shifted with the
  // other controls.
  int bx = ox + (box_w - buttons_w) / 2;
  for (const std::string& l : labels) {
    const int w = std::max(kButtonW, measure_(l) + 24);
    buttons_.push_back({l, {bx, oy + y, w, button_h}});
    bx += w + kPad;
  }
  auto move = [&](MenuRect& m) {
    m.x += ox;
    m.y += oy;
  };
  for (Slider& s : sliders_) move(s.track);
  if (has_edit_) move(edit_);
  if (!choices_.empty()) move(list_);
  // The focus starts on the first control that takes input.
  focus_ = 0;
  while (focus_ < static_cast<int>(sliders_.size()) && !sliders_[static_cast<size_t>(focus_)].enabled) ++focus_;
}

// The focus index runs over this many slots, in the order given in the header.
int DialogPanel::ControlCount() const {
  return static_cast<int>(sliders_.size()) + (has_edit_ ? 1 : 0) + (choices_.empty() ? 0 : 1) +
         static_cast<int>(buttons_.size());
}

// Two sliders, an edit, no list, OK and Cancel give 5 controls with buttons from 3, so focus 4 is
// button 1 (Cancel).
int DialogPanel::ButtonIndex(int focus) const {
  const int first = ControlCount() - static_cast<int>(buttons_.size());
  return focus >= first ? focus - first : -1;
}

DialogValues DialogPanel::Values() const {
  DialogValues v;
  for (const Slider& s : sliders_) v.sliders.push_back(s.value);
  v.text_sjis = text_;
  v.choice = choice_;
  return v;
}

// Clamps first, so out-of-range keys and points stop at the ends; a disabled or unchanged slider
// reports no change, and a real change sets the flag TakeChanged hands out.
bool DialogPanel::SetSlider(size_t i, int value) {
  Slider& s = sliders_[i];
  value = std::clamp(value, s.minimum, s.maximum);
  if (!s.enabled || value == s.value) return false;
  s.value = value;
  changed_ = true;
  return true;
}

// Maps a point on the track to a value, rounding to the nearest. A track 260 wide (length 259) for
// 0..100 clicked 130 pixels in gives (130 * 100 + 129) / 259 = 50.
bool DialogPanel::SliderFromPoint(size_t i, int x, int y) {
  const Slider& s = sliders_[i];
  const int range = s.maximum - s.minimum;
  // Vertical sliders have their highest value at the top.
  const int along = s.vertical ? s.track.h - 1 - (y - s.track.y) : x - s.track.x;
  const int length = std::max((s.vertical ? s.track.h : s.track.w) - 1, 1);
  const int value = s.minimum + (std::clamp(along, 0, length) * range + length / 2) / length;
  return SetSlider(i, value);
}

PanelResult DialogPanel::KeyDown(int key) {
  PanelResult r;
  const int count = ControlCount();
  // Enter accepts from any control except the Cancel button.
  if (key == vk::kReturn) {
    const int b = ButtonIndex(focus_);
    return {true, b == 1 ? kCancel : kAccept, true};
  }
  if (key == vk::kEscape) return {true, kCancel, true};
  if (key == vk::kTab) {
    // Tab moves forward and wraps, skipping disabled sliders; it always stops, since the buttons
    // are never skipped.
    do {
      focus_ = (focus_ + 1) % count;
    } while (focus_ < static_cast<int>(sliders_.size()) && !sliders_[static_cast<size_t>(focus_)].enabled);
    r.redraw = true;
    return r;
  }
  if (focus_ < static_cast<int>(sliders_.size())) {
    const size_t i = static_cast<size_t>(focus_);
    const Slider& s = sliders_[i];
    // A page is a tenth of the range, at least 1: 10 for 0..100.
    const int page = std::max((s.maximum - s.minimum) / 10, 1);
    int delta = 0;
    if (key == vk::kRight || key == vk::kUp) delta = 1;
    if (key == vk::kLeft || key == vk::kDown) delta = -1;
    if (key == vk::kPrior) delta = page;
    if (key == vk::kNext) delta = -page;
    if (key == vk::kHome) r.redraw = SetSlider(i, s.minimum);
    if (key == vk::kEnd) r.redraw = SetSlider(i, s.maximum);
    if (delta != 0) r.redraw = SetSlider(i, s.value + delta);
    return r;
  }
  int at = focus_ - static_cast<int>(sliders_.size());
  // The post-decrement makes `at` 0 for the list whether or not an edit comes before it.
  if (has_edit_ && at-- == 0) {
    if (key == vk::kBack && !text_.empty()) {
      PopLastCharacter(text_);
      r.redraw = true;
    }
    return r;
  }
  if (!choices_.empty() && at == 0) {
    const int before = choice_;
    // The list moves one row at a time and does not wrap.
    if (key == vk::kUp) choice_ = std::max(choice_ - 1, 0);
    if (key == vk::kDown) choice_ = std::min(choice_ + 1, static_cast<int>(choices_.size()) - 1);
    r.redraw = before != choice_;
    return r;
  }
  const int b = ButtonIndex(focus_);
  // Space presses the focused button; Left and Right move between buttons only, stopping at the
  // first and last.
  if (b >= 0 && key == vk::kSpace) return {true, b == 1 ? kCancel : kAccept, true};
  if (b >= 0 && (key == vk::kLeft || key == vk::kRight)) {
    const int first = count - static_cast<int>(buttons_.size());
    focus_ = std::clamp(focus_ + (key == vk::kRight ? 1 : -1), first, count - 1);
    r.redraw = true;
  }
  return r;
}

PanelResult DialogPanel::TextInput(const std::string& utf8) {
  PanelResult r;
  // Typed text reaches only the edit, and only while it has the focus.
  if (!has_edit_ || focus_ != static_cast<int>(sliders_.size())) return r;
  for (char c : utf8) {
    // Input holding any byte below 0x20 is dropped whole.
    if (static_cast<unsigned char>(c) < 0x20) return r;  // control characters are keys, not text
  }
  text_ += utf8;
  r.redraw = true;
  return r;
}

PanelResult DialogPanel::MouseDown(int x, int y) {
  PanelResult r;
  for (size_t i = 0; i < sliders_.size(); ++i) {
    const MenuRect& t = sliders_[i].track;
    // A slider can be grabbed up to 4 pixels outside its track on every side.
    const MenuRect grab{t.x - 4, t.y - 4, t.w + 8, t.h + 8};
    if (sliders_[i].enabled && grab.Contains(x, y)) {
      focus_ = static_cast<int>(i);
      dragging_ = static_cast<int>(i);
      // A press both focuses the slider and sets its value; MouseMove goes on setting it until the
      // button is released.
      SliderFromPoint(i, x, y);
      r.redraw = true;
      return r;
    }
  }
  if (has_edit_ && edit_.Contains(x, y)) {
    focus_ = static_cast<int>(sliders_.size());
    r.redraw = true;
    return r;
  }
  if (!choices_.empty() && list_.Contains(x, y)) {
    focus_ = static_cast<int>(sliders_.size()) + (has_edit_ ? 1 : 0);
    // Rows are a line plus 4 high, below the list's one-pixel top frame line; the result is
    // clamped to the choices.
    const int row = (y - list_.y - 1) / (line_h_ + 4);
    choice_ = std::clamp(row, 0, static_cast<int>(choices_.size()) - 1);
    r.redraw = true;
    return r;
  }
  for (size_t i = 0; i < buttons_.size(); ++i) {
    if (buttons_[i].rect.Contains(x, y)) {
      // A press only marks the button; MouseUp decides whether it is chosen.
      pressed_ = static_cast<int>(i);
      focus_ = ControlCount() - static_cast<int>(buttons_.size()) + static_cast<int>(i);
      r.redraw = true;
    }
  }
  return r;
}

PanelResult DialogPanel::MouseMove(int x, int y) {
  PanelResult r;
  // The drag follows the mouse even off the track, since SliderFromPoint clamps the point to it.
  if (dragging_ >= 0) r.redraw = SliderFromPoint(static_cast<size_t>(dragging_), x, y);
  return r;
}

PanelResult DialogPanel::MouseUp(int x, int y) {
  PanelResult r;
  dragging_ = -1;
  const int was = pressed_;
  pressed_ = -1;
  // A button answers only when released over the button that was pressed; a release elsewhere just
  // drops the press.
  if (was >= 0 && buttons_[static_cast<size_t>(was)].rect.Contains(x, y)) {
    return {true, was == 1 ? kCancel : kAccept, true};
  }
  r.redraw = was >= 0;
  return r;
}

void DialogPanel::Draw(Canvas& c) const {
  using namespace panel_colours;
  // DrawPanelFrame draws the box and title and returns the body area below the title.
  const MenuRect body = DrawPanelFrame(c, bounds_, title_, line_h_);
  int y = body.y + kPad;
  if (!message_.empty()) {
    for (const std::string& line : WrapText(message_, bounds_.w - 2 * kPad, measure_)) {
      c.Text(line, bounds_.x + kPad, y, kText);
      y += line_h_;
    }
  }
  for (size_t i = 0; i < sliders_.size(); ++i) {
    const Slider& s = sliders_[i];
    const bool focused = focus_ == static_cast<int>(i);
    const PanelColour ink = s.enabled ? kText : kGrey;
    const MenuRect& t = s.track;
    const int range = std::max(s.maximum - s.minimum, 1);
    if (s.vertical) {
      c.Text(s.label, t.x + t.w / 2 - measure_(s.label) / 2, t.y - line_h_ - 4, ink);
      c.Fill({t.x + t.w / 2 - 2, t.y, 4, t.h}, kEdge);
      // The minimum sits at the bottom pixel of the track and the maximum at the top; `range` is
      // at least 1, so a slider whose minimum equals its maximum does not divide by zero.
      const int thumb_y = t.y + (t.h - 1) - (s.value - s.minimum) * (t.h - 1) / range;
      // Thumb colour: focus colour when focused, grey when enabled, edge colour when disabled.
      c.Fill({t.x, thumb_y - 4, t.w, 8}, focused ? kFocus : s.enabled ? kGrey : kEdge);
      const std::string value = std::to_string(s.value);
      c.Text(value, t.x + t.w / 2 - measure_(value) / 2, t.y + t.h + 4, ink);
    } else {
      c.Text(s.label, t.x, t.y - line_h_ - 4, ink);
      c.Fill({t.x, t.y + t.h / 2 - 2, t.w, 4}, kEdge);
      const int thumb_x = t.x + (s.value - s.minimum) * (t.w - 1) / range;
      c.Fill({thumb_x - 4, t.y, 8, t.h}, focused ? kFocus : s.enabled ? kGrey : kEdge);
      c.Text(s.left_end, t.x, t.y + t.h + 2, ink);
      c.Text(s.right_end, t.x + t.w - measure_(s.right_end), t.y + t.h + 2, ink);
      const std::string value = std::to_string(s.value);
      c.Text(value, t.x + t.w / 2 - measure_(value) / 2, t.y + t.h + 2, ink);
    }
  }
  if (has_edit_) {
    const bool focused = focus_ == static_cast<int>(sliders_.size());
    c.Fill(edit_, kWhite);
    c.Frame(edit_, focused ? kFocus : kEdge);
    c.Clip({edit_.x + 2, edit_.y + 1, edit_.w - 4, edit_.h - 2});
    // The end of a long text stays in view, where the caret is.
    const int text_w = measure_(text_);
    // Text wider than the edit less 10 pixels is shifted left by the excess: 350 pixels of text in
    // a 300-wide edit start 60 pixels further left.
    const int tx = edit_.x + 4 - std::max(text_w - (edit_.w - 10), 0);
    const int ty = edit_.y + (edit_.h - line_h_) / 2;
    c.Text(text_, tx, ty, kText);
    // The caret is drawn one pixel after the end of the text, only while the edit has the focus.
    if (focused) c.Line(tx + text_w + 1, ty, tx + text_w + 1, ty + line_h_ - 1, kText);
    c.ClearClip();
  }
  if (!choices_.empty()) {
    const bool focused = focus_ == static_cast<int>(sliders_.size()) + (has_edit_ ? 1 : 0);
    c.Fill(list_, kWhite);
    c.Frame(list_, focused ? kFocus : kEdge);
    // Once the choice is past the sixth row, the choice is kept on the last visible row: choice 8
    // shows rows 3 to 8.
    const int first = std::max(choice_ - (kMaxListRows - 1), 0);
    for (int row = 0; row < kMaxListRows && first + row < static_cast<int>(choices_.size()); ++row) {
      const MenuRect r{list_.x + 1, list_.y + 1 + row * (line_h_ + 4), list_.w - 2, line_h_ + 4};
      const bool chosen = first + row == choice_;
      if (chosen) c.Fill(r, kFocus);
      c.Text(choices_[static_cast<size_t>(first + row)], r.x + 4, r.y + 2, chosen ? kFocusText : kText);
    }
  }
  for (size_t i = 0; i < buttons_.size(); ++i) {
    // A button is drawn focused when the focus is on it and pressed while the mouse holds it.
    DrawPanelButton(c, buttons_[i], ButtonIndex(focus_) == static_cast<int>(i), pressed_ == static_cast<int>(i),
                    line_h_, measure_);
  }
}

}  // namespace kv
