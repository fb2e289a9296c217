// Script loading: source choice, numbered files in text mode, scrambled files, the header.
#include "script/loader.h"

#include <algorithm>
#include <optional>

#include "common/messages.h"
#include "host/engine.h"
#include "script/script_error.h"

namespace kv {

namespace {

// Appends a text file as a Windows text-mode read would: CR LF becomes LF and a 0x1A byte ends
// the file.
void AppendTextMode(std::string& out, std::string_view data) {
  size_t end = data.find('\x1a');
  if (end != std::string_view::npos) data = data.substr(0, end);
  out.reserve(out.size() + data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    // Only a CR directly followed by LF is dropped; a lone CR, or a CR as the last byte, stays in
    // the text.
    if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') continue;
    out.push_back(data[i]);
  }
}

// A header in the first line: ";mode800", ";mode400" or ";mode320" at offset 0 sets the screen
// size and resizes a window that already exists. ";value" gives the global variable border.
// starts() compares only within script.length, so the zero padding is never matched.
void ApplyHeader(Engine& e) {
  const std::string& b = e.script.buffer;
  auto starts = [&](size_t at, std::string_view p) {
    return static_cast<size_t>(e.script.length) >= at + p.size() && b.compare(at, p.size(), p) == 0;
  };
  int w = e.host.screen_width, h = e.host.screen_height;
  bool mode = true;
  if (starts(0, ";mode800")) {
    w = 800, h = 600;
  } else if (starts(0, ";mode400")) {
    w = 400, h = 300;
  } else if (starts(0, ";mode320")) {
    w = 320, h = 240;
  } else {
    mode = false;
  }
  if (mode) {
    e.host.screen_width = w;
    e.host.screen_height = h;
    if (e.host.window_created) e.platform.ResizeClientArea(w, h);
  }
  std::optional<int32_t> border;
  if (starts(0, ";value")) {
    border = ParseDecimalPrefix(std::string_view(b).substr(6, static_cast<size_t>(e.script.length) - 6));
  } else if (w != 640 && starts(8, ",value")) {
    border = ParseDecimalPrefix(std::string_view(b).substr(14, static_cast<size_t>(e.script.length) - 14));
  }
  // A negative border makes every variable global; one past the last makes none global.
  if (border) e.vars.global_border = std::clamp<int32_t>(*border, 0, kVariableCount);
}

}  // namespace

// Skips C whitespace, takes one sign, then digits. The value is capped at 2^31 inside the loop so
// the int64 cannot overflow, and it is clamped afterwards: "2147483648" gives INT32_MAX,
// "-2147483648" gives INT32_MIN, "-99999999999" gives INT32_MIN. No digits gives 0.
int32_t ParseDecimalPrefix(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
    ++i;
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// length does not count the kScriptPadding zero bytes appended after the text; the readers' loops
// stop at a 0 byte. The caches are keyed by script positions, so they must be cleared whenever the
// text changes.
void SetScriptText(Engine& e, std::string text) {
  ScriptState& s = e.script;
  s.length = static_cast<int>(text.size());
  text.append(kScriptPadding, '\0');
  s.buffer = std::move(text);
  s.pos = 0;
  e.exec.ClearParseCaches();
}

void ScrambleBytes(std::string& data, uint8_t key) {
  for (char& c : data) c = static_cast<char>(static_cast<uint8_t>(c) ^ key);
}

// Source order: numbered text files when 0.txt or 00.txt exists; otherwise kvscript.zat, then
// kvscript.dat; otherwise the first existing file among the profile's script files; otherwise the
// numbered files anyway. Each source ends with an appended line feed.
void LoadScript(Engine& e) {
  ScriptState& s = e.script;
  // Only numbered sources fill file_end_offsets; zeroing them here keeps a previous load's offsets
  // from remaining.
  s.file_end_offsets.fill(0);
  s.numbered_source = false;
  s.scrambled_name.clear();
  std::string text;

  const bool has_text = e.files.Exists("0.txt") || e.files.Exists("00.txt");
  const char* scrambled = nullptr;
  uint8_t key = 0;
  if (!has_text && e.files.Exists("kvscript.zat")) {
    scrambled = "kvscript.zat";
    key = kScrambleKeyZat;
  } else if (!has_text && e.files.Exists("kvscript.dat")) {
    scrambled = "kvscript.dat";
    key = kScrambleKeyDat;
  }

  // Then the script files the game's profile names, in its order.
  const ScriptFileAlias* alias = nullptr;
  if (!has_text && scrambled == nullptr) {
    for (const ScriptFileAlias& a : e.compat.script_files) {
      if (e.files.Exists(a.file)) {
        alias = &a;
        break;
      }
    }
    if (alias != nullptr && alias->form == ScriptFileForm::kScrambled) {
      scrambled = alias->file.c_str();
      // A scrambled file named by the profile is unscrambled with the .dat key.
      key = kScrambleKeyDat;
    }
  }

  if (scrambled != nullptr) {
    s.scrambled_name = scrambled;
    if (auto data = e.files.Read(scrambled)) {
      text = std::move(*data);
      ScrambleBytes(text, key);
    }
    // The appended line feed ends a last line that lacks one, so the final statement is terminated
    // like every other.
    text.push_back('\n');
  } else if (alias != nullptr) {
    // A plain script of another name reads like one numbered file; errors name the file.
    s.scrambled_name = alias->file;
    if (auto data = e.files.Read(alias->file)) AppendTextMode(text, *data);
    text.push_back('\n');
  } else {
    s.numbered_source = true;
    // Each number is tried as "N.txt" and, below 10, as "0N.txt". A missing file adds only its
    // line feed. The recorded offset is the length before that line feed: a 100-byte 0.txt and no
    // 1.txt give offsets 100 and 101.
    for (int i = 0; i < kNumberedScriptFiles; ++i) {
      std::optional<std::string> data = e.files.Read(std::to_string(i) + ".txt");
      if (!data && i < 10) data = e.files.Read("0" + std::to_string(i) + ".txt");
      if (data) AppendTextMode(text, *data);
      s.file_end_offsets[static_cast<size_t>(i)] = static_cast<int>(text.size());
      text.push_back('\n');
    }
  }
  // Keeps length plus padding within int. On failure the script is reduced to padding alone before
  // the error is raised, so no partly loaded text remains.
  if (text.size() > static_cast<size_t>(INT32_MAX) - kScriptPadding) {
    text.clear();
    s.length = 0;
    s.buffer.assign(kScriptPadding, '\0');
    ScriptError(e, msg::kTitleScriptError, msg::kMsgScriptTooLarge);
  }
  SetScriptText(e, std::move(text));
  // Runs after SetScriptText because the header is read from the new buffer and its length.
  ApplyHeader(e);
}

}  // namespace kv
