// MIDI and CD music, and movies.
#include <algorithm>
#include <string>

#include "common/format.h"
#include "common/messages.h"
#include "graphics/scene.h"
#include "host/engine.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"
#include "sound/media_players.h"
#include "sound/media_state.h"
#include "sound/movie_player.h"
#include "sound/sound.h"

namespace kv {

namespace {

// "*N" names CD track N (read like atoi: digits after an optional sign, else 0).
bool IsCdTrackName(const std::string& name) { return !name.empty() && name[0] == '*'; }
// Parsing starts after the '*' and skips spaces and tabs. It then takes one optional sign and the
// run of digits that follows. The value is capped at 1<<30 at every digit, so the int64 never
// overflows and the result fits an int32. For example, "*12" gives 12, "* -3" gives -3, and "*x"
// or "*" gives 0.
int32_t CdTrackNumber(const std::string& name) {
  size_t i = 1;
  while (i < name.size() && (name[i] == ' ' || name[i] == '\t')) ++i;
  const bool negative = i < name.size() && name[i] == '-';
  if (i < name.size() && (name[i] == '-' || name[i] == '+')) ++i;
  int64_t n = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
    n = std::min<int64_t>(n * 10 + (name[i] - '0'), 1 << 30);
  return static_cast<int32_t>(negative ? -n : n);
}

// The name is read once. A leading '*' sends it to the CD track player and any other name goes to
// the MIDI player, with `loop` passed on unchanged.
void Play(Engine& e, bool loop) {
  const std::string name = ReadString(e);
  if (IsCdTrackName(name)) {
    CdTrack(e, CdTrackNumber(name), loop);
  } else {
    PlayMidi(e, name, loop);
  }
}

void cmd_play(Engine& e) { Play(e, true); }
void cmd_playonce(Engine& e) { Play(e, false); }

// Only the CD track and the MIDI player are stopped, whereas `stop` goes through StopMusicPlayers.
void cmd_playstop(Engine& e) {
  StopCdTrack(e);
  StopMidi(e);
}

void cmd_stop(Engine& e) { StopMusicPlayers(e); }

// A negative time is clamped to 0 before the unsigned cast. For example, -5 becomes 0 rather than
// wrapping round to a huge delay.
void cmd_cdfadeout(Engine& e) { e.media->cd_fadeout_ms = static_cast<uint32_t>(std::max(ReadNumber(e), 0)); }
void cmd_setcdvol(Engine& e) { SetCdVolume(e, ReadNumber(e)); }
void cmd_getcdvol(Engine& e) {
  // The message names the command for the error given when the first parameter is not a numeric
  // variable. After the write, the variables' int limits are applied.
  const int v = ReadNumVarParam(e, FormatMessage(msg::kMsgFirstParamIsNumVar, {"getcdvol"}));
  e.vars.num[static_cast<size_t>(v)] = GetCdVolume(e);
  e.vars.ApplyIntLimits();
}
void cmd_setcdrestorevol(Engine& e) { e.media->cd_restore_volume = ReadNumber(e); }
// -1 marks that no restore volume is set. `restorecdvol` does nothing while it holds -1.
void cmd_resetcdrestorevol(Engine& e) { e.media->cd_restore_volume = -1; }
void cmd_restorecdvol(Engine& e) {
  if (e.media->cd_restore_volume != -1) SetCdVolume(e, e.media->cd_restore_volume);
}

// A modal movie from the whole screen; true when it played.
bool PlayModal(Engine& e, const std::string& file, bool clickable) {
  MovieRequest r;
  r.file = file;
  r.clickable = clickable;
  // Only a movie that starts playing is waited for. Every other start result returns false at
  // once.
  if (StartMovie(e, r) != MovieStart::kPlaying) return false;
  WaitForMovie(e);
  return true;
}

void cmd_avi(Engine& e) {
  const std::string file = ReadString(e);
  ExpectComma(e);
  const bool clickable = ReadNumber(e) != 0;
  MovieRequest r;
  r.file = file;
  r.clickable = clickable;
  // Only kCannotPlay raises a script error. A movie that plays is waited for, and any other result
  // ends the command silently.
  const MovieStart started = StartMovie(e, r);
  // A file that is there but cannot be played is the player's open error.
  if (started == MovieStart::kCannotPlay) {
    ScriptError(e, msg::kTitleAviError1, FormatMessage(msg::kMsgMovieCannotPlay, {file}));
  }
  if (started == MovieStart::kPlaying) WaitForMovie(e);
}

void cmd_mpegplay(Engine& e) {
  const std::string file = ReadString(e);
  ExpectComma(e);
  const bool clickable = ReadNumber(e) != 0;
  // Whether the movie played is not used. The left click is cleared either way.
  PlayModal(e, file, clickable);
  e.input.left_click = false;
}

void cmd_mpegplay2(Engine& e) {
  const int v = ReadNumVarParam(e, FormatMessage(msg::kMsgFirstParamIsNumVar, {"mpegplay2"}));
  ExpectComma(e);
  const std::string file = ReadString(e);
  ExpectComma(e);
  const bool clickable = ReadNumber(e) != 0;
  MovieRequest r;
  r.file = file;
  r.clickable = clickable;
  const MovieStart started = StartMovie(e, r);
  // A missing file (under `noloaderror`) leaves the variable as it was.
  if (started == MovieStart::kMissing) return;
  if (started == MovieStart::kPlaying) WaitForMovie(e);
  // The variable gets 1 after a played movie has finished, and 0 for any other result except
  // kMissing.
  e.vars.num[static_cast<size_t>(v)] = started == MovieStart::kPlaying ? 1 : 0;
  e.vars.ApplyIntLimits();
}

// The bare word at the script position (letters as written).
std::string ReadWord(Engine& e) {
  // Only ASCII letters are taken, with their case kept. Reading stops at the first other byte, so
  // the word can be empty.
  SkipBlanks(e);
  std::string word;
  for (;;) {
    const uint8_t c = e.script.Cur();
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) break;
    word.push_back(static_cast<char>(c));
    ++e.script.pos;
  }
  return word;
}

void cmd_movie(Engine& e) {
  // SkipBlanks returns the next byte. A leading 's' or 'S' always selects the stop form, so
  // nothing starting with it is read as a file name here.
  const uint8_t first = SkipBlanks(e);
  if (first == 's' || first == 'S') {
    const std::string word = ReadWord(e);
    // The word is consumed before this check, so the script moves past it even when no movie is
    // showing. In that case a wrong word is not reported.
    if (!MovieShowing(e)) return;
    if (word != "stop") ScriptError(e, msg::kTitleError, msg::kMsgMovieStopWord);
    StopMovie(e, "stop");
    return;
  }
  MovieRequest r;
  r.file = ReadString(e);
  // Each comma introduces one keyword. "position" or "pos" takes four more comma-separated
  // numbers, x, y, width and height, and turns off whole-screen play. Any unknown keyword is a
  // script error.
  while (NextIsComma(e)) {
    ExpectComma(e);
    const std::string option = ReadWord(e);
    if (option == "position" || option == "pos") {
      ExpectComma(e);
      r.x = ReadNumber(e);
      ExpectComma(e);
      r.y = ReadNumber(e);
      ExpectComma(e);
      r.width = ReadNumber(e);
      ExpectComma(e);
      r.height = ReadNumber(e);
      r.whole_screen = false;
    } else if (option == "click") {
      r.clickable = true;
    } else if (option == "loop") {
      r.loop = true;
    } else if (option == "async") {
      r.async = true;
    } else {
      ScriptError(e, msg::kTitleError, msg::kMsgMovieParameter);
    }
  }
  // An async movie is started without waiting. The left click is cleared in every case, whether or
  // not the movie started.
  if (StartMovie(e, r) == MovieStart::kPlaying && !r.async) WaitForMovie(e);
  e.input.left_click = false;
}

// Flash movies are recognised and not played; their parameters are stepped over.
void cmd_swf(Engine& e) {
  bool quoted = false;
  // Bytes are skipped up to NUL, a newline or a colon outside double quotes. Each '"' toggles the
  // quoted state, so in "a:b" the quoted colon is stepped over.
  for (uint8_t c = e.script.Cur(); c != 0 && c != '\n' && (quoted || c != ':'); c = e.script.Cur()) {
    if (c == '"') quoted = !quoted;
    ++e.script.pos;
  }
}

// clang-format off
const CommandEntry kMediaCommands[] = {
    {"avi",               cmd_avi},
    {"cdfadeout",         cmd_cdfadeout},
    {"getcdvol",          cmd_getcdvol},
    {"movie",             cmd_movie},
    {"mpegplay",          cmd_mpegplay},
    {"mpegplay2",         cmd_mpegplay2},
    {"play",              cmd_play},
    {"playonce",          cmd_playonce},
    {"playstop",          cmd_playstop},
    {"resetcdrestorevol", cmd_resetcdrestorevol},
    {"restorecdvol",      cmd_restorecdvol},
    {"setcdrestorevol",   cmd_setcdrestorevol},
    {"setcdvol",          cmd_setcdvol},
    {"stop",              cmd_stop},
    {"swf",               cmd_swf},
};
// clang-format on

}  // namespace

// The span covers the static table, which lives for the whole program.
std::span<const CommandEntry> MediaCommands() { return kMediaCommands; }

}  // namespace kv
