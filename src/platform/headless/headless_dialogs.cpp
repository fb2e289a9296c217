// Headless dialogs and the text field: answered from the scripted answers.
#include <algorithm>
#include <sstream>

#include "common/charset.h"
#include "platform/headless/headless_platform.h"

namespace kv {

namespace {

// Where the last character of Shift_JIS text starts (0 for empty text).
size_t SjisLastCharStart(const std::string& text) {
  // Walks from the start because a trail byte can look like a lead byte when read backwards; a
  // lead byte with nothing after it counts as one character. For "a" followed by one double-byte
  // character (3 bytes) the starts are 0 then 1, so 1 is returned.
  size_t i = 0, last = 0;
  while (i < text.size()) {
    last = i;
    i += IsSjisLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
  }
  return last;
}

const char* KindName(DialogKind kind) {
  switch (kind) {
    case DialogKind::kCdDrive: return "cddrive";
    case DialogKind::kVolume: return "volume";
    case DialogKind::kTextSpeed: return "textspeed";
    case DialogKind::kAutoSpeed: return "autospeed";
    case DialogKind::kInput: return "input";
    case DialogKind::kSaveLoad: return "saveload";
  }
  return "dialog";
}

std::string LowerAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

// Whole decimal numbers separated by blanks or commas; false when anything else is there.
bool ParseNumbers(const std::string& text, std::vector<long>& out) {
  // Commas become blanks, so "10,20" and "10 20" read the same; a word with anything after its
  // digits ("5x") fails the whole answer, and an answer with no words also gives false.
  std::string spaced = text;
  std::replace(spaced.begin(), spaced.end(), ',', ' ');
  std::istringstream in(spaced);
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (*end != 0 || word == "-") return false;
    out.push_back(v);
  }
  return !out.empty();
}

}  // namespace

DialogOutcome HeadlessPlatform::RunDialog(const DialogRequest& request, DialogClient& client, DialogValues& values) {
  const std::string kind = KindName(request.kind);
  auto observe = [&](const std::string& answer_sjis) {
    Observe({"dialog", {{"kind", kind}, {"title", request.title_sjis}, {"answer", answer_sjis}}});
  };
  // Each pass takes one scripted answer; when the client refuses a cancel or an accept, the loop
  // takes the next answer for the same dialog.
  for (;;) {
    ScriptedAnswer a;
    if (!TakeAnswer(a)) {
      if (!options_.auto_answer) {
        observe("none");
        throw InputExhausted();
      }
      // A player reading along types a name of their own into an empty input dialog (a number:
      // 0), closes other dialogs, or leaves them with their values as they are.
      if (request.kind == DialogKind::kInput && values.text_sjis.empty()) {
        values.text_sjis = next_input_number_ ? std::string("0") : FromUtf8(text_encoding_, options_.auto_text);
        observe(values.text_sjis);
        if (client.Accept(values)) return DialogOutcome::kAccepted;
        throw InputExhausted();
      }
      observe("cancel");
      // With no answer left under auto answering, a client that refuses to cancel is accepted with
      // its values unchanged; refusing both ends the run.
      if (client.Cancel()) return DialogOutcome::kCancelled;
      if (client.Accept(values)) return DialogOutcome::kAccepted;
      throw InputExhausted();
    }
    const std::string word = LowerAscii(a.text);
    if (word == "cancel") {
      observe("cancel");
      if (client.Cancel()) return DialogOutcome::kCancelled;
      continue;
    }
    std::string dialog_name = "the " + kind + " dialog \"" + request.title_sjis + "\"";
    if (!request.sliders.empty()) {
      std::vector<long> numbers;
      if (word != "ok") {
        // RejectAnswer throws, so a bad answer never reaches the lines below. Fewer numbers than
        // sliders set only the first ones; a disabled slider still takes its place in the list and
        // keeps its value.
        if (!ParseNumbers(a.text, numbers) || numbers.size() > request.sliders.size()) {
          RejectAnswer(a, dialog_name, std::to_string(request.sliders.size()) + " number(s), ok or cancel");
        }
        for (size_t i = 0; i < numbers.size(); ++i) {
          const DialogSlider& s = request.sliders[i];
          if (!s.enabled) continue;
          // Out-of-range numbers are clamped: a slider from 0 to 100 given 150 gets 100. Changed
          // sees the new values before Accept is asked; "ok" skips both.
          values.sliders[i] = static_cast<int>(std::clamp<long>(numbers[i], s.minimum, s.maximum));
        }
        client.Changed(values);
      }
    } else if (request.kind == DialogKind::kInput) {
      // Only "cancel" is taken as a command for an input dialog; any other answer, "ok" included,
      // becomes the text, converted to the game's encoding.
      values.text_sjis = FromUtf8(text_encoding_, a.text);
    } else if (word != "ok") {
      // A list: an entry's number (from 0) or its text.
      std::vector<long> numbers;
      const std::string sjis = FromUtf8(text_encoding_, a.text);
      // An exact match of an entry's text wins over reading the answer as a number, so an entry
      // whose text is "2" is chosen by name.
      auto named = std::find(request.choices_sjis.begin(), request.choices_sjis.end(), sjis);
      if (named != request.choices_sjis.end()) {
        values.choice = static_cast<int>(named - request.choices_sjis.begin());
      } else if (ParseNumbers(a.text, numbers) && numbers.size() == 1 && numbers[0] >= 0 &&
                 numbers[0] < static_cast<long>(request.choices_sjis.size())) {
        values.choice = static_cast<int>(numbers[0]);
      } else {
        RejectAnswer(a, dialog_name, "an entry's number or text, ok or cancel");
      }
    }
    observe(FromUtf8(text_encoding_, a.text));
    if (client.Accept(values)) return DialogOutcome::kAccepted;
  }
}

