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

 private:
  HeadlessOptions options_;
  MemoryFileSystem folder_;
  std::vector<ScriptedInput> input_events_;
  std::vector<std::string> input_answers_;
  std::unique_ptr<HeadlessPlatform> platform_;
  std::unique_ptr<Engine> engine_;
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
  // Replaces the script text (UTF-8, stored as Shift_JIS) and puts ScriptPos at its start.
  void Load(std::string_view utf8_text);
  // The rest of the script from ScriptPos (UTF-8).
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
