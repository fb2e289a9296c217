// The pad's controls as mouse, wheel and key input, and the pointer moved between the choices
// and buttons the engine reported.
#include "platform/pad_navigator.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace kv {

namespace {

// The only names IsButtonName accepts; a name here that Button has no action for (x, y, back,
// guide, the stick clicks) is still known, so Button returns true for it without adding input.
constexpr std::array<std::string_view, 15> kButtonNames = {"a",
                                                           "b",
                                                           "x",
                                                           "y",
                                                           "back",
                                                           "guide",
                                                           "start",
                                                           "leftstick",
                                                           "rightstick",
                                                           "leftshoulder",
                                                           "rightshoulder",
                                                           "dpup",
                                                           "dpdown",
                                                           "dpleft",
                                                           "dpright"};
// The only names IsAxisName accepts; Axis knows rightx and righty but does nothing with them.
constexpr std::array<std::string_view, 6> kAxisNames = {"leftx",  "lefty",       "rightx",
                                                        "righty", "lefttrigger", "righttrigger"};
// Past half way a stick or trigger counts as pushed; it lets go below a quarter, so a stick
// resting near the edge does not repeat.
constexpr int kPushed = 16384;
// Between kReleased and kPushed a stick or trigger keeps the state it had: a stick pushed to 20000
// that falls back to 12000 stays held and does not move again.
constexpr int kReleased = 8192;

// Builds a mouse event; the fields it does not set keep InputEvent's defaults.
InputEvent Mouse(InputEventType type, MouseButton button, int x, int y) {
  InputEvent ev;
  ev.type = type;
  ev.button = button;
  ev.x = x;
  ev.y = y;
  return ev;
}

// Builds a key event with `vk_code` as its virtual-key code.
InputEvent Key(InputEventType type, int vk_code) {
  InputEvent ev;
  ev.type = type;
  ev.key = vk_code;
  return ev;
}

// Reads the integer after `key` (e.g. "\"number\":") at or after `pos`; false at the end.
bool ReadNumberAfter(const std::string& text, std::string_view key, size_t& pos, long& value) {
  // On success `pos` ends just past the digits: in {"number":3,"rect":...} it ends on the comma.
  // With no digits after the key, strtol gives 0 and `pos` stays just past the key.
  pos = text.find(key, pos);
  if (pos == std::string::npos) return false;
  pos += key.size();
  char* end = nullptr;
  value = std::strtol(text.c_str() + pos, &end, 10);
  pos = static_cast<size_t>(end - text.c_str());
  return true;
}

// The "buttons" event's list: [{"number":N,"rect":[l,t,r,b]}, ...].
std::vector<std::pair<int, FrameRect>> ParseButtonList(const std::string& json) {
  std::vector<std::pair<int, FrameRect>> out;
  size_t pos = 0;
  long number = 0;
  while (ReadNumberAfter(json, "\"number\":", pos, number)) {
    long v[4] = {};
    size_t at = json.find("\"rect\":[", pos);
    // A number with no rect after it ends the list; the pairs already read are kept.
    if (at == std::string::npos) break;
    at += 8;
    for (long& x : v) {
      char* end = nullptr;
      x = std::strtol(json.c_str() + at, &end, 10);
      // Each strtol skips one character after its number, so "[10,20,30,40]" gives 10, 20, 30, 40
      // and leaves `at` just past the bracket.
      at = static_cast<size_t>(end - json.c_str()) + 1;  // past the comma or bracket
    }
    pos = at;
    out.push_back({static_cast<int>(number), FrameRect{static_cast<int>(v[0]), static_cast<int>(v[1]),
                                                       static_cast<int>(v[2]), static_cast<int>(v[3])}});
  }
  return out;
}

// Indexed by Direction's order (up, down, left, right), so `d` must be 0 to 3.
const char* DirectionName(int d) {
  static constexpr const char* kNames[] = {"up", "down", "left", "right"};
  return kNames[d];
}

}  // namespace

bool PadNavigator::IsButtonName(std::string_view name) {
  return std::find(kButtonNames.begin(), kButtonNames.end(), name) != kButtonNames.end();
}

bool PadNavigator::IsAxisName(std::string_view name) {
  return std::find(kAxisNames.begin(), kAxisNames.end(), name) != kAxisNames.end();
}

