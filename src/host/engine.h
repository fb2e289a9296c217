// The engine object: every piece of engine state, split by subsystem. Nothing global: two
// engines can run side by side in one process.
#pragma once

#include <memory>
#include <string_view>

#include "common/compat.h"
#include "common/random.h"
#include "graphics/scene.h"
#include "host/game_files.h"
#include "host/host_state.h"
#include "input/input_state.h"
#include "platform/platform.h"
#include "resources/archive_state.h"
#include "resources/dll_cache.h"
#include "script/call_stack.h"
#include "script/csv_state.h"
#include "script/dialect_state.h"
#include "script/executor.h"
#include "script/file_name_set.h"
#include "script/labels.h"
#include "script/mode_switches.h"
#include "script/return_registers.h"
#include "script/script_state.h"
#include "script/user_commands.h"
#include "script/variables.h"
#include "text/text_layer.h"
#include "text/text_window.h"
#include "ui/wait_state.h"

namespace kv {

struct EffectState;
struct SoundState;
struct MediaState;
struct SelectionState;
struct BacklogState;
struct RightMenuState;
struct DialogState;
struct ButtonState;
struct StringSpriteState;
struct DrawState;
struct PersistState;
struct PluginState;
struct DebugState;

struct Engine {
  Engine(Platform& platform, FileSystem& game_folder, FileSystem* writable_folder = nullptr);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Platform& platform;
  GameFiles files;

  HostState host;
  CompatSettings compat;  // how this game folder is read (from its compatibility profile)
  RandomGenerator random;
  Requests req;
  InputState input;
  WaitState waits;
  ModeSwitches modes;
  ReturnRegisters ret;

  ScriptState script;
  LabelTable labels;
  FileNameSet label_log;
  FileNameSet file_log;
  Variables vars;
  CallStack stack;
  UserCommands user_commands;
  ExecState exec;
  TrapState traps;
  CsvState csv;
  DialectState dialect;  // the later dialect's commands and the lenient reader's reports

  ArchiveState archive;

  TextWindow text;
  GlyphState glyphs;  // the text layer, glyph cache and glyph source

  PictureSettings pictures;
  Scene scene;

  // Subsystems kept behind pointers so that a change to one of them recompiles only the code
  // that uses it. Allocated with the engine, never null.
  std::unique_ptr<EffectState> effects;               // transition effects, shakes and effect libraries
  std::unique_ptr<SoundState> sound;                  // the mix, sound channels, the wave player and music
  std::unique_ptr<MediaState> media;                  // MIDI, CD music and movies
  std::unique_ptr<SelectionState> selection;          // selections and the Yes/No prompt
  std::unique_ptr<BacklogState> backlog;              // the history of past pages and its viewer
  std::unique_ptr<RightMenuState> right_menu;         // the right-click menu and the save/load screens
  std::unique_ptr<DialogState> dialogs;               // input dialogs and the script's own menu bar
  std::unique_ptr<ButtonState> buttons;               // buttons and button waits
  std::unique_ptr<StringSpriteState> string_sprites;  // string sprites
  std::unique_ptr<DrawState> draw;                    // offscreen drawing
  std::unique_ptr<PersistState> persist;              // save points, save files, global data, read marks and logs
  std::unique_ptr<PluginState> plugins;               // general and layer plug-ins
  std::unique_ptr<DebugState> debug;                  // the debug window and log

  DllCache libraries;  // plug-ins and effect libraries, each loaded once
};

// The name of the single-instance lock every copy of the engine takes.
inline constexpr std::string_view kInstanceLockName = "MutexDesu2";

// How a run of the engine ended.
enum class EngineOutcome {
  kEnded,           // `end`, or the window was closed
  kScriptError,     // a script error was reported
  kStalled,         // waiting for input that will not come, or the time limit passed
  kStartupRefused,  // a second copy, or a display without enough colours
};

struct RunResult {
  EngineOutcome outcome = EngineOutcome::kEnded;
  std::string title;    // Shift_JIS: the error's or refusal's title
  std::string message;  // Shift_JIS: the error's message as raised
  std::string report;   // Shift_JIS: the full text shown to the player
  std::string where;    // for a stall: what was waited for, and the file and line
  int signal = 0;       // kEnded by a stop signal (SIGTERM, SIGINT, SIGHUP): its number
};

// Runs the engine's life: start-up checks, initialisation cycles and game passes, until the
// window is destroyed. Never throws engine exceptions; the outcome says how it ended.
RunResult RunEngine(Engine& e);

// Clears the game state and jumps to *start.
void RestartGame(Engine& e);

// Sleeps through the platform and ends a headless run whose time limit has passed.
void EngineSleep(Engine& e, uint32_t ms);
// Ends the run (EngineStalled) once the platform's time limit has passed.
void CheckDeadline(Engine& e);
// Ends the engine as `end` does when a stop signal has come (RunResult::signal tells which).
void CheckStopSignal(Engine& e);

// Ends the engine's life the way the main window's destruction does (unwinds to RunEngine).
[[noreturn]] void DestroyMainWindow(Engine& e);

}  // namespace kv
