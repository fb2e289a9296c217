// The single error path of the script engine. ScriptError composes the report (message, file
// and line, the marked context lines) and unwinds to the top of the engine, which shows it and
// ends the run; nothing deep inside calls exit().
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace kv {

struct Engine;

// Unwinds a run that hit a script error. Title and message are Shift_JIS.
struct ScriptErrorRaised : std::exception {
  std::string title;
  std::string message;  // the message as raised
  std::string report;   // the full text shown to the player
  const char* what() const noexcept override { return "script error"; }
};

// Unwinds a run whose main window was destroyed (`end`, closing the window): a normal end.
struct EngineEnded : std::exception {
  const char* what() const noexcept override { return "engine ended"; }
};

// Unwinds a run that cannot go on by itself: a wait that no input will answer, or the time
// limit of a headless run.
struct EngineStalled : std::exception {
  std::string reason;
  explicit EngineStalled(std::string r) : reason(std::move(r)) {}
  const char* what() const noexcept override { return "engine stalled"; }
};

// Raises a script error with its report; never returns.
[[noreturn]] void ScriptError(Engine& e, std::string_view title, std::string_view message);

// "%d.txt line:%d" style location of a byte offset, and the marked context before it.
struct ErrorLocation {
  std::string file_and_line;  // "3.txt line:12", without a line end
  int line = 0;
  std::string context;  // up to three lines, "|" and ">" marked
};
ErrorLocation LocateOffset(Engine& e, int offset);

// Builds the full report text: message, blank line, file and line, context.
std::string ComposeErrorReport(Engine& e, std::string_view message);

}  // namespace kv