// Each of these events empties the targets and forgets the current one, so the next move starts
// again from the first or last target.
void PadNavigator::Observe(const ObservedEvent& event) {
  if (event.name == "select") {
    targets_.clear();
    current_ = -1;
    const EventStrings* texts = nullptr;
    const EventNumberRows* rects = nullptr;
    for (const EventField& f : event.fields) {
      if (f.key == "options") texts = std::get_if<EventStrings>(&f.value);
      if (f.key == "rects") rects = std::get_if<EventNumberRows>(&f.value);
    }
    // Without rects there are no targets, and Move falls back to the arrow keys.
    if (rects == nullptr) return;
    for (size_t i = 0; i < rects->size(); ++i) {
      const auto& r = (*rects)[i];
      // A row that is not four numbers is skipped; a choice's text is taken from the option of the
      // same index, and stays empty when there is none.
      if (r.size() != 4) continue;
      Target t;
      t.rect = {static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2]), static_cast<int>(r[3])};
      if (texts != nullptr && i < texts->size()) t.text_sjis = (*texts)[i];
      targets_.push_back(std::move(t));
    }
  } else if (event.name == "buttons") {
    targets_.clear();
    current_ = -1;
    for (const EventField& f : event.fields) {
      const auto* raw = std::get_if<RawJson>(&f.value);
      if (f.key != "buttons" || raw == nullptr) continue;
      for (const auto& [number, rect] : ParseButtonList(raw->text)) {
        // Button 0 and below are not clickable answers; duplicates of a number are one target.
        const bool known =
            std::any_of(targets_.begin(), targets_.end(), [&](const Target& t) { return t.number == number; });
        // A button numbered 0 or below, a rectangle with its sides reversed, or a number already
        // taken is dropped.
        if (number >= 1 && rect.left <= rect.right && rect.top <= rect.bottom && !known)
          targets_.push_back({rect, {}, number});
      }
    }
  } else if (event.name == "selected" || event.name == "button") {
    // The choice or button was answered, so the pad has nothing on screen to point at.
    targets_.clear();
    current_ = -1;
  }
}

void PadNavigator::Move(Direction dir, std::vector<InputEvent>& out, std::optional<ObservedEvent>& reached) {
  const int d = static_cast<int>(dir);
  // Each arrow is sent as a press followed by a release; `reached` is left as it was.
  if (targets_.empty()) {
    // Nothing to point at: the arrow keys scroll the backlog and move through the engine's lists.
    static constexpr int kArrows[] = {vk::kUp, vk::kDown, vk::kLeft, vk::kRight};
    out.push_back(Key(InputEventType::kKeyDown, kArrows[d]));
    out.push_back(Key(InputEventType::kKeyUp, kArrows[d]));
    return;
  }
  const int n = static_cast<int>(targets_.size());
  const bool forward = dir == Direction::kDown || dir == Direction::kRight;
  int next = -1;
  if (current_ < 0) {
    // The first move forward reaches the first target, the first move back the last one.
    next = forward ? 0 : n - 1;
  } else {
    // The nearest target whose centre lies that way, straight lines counting most; else the
    // next in the list, round to the first.
    const FrameRect& from = targets_[static_cast<size_t>(current_)].rect;
    const int fx = (from.left + from.right) / 2, fy = (from.top + from.bottom) / 2;
    long best = std::numeric_limits<long>::max();
    for (int i = 0; i < n; ++i) {
      const FrameRect& r = targets_[static_cast<size_t>(i)].rect;
      const long dx = (r.left + r.right) / 2 - fx, dy = (r.top + r.bottom) / 2 - fy;
      long along = 0, across = 0;
      switch (dir) {
        case Direction::kUp: along = -dy, across = dx; break;
        case Direction::kDown: along = dy, across = dx; break;
        case Direction::kLeft: along = -dx, across = dy; break;
        case Direction::kRight: along = dx, across = dy; break;
      }
      // Only targets whose centres lie strictly in that direction count; one level with the
      // current centre has `along` of 0 and is passed over.
      if (along <= 0 || i == current_) continue;
      // From a centre at (100,100) moving right, a target centred at (150,100) scores 50 and one
      // at (120,140) scores 20 + 80 = 100, so the one in line wins though it is further away.
      const long score = along + 2 * std::labs(across);
      if (score < best) best = score, next = i;
    }
    // Nothing lies that way: forward takes the next target, back the one before, wrapping round;
    // with three targets, up from the first reaches the third.
    if (next < 0) next = (current_ + (forward ? 1 : n - 1)) % n;
  }
  current_ = next;
  const Target& t = targets_[static_cast<size_t>(next)];
  const int x = (t.rect.left + t.rect.right) / 2, y = (t.rect.top + t.rect.bottom) / 2;
  // Only the pointer moves; nothing is clicked until A is pressed.
  out.push_back(Mouse(InputEventType::kMouseMove, MouseButton::kLeft, x, y));
  ObservedEvent ev{"pad", {{"move", std::string(DirectionName(d))}}};
  // A choice is reported by its place in the targets and its text, a button by its number; both
  // also give the point reached.
  if (t.number < 0) {
    ev.fields.push_back({"choice", int64_t{next}});
    ev.fields.push_back({"text", t.text_sjis});
  } else {
    ev.fields.push_back({"button", int64_t{t.number}});
  }
  ev.fields.push_back({"x", int64_t{x}});
  ev.fields.push_back({"y", int64_t{y}});
  reached = std::move(ev);
}

