// Headless backend: virtual clock, scripted input, captured frames and events.
#include "platform/headless/headless_platform.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <utility>

#include "common/charset.h"
#include "platform/frame_writer.h"
#include "platform/self_voicing.h"

namespace kv {

namespace {

// One entry of the table read by "key", "keydown" and "keyup" lines; names are matched after the
// script word is lowered.
struct KeyName {
  std::string_view name;
  int vk;
  int ch;  // the character the key types, 0 for none
};

// clang-format off
constexpr KeyName kKeyNames[] = {
    {"enter", vk::kReturn, '\r'}, {"escape", vk::kEscape, 0x1B}, {"space", vk::kSpace, ' '},
    {"up", vk::kUp, 0},           {"down", vk::kDown, 0},        {"left", vk::kLeft, 0},
    {"right", vk::kRight, 0},     {"pageup", vk::kPrior, 0},     {"pagedown", vk::kNext, 0},
    {"ctrl", vk::kControl, 0},    {"shift", vk::kShift, 0},      {"tab", vk::kTab, '\t'},
    {"alt", vk::kMenu, 0},        {"backspace", vk::kBack, 0x08}, {"insert", vk::kInsert, 0},
    {"delete", vk::kDelete, 0},   {"home", vk::kHome, 0},        {"end", vk::kEnd, 0},
};
// clang-format on

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

// Takes a whole word only: "12" passes, while "12px", "" and values outside the 32-bit int range
// fail, since long may be wider than int.
bool ParseInt(const std::string& word, int& out) {
  if (word.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 10);
  if (*end != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

InputEvent Mouse(InputEventType type, MouseButton button, int x, int y) {
  InputEvent e;
  e.type = type;
  e.button = button;
  e.x = x;
  e.y = y;
  return e;
}

// Where a click without coordinates lands: the mouse's position at the time it is delivered.
constexpr int kAtMouse = INT32_MIN;

// Only quote, backslash and control bytes are escaped; bytes from 0x80 up pass through unchanged,
// so callers hand in text already converted to UTF-8.
void JsonString(std::string& out, std::string_view utf8) {
  out.push_back('"');
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

const char* AnswerName(MessageBoxAnswer a) {
  switch (a) {
    case MessageBoxAnswer::kOk: return "ok";
    case MessageBoxAnswer::kCancel: return "cancel";
    case MessageBoxAnswer::kYes: return "yes";
    case MessageBoxAnswer::kNo: return "no";
  }
  return "ok";
}

// Input the backend queues itself (answers of --auto, a pad line's events).
ScriptedInput QueuedEvent(const InputEvent& event, int line = 0) {
  ScriptedInput s;
  s.event = event;
  s.line = line;
  return s;
}

}  // namespace

// Reads the script line by line: blank lines and lines starting with "#" are skipped, the verb is
// case-insensitive and the rest is split on blanks. Events go to `events` in order and "answer"
// lines to `answers`; the first bad line stops parsing with `error` set, leaving what was read
// before it in both lists.
bool ParseInputScript(std::string_view text, std::vector<ScriptedInput>& events, std::vector<std::string>& answers,
                      std::string& error, std::vector<int>* answer_lines) {
  std::istringstream in{std::string(text)};
  std::string raw;
  int line_no = 0;
  while (std::getline(in, raw)) {
    ++line_no;
    // Strips a CR so that files with CRLF line ends parse the same.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    size_t first = raw.find_first_not_of(" \t");
    if (first == std::string::npos || raw[first] == '#') continue;
    std::istringstream words(raw.substr(first));
    std::string verb;
    words >> verb;
    verb = Lower(verb);
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    auto fail = [&](const std::string& why) {
      error = "input line " + std::to_string(line_no) + ": " + why + ": " + raw;
      return false;
    };
    auto push = [&](InputEvent ev) {
      ScriptedInput s;
      s.event = ev;
      s.line = line_no;
      events.push_back(s);
    };
    if (verb == "click" || verb == "rclick") {
      // "click 10 20" queues a move, a press and a release, all at (10, 20); plain "click" queues
      // only the press and release at kAtMouse, resolved when PollEvent delivers them.
      int x = kAtMouse, y = kAtMouse;
      if (!args.empty() && (args.size() != 2 || !ParseInt(args[0], x) || !ParseInt(args[1], y))) {
        return fail("expected no position or X Y");
      }
      MouseButton b = verb == "click" ? MouseButton::kLeft : MouseButton::kRight;
      if (x != kAtMouse) push(Mouse(InputEventType::kMouseMove, b, x, y));
      push(Mouse(InputEventType::kMouseDown, b, x, y));
      push(Mouse(InputEventType::kMouseUp, b, x, y));
    } else if (verb == "press" || verb == "release") {
      // The left button alone, pressed or released (held in between).
      int x = kAtMouse, y = kAtMouse;
      if (!args.empty() && (args.size() != 2 || !ParseInt(args[0], x) || !ParseInt(args[1], y))) {
        return fail("expected no position or X Y");
      }
      if (x != kAtMouse) push(Mouse(InputEventType::kMouseMove, MouseButton::kLeft, x, y));
      push(Mouse(verb == "press" ? InputEventType::kMouseDown : InputEventType::kMouseUp, MouseButton::kLeft, x, y));
    } else if (verb == "move") {
      int x, y;
      if (args.size() != 2 || !ParseInt(args[0], x) || !ParseInt(args[1], y)) return fail("expected X Y");
      push(Mouse(InputEventType::kMouseMove, MouseButton::kLeft, x, y));
    } else if (verb == "wheel") {
      int n;
      if (args.size() != 1 || !ParseInt(args[0], n)) return fail("expected a number of notches");
      InputEvent ev;
      ev.type = InputEventType::kWheel;
      // Each notch is 120 units of wheel delta: "wheel -2" gives -240.
      ev.wheel_delta = n * 120;
      push(ev);
    } else if (verb == "key" || verb == "keydown" || verb == "keyup") {
      if (args.size() != 1) return fail("expected a key name");
      std::string name = Lower(args[0]);
      int vk_code = 0, ch = 0;
      for (const KeyName& k : kKeyNames) {
        if (k.name == name) vk_code = k.vk, ch = k.ch;
      }
      // Names not in the table: "f1" to "f12" map onto consecutive codes from vk::kF1, so "f5"
      // gives vk::kF1 + 4; "f13" stays unknown.
      if (vk_code == 0 && name.size() >= 2 && name[0] == 'f') {
        int n;
        if (ParseInt(name.substr(1), n) && n >= 1 && n <= 12) vk_code = vk::kF1 + n - 1;
      }
      if (vk_code == 0 && name.size() == 1 &&
          ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9'))) {
        // A letter or digit uses its upper-case ASCII code as the key code and types the character
        // as written: "key a" queues keydown 'A', char 'a', keyup 'A'.
        vk_code = std::toupper(static_cast<unsigned char>(name[0]));
        ch = name[0];
      }
      if (vk_code == 0) return fail("unknown key");
      InputEvent down;
      down.type = InputEventType::kKeyDown;
      down.key = vk_code;
      // "keyup" sends only the release, with no character; "keydown" sends the press and its
      // character and leaves the key held.
      if (verb == "keyup") {
        down.type = InputEventType::kKeyUp;
        push(down);
        continue;
      }
      push(down);
      if (ch != 0) {
        InputEvent c;
        c.type = InputEventType::kChar;
        c.ch = ch;
        push(c);
      }
      if (verb == "keydown") continue;  // held until a "keyup" line
      InputEvent up = down;
      up.type = InputEventType::kKeyUp;
      push(up);
    } else if (verb == "char") {
      // The text starts after the four-letter verb, blanks before it skipped; only its first
      // character is sent after conversion to Shift_JIS, so "char ab" types just "a".
      std::string rest = raw.substr(first + 4);
      size_t start = rest.find_first_not_of(" \t");
      if (start == std::string::npos) return fail("expected a character");
      // A double-byte character arrives as two character messages, lead byte first.
      std::string sjis = Utf8ToSjis(rest.substr(start));
      size_t n = IsSjisLeadByte(sjis[0]) && sjis.size() >= 2 ? 2 : 1;
      for (size_t i = 0; i < n; ++i) {
        InputEvent c;
        c.type = InputEventType::kChar;
        c.ch = static_cast<uint8_t>(sjis[i]);
        push(c);
      }
    } else if (verb == "wait") {
      int ms;
      if (args.size() != 1 || !ParseInt(args[0], ms) || ms < 0) return fail("expected milliseconds");
      ScriptedInput s;
      s.kind = ScriptedInput::Kind::kWait;
      s.wait_ms = static_cast<uint32_t>(ms);
      s.line = line_no;
      events.push_back(s);
    } else if (verb == "pad" || verb == "pad-axis") {
      ScriptedInput s;
      s.kind = ScriptedInput::Kind::kPad;
      s.line = line_no;
      s.pad_axis = verb == "pad-axis";
      // "pad" takes one button name and "pad-axis" an axis name and a value; names are checked
      // here so a bad line fails at parse time, while the events a pad line causes are made only
      // when AdvanceQueue reaches it.
      if (args.size() != (s.pad_axis ? 2u : 1u)) return fail(s.pad_axis ? "expected AXIS VALUE" : "expected a button");
      s.pad_control = Lower(args[0]);
      if (s.pad_axis ? !PadNavigator::IsAxisName(s.pad_control) : !PadNavigator::IsButtonName(s.pad_control))
        return fail(s.pad_axis ? "unknown pad axis" : "unknown pad button");
      if (s.pad_axis && (!ParseInt(args[1], s.pad_value) || s.pad_value < -32768 || s.pad_value > 32767))
        return fail("expected an axis value from -32768 to 32767");
      events.push_back(s);
    } else if (verb == "shot") {
      if (args.size() != 1) return fail("expected a file name");
      ScriptedInput s;
      s.kind = ScriptedInput::Kind::kShot;
      // The file name is one blank-free word; the picture is taken when the queue reaches this
      // line, as PNG or BMP by its extension.
      s.shot_path = args[0];
      s.line = line_no;
      events.push_back(s);
    } else if (verb == "close") {
      InputEvent ev;
      ev.type = InputEventType::kClose;
      push(ev);
    } else if (verb == "menu") {
      int n;
      if (args.size() != 1 || !ParseInt(args[0], n)) return fail("expected a menu command number");
      InputEvent ev;
      ev.type = InputEventType::kMenuCommand;
      ev.command = n;
      push(ev);
    } else if (verb == "answer") {
      // The answer is the rest of the line after the six-letter verb with leading blanks removed
      // and inner and trailing blanks kept; a bare "answer" gives an empty answer.
      std::string rest = raw.substr(first + 6);
      size_t start = rest.find_first_not_of(" \t");
      answers.push_back(start == std::string::npos ? std::string() : rest.substr(start));
      if (answer_lines != nullptr) answer_lines->push_back(line_no);
    } else {
      return fail("unknown event");
    }
  }
  return true;
}

// The choice seed starts the state PickOption advances, so the same seed gives the same random
// choices. The audio file is opened only when named, and `audio_file_ok_` records whether that
// worked.
HeadlessPlatform::HeadlessPlatform(HeadlessOptions options) : options_(options), random_state_(options_.choice_seed) {
  if (!options_.audio_file.empty()) audio_file_ok_ = audio_writer_.Open(options_.audio_file, kAudioRate);
  SetLibraryTrust(options_.library_trust);
}

HeadlessPlatform::~HeadlessPlatform() {
  audio_writer_.Close();
  RemoveFolderTree(temp_folder_);
}

bool HeadlessPlatform::StartAudio(AudioSource* source) {
  // Audio up to now is rendered with the old source first, so the switch takes effect at the
  // current virtual time.
  RenderAudioUntilNow();
  audio_source_ = source;
  return true;
}

void HeadlessPlatform::RenderAudioUntilNow() {
  // The target frame count follows the virtual clock: now_ms * kAudioRate / 1000. With no source
  // and no sink the count jumps to the target, so a source started later begins at the present
  // instead of catching up.
  const uint64_t target = now_ms_ * kAudioRate / 1000;
  const bool keep = audio_writer_.is_open() || options_.audio_samples != nullptr;
  if (audio_source_ == nullptr && !keep) {
    audio_frames_ = target;
    return;
  }
  constexpr uint64_t kChunkFrames = 4096;
  while (audio_frames_ < target) {
    // Rendered in chunks of at most 4096 frames, each buffer cleared first, so without a source
    // the sinks get silence; two values are kept per frame.
    const size_t n = static_cast<size_t>(std::min(target - audio_frames_, kChunkFrames));
    audio_buffer_.assign(n * 2, 0);
    if (audio_source_ != nullptr) audio_source_->RenderAudio(audio_buffer_.data(), n);
    audio_writer_.Append(audio_buffer_.data(), n);
    if (options_.audio_samples != nullptr) {
      options_.audio_samples->insert(options_.audio_samples->end(), audio_buffer_.begin(), audio_buffer_.end());
    }
    audio_frames_ += n;
  }
}

void HeadlessPlatform::AddInput(std::vector<ScriptedInput> events, std::vector<std::string> answers,
                                const std::vector<int>& answer_lines) {
  for (auto& e : events) queue_.push_back(std::move(e));
  for (size_t i = 0; i < answers.size(); ++i) {
    answers_.push_back({std::move(answers[i]), i < answer_lines.size() ? answer_lines[i] : 0});
  }
}

bool HeadlessPlatform::TakeAnswer(ScriptedAnswer& taken) {
  if (answers_.empty()) return false;
  taken = std::move(answers_.front());
  answers_.pop_front();
  // Every answer taken is counted, so a rejection without a line can name the answer by position:
  // the third answer taken is "answer 3".
  ++answers_taken_;
  return true;
}

void HeadlessPlatform::RejectAnswer(const ScriptedAnswer& a, std::string_view what_sjis, std::string_view expected) {
  std::string where =
      a.line > 0 ? "answer on input line " + std::to_string(a.line) : "answer " + std::to_string(answers_taken_);
  // Always throws, so code after a call in RunDialog and ShowMessageBox never proceeds with the
  // rejected answer.
  throw ScriptedAnswerRejected(std::string(what_sjis) + " cannot take " + where + " \"" + a.text + "\": it expects " +
                               std::string(expected));
}

void HeadlessPlatform::ResizeFrame(int width, int height) {
  width_ = width;
  height_ = height;
  // Rows are padded to four bytes like BMP rows; resizing clears the whole image to zero.
  const size_t stride = static_cast<size_t>((width * 3 + 3) & ~3);
  frame_.assign(stride * static_cast<size_t>(height), 0);
}

void HeadlessPlatform::CreateMainWindow(int width, int height) { ResizeFrame(width, height); }

void HeadlessPlatform::ResizeClientArea(int width, int height) { ResizeFrame(width, height); }

void HeadlessPlatform::SetWindowTitle(std::string_view title_sjis) {
  title_ = std::string(title_sjis);
  Observe({"title", {{"title", title_}}});
}

bool HeadlessPlatform::SetFullScreen(bool on) {
  if (on && options_.refuse_full_screen) return false;
  // Only a real change is observed; a refused switch to full screen is not observed and leaves the
  // state as it was.
  if (on != fullscreen_) Observe({"fullscreen", {{"on", on}}});
  fullscreen_ = on;
  return true;
}

namespace {

// Every item that sends a command, named by its pop-ups' texts and its own, joined with "/".
void ListMenuCommands(const std::vector<MenuItem>& items, const std::string& prefix, EventStrings& texts,
                      std::string& commands) {
  // Separators are skipped and submenus recursed into with their text added to the path; only
  // leaves are listed. `commands` starts as "[", so a size above 1 means a number is already there
  // and a comma goes first: leaves 3 and 7 give "[3,7".
  for (const MenuItem& item : items) {
    if (item.separator) continue;
    const std::string path = prefix.empty() ? item.text_sjis : prefix + "/" + item.text_sjis;
    if (!item.children.empty()) {
      ListMenuCommands(item.children, path, texts, commands);
      continue;
    }
    texts.push_back(path);
    commands += (commands.size() > 1 ? "," : "") + std::to_string(item.command);
  }
}

}  // namespace

void HeadlessPlatform::SetMenuBar(const std::vector<MenuItem>& bar) {
  menu_bar_ = bar;
  ++menu_bar_updates_;
  EventStrings items;
  std::string commands = "[";
  ListMenuCommands(bar, std::string(), items, commands);
  commands += "]";
  // The command list is already JSON, so it goes in as RawJson and is written as is;
  // `menu_bar_updates_` counts every call, changed or not.
  Observe({"menubar", {{"items", std::move(items)}, {"commands", RawJson{std::move(commands)}}}});
}

void HeadlessPlatform::SetMenuBarAttached(bool attached) {
  if (attached != menu_attached_) Observe({"menubar", {{"attached", attached}}});
  menu_attached_ = attached;
}

// There is no desktop to give back and no one to restore the window: only recorded.
void HeadlessPlatform::Warning(std::string_view text_sjis) {
  Platform::Warning(text_sjis);
  Observe({"warning", {{"text", std::string(text_sjis)}}});
}

void HeadlessPlatform::MinimizeWindow() { Observe({"minimize", {}}); }

void HeadlessPlatform::GetMousePosition(int& x, int& y) {
  x = mouse_x_;
  y = mouse_y_;
}

void HeadlessPlatform::WarpMouse(int x, int y) {
  mouse_x_ = x;
  mouse_y_ = y;
  Observe({"warpmouse", {{"x", int64_t{x}}, {"y", int64_t{y}}}});
}

bool HeadlessPlatform::SetCursorImage(const CursorImage*, std::span<const uint8_t> file) {
  // Windows cursor files (.cur, .ani) start with a reserved zero word or "RIFF"; the frames are
  // not drawn here, so a file is taken by its start alone.
  const bool cur = file.size() >= 6 && file[0] == 0 && file[1] == 0 && file[2] == 2 && file[3] == 0;
  const bool ani =
      file.size() >= 12 && std::memcmp(file.data(), "RIFF", 4) == 0 && std::memcmp(file.data() + 8, "ACON", 4) == 0;
  // A file rejected here leaves the previous cursor image in place.
  if (!cur && !ani) return false;
  cursor_image_.assign(file.begin(), file.end());
  Observe({"cursor", {{"bytes", static_cast<int64_t>(file.size())}}});
  return true;
}

void HeadlessPlatform::ResetCursorImage() {
  // Only a reset that removes an image is observed.
  if (!cursor_image_.empty()) Observe({"cursor", {{"bytes", int64_t{0}}}});
  cursor_image_.clear();
}

void HeadlessPlatform::Present(const FrameView& frame) {
  // An empty `changed` list means the whole frame; a change of size forces a whole copy as well,
  // since the stored image was just cleared.
  bool whole = frame.changed.empty();
  if (frame.width != width_ || frame.height != height_) {
    ResizeFrame(frame.width, frame.height);
    whole = true;
  }
  ++present_count_;
  last_present_.clear();
  const FrameRect all{0, 0, width_ - 1, height_ - 1};
  const size_t stride = static_cast<size_t>((width_ * 3 + 3) & ~3);
  for (const FrameRect& part : whole ? std::span<const FrameRect>(&all, 1) : frame.changed) {
    // Each changed rectangle is clipped to the frame first: on width 8, {-5, 0, 10, 3} becomes {0,
    // 0, 7, 3}; one wholly outside is skipped. `last_present_` keeps the clipped rectangles.
    FrameRect r{std::max(part.left, 0), std::max(part.top, 0), std::min(part.right, width_ - 1),
                std::min(part.bottom, height_ - 1)};
    if (r.left > r.right || r.top > r.bottom) continue;
    last_present_.push_back(r);
    for (int line = r.top; line <= r.bottom; ++line) {
      const size_t y = static_cast<size_t>(height_ - 1 - line);  // rows are stored bottom-up
      // The incoming frame is bottom-up too, so the same row index y serves both buffers; only the
      // strides differ.
      std::memcpy(frame_.data() + stride * y + static_cast<size_t>(r.left) * 3,
                  frame.pixels + static_cast<size_t>(frame.stride) * y + static_cast<size_t>(r.left) * 3,
                  static_cast<size_t>(r.right - r.left + 1) * 3);
    }
  }
}

FrameView HeadlessPlatform::LastFrame() {
  // A frame whose drawing is still pending is presented first, so the picture returned includes
  // it.
  if (pending_frame_ != nullptr) pending_frame_->PresentNow();
  return {frame_.data(), width_, height_, (width_ * 3 + 3) & ~3, {}};
}

void HeadlessPlatform::AdvanceQueue() {
  // Consumes each non-event item at the queue's head and stops at the first event. A wait starts
  // counting when it first reaches the head and holds the queue until the virtual clock reaches
  // its end; a wait of 0 passes at once.
  while (!queue_.empty()) {
    ScriptedInput& head = queue_.front();
    if (head.kind == ScriptedInput::Kind::kWait) {
      if (!wait_until_) wait_until_ = now_ms_ + head.wait_ms;
      if (now_ms_ < *wait_until_) return;
      wait_until_.reset();
      queue_.pop_front();
    } else if (head.kind == ScriptedInput::Kind::kPad) {
      // The pad acts on what is on the screen when its line comes up.
      const ScriptedInput pad = head;
      // The pad line is copied and popped first because its events go onto the front of the queue;
      // pushing them in reverse keeps their order, and the loop then stops at the first of them. A
      // button line is one press and release.
      queue_.pop_front();
      std::vector<InputEvent> input;
      std::optional<ObservedEvent> reached;
      if (pad.pad_axis) {
        pad_.Axis(pad.pad_control, pad.pad_value, mouse_x_, mouse_y_, input, reached);
      } else {
        pad_.Button(pad.pad_control, true, kAtMouse, kAtMouse, input, reached);
        pad_.Button(pad.pad_control, false, kAtMouse, kAtMouse, input, reached);
      }
      for (auto it = input.rbegin(); it != input.rend(); ++it) queue_.push_front(QueuedEvent(*it, pad.line));
      if (reached) Observe(*reached);
    } else if (head.kind == ScriptedInput::Kind::kShot) {
      std::string error;
      // A failed picture does not stop the run; its error is kept in `shot_errors_`.
      if (!WriteFrameFile(head.shot_path, LastFrame(), &error)) shot_errors_.push_back(error);
      queue_.pop_front();
    } else {
      return;
    }
  }
}

bool HeadlessPlatform::PollEvent(InputEvent& event) {
  AdvanceQueue();
  if (queue_.empty() || queue_.front().kind != ScriptedInput::Kind::kEvent) return false;
  const InputEventType head = queue_.front().event.type;
  // While the text field is open it has the keyboard: keys and characters are its own.
  if (field_open_ &&
      (head == InputEventType::kKeyDown || head == InputEventType::kKeyUp || head == InputEventType::kChar)) {
    return false;
  }
  event = queue_.front().event;
  queue_.pop_front();
  // V turns self-voicing on and off, as in the window; the game sees the key too.
  if (event.type == InputEventType::kKeyDown && event.key == 'V') options_.self_voicing = !options_.self_voicing;
  switch (event.type) {
    case InputEventType::kMouseMove:
    case InputEventType::kMouseDown:
    case InputEventType::kMouseUp:
      // A click without coordinates takes the mouse position when it is delivered, not when its
      // line was read, so it follows earlier moves and warps.
      if (event.x == kAtMouse) {
        event.x = mouse_x_;
        event.y = mouse_y_;
      }
      mouse_x_ = event.x;
      mouse_y_ = event.y;
      if (event.type != InputEventType::kMouseMove && event.button == MouseButton::kLeft) {
        // The left button is tracked in the key table under vk::kLButton so IsKeyDown sees it;
        // other buttons are not tracked.
        keys_down_[vk::kLButton] = event.type == InputEventType::kMouseDown;
      }
      break;
    case InputEventType::kKeyDown: keys_down_[static_cast<size_t>(event.key & 0xFF)] = true; break;
    case InputEventType::kKeyUp: keys_down_[static_cast<size_t>(event.key & 0xFF)] = false; break;
    default: break;
  }
  return true;
}

uint64_t HeadlessPlatform::QuietMs() {
  // How long the virtual clock can jump with nothing to deliver. Zero when every wait is stepped,
  // when Platform::StopSignal() is nonzero, or when the queue's head is anything but a wait
  // already counting. Otherwise the earliest of the wait's end, the timeout and the stop signal's
  // time: at now 1000, a wait ending at 1600 and a timeout of 1200 give 200. With an empty queue
  // and neither limit it gives UINT64_MAX - now.
  if (options_.step_every_wait || Platform::StopSignal() != 0) return 0;
  uint64_t until = UINT64_MAX;
  if (!queue_.empty()) {
    // Only a "wait" line that is already counting says when the next input comes.
    if (queue_.front().kind != ScriptedInput::Kind::kWait || !wait_until_) return 0;
    until = *wait_until_;
  }
  if (options_.timeout_ms) until = std::min<uint64_t>(until, *options_.timeout_ms);
  if (options_.stop_signal != 0) until = std::min(until, options_.stop_signal_at_ms);
  return until <= now_ms_ ? 0 : until - now_ms_;
}

bool HeadlessPlatform::TakePendingLeftButtonUp() {
  AdvanceQueue();
  // Only the leading run of events is searched; a wait, pad or shot line ends the search, so a
  // release scripted after a wait is not taken early.
  for (auto it = queue_.begin(); it != queue_.end() && it->kind == ScriptedInput::Kind::kEvent; ++it) {
    if (it->event.type == InputEventType::kMouseUp && it->event.button == MouseButton::kLeft) {
      queue_.erase(it);
      return true;
    }
  }
  return false;
}

// Key codes are folded into 256 slots with & 0xFF, as everywhere the table is written.
bool HeadlessPlatform::IsKeyDown(int vk_code) { return keys_down_[static_cast<size_t>(vk_code & 0xFF)]; }

WaitVerdict HeadlessPlatform::OnPlayerWait(PlayerWaitKind kind) {
  // Queued input still to come will answer the wait.
  if (!queue_.empty()) return WaitVerdict::kKeepWaiting;
  if (!options_.auto_answer) return WaitVerdict::kStall;
  // A player reading along lets go of held keys (a held Escape would keep a wait from going on)
  // and clicks where the mouse is; at a selection they take the choice the --choices rule picks.
  for (int code = 0; code < 256; ++code) {
    if (!keys_down_[static_cast<size_t>(code)]) continue;
    InputEvent up;
    up.type = InputEventType::kKeyUp;
    up.key = code;
    queue_.push_back(QueuedEvent(up));
  }
  if (kind == PlayerWaitKind::kSelection) return WaitVerdict::kAutoAnswer;
  // The press and release are the last two queue entries; OnButtonWait inserts its move right
  // before them.
  queue_.push_back(QueuedEvent(Mouse(InputEventType::kMouseDown, MouseButton::kLeft, kAtMouse, kAtMouse)));
  queue_.push_back(QueuedEvent(Mouse(InputEventType::kMouseUp, MouseButton::kLeft, kAtMouse, kAtMouse)));
  return WaitVerdict::kKeepWaiting;
}

WaitVerdict HeadlessPlatform::OnButtonWait(const ButtonWaitHint& hint) {
  const bool offered = !offered_buttons_.empty();
  // Unless the queue is empty, auto answering is on and there is an offered button or a target
  // hint, this is an ordinary wait.
  if (!queue_.empty() || !options_.auto_answer || (!offered && !hint.has_target)) {
    return OnPlayerWait(PlayerWaitKind::kClick);
  }
  const WaitVerdict verdict = OnPlayerWait(PlayerWaitKind::kClick);
  int x = hint.x, y = hint.y;
  if (offered) {
    const int count = static_cast<int>(offered_buttons_.size());
    const ButtonTarget& target =
        offered_buttons_[static_cast<size_t>(PickOption(offered_situation_, count, button_chooser_) % count)];
    x = target.x;
    y = target.y;
  }
  // The pointer goes to the button before the press and release, so that the wait sees it
  // hovered and the click lands there.
  queue_.insert(queue_.end() - 2, QueuedEvent(Mouse(InputEventType::kMouseMove, MouseButton::kLeft, x, y)));
  return verdict;
}

void HeadlessPlatform::OfferButtons(std::string situation, std::vector<ButtonTarget> targets) {
  offered_situation_ = std::move(situation);
  offered_buttons_ = std::move(targets);
  // A new offer forgets which rule chose for the previous one.
  button_chooser_.clear();
}

std::string HeadlessPlatform::TakeButtonChooser() {
  offered_buttons_.clear();
  offered_situation_.clear();
  return std::exchange(button_chooser_, std::string());
}

int HeadlessPlatform::PickOption(std::string_view situation, int count, std::string& chosen_by) {
  // A count of zero or less is treated as 1, so every policy then returns 0.
  if (count <= 0) count = 1;
  switch (options_.choices) {
    case ChoicePolicy::kFirst: chosen_by = "first"; return 0;
    case ChoicePolicy::kCycle: {
      chosen_by = "cycle";
      // "cycle" keeps a counter per situation text, starting at 0: with three options the visits
      // give 0, 1, 2, 0, and so on.
      auto it = visits_.find(situation);
      if (it == visits_.end()) it = visits_.emplace(std::string(situation), 0).first;
      return it->second++ % count;
    }
    case ChoicePolicy::kRandom: {
      chosen_by = "random";
      // splitmix64: the same numbers from the same seed on every system.
      uint64_t z = (random_state_ += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      z ^= z >> 31;
      return static_cast<int>(z % static_cast<uint64_t>(count));
    }
  }
  // Reached only for a policy value outside the cases above.
  chosen_by = "first";
  return 0;
}

MessageBoxAnswer HeadlessPlatform::ShowMessageBox(std::string_view title_sjis, std::string_view text_sjis,
                                                  MessageBoxButtons buttons, MessageBoxIcon) {
  // One rule keeps answers from drifting between boxes: an OK-only box takes the next answer
  // only when it is "ok" (it needs none); every other box takes the next answer, and one that
  // names none of its buttons ends the run instead of being read as some other answer.
  MessageBoxAnswer answer = MessageBoxAnswer::kOk;
  if (buttons == MessageBoxButtons::kOk) {
    // "ok" in any case is taken here; any other answer stays for the next box or dialog.
    if (!answers_.empty() && Lower(answers_.front().text) == "ok") {
      ScriptedAnswer ignored;
      TakeAnswer(ignored);
    }
  } else {
    const bool yes_no = buttons == MessageBoxButtons::kYesNo;
    ScriptedAnswer a;
    if (TakeAnswer(a)) {
      const std::string word = Lower(a.text);
      if (yes_no && (word == "yes" || word == "no")) {
        answer = word == "yes" ? MessageBoxAnswer::kYes : MessageBoxAnswer::kNo;
      } else if (!yes_no && (word == "ok" || word == "cancel")) {
        answer = word == "ok" ? MessageBoxAnswer::kOk : MessageBoxAnswer::kCancel;
      } else {
        Observe({"messagebox",
                 {{"title", std::string(title_sjis)},
                  {"text", std::string(text_sjis)},
                  {"answer", std::string("rejected")}}});
        RejectAnswer(
            a, std::string(yes_no ? "the Yes/No box \"" : "the OK/Cancel box \"") + std::string(title_sjis) + "\"",
            yes_no ? "yes or no" : "ok or cancel");
      }
    } else if (options_.auto_answer) {
      answer = yes_no ? MessageBoxAnswer::kYes : MessageBoxAnswer::kOk;  // the first button
    } else {
      Observe(
          {"messagebox",
           {{"title", std::string(title_sjis)}, {"text", std::string(text_sjis)}, {"answer", std::string("none")}}});
      throw InputExhausted();
    }
  }
  Observe({"messagebox",
           {{"title", std::string(title_sjis)},
            {"text", std::string(text_sjis)},
            {"answer", std::string(AnswerName(answer))}}});
  return answer;
}

ProgramState HeadlessPlatform::PollProgram(int) {
  ScriptedAnswer a;
  // Any answer is taken; only "end" (any case) ends the program, and with no answers left it
  // resumes.
  if (!TakeAnswer(a)) return ProgramState::kResume;
  return Lower(a.text) == "end" ? ProgramState::kEnd : ProgramState::kResume;
}

// Another instance counts as running only when the options say so.
bool HeadlessPlatform::AcquireInstanceLock(std::string_view) { return !options_.other_instance_running; }

std::filesystem::path HeadlessPlatform::TempFolder() {
  // Created on first use and kept; the destructor removes it.
  if (temp_folder_.empty()) temp_folder_ = CreatePrivateTempFolder();
  return temp_folder_;
}

void HeadlessPlatform::Observe(const ObservedEvent& event) {
  // The pad navigator sees every event before it is stored, including the "speak" events made
  // below.
  pad_.Observe(event);
  events_.push_back(event);
  if (options_.transcript != nullptr) {
    *options_.transcript << EventToJson(event, now_ms_, text_encoding_) << '\n';
    // Flushed after each line, so the transcript holds every event up to the last even when the
    // run is cut short.
    options_.transcript->flush();
  }
  // What a speaking window would say, so that tests need no speech engine.
  if (options_.self_voicing) {
    if (std::optional<std::string> spoken = SpokenText(event)) {
      // The language is chosen from the UTF-8 form, while the spoken text is kept in the game's
      // encoding like other fields.
      const char* language = SpeechLanguage(ToUtf8(text_encoding_, *spoken));
      Observe({"speak", {{"text", std::move(*spoken)}, {"lang", std::string(language)}}});
    }
  }
}

std::string EventToJson(const ObservedEvent& event, uint64_t t_ms, TextEncoding encoding) {
  // Field values are written by type: numbers and booleans bare, strings and string lists
  // converted from `encoding` to UTF-8 and quoted, number rows as nested arrays, RawJson as given;
  // the name and keys are not converted. A "title" event at 1500 ms gives
  // {"event":"title","t":1500,"title":"..."}.
  std::string out = "{\"event\":";
  JsonString(out, event.name);
  out += ",\"t\":" + std::to_string(t_ms);
  for (const EventField& f : event.fields) {
    out.push_back(',');
    JsonString(out, f.key);
    out.push_back(':');
    if (const auto* i = std::get_if<int64_t>(&f.value)) {
      out += std::to_string(*i);
    } else if (const auto* b = std::get_if<bool>(&f.value)) {
      out += *b ? "true" : "false";
    } else if (const auto* list = std::get_if<EventStrings>(&f.value)) {
      out.push_back('[');
      for (size_t k = 0; k < list->size(); ++k) {
        if (k > 0) out.push_back(',');
        JsonString(out, ToUtf8(encoding, (*list)[k]));
      }
      out.push_back(']');
    } else if (const auto* rows = std::get_if<EventNumberRows>(&f.value)) {
      out.push_back('[');
      for (size_t k = 0; k < rows->size(); ++k) {
        out += k > 0 ? ",[" : "[";
        for (size_t n = 0; n < (*rows)[k].size(); ++n) {
          if (n > 0) out.push_back(',');
          out += std::to_string((*rows)[k][n]);
        }
        out.push_back(']');
      }
      out.push_back(']');
    } else if (const auto* raw = std::get_if<RawJson>(&f.value)) {
      out += raw->text;
    } else {
      JsonString(out, ToUtf8(encoding, std::get<std::string>(f.value)));
    }
  }
  out.push_back('}');
  return out;
}

}  // namespace kv

namespace kv {

LocalDateTime HeadlessPlatform::LocalTime() {
  // The start time moved on by the virtual clock, through the civil calendar.
  const LocalDateTime& s = options_.start_time;
  // Days from a civil date, counting the year from March so that February falls at its end:
  // January and February belong to the year before. The same offset subtracted here is added back
  // below, so it cancels.
  auto days_from_civil = [](int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
  };
  // Only whole seconds of the virtual clock count: 1999 ms adds one second.
  int64_t seconds = days_from_civil(s.year, s.month, s.day) * 86400 + s.hour * 3600 + s.minute * 60 + s.second +
                    static_cast<int64_t>(now_ms_ / 1000);
  int64_t days = seconds / 86400;
  int64_t rem = seconds % 86400;
  // Civil date from a day count.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  LocalDateTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // A March-based month that is January or February lies in the next calendar year, hence the
  // added one. Traced through: 23:59:30 on a year's last day plus 45 s gives 00:00:15 on the first
  // day of the next year.
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
  t.hour = static_cast<int>(rem / 3600);
  t.minute = static_cast<int>(rem / 60 % 60);
  t.second = static_cast<int>(rem % 60);
  return t;
}

}  // namespace kv
