// Save files and screenshots: the commands.
#include <algorithm>

#include "common/format.h"
#include "common/messages.h"
#include "graphics/save_bmp.h"
#include "host/engine.h"
#include "host/main_menu.h"
#include "persist/persist_state.h"
#include "persist/save_data.h"
#include "persist/save_game.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"

namespace kv {

namespace {

void cmd_savegame(Engine& e) { SaveGame(e, ReadNumber(e)); }

void cmd_savegame2(Engine& e) {
  // The slot, a comma, then the description, which is handed to SaveGame.
  const int32_t slot = ReadNumber(e);
  ExpectComma(e);
  const std::string description = ReadString(e);
  SaveGame(e, slot, &description);
}

void cmd_loadgame(Engine& e) { LoadGame(e, ReadNumber(e)); }

// After `autosaveoff` the script no longer decides where save points are.
void cmd_saveon(Engine& e) {
  if (!e.dialect.autosave_off) e.req.save_point_enabled = true;
}
void cmd_saveoff(Engine& e) {
  if (!e.dialect.autosave_off) e.req.save_point_enabled = false;
}

// `autosaveoff`: from now on save points are taken only where a text line starts on an empty
// page, and `saveon`/`saveoff` do nothing.
void cmd_autosaveoff(Engine& e) {
  e.dialect.autosave_off = true;
  e.dialect.used = true;
  // Save points start enabled here, whatever an earlier `saveoff` set.
  e.req.save_point_enabled = true;
}

// `savepoint`: a save point here and now.
void cmd_savepoint(Engine& e) {
  e.dialect.used = true;
  // The dialect is marked as used on every pass, but the point is taken only in the game pass.
  if (e.exec.pass == Pass::kGame) TakeSavePoint(e);
}

void cmd_savefileexist(Engine& e) {
  const VarTarget target = ReadVarTarget(e);
  // Only a numeric variable or an array element can take the result.
  if (target.kind != VarTarget::Kind::kNum && target.kind != VarTarget::Kind::kArray) {
    ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgFirstParamIsNumVar, {"savefileexist"}));
  }
  ExpectComma(e);
  const int32_t slot = ReadNumber(e);
  // 1 when the slot's file can be read, 0 when it cannot.
  StoreNumber(e, target, e.files.ReadWritable(SaveSlotPath(e, slot)) ? 1 : 0);
}

void cmd_getsavestr(Engine& e) {
  const int var = ReadStrVarParam(e, FormatMessage(msg::kMsgFirstParamIsStrVar, {"getsavestr"}));
  ExpectComma(e);
  const int32_t slot = ReadNumber(e);
  auto file = e.files.ReadWritable(SaveSlotPath(e, slot));
  e.vars.str[static_cast<size_t>(var)] = file ? TrailerText(*file) : std::string();
  // The description comes from the file's trailer; the result is 0 when the file exists, and 1,
  // with an empty string, when it does not.
  e.ret.number = file ? 0 : 1;
}

// savetime / savetime2: the slot, then the date's numeric variables.
void SaveTime(Engine& e, bool with_year) {
  const std::string_view name = with_year ? "savedate2" : "savedate";
  static constexpr const std::string_view* kMessages[] = {&msg::kMsgParam2IsNumVar, &msg::kMsgParam3IsNumVar,
                                                          &msg::kMsgParam4IsNumVar, &msg::kMsgParam5IsNumVar,
                                                          &msg::kMsgParam6IsNumVar};
  const int32_t slot = ReadNumber(e);
  // savetime reads month, day, hour and minute variables; savetime2 puts a year variable first, so
  // the month sits at index 1.
  const int count = with_year ? 5 : 4;
  int vars[5] = {};
  for (int n = 0; n < count; ++n) {
    ExpectComma(e);
    vars[n] = ReadNumVarParam(e, FormatMessage(*kMessages[n], {name}));
  }
  auto num = [&](int n) -> int32_t& { return e.vars.num[static_cast<size_t>(vars[n])]; };
  const int month = with_year ? 1 : 0;
  const auto time = e.files.WritableModifiedTime(SaveSlotPath(e, slot));
  // With no file, only the month variable is set, to 0, and the others keep their values.
  if (!time) {
    num(month) = 0;
    return;
  }
  // Years are stored counted from 1900.
  if (with_year) num(0) = time->year - 1900;
  num(month) = time->month;
  num(month + 1) = time->day;
  num(month + 2) = time->hour;
  num(month + 3) = time->minute;
  e.vars.ApplyIntLimits();
}

void cmd_savetime(Engine& e) { SaveTime(e, false); }
void cmd_savetime2(Engine& e) { SaveTime(e, true); }

