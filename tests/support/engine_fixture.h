// Runs scripts in-process on the headless backend with an in-memory game folder.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"
#include "script/script_error.h"

namespace kv::testing {

// Shift_JIS bytes of UTF-8 test text.
std::string Sjis(std::string_view utf8);
// UTF-8 of Shift_JIS engine text.
std::string Utf8(std::string_view sjis);

class EngineHarness {
 public:
  explicit EngineHarness(HeadlessOptions options = {});

  // Puts a file in the game folder; the text is UTF-8 and stored as Shift_JIS.
  EngineHarness& File(const std::string& name, std::string_view utf8_text);
  // Puts raw bytes in the game folder.
  EngineHarness& RawFile(const std::string& name, std::string bytes);
  // Shorthand for File("0.txt", script).
  EngineHarness& Script(std::string_view utf8_script) { return File("0.txt", utf8_script); }
  // Scripted input, in the input-file format.
  EngineHarness& Input(std::string_view input_script);

  // The command registry the engine dispatches through (default: every family).
  EngineHarness& Commands(const CommandRegistry* registry) {
    commands_ = registry;
    return *this;
  }

  // How the game folder is read (the settings a compatibility profile gives).
  EngineHarness& Compat(const CompatSettings& compat) {
    compat_ = compat;
    return *this;
  }

  // Creates the engine and runs it to its end.
  RunResult Run();

  Engine& engine() { return *engine_; }
  HeadlessPlatform& platform() { return *platform_; }
  MemoryFileSystem& folder() { return folder_; }
  // UTF-8 texts of the "text" events, and the names of all events, in order.
  std::vector<std::string> Texts() const;
  std::vector<std::string> EventNames() const;
  // The UTF-8 value of a field of the n-th event named `name` that has it: numbers in decimal,
  // lists of strings joined with "\n", raw JSON as written.

  std::string EventField(const std::string& name, const std::string& field, int n = 0) const;
  // The n-th event of that name as its transcript line (without the time); "<none>" if absent.
  std::string EventJson(const std::string& name, int n = 0) const;
  int EventCount(const std::string& name) const;
  // Numeric and string variables after the run (strings as UTF-8).
  int32_t Num(int n) { return engine_->vars.num[static_cast<size_t>(n)]; }
  std::string Str(int n) { return Utf8(engine_->vars.str[static_cast<size_t>(n)]); }
  // A file of the game folder (as the game left it); empty when there is none.
  std::string FolderFile(const std::string& name) const;

 private:
  HeadlessOptions options_;
  MemoryFileSystem folder_;
  std::vector<ScriptedInput> input_events_;
  std::vector<std::string> input_answers_;
  std::unique_ptr<HeadlessPlatform> platform_;
  std::unique_ptr<Engine> engine_;
  const CommandRegistry* commands_ = nullptr;
  CompatSettings compat_;
};

// Runs a script and returns the outcome; a one-line helper for tables of small scripts.
RunResult RunScript(std::string_view utf8_script);

// An engine whose script text is set directly, for driving the readers without a run.
// The colour 0xRRGGBB at (x, y) of a presented frame (y from the top; frames are bottom-up).
inline uint32_t FramePixel(const FrameView& f, int x, int y) {
  const uint8_t* p = f.pixels + static_cast<size_t>(f.height - 1 - y) * static_cast<size_t>(f.stride) + x * 3;
  return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

struct ReaderHarness {
  ReaderHarness();
  // Replaces the script text (UTF-8, stored as Shift_JIS) and puts the script position at its start.
  void Load(std::string_view utf8_text);
  // The rest of the script from the script position (UTF-8).
  std::string Rest() const;
  // Queues scripted input (the --input format) for the platform; a malformed line fails the test.
  void Input(std::string_view text);
  HeadlessPlatform platform;
  MemoryFileSystem folder;
  Engine engine;
};

// Runs `body` and returns the UTF-8 message of the script error it raised ("" when none).
template <typename F>
std::string ErrorOf(F&& body) {
  try {
    body();
  } catch (const ScriptErrorRaised& err) {
    return Utf8(err.message);
  }
  return "";
}

}  // namespace kv::testing
