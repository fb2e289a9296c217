// Reporting the faults the lenient reader passes over.
#include "script/tolerance.h"

#include <string>

#include "host/engine.h"
#include "script/script_error.h"

namespace kv {

bool TolerateAt(Engine& e, int pos, std::string_view what) {
  if (!e.compat.lenient) return false;
  const ScriptState& s = e.script;
  int line_start = pos;
  while (line_start > 0 && s.At(line_start - 1) != '\n') --line_start;
  if (!e.dialect.tolerated_lines.insert(line_start).second) return true;
  const ErrorLocation where = LocateOffset(e, pos);
  const std::string file = where.file_and_line.substr(0, where.file_and_line.rfind(" line:"));
  // stderr only: the transcript gets its own event below instead of a "warning".
  e.platform.Platform::Warning("tolerated at " + where.file_and_line + ": " + std::string(what));
  e.platform.Observe({"tolerated", {{"file", file}, {"line", int64_t{where.line}}, {"what", std::string(what)}}});
  return true;
}

}  // namespace kv
