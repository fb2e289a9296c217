// Reading and writing the global files, and when it happens.
#include "persist/global_files.h"

#include <algorithm>
#include <cctype>

#include "common/messages.h"
#include "host/engine.h"
#include "host/main_menu.h"
#include "persist/byte_io.h"
#include "persist/persist_state.h"
#include "sound/media_state.h"
#include "sound/sound.h"
#include "sound/sound_state.h"

namespace kv {

namespace {

constexpr std::string_view kGlobalsFile = "gloval.sav";
constexpr std::string_view kReadMarksFile = "kidoku.dat";
constexpr std::string_view kEnvironmentFile = "envdata";
constexpr std::string_view kFileLogFile = "Kvanflog.dat";
constexpr std::string_view kLabelLogFile = "Kvanllog.dat";
constexpr std::string_view kConfigFile = "config.txt";
constexpr int32_t kAutoTimeZeroStored = 99999;  // an auto-mode time of 0 is stored as this

// Bits of PersistState::warned_files.
enum WarnBit : unsigned { kWarnMarks = 1, kWarnGlobals = 2, kWarnEnv = 4, kWarnFileLog = 8, kWarnLabelLog = 16 };

// The global files are written when the player cannot be asked; a failure is told once as a
// warning line and the game goes on.
void Write(Engine& e, const std::string& name, std::string_view data, WarnBit bit) {
  // A successful write returns at once; the warning bit is touched only on failure.
  if (e.files.WriteWritable(name, data)) return;
  PersistState& p = *e.persist;
  // Each file's bit stays set, so later failures of that file pass silently.
  if ((p.warned_files & bit) != 0) return;
  p.warned_files |= bit;
  e.platform.Warning("cannot write " + name);
}

// The environment file's fields, in order; `folder_only` stops after the save folder.
struct Environment {
  int32_t fullscreen = 0, sound_on = 1, speed_choice = 1, page_mode = 0;
  std::string font;
  int32_t cd_on = 1;
  std::string cd_drive;
  int32_t voice = 0, effects = 0, music = 0, read_mark_mode = 1, bgm_down = 0;
  std::string save_folder;
  int32_t auto_time = 0;
};

// Every field is assigned from the reader, so a short file yields 0 and empty strings for its
// missing tail rather than the member defaults.
Environment ReadEnvironment(std::string_view file) {
  ByteReader r(file);
  Environment v;
  v.fullscreen = r.Int();
  v.sound_on = r.Int();
  v.speed_choice = r.Int();
  v.page_mode = r.Int();
  v.font = r.Str();
  v.cd_on = r.Int();
  v.cd_drive = r.Str();
  v.voice = r.Int();
  v.effects = r.Int();
  v.music = r.Int();
  v.read_mark_mode = r.Int();
  v.bgm_down = r.Int();
  v.save_folder = r.Str();
  v.auto_time = r.Int();
  return v;
}

// A save folder as `savedir` keeps it: one trailing "\" removed.
std::string TrimFolder(std::string folder) {
  // Only one trailing separator is removed, so a folder ending in two keeps one.
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

void LoadLog(Engine& e, FileNameSet& log, std::string_view name) {
  auto file = e.files.ReadWritable(SaveFolderPath(e, name));
  if (!file) return;
  for (const std::string& entry : DecodeLog(*file)) log.Add(entry);
}

}  // namespace

std::string SaveFolderPath(const Engine& e, std::string_view name) {
  const std::string& folder = e.persist->save_folder;
  // With no folder, the bare name is used; otherwise, e.g., "save" and "gloval.sav" give
  // "save\gloval.sav".
  return folder.empty() ? std::string(name) : folder + "\\" + std::string(name);
}

std::string EncodeGlobals(const Engine& e) {
  std::string out;
  ByteWriter w(out);
  // The border is clamped to 0..kVariableCount, and each variable from it upward is written as its
  // number, then its string; a border at or past the count writes an empty file.
  for (int n = std::clamp(e.vars.global_border, 0, kVariableCount); n < kVariableCount; ++n) {
    w.Int(e.vars.num[static_cast<size_t>(n)]);
    w.Str(e.vars.str[static_cast<size_t>(n)]);
  }
  return out;
}

void DecodeGlobals(Engine& e, std::string_view file) {
  ByteReader r(file);
  // This mirrors EncodeGlobals: a short file gives 0 and empty strings to the variables it no
  // longer reaches.
  for (int n = std::clamp(e.vars.global_border, 0, kVariableCount); n < kVariableCount; ++n) {
    e.vars.num[static_cast<size_t>(n)] = r.Int();
    e.vars.str[static_cast<size_t>(n)] = r.Str();
  }
}

std::string EncodeEnvironment(const Engine& e) {
  const PersistState& p = *e.persist;
  std::string out;
  ByteWriter w(out);
  w.Int(e.host.fullscreen ? 1 : 0);
  w.Int(e.host.sound_on ? 1 : 0);
  w.Int(e.text.menu_speed_index);
  w.Int(e.text.click_page_mode ? 1 : 0);
  w.Str(e.text.default_font_name);
  w.Int(e.host.cd_on ? 1 : 0);
  w.Str(e.media->cd_drive);
  w.Int(e.sound->voice_attenuation);
  w.Int(e.sound->se_attenuation);
  w.Int(ScriptMusicAttenuation(e));
  // Read skipping is stored as on only when the read-mark mode and the host's read skip are both
  // on.
  w.Int(e.exec.read_mark_mode && e.host.read_skip ? 1 : 0);
  w.Int(DuckingMode(e) ? 1 : 0);
  w.Str(p.save_folder);
  // On loading, a stored 0 means "keep the current time", so a real 0 needs its own value.
  w.Int(e.waits.auto_time == 0 ? kAutoTimeZeroStored : e.waits.auto_time);
  return out;
}

std::string EncodeLog(const FileNameSet& log) {
  // The entry count in decimal and a newline come first, then each entry in double quotes, cut to
  // kMaxLogEntryBytes, with each byte XORed with kLogKey.
  std::string out = std::to_string(log.entries().size()) + "\n";
  for (const std::string& entry : log.entries()) {
    out.push_back('"');
    for (char c : entry.substr(0, kMaxLogEntryBytes)) out.push_back(static_cast<char>(c ^ kLogKey));
    out.push_back('"');
  }
  return out;
}

std::vector<std::string> DecodeLog(std::string_view file) {
  size_t pos = 0;
  while (pos < file.size() && std::isspace(static_cast<unsigned char>(file[pos]))) ++pos;
  bool negative = false;
  if (pos < file.size() && (file[pos] == '-' || file[pos] == '+')) negative = file[pos++] == '-';
  int64_t count = 0;
  while (pos < file.size() && file[pos] >= '0' && file[pos] <= '9') {
    // Capping at 2^40 keeps count * 10 from overflowing on a long run of digits.
    count = std::min<int64_t>(count * 10 + (file[pos++] - '0'), int64_t{1} << 40);
  }
  while (pos < file.size() && std::isspace(static_cast<unsigned char>(file[pos]))) ++pos;
  std::vector<std::string> entries;
  // A negative count gives no entries; a missing count reads as 0.
  if (negative) return entries;
  // At most kMaxFileNameSetEntries entries are returned, however large the count.
  for (int64_t i = 0; i < count && static_cast<int>(entries.size()) < kMaxFileNameSetEntries; ++i) {
    if (pos >= file.size()) {
      // Past the end every further entry would be empty too: one stands for them all.
      entries.emplace_back();
      break;
    }
    std::string entry;
    // An entry that does not start with a quote is empty and consumes nothing, so every later
    // entry comes out empty as well.
    if (pos < file.size() && file[pos] == '"') {
      ++pos;
      while (pos < file.size() && file[pos] != '"') {
        // Bytes past the length limit are still consumed, but they are dropped.
        if (entry.size() < kMaxLogEntryBytes) entry.push_back(static_cast<char>(file[pos] ^ kLogKey));
        ++pos;
      }
      if (pos < file.size()) ++pos;  // the closing quote
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

void LoadEnvironmentFolder(Engine& e) {
  auto file = e.files.ReadWritable(kEnvironmentFile);
  // Only the save folder is taken; "envdata" itself is always read from the working folder.
  if (file) e.persist->save_folder = TrimFolder(ReadEnvironment(*file).save_folder);
}

void LoadGlobals(Engine& e) {
  // Both parts are cleared first, so with no file the globals start cleared.
  e.vars.ClearLocals();
  e.vars.ClearGlobals();
  auto file = e.files.ReadWritable(SaveFolderPath(e, kGlobalsFile));
  if (file) DecodeGlobals(e, *file);
}

void LoadLogs(Engine& e) {
  if (e.modes.filelog) LoadLog(e, e.file_log, kFileLogFile);
  if (e.persist->labellog) LoadLog(e, e.label_log, kLabelLogFile);
}

void LoadEnvironment(Engine& e) {
  auto file = e.files.ReadWritable(kEnvironmentFile);
  if (!file) return;
  const Environment v = ReadEnvironment(*file);
  PersistState& p = *e.persist;
  // The volumes go to the mix (a damaged file cannot make them more than loud or silent); the
  // current music volume becomes the stored one.
  SetVoiceAttenuation(e, std::clamp(v.voice, 0, 100));
  SetEffectAttenuation(e, std::clamp(v.effects, 0, 100));
  SetScriptMusicAttenuation(e, std::clamp(v.music, 0, 100));
  SetDuckingMode(e, v.bgm_down != 0);
  e.media->cd_drive = v.cd_drive;
  e.exec.read_mark_mode = v.read_mark_mode != 0;
  p.save_folder = TrimFolder(v.save_folder);
  // A stored 99999 restores 0, a stored 0 keeps the current time, and any other value is taken as
  // is.
  if (v.auto_time == kAutoTimeZeroStored) {
    e.waits.auto_time = 0;
  } else if (v.auto_time != 0) {
    e.waits.auto_time = v.auto_time;
  }
  // An empty stored font name keeps the current default.
  if (!v.font.empty()) e.text.default_font_name = v.font;
  // The menu settings go through the menu commands, as if the player chose them again.
  if (v.fullscreen != 0) HandleMenuCommand(e, menu::kFullScreen);
  if (v.sound_on == 0) HandleMenuCommand(e, menu::kSoundOff);
  if (v.cd_on == 0) HandleMenuCommand(e, menu::kCdOff);
  if (v.read_mark_mode == 0) HandleMenuCommand(e, menu::kReadSkipOff);
  if (v.page_mode != 0) HandleMenuCommand(e, menu::kClickPage);
  // Choices 0 to 2 map onto the three consecutive menu commands starting at kSpeedSlow; other
  // values are ignored.
  if (v.speed_choice >= 0 && v.speed_choice <= 2) HandleMenuCommand(e, menu::kSpeedSlow + v.speed_choice);
  if (v.font == kStartFontName) {
    HandleMenuCommand(e, menu::kDefaultFont);
  } else {
    const auto& names = e.host.font_names;
    const auto it = std::find(names.begin(), names.end(), v.font);
    // Font commands are numbered by position in the host's font list, and only the first
    // kFontItemCount names have one.
    if (it != names.end() && it - names.begin() < menu::kFontItemCount) {
      HandleMenuCommand(e, static_cast<int>(it - names.begin()));
    }
  }
}

void LoadReadMarks(Engine& e) {
  auto& marks = e.exec.read_marks;
  if (!marks.empty()) return;  // marks gathered in this run stay
  // One byte for every eight script bytes: a 1000-byte script gives 125 zero bytes.
  marks.assign(static_cast<size_t>(e.script.length) / 8, 0);
  auto file = e.files.ReadWritable(SaveFolderPath(e, kReadMarksFile));
  if (!file) return;
  // A longer file is cut to that size; a shorter one leaves the rest at zero.
  std::copy_n(file->begin(), std::min(file->size(), marks.size()), marks.begin());
}

void ReadConfigFile(Engine& e) {
  PersistState& p = *e.persist;
  // The flag is set before reading, so even a missing file is not looked for again.
  if (p.config_read) return;
  p.config_read = true;
  auto file = e.files.Read(kConfigFile);
  if (!file) return;
  size_t start = 0;
  while (start < file->size()) {
    size_t end = file->find('\n', start);
    if (end == std::string::npos) end = file->size();
    // Lines are read 255 bytes at a time, the size of the line buffer the file format was written against.
    for (size_t piece = start; piece < end; piece += 255) {
      // A piece matches only at its start: on a 300-byte line, "cdfadeoff" counts at offset 0 or
      // offset 255, not elsewhere.
      if (std::string_view(*file).substr(piece, std::min<size_t>(255, end - piece)).starts_with("cdfadeoff")) {
        e.media->cd_fade_off = true;
      }
    }
    // end + 1 skips the newline; a last line without one ends the loop.
    start = end + 1;
  }
}

void FlushPersistentData(Engine& e) {
  PersistState& p = *e.persist;
  const auto& marks = e.exec.read_marks;
  // An empty bitmap writes no file, so an earlier "kidoku.dat" is left as it was.
  if (!marks.empty()) {
    Write(e, SaveFolderPath(e, kReadMarksFile),
          std::string_view(reinterpret_cast<const char*>(marks.data()), marks.size()), kWarnMarks);
  }
  if (p.globalon) Write(e, SaveFolderPath(e, kGlobalsFile), EncodeGlobals(e), kWarnGlobals);
  // The environment file is written every time, into the working folder, where LoadEnvironment
  // reads it.
  Write(e, std::string(kEnvironmentFile), EncodeEnvironment(e), kWarnEnv);
  if (e.modes.filelog) Write(e, SaveFolderPath(e, kFileLogFile), EncodeLog(e.file_log), kWarnFileLog);
  if (p.labellog) Write(e, SaveFolderPath(e, kLabelLogFile), EncodeLog(e.label_log), kWarnLabelLog);
}

}  // namespace kv