void cmd_savedir(Engine& e) {
  std::string folder = ReadString(e);
  // Only one trailing separator is removed, so a folder ending in two keeps one.
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  e.persist->save_folder = std::move(folder);
}

void cmd_savenumber(Engine& e) {
  e.persist->savenumber = ReadNumber(e);
  RefreshMenuBar(e);  // the menu bar's save and load pop-ups list that many slots
}

void cmd_loadgosub(Engine& e) { e.persist->loadgosub_label = ReadLabel(e); }

// The screen scaled to width x height, each output pixel the average of the pixels it covers.
void cmd_getscreenshot(Engine& e) {
  const int32_t w = ReadNumber(e);
  ExpectComma(e);
  const int32_t h = ReadNumber(e);
  SpriteImage& shot = e.persist->screenshot;
  ResetImage(shot);
  const DibBitmap& src = e.scene.display_buffer.bitmap;
  // The screenshot was reset first, so a display that is not 24-bit, a size of 0 or less, or a
  // failed creation leaves none.
  if (!src.present || src.bit_count != 24 || w <= 0 || h <= 0 || !CreateImage(shot, w, h, 24)) return;
  DibBitmap& dst = shot.bitmap;
  for (int y = 0; y < h; ++y) {
    // Output row y covers source rows y*H/h up to (y+1)*H/h, computed in 64 bits so the product
    // cannot overflow; e.g. H 480, h 240, y 10 gives rows 20 and 21.
    const int y0 = static_cast<int>(int64_t{y} * src.height / h);
    // At least one row is always taken, so when enlarging, e.g. H 100, h 300, y 1, y0 is 0 and y1
    // is max(1, 0) = 1, repeating source row 0.
    const int y1 = std::max(y0 + 1, static_cast<int>(int64_t{y + 1} * src.height / h));
    uint8_t* out = dst.Row(y);
    for (int x = 0; x < w; ++x) {
      const int x0 = static_cast<int>(int64_t{x} * src.width / w);
      const int x1 = std::max(x0 + 1, static_cast<int>(int64_t{x + 1} * src.width / w));
      uint64_t sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* row = src.Row(sy);
        for (int sx = x0; sx < x1; ++sx) {
          for (int c = 0; c < 3; ++c) sum[c] += row[static_cast<size_t>(sx) * 3 + static_cast<size_t>(c)];
        }
      }
      // n is the number of covered pixels; adding n/2 rounds to the nearest value, e.g. a sum of 5
      // over 2 pixels gives 3.
      const uint64_t n = static_cast<uint64_t>(y1 - y0) * static_cast<uint64_t>(x1 - x0);
      for (int c = 0; c < 3; ++c)
        out[static_cast<size_t>(x) * 3 + static_cast<size_t>(c)] = static_cast<uint8_t>((sum[c] + n / 2) / n);
    }
  }
}

void SaveScreenshot(Engine& e, bool keep) {
  const std::string file = ReadString(e);
  SpriteImage& shot = e.persist->screenshot;
  // With no screenshot, nothing is written and the result is left as it was.
  if (!shot.HasBitmap()) return;
  // The result is 0 when the file was written and 1 when it was not.
  e.ret.number = e.files.WriteWritable(file, EncodeBmp(shot.bitmap)) ? 0 : 1;
  // Only savescreenshot2 keeps the image for another save.
  if (!keep) ResetImage(shot);
}

void cmd_savescreenshot(Engine& e) { SaveScreenshot(e, false); }
void cmd_savescreenshot2(Engine& e) { SaveScreenshot(e, true); }
void cmd_deletescreenshot(Engine& e) { ResetImage(e.persist->screenshot); }

// clang-format off
const CommandEntry kSaveCommands[] = {
    {"autosaveoff",      cmd_autosaveoff},
    {"deletescreenshot", cmd_deletescreenshot},
    {"getsavestr",       cmd_getsavestr},
    {"getscreenshot",    cmd_getscreenshot},
    {"loadgame",         cmd_loadgame},
    {"loadgosub",        cmd_loadgosub},
    {"savedir",          cmd_savedir},
    {"savefileexist",    cmd_savefileexist},
    {"savegame",         cmd_savegame},
    {"savegame2",        cmd_savegame2},
    {"savenumber",       cmd_savenumber},
    {"saveoff",          cmd_saveoff},
    {"saveon",           cmd_saveon},
    {"savepoint",        cmd_savepoint},
    {"savescreenshot",   cmd_savescreenshot},
    {"savescreenshot2",  cmd_savescreenshot2},
    {"savetime",         cmd_savetime},
    {"savetime2",        cmd_savetime2},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> SaveCommands() { return kSaveCommands; }

}  // namespace kv
