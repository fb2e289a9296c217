// Composing script errors and raising them.
#include "script/script_error.h"

#include <array>

#include "common/charset.h"
#include "common/sjis.h"
#include "host/engine.h"

namespace kv {

namespace {

// Context lines longer than this are cut (at a character boundary) and marked with "...".
constexpr int kMaxContextLineBytes = 400;

void AppendLine(std::string& out, const ScriptState& s, int from, int to, TextEncoding encoding) {
  int end = from;
  while (end < to) {
    int step = IsLeadByte(encoding, s.At(end)) ? 2 : 1;
    if (end + step - from > kMaxContextLineBytes) break;
    end += step;
  }
  if (end > to) end = to;  // a lead byte right before the error position
  out.append(s.Ptr(from), static_cast<size_t>(end - from));
  if (end < to) out += "...";
}

}  // namespace

ErrorLocation LocateOffset(Engine& e, int offset) {
  const ScriptState& s = e.script;
  if (offset > s.length) offset = s.length;
  if (offset < 0) offset = 0;
  int file = 0, lines = 0, file_start_lines = 0;
  std::array<int, 3> last_lf = {-1, -1, -1};  // latest first
  for (int k = 0; k < offset; ++k) {
    if (s.numbered_source && file < kNumberedScriptFiles - 1 && k > s.file_end_offsets[static_cast<size_t>(file)]) {
      ++file;
      file_start_lines = lines;
    }
    if (s.At(k) == '\n') {
      ++lines;
      last_lf = {k, last_lf[0], last_lf[1]};
    }
  }
  ErrorLocation loc;
  loc.line = lines - file_start_lines + 1;
  if (!s.numbered_source) {
    loc.file_and_line = s.scrambled_name + " line:" + std::to_string(loc.line);
  } else {
    // The unpadded name when that file exists, as the loader preferred it.
    std::string name = std::to_string(file) + ".txt";
    if (!e.files.Exists(name)) name = "0" + name;
    loc.file_and_line = name + " line:" + std::to_string(loc.line);
  }
  // Up to three lines: two earlier ones marked "|" and the current one, up to the error, ">".
  int from = last_lf[2] >= 0 ? last_lf[2] : 0;
  std::string& ctx = loc.context;
  int line_start = from;
  for (int k = from; k < offset; ++k) {
    if (s.At(k) == '\n') {
      AppendLine(ctx, s, line_start, k, e.compat.encoding);
      ctx += '\n';
      ctx += (k == last_lf[0]) ? '>' : '|';
      line_start = k + 1;
    }
  }
  AppendLine(ctx, s, line_start, offset, e.compat.encoding);
  return loc;
}

std::string ComposeErrorReport(Engine& e, std::string_view message) {
  ErrorLocation loc = LocateOffset(e, e.script.pos);
  std::string text(message);
  text += "\n\n";
  text += loc.file_and_line;
  text += '\n';
  text += loc.context;
  return text;
}

void ScriptError(Engine& e, std::string_view title, std::string_view message) {
  ScriptErrorRaised err;
  err.title = std::string(title);
  err.message = std::string(message);
  err.report = ComposeErrorReport(e, message);
  throw err;
}

}  // namespace kv
