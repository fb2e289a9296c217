// Save points, SaveGame and LoadGame.
#include "persist/save_game.h"

#include <algorithm>
#include <cstring>

#include "common/messages.h"
#include "common/save_io.h"
#include "graphics/compositor.h"
#include "graphics/save_bmp.h"
#include "host/engine.h"
#include "persist/persist_state.h"
#include "persist/save_data.h"
#include "persist/save_extensions.h"
#include "script/labels.h"
#include "script/script_error.h"
#include "script/state_neutral.h"
#include "sound/sound.h"
#include "sound/sound_state.h"
#include "text/text_display.h"
#include "text/window_text.h"
#include "ui/right_menu_state.h"
#include "ui/waits.h"

namespace kv {

namespace {

// The resume section's line and colon counts for a script position.
void ResumeCounts(const Engine& e, int pos, int32_t& lines, int32_t& colons) {
  const char* text = e.script.Ptr(0);
  pos = std::clamp(pos, 0, e.script.length);
  lines = static_cast<int32_t>(std::count(text, text + pos, '\n'));
  colons = 0;
  for (int k = pos; k >= 0; --k) {
    const char c = k < e.script.length ? text[k] : '\0';
    if (k < pos && c == '\n') break;
    if (c == ':') ++colons;
  }
}

// The script position L line feeds and then C colons from the start; -1 when the file's
// counts do not fit the script.
int ResumePosition(const Engine& e, int32_t lines, int32_t colons) {
  if (lines < 0 || colons < 0) return -1;
  const char* text = e.script.Ptr(0);
  const int end = e.script.length;
  int pos = 0;
  for (int32_t n = 0; n < lines; ++n) {
    const void* lf = std::memchr(text + pos, '\n', static_cast<size_t>(end - pos));
    if (lf == nullptr) return -1;
    pos = static_cast<int>(static_cast<const char*>(lf) - text) + 1;
  }
  for (int32_t n = 0; n < colons; ++n) {
    while (pos < end && text[pos] != ':' && text[pos] != '\n') ++pos;
    if (pos >= end || text[pos] == '\n') return -1;
    ++pos;
  }
  return pos;
}

// The resume section: the backlog pages and where the script resumes.
void AddResumeSection(Engine& e) {
  PersistState& p = *e.persist;
  SaveData b;
  b.pages = e.text.page_history;
  ResumeCounts(e, p.save_point_pos, b.lines, b.colons);
  AppendResumeSection(b, p.snapshot);
  p.snapshot += p.extension_block;
  p.resume_added = true;
}

void TakeSavePointAt(Engine& e, int pos) {
  PersistState& p = *e.persist;
  p.scratch.version = kSaveFormatVersion;
  SyncSubsystems(e, p.scratch, SaveIo(SaveIo::Direction::kSave, kSaveFormatVersion));
  p.snapshot = WriteSavePointSnapshot(p.scratch);
  p.extension_block = WriteExtensionBlock(e);
  p.save_point_pos = pos;
  p.have_save_point = true;
  p.resume_added = false;
  p.deferred_point = false;
}

// A save point at a statement that cannot change what a save holds (separators, comments,
// labels and the state-neutral commands) is superseded by the next statement's, so it is only
// recorded, not serialized: a busy loop on an empty page would otherwise copy the whole game
// state at every statement.
bool LeavesSavedStateForNextStatement(const Engine& e) {
  const int pos = e.script.pos;
  switch (e.script.At(pos)) {
    case ' ':
    case '\t':
    case '\n':
    case ':':
    case '~':
    case ';':
    case '*': return true;
    default: break;
  }
  const DispatchCacheEntry& entry = e.exec.dispatch_cache[static_cast<size_t>(pos) & (kDispatchCacheSize - 1)];
  return entry.pos == pos && IsStateNeutralName(entry.name);
}

// Whether the statement at the script position is a text line (after `autosaveoff`, the only
// statements a save point is taken at).
bool AtTextLine(const Engine& e) {
  const int pos = e.script.pos;
  const uint8_t c = e.script.At(pos);
  switch (c) {
    case 0:
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case ':':
    case '~':
    case ';':
    case '*': return false;
    default: break;
  }
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return !letter || pos == e.dialect.text_statement_at;
}

}  // namespace

std::string SaveSlotPath(const Engine& e, int slot, const char* extension) {
  std::string name = "save" + std::to_string(slot) + "." + extension;
  const std::string& folder = e.persist->save_folder;
  return folder.empty() ? name : folder + "\\" + name;
}

void SyncSubsystems(Engine& e, SaveData& d, const SaveIo& io) {
  Sync(e.text, d, io);
  Sync(*e.right_menu, d, io);
  Sync(e.waits, d, io);
  Sync(e.scene, d, io);
  Sync(e.vars, d, io);
  Sync(e.stack, d, io);
  Sync(*e.sound, d, io);
  Sync(*e.media, d, io);
  Sync(*e.buttons, d, io);
  Sync(*e.effects, d, io);
}

void RebuildAfterLoad(Engine& e, const SaveData& d, int slot) {
  RebuildWaitsAfterLoad(e, d);
  RebuildTextWindowAfterLoad(e);
  RebuildSceneAfterLoad(e, d, SaveSlotPath(e, slot, "ss"));
  RebuildButtonsAfterLoad(e, d);
  RestartMediaAfterLoad(e, d);
  RestartSoundAfterLoad(e, d);
}

void TakeSavePoint(Engine& e) { TakeSavePointAt(e, e.script.pos); }

void MaybeTakeSavePoint(Engine& e) {
  if (e.exec.pass != Pass::kGame || !e.req.save_point_enabled || e.text.pen_col != 0 || e.text.pen_line != 0) return;
  if (e.dialect.autosave_off && !AtTextLine(e)) return;
  PersistState& p = *e.persist;
  if (LeavesSavedStateForNextStatement(e)) {
    p.deferred_point = true;
    p.deferred_pos = e.script.pos;
    return;
  }
  TakeSavePoint(e);
}

bool SaveGame(Engine& e, int slot, const std::string* description) {
  PersistState& p = *e.persist;
  // Nothing has changed since the deferred save point but what its statement did so far.
  if (p.deferred_point) TakeSavePointAt(e, p.deferred_pos);
  if (!p.have_save_point) TakeSavePoint(e);
  if (!p.resume_added) AddResumeSection(e);
  const std::string path = SaveSlotPath(e, slot);
  bool ok = false;
  if (description == nullptr) {
    ok = e.files.WriteWritable(path, p.snapshot);
  } else {
    // The trailer goes in with the same atomic write: a failure leaves the old file whole.
    ok = e.files.WriteWritable(path, p.snapshot + "\"" + *description + "\"*");
  }
  e.ret.number = ok ? 0 : 1;
  if (!ok) return false;
  // The screen copy a "*bgcpy" background is rebuilt from.
  const std::string shot = SaveSlotPath(e, slot, "ss");
  if (e.scene.background_name == "*bgcpy") {
    e.files.WriteWritable(shot, EncodeBmp(e.scene.background.bitmap));
  } else {
    e.files.RemoveWritable(shot);
  }
  e.platform.Observe({"save", {{"slot", int64_t{slot}}, {"file", path}}});
  return true;
}

bool LoadGame(Engine& e, int slot) {
  PersistState& p = *e.persist;
  p.resume_added = false;
  auto file = e.files.ReadWritable(SaveSlotPath(e, slot));
  if (!file) return false;
  // Everything is read and checked before anything changes.
  SaveData d = ReadSaveFile(*file, e.vars.LocalCount(), e.vars.ArrayElementCount());
  const int resume = ResumePosition(e, d.lines, d.colons);
  if (resume < 0 || d.stack_damaged) ScriptError(e, msg::kTitleError, msg::kMsgSaveDataBroken);
  StopAllSoundAtOnce(e);
  SyncSubsystems(e, d, SaveIo(SaveIo::Direction::kLoad, d.version));
  e.text.page_history = d.pages;
  RebuildAfterLoad(e, d, slot);
  RestoreExtensionBlock(e, d.extension_block);
  e.script.pos = resume;
  Compose(e, nullptr);
  ShowArea(e, Rect{0, 0, e.host.screen_width - 1, e.host.screen_height - 1});
  ClearDirty(e);
  TakeSavePoint(e);
  e.waits.game_loaded = true;
  e.platform.Observe({"load", {{"slot", int64_t{slot}}}});
  if (!p.loadgosub_label.empty()) {
    if (e.stack.depth > kCallStackSize - 1) ScriptError(e, msg::kTitleStackError, msg::kMsgGosubOverflow);
    e.stack.slots[static_cast<size_t>(e.stack.depth++)] = e.script.pos;
    GotoLabel(e, p.loadgosub_label);
  }
  return true;
}

void ResetPersistForRestart(PersistState& p) { p.pending_load = -1; }

void RequestLoad(Engine& e, int slot) {
  // A slot without a file changes nothing, so the game does not stop waiting for it.
  if (!e.files.ReadWritable(SaveSlotPath(e, slot))) return;
  e.persist->pending_load = slot;
  e.waits.game_loaded = true;
}

void HandlePendingLoad(Engine& e) {
  PersistState& p = *e.persist;
  e.waits.game_loaded = false;
  if (p.pending_load < 0 || e.exec.pass != Pass::kGame) return;
  const int slot = p.pending_load;
  p.pending_load = -1;
  LoadGame(e, slot);
  e.waits.game_loaded = false;
}

}  // namespace kv
