// Sound channels, the wave player and volumes.
#include "common/format.h"
#include "common/messages.h"
#include "host/engine.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"
#include "sound/sound.h"
#include "sound/sound_state.h"

namespace kv {

namespace {

// A channel number; numbers outside the table are refused with a script error rather than
// reaching past it.
int ReadChannel(Engine& e) {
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
  return 100 - v;
}

void LoadCommand(Engine& e, bool loop, bool play) {
  const int c = ReadChannel(e);
  ExpectComma(e);
  const std::string name = ReadString(e);
  if (loop) e.input.voice_click_stop = false;
  LoadAndPlayChannel(e, c, name, loop, play);
}

void cmd_dwave(Engine& e) { LoadCommand(e, false, true); }
void cmd_dwaveloop(Engine& e) { LoadCommand(e, true, true); }
void cmd_dwaveload(Engine& e) { LoadCommand(e, false, false); }
void cmd_dwaveplay(Engine& e) { PlayChannel(e, ReadChannel(e), false); }
void cmd_dwaveplayloop(Engine& e) { PlayChannel(e, ReadChannel(e), true); }
void cmd_dwavestop(Engine& e) { FreeChannel(e, ReadChannel(e)); }

void cmd_chvol(Engine& e) {
  const int c = ReadChannel(e);
  ExpectComma(e);
  const int32_t v = ReadNumber(e);
  if (v == -1) {
    FreeChannel(e, c);
    return;
  }
  SetChannelVolume(e, c, 100 - v);
  e.platform.Observe({"sound", {{"action", std::string("volume")}, {"channel", int64_t{c}}, {"volume", int64_t{v}}}});
}

void SetVoiceVolume(Engine& e) {
  SetVoiceAttenuation(e, ReadVolumeAttenuation(e));
  e.platform.Observe({"sound",
                      {{"action", std::string("volume")},
                       {"channel", int64_t{kVoiceChannel}},
                       {"volume", int64_t{100 - e.sound->voice_attenuation}}}});
}

void SetEffectVolume(Engine& e) {
  SetEffectAttenuation(e, ReadVolumeAttenuation(e));
  e.platform.Observe(
      {"sound", {{"action", std::string("volume")}, {"volume", int64_t{100 - e.sound->se_attenuation}}}});
}

void cmd_getvoicevol(Engine& e) {
  const int v = ReadNumVarParam(e, FormatMessage(msg::kMsgFirstParamIsNumVar, {"getvoicevol"}));
  e.vars.num[static_cast<size_t>(v)] = 100 - e.sound->voice_attenuation;
  e.vars.ApplyIntLimits();
}

void cmd_getsevol(Engine& e) {
  const int v = ReadNumVarParam(e, FormatMessage(msg::kMsgFirstParamIsNumVar, {"getsevol"}));
  e.vars.num[static_cast<size_t>(v)] = 100 - e.sound->se_attenuation;
  e.vars.ApplyIntLimits();
}

void cmd_dsound(Engine& e) { EnsureSoundDevice(e); }
void cmd_voltest(Engine&) {}

void cmd_wave(Engine& e) {
  e.input.voice_click_stop = false;
  PlayWave(e, ReadString(e), false);
}

void cmd_waveloop(Engine& e) {
  e.input.voice_click_stop = false;
  PlayWave(e, ReadString(e), true);
}

void cmd_wavestop(Engine& e) { StopWave(e); }

// clang-format off
const CommandEntry kSoundCommands[] = {
    {"chvol",         cmd_chvol},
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

}  // namespace kv
