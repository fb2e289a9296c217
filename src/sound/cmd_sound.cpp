// Sound channels, the wave player, volumes, the interface voices and the voice short-hands.
#include <initializer_list>

#include "common/format.h"
#include "common/messages.h"
#include "host/engine.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"
#include "sound/sound.h"
#include "sound/sound_state.h"
#include "ui/selection_state.h"

namespace kv {

namespace {

// A channel number; numbers outside the table are refused with a script error rather than
// reaching past it.
int ReadChannel(Engine& e) {
  // Valid channels run from 0 to kSoundChannelCount minus 1. For example, -1 or kSoundChannelCount
  // is reported.
  const int32_t c = ReadNumber(e);
  if (c < 0 || c >= kSoundChannelCount) {
    ScriptError(e, msg::kTitleError, msg::kMsgChannelRange);
  }
  return c;
}

// A 0-100 volume as an attenuation.
int ReadVolumeAttenuation(Engine& e) {
  const int32_t v = ReadNumber(e);
  if (v < 0 || v > 100) ScriptError(e, msg::kTitleError, msg::kMsgVolumeRange);
  // The volume is inverted, so 100 becomes 0 attenuation and 0 becomes 100.
  return 100 - v;
}

void LoadCommand(Engine& e, bool loop, bool play) {
  const int c = ReadChannel(e);
  ExpectComma(e);
  const std::string name = ReadString(e);
  // The channel is read before the name. A looping load clears voice_click_stop.
  if (loop) e.input.voice_click_stop = false;
  LoadAndPlayChannel(e, c, name, loop, play);
}

void cmd_dwave(Engine& e) { LoadCommand(e, false, true); }
void cmd_dwaveloop(Engine& e) { LoadCommand(e, true, true); }
void cmd_dwaveload(Engine& e) { LoadCommand(e, false, false); }
// The sound already loaded on the channel is played, with nothing read from a file.
void cmd_dwaveplay(Engine& e) { PlayChannel(e, ReadChannel(e), false); }
void cmd_dwaveplayloop(Engine& e) { PlayChannel(e, ReadChannel(e), true); }
void cmd_dwavestop(Engine& e) { FreeChannel(e, ReadChannel(e)); }

void cmd_chvol(Engine& e) {
  const int c = ReadChannel(e);
  ExpectComma(e);
  const int32_t v = ReadNumber(e);
  // A volume of -1 frees the channel instead of setting a volume. Any other value is not
  // range-checked here and becomes an attenuation of 100 minus the value.
  if (v == -1) {
    FreeChannel(e, c);
    return;
  }
  SetChannelVolume(e, c, 100 - v);
  e.platform.Observe({"sound", {{"action", std::string("volume")}, {"channel", int64_t{c}}, {"volume", int64_t{v}}}});
}

void SetVoiceVolume(Engine& e) {
  SetVoiceAttenuation(e, ReadVolumeAttenuation(e));
  // The reported volume is recomputed from the stored attenuation, not taken from the script's
  // number.
  e.platform.Observe({"sound",
                      {{"action", std::string("volume")},
                       {"channel", int64_t{kVoiceChannel}},
                       {"volume", int64_t{100 - e.sound->voice_attenuation}}}});
}

void SetEffectVolume(Engine& e) {
  SetEffectAttenuation(e, ReadVolumeAttenuation(e));
  // Unlike the voice event, this event carries no channel.
  e.platform.Observe(
      {"sound", {{"action", std::string("volume")}, {"volume", int64_t{100 - e.sound->se_attenuation}}}});
}

void cmd_getvoicevol(Engine& e) {
  const int v = ReadNumVarParam(e, FormatMessage(msg::kMsgFirstParamIsNumVar, {"getvoicevol"}));
  // The stored attenuation is turned back into a volume, so 20 gives 80.
  e.vars.num[static_cast<size_t>(v)] = 100 - e.sound->voice_attenuation;
  e.vars.ApplyIntLimits();
}

void cmd_getsevol(Engine& e) {
  const int v = ReadNumVarParam(e, FormatMessage(msg::kMsgFirstParamIsNumVar, {"getsevol"}));
  e.vars.num[static_cast<size_t>(v)] = 100 - e.sound->se_attenuation;
  e.vars.ApplyIntLimits();
}

void cmd_dsound(Engine& e) { EnsureSoundDevice(e); }
// The command reads no parameters and does nothing.
void cmd_voltest(Engine&) {}

void cmd_wave(Engine& e) {
  // Starting a wave clears voice_click_stop, so this sound is not stopped by the next left-button
  // release.
  e.input.voice_click_stop = false;
  PlayWave(e, ReadString(e), false);
}

void cmd_waveloop(Engine& e) {
  e.input.voice_click_stop = false;
  PlayWave(e, ReadString(e), true);
}

void cmd_wavestop(Engine& e) { StopWave(e); }

// The voices of selections, of the right-click menu and of click waits (file names; an empty
// one: none).
void ReadVoices(Engine& e, std::initializer_list<std::string*> voices) {
  // Commas are expected only between strings, never before the first one. Each target is
  // overwritten in list order, so the caller's order fixes the script's parameter order.
  bool first = true;
  for (std::string* v : voices) {
    if (!first) ExpectComma(e);
    first = false;
    *v = ReadString(e);
  }
}

void cmd_selectvoice(Engine& e) {
  InterfaceVoices& v = e.selection->voices;
  // Three strings are read, in the order open, move, decide.
  ReadVoices(e, {&v.select_open, &v.select_move, &v.select_decide});
}

void cmd_menuselectvoice(Engine& e) {
  InterfaceVoices& v = e.selection->voices;
  // Seven strings are read, in the order open, cancel, move, decide, warn, yes, no.
  ReadVoices(e, {&v.menu_open, &v.menu_cancel, &v.menu_move, &v.menu_decide, &v.menu_warn, &v.menu_yes, &v.menu_no});
}

void cmd_clickvoice(Engine& e) {
  InterfaceVoices& v = e.selection->voices;
  ReadVoices(e, {&v.click_voice_click, &v.click_voice_page});
}

// clang-format off
const CommandEntry kSoundCommands[] = {
    {"chvol",         cmd_chvol},
    {"clickvoice", cmd_clickvoice},
    {"defsevol",      SetEffectVolume},
    {"defvoicevol",   SetVoiceVolume},
    {"dsound",        cmd_dsound},
    {"dwave",         cmd_dwave},
    {"dwaveload",     cmd_dwaveload},
    {"dwaveloop",     cmd_dwaveloop},
    {"dwaveplay",     cmd_dwaveplay},
    {"dwaveplayloop", cmd_dwaveplayloop},
    {"dwavestop",     cmd_dwavestop},
    {"getsevol",      cmd_getsevol},
    {"getvoicevol",   cmd_getvoicevol},
    {"menuselectvoice", cmd_menuselectvoice},
    {"selectvoice", cmd_selectvoice},
    {"sevol",         SetEffectVolume},
    {"voicevol",      SetVoiceVolume},
    {"voltest",       cmd_voltest},
    {"wave",          cmd_wave},
    {"waveloop",      cmd_waveloop},
    {"wavestop",      cmd_wavestop},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> SoundCommands() { return kSoundCommands; }

// "v012" plays voice\012.wav on the wave player, "dv012" on sound channel 0, "mv012"
// voice\012.mp3 on the music player at the voice volume; each is recorded as a "voice" event.
bool RunVoiceShorthand(Engine& e, std::string_view n) {
  enum class Player { kWave, kChannel0, kMusic };
  Player player = Player::kWave;
  std::string file;
  // A leading 'v' is tested first; "dv" and "mv" start with other letters, so they are not caught
  // by it. For example, "dv012" gives channel 0 with voice\012.wav.
  if (n.size() >= 1 && n[0] == 'v') {
    file = "voice\\" + std::string(n.substr(1)) + ".wav";
  } else if (n.size() >= 2 && n[0] == 'd' && n[1] == 'v') {
    player = Player::kChannel0;
    file = "voice\\" + std::string(n.substr(2)) + ".wav";
  } else if (n.size() >= 2 && n[0] == 'm' && n[1] == 'v') {
    player = Player::kMusic;
    file = "voice\\" + std::string(n.substr(2)) + ".mp3";
  } else {
    return false;
  }
  const char* name = player == Player::kWave ? "wave" : player == Player::kChannel0 ? "channel0" : "music";
  // The event is recorded before the sound is started, whichever player is chosen.
  e.platform.Observe({"voice", {{"player", std::string(name)}, {"file", file}}});
  switch (player) {
    case Player::kWave:
      PlayWave(e, file, false);
      // The wave player's voice stops at the next left-button release.
      e.input.voice_click_stop = true;
      break;
    case Player::kChannel0: LoadAndPlayChannel(e, 0, file, false, true); break;
    case Player::kMusic: PlayVoiceAsMusic(e, file); break;
  }
  // A false result means nothing was observed or played.
  return true;
}

}  // namespace kv