bool PadNavigator::Button(std::string_view name, bool down, int mouse_x, int mouse_y, std::vector<InputEvent>& out,
                          std::optional<ObservedEvent>& reached) {
  if (!IsButtonName(name)) return false;
  const InputEventType press = down ? InputEventType::kMouseDown : InputEventType::kMouseUp;
  // A and the right-button controls pass both the press and the release on, so holding the button
  // holds the mouse button.
  if (name == "a") {
    out.push_back(Mouse(press, MouseButton::kLeft, mouse_x, mouse_y));
  } else if (name == "b" || name == "start") {
    // B cancels and Start opens the game's menu: both are what a right click does there.
    out.push_back(Mouse(press, MouseButton::kRight, mouse_x, mouse_y));
  } else if (down && (name == "leftshoulder" || name == "rightshoulder")) {
    InputEvent wheel;
    wheel.type = InputEventType::kWheel;
    wheel.wheel_delta = name == "leftshoulder" ? 120 : -120;  // the left one goes back in the backlog
    out.push_back(wheel);
  } else if (down && name == "dpup") {
    Move(Direction::kUp, out, reached);
  } else if (down && name == "dpdown") {
    Move(Direction::kDown, out, reached);
  } else if (down && name == "dpleft") {
    Move(Direction::kLeft, out, reached);
  } else if (down && name == "dpright") {
    Move(Direction::kRight, out, reached);
  }
  // True for every known name, whether or not it added any input.
  return true;
}

void PadNavigator::StickMoved(int& held, int value, Direction negative, Direction positive,
                              std::vector<InputEvent>& out, std::optional<ObservedEvent>& reached) {
  // Letting go is checked before pushing, so a stick thrown straight from one side to the other,
  // without passing below kReleased, stays held and does not move again.
  if (held != 0 && std::abs(value) < kReleased) held = 0;
  if (held == 0 && std::abs(value) >= kPushed) {
    held = value < 0 ? -1 : 1;
    Move(value < 0 ? negative : positive, out, reached);
  }
}

// The pointer position is not needed here: a stick moves between targets as the D-pad does.
bool PadNavigator::Axis(std::string_view name, int value, int mouse_x, int mouse_y, std::vector<InputEvent>& out,
                        std::optional<ObservedEvent>& reached) {
  (void)mouse_x, (void)mouse_y;
  if (!IsAxisName(name)) return false;
  if (name == "leftx") {
    StickMoved(stick_x_, value, Direction::kLeft, Direction::kRight, out, reached);
  } else if (name == "lefty") {
    StickMoved(stick_y_, value, Direction::kUp, Direction::kDown, out, reached);
  } else if (name == "lefttrigger" || name == "righttrigger") {
    // One trigger's own state; a value between the two limits leaves it as it was.
    bool& held = trigger_held_[name == "lefttrigger" ? 0 : 1];
    const bool was_any = trigger_held_[0] || trigger_held_[1];
    if (value >= kPushed) held = true;
    if (value < kReleased) held = false;
    const bool any = trigger_held_[0] || trigger_held_[1];
    // Ctrl goes down only when the first trigger is held and up only when both are let go; pushing
    // the second while the first is held sends nothing.
    if (any != was_any) out.push_back(Key(any ? InputEventType::kKeyDown : InputEventType::kKeyUp, vk::kControl));
  }
  return true;
}

}  // namespace kv
