// Background music: single files, intro-and-loop pairs, fades and ducking.
#include "common/format.h"
#include "common/messages.h"
#include "host/engine.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"
#include "sound/sound.h"
#include "sound/sound_internal.h"
#include "sound/sound_state.h"

namespace kv {

namespace {

// The save flag is set before PlayMusic starts the track. `mp3` plays once unsaved, `mp3save`
// plays once saved, and `mp3loop` loops saved.
void StartMusicCommand(Engine& e, bool loop, bool to_be_saved) {
  const std::string name = ReadString(e);
  e.sound->music.to_be_saved = to_be_saved;
  PlayMusic(e, name, loop);
}

void cmd_mp3(Engine& e) { StartMusicCommand(e, false, false); }
void cmd_mp3save(Engine& e) { StartMusicCommand(e, false, true); }
void cmd_mp3loop(Engine& e) { StartMusicCommand(e, true, true); }
void cmd_mp3stop(Engine& e) { StopMusic(e); }

void cmd_loopbgm(Engine& e) {
  const std::string intro = ReadString(e);
  ExpectComma(e);
  const std::string loop = ReadString(e);
  // An intro-and-loop pair is always marked to be saved.
  e.sound->music.to_be_saved = true;
  PlayMusicPair(e, intro, loop);
}

void cmd_loopbgmstop(Engine& e) { StopMusicPair(e); }

uint32_t ReadFadeMs(Engine& e) {
  const int32_t ms = ReadNumber(e);
  // Zero and negative times both become 0. For example, -200 gives 0.
  return ms > 0 ? static_cast<uint32_t>(ms) : 0;
}

void cmd_mp3fadeout(Engine& e) { e.sound->music.fade_out_ms = ReadFadeMs(e); }
void cmd_mp3fadein(Engine& e) { e.sound->music.fade_in_ms = ReadFadeMs(e); }

void cmd_mp3vol(Engine& e) {
  const int32_t v = ReadNumber(e);
  if (v < 0 || v > 100) ScriptError(e, msg::kTitleError, msg::kMsgVolumeRange);
  // A 0-100 volume is stored as an attenuation of 100 minus the volume, so 70 becomes 30. The
  // observed event carries the script's value.
  SetScriptMusicAttenuation(e, 100 - v);
  ObserveMusic(e, "volume", std::nullopt, std::nullopt, v);
}

void cmd_getmp3vol(Engine& e) {
  const int v = ReadNumVarParam(e, FormatMessage(msg::kMsgFirstParamIsNumVar, {"getbgmvol"}));
  // This reverses the attenuation held by the mixer, so 30 reads back as 70.
  e.vars.num[static_cast<size_t>(v)] = 100 - e.sound->mixer.GetMusicVolume().attenuation;
  e.vars.ApplyIntLimits();
}

// Any nonzero number turns ducking on, and 0 turns it off.
void cmd_bgmdownmode(Engine& e) { SetDuckingMode(e, ReadNumber(e) != 0); }

// This only sets the flag. There is no command here that clears it.
void cmd_delbgmvol(Engine& e) { e.sound->music.no_volume_slider = true; }

// clang-format off
const CommandEntry kMusicCommands[] = {
    {"bgm",         cmd_mp3loop},
    {"bgmdownmode", cmd_bgmdownmode},
    {"bgmfadein",   cmd_mp3fadein},
    {"bgmfadeout",  cmd_mp3fadeout},
    {"bgmonce",     cmd_mp3},
    {"bgmsave",     cmd_mp3save},
    {"bgmstop",     cmd_mp3stop},
    {"bgmvol",      cmd_mp3vol},
    {"defbgmvol",   cmd_mp3vol},
    {"defmp3vol",   cmd_mp3vol},
    {"delbgmvol",   cmd_delbgmvol},
    {"getbgmvol",   cmd_getmp3vol},
    {"getmp3vol",   cmd_getmp3vol},
    {"loopbgm",     cmd_loopbgm},
    {"loopbgmstop", cmd_loopbgmstop},
    {"mp3",         cmd_mp3},
    {"mp3fadein",   cmd_mp3fadein},
    {"mp3fadeout",  cmd_mp3fadeout},
    {"mp3loop",     cmd_mp3loop},
    {"mp3save",     cmd_mp3save},
    {"mp3stop",     cmd_mp3stop},
    {"mp3vol",      cmd_mp3vol},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> MusicCommands() { return kMusicCommands; }

}  // namespace kv