void HeadlessPlatform::OpenTextField(const FrameRect& area, const std::string& text_sjis, int, int) {
  // While `field_open_` is set, PollEvent leaves key and character events in the queue for
  // PollTextField.
  field_open_ = true;
  field_text_ = text_sjis;
  Observe({"textfield", {{"x", int64_t{area.left}}, {"y", int64_t{area.top}}, {"text", text_sjis}}});
}

TextFieldKey HeadlessPlatform::PollTextField(std::string& text_sjis) {
  TextFieldKey key = TextFieldKey::kNone;
  auto keyboard = [](const InputEvent& ev) {
    return ev.type == InputEventType::kKeyDown || ev.type == InputEventType::kKeyUp || ev.type == InputEventType::kChar;
  };
  AdvanceQueue();
  // Only a run of keyboard events at the queue's head is consumed; a mouse event or a wait still
  // counting stops it.
  while (key == TextFieldKey::kNone && !queue_.empty() && queue_.front().kind == ScriptedInput::Kind::kEvent &&
         keyboard(queue_.front().event)) {
    const InputEvent ev = queue_.front().event;
    queue_.pop_front();
    if (ev.type == InputEventType::kKeyDown) {
      keys_down_[static_cast<size_t>(ev.key & 0xFF)] = true;
      if (ev.key == vk::kReturn) key = TextFieldKey::kEnter;
      if (ev.key == vk::kTab) key = TextFieldKey::kTab;
      if (ev.key == vk::kEscape) key = TextFieldKey::kEscape;
      // Backspace removes one whole character, both bytes of a double-byte one.
      if (ev.key == vk::kBack) field_text_.resize(SjisLastCharStart(field_text_));
    } else if (ev.type == InputEventType::kKeyUp) {
      keys_down_[static_cast<size_t>(ev.key & 0xFF)] = false;
    } else if (ev.ch >= 0x20 && ev.ch != 0x7F) {
      field_text_.push_back(static_cast<char>(ev.ch));  // a double-byte character comes as two
    }
    AdvanceQueue();
  }
  if (key != TextFieldKey::kNone) {
    // The character and release of the key that ended the field belong to it, not to the game.
    while (!queue_.empty() && queue_.front().kind == ScriptedInput::Kind::kEvent &&
           ((queue_.front().event.type == InputEventType::kChar && queue_.front().event.ch < 0x20) ||
            queue_.front().event.type == InputEventType::kKeyUp)) {
      const InputEvent& ev = queue_.front().event;
      if (ev.type == InputEventType::kKeyUp) keys_down_[static_cast<size_t>(ev.key & 0xFF)] = false;
      queue_.pop_front();
    }
  } else if (!queue_.empty()) {
    // The run stopped on something other than keyboard input, so the field stays open and is
    // polled again later.
    text_sjis = field_text_;
    return TextFieldKey::kNone;  // more input is still to come
  } else {
    // With the queue empty, the next answer replaces the whole text and acts as Enter; under auto
    // answering with no answer the typed text is kept; otherwise the run ends.
    ScriptedAnswer a;
    if (TakeAnswer(a)) {
      field_text_ = FromUtf8(text_encoding_, a.text);
    } else if (!options_.auto_answer) {
      throw InputExhausted();
    }
    key = TextFieldKey::kEnter;
  }
  text_sjis = field_text_;
  Observe({"dialog", {{"kind", std::string("textfield")}, {"answer", field_text_}}});
  return key;
}

}  // namespace kv
