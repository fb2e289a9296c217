// The debug window and the debug log.
#include <algorithm>

#include "common/format.h"
#include "common/messages.h"
#include "debug/debug_state.h"
#include "host/engine.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/trace.h"

namespace kv {

namespace {

// The pending log is written once it reaches 64 KiB or 500 ms have passed since the last write,
// checked each time a line is added.
constexpr size_t kLogBatchBytes = 64 * 1024;
constexpr uint32_t kLogBatchMs = 500;
constexpr size_t kTraceBoxKeep = 999;  // characters of the box kept before a variable line

// Rebuilds the ascending line-feed offsets only when the script buffer's address or length has
// changed since the last index, so a traced command costs binary searches rather than a scan.
void IndexLines(Engine& e) {
  DebugState& d = *e.debug;
  const ScriptState& s = e.script;
  if (d.indexed_buffer == s.buffer.data() && d.indexed_length == s.length) return;
  d.line_feeds.clear();
  for (int k = 0; k < s.length; ++k) {
    if (s.At(k) == '\n') d.line_feeds.push_back(k);
  }
  d.indexed_buffer = s.buffer.data();
  d.indexed_length = s.length;
}

// Line feeds before `offset`.
int LinesBefore(const DebugState& d, int offset) {
  // Counts the feeds strictly before offset: with feeds {4, 9}, offset 9 gives 1.
  return static_cast<int>(std::lower_bound(d.line_feeds.begin(), d.line_feeds.end(), offset) - d.line_feeds.begin());
}

void AddLogLine(Engine& e, std::string_view text) {
  DebugState& d = *e.debug;
  d.log_pending.append(text);
  const uint32_t now = e.platform.NowMs();
  // Unsigned subtraction keeps the interval right when the millisecond clock wraps.
  if (d.log_pending.size() >= kLogBatchBytes || now - d.last_flush_ms >= kLogBatchMs) FlushDebugLog(e);
}

void cmd_createdebugwindow(Engine& e) { OpenDebugWindow(e); }

void cmd_debuglog(Engine& e) {
  const bool on = ReadNumber(e) != 0;
  // Turning the log off writes out what is pending first, so no lines are left waiting in memory.
  if (!on) FlushDebugLog(e);
  e.debug->log_on = on;
}

}  // namespace

void OpenDebugWindow(Engine& e) {
  DebugState& d = *e.debug;
  // The window is opened once; later calls change nothing.
  if (d.window_open) return;
  d.window_open = true;
  e.exec.trace = true;
  // A backend without a second window still traces: the log and the transcript get the lines.
  e.platform.OpenDebugWindow();
}

void TraceCommand(Engine& e) {
  DebugState& d = *e.debug;
  IndexLines(e);
  const ScriptState& s = e.script;
  const int pos = std::clamp(s.pos, 0, s.length);
  int file = 0;
  // Picks the numbered file whose range holds the position: the loop moves on while pos is past
  // that file's end offset plus one.
  if (s.numbered_source) {
    while (file < kNumberedScriptFiles - 1 && pos > s.file_end_offsets[static_cast<size_t>(file)] + 1) ++file;
  }
  const int file_start = file == 0 ? 0 : s.file_end_offsets[static_cast<size_t>(file - 1)] + 1;
  const int line = LinesBefore(d, pos) - LinesBefore(d, file_start) + 1;
  // The whole line: from after the line feed before the script position to the next one, included.
  const int before = LinesBefore(d, pos);
  // With feeds {4, 9} and pos 6, before is 1, so the line runs from 5 to 10 with its feed
  // included; the last line ends at the script's end.
  const int line_start = before == 0 ? 0 : d.line_feeds[static_cast<size_t>(before - 1)] + 1;
  const int line_end =
      static_cast<size_t>(before) < d.line_feeds.size() ? d.line_feeds[static_cast<size_t>(before)] + 1 : s.length;
  std::string& box = d.trace_box;
  // The box is replaced for each command; TraceVariable appends variable lines to it afterwards.
  box = FormatMessage(msg::kTraceCommand, {std::to_string(file), std::to_string(line), CurrentCommandName(e)});
  box += "\r\n> ";
  box.append(s.Ptr(line_start), static_cast<size_t>(std::max(0, line_end - line_start)));
  e.platform.SetDebugTrace(box);
  e.platform.Observe({"debug", {{"text", box}}});
  if (d.log_on) {
    AddLogLine(e, box);
    AddLogLine(e, "\r\n");
  }
  // Read anew from the platform at each traced command.
  e.exec.step_execution = e.platform.DebugStepTicked();
  // The author reads the log while the step box holds the script.
  if (e.exec.step_execution) FlushDebugLog(e);
}

void TraceVariable(Engine& e, std::string_view message) {
  DebugState& d = *e.debug;
  if (!d.window_open) return;
  std::string& box = d.trace_box;
  // The box is cut to 999 bytes before adding, so a run of variable lines under one command cannot
  // grow it without limit.
  if (box.size() > kTraceBoxKeep) box.resize(kTraceBoxKeep);
  box += "\r\n";
  box.append(message);
  e.platform.SetDebugTrace(box);
  // Observers get only the new line, while the window gets the whole box.
  e.platform.Observe({"debug", {{"text", std::string(message)}}});
  if (d.log_on) {
    AddLogLine(e, message);
    AddLogLine(e, "\n");
  }
}

void TraceNumVar(Engine& e, int n, int32_t value) {
  TraceVariable(e, FormatMessage(msg::kTraceNumVar, {std::to_string(n), std::to_string(value)}));
}

void TraceStrVar(Engine& e, int n, std::string_view value) {
  TraceVariable(e, FormatMessage(msg::kTraceStrVar, {std::to_string(n), value}));
}

void TraceAlias(Engine& e, std::string_view name, int32_t value) {
  TraceVariable(e, FormatMessage(msg::kTraceAlias, {name, std::to_string(value)}));
}

void TraceArray(Engine& e, int32_t array, int32_t value) {
  TraceVariable(e, FormatMessage(msg::kTraceArray, {std::to_string(array), std::to_string(value)}));
}

// A log that cannot be written loses those lines; nothing is reported.
void FlushDebugLog(Engine& e) {
  DebugState& d = *e.debug;
  // The timer restarts even when nothing was pending, so an empty flush also pushes the next timed
  // one 500 ms away.
  d.last_flush_ms = e.platform.NowMs();
  if (d.log_pending.empty()) return;
  e.files.AppendWritable("debuglog.txt", d.log_pending);
  d.log_pending.clear();
}

// clang-format off
const CommandEntry kDebugCommands[] = {
    {"createdebugwindow", cmd_createdebugwindow},
    {"debuglog",          cmd_debuglog},
};
// clang-format on

std::span<const CommandEntry> DebugCommands() { return kDebugCommands; }

}  // namespace kv
