// Start-up commands of the definition block: the game starts, the caption, the version lines
// and the modes.
#include "host/compat_settings.h"
#include "host/engine.h"
#include "host/main_menu.h"
#include "plugin/plugin_host.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "sound/sound.h"

namespace kv {

namespace {

void cmd_game(Engine& e) {
  e.text.font_name = e.text.default_font_name = e.text.start_font_name;
  e.req.define_done = true;
  TrimMenuForGame(e);
  InitializeLayers(e);
}

// Sound is stopped before the reset is requested; the reset itself is only flagged in e.req here.
void cmd_definereset(Engine& e) {
  StopAllSound(e, true);
  e.req.define_reset = true;
}

// The caption is kept in e.modes and given to the window, and the profile event is sent here, at
// most once per run.
void cmd_caption(Engine& e) {
  e.modes.caption = ReadString(e);
  e.platform.SetWindowTitle(e.modes.caption);
  ReportProfileOnce(e);
}

// Two strings with a comma between them: the version line first, then the credit line.
void cmd_versionstr(Engine& e) {
  e.modes.version_line = ReadString(e);
  ExpectComma(e);
  e.modes.credit_line = ReadString(e);
}

// Each mode command takes no parameters and only sets its flag, so repeating one changes nothing.
void cmd_mode_ext(Engine& e) { e.modes.mode_ext = true; }
void cmd_mode_wave_demo(Engine& e) { e.modes.mode_wave_demo = true; }
void cmd_mode_morvel(Engine& e) { e.modes.mode_morvel = true; }
void cmd_mode_vexa(Engine& e) { e.modes.mode_vexa = true; }
void cmd_errorsave(Engine& e) { e.modes.errorsave = true; }
void cmd_noloaderror(Engine& e) { e.modes.noloaderror = true; }

// clang-format off
constexpr CommandEntry kDefineCommands[] = {
    {"caption",        cmd_caption},
    {"definereset",    cmd_definereset},
    {"errorsave",      cmd_errorsave},
    {"game",           cmd_game},
    {"mode_ext",       cmd_mode_ext},
    {"mode_morvel",    cmd_mode_morvel},
    {"mode_vexa",      cmd_mode_vexa},
    {"mode_wave_demo", cmd_mode_wave_demo},
    {"noloaderror",    cmd_noloaderror},
    {"versionstr",     cmd_versionstr},
};
// clang-format on

}  // namespace

// The table lists every command of the definition block in alphabetical order of name.
std::span<const CommandEntry> DefineCommands() { return kDefineCommands; }

}  // namespace kv
