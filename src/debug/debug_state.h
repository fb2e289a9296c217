// State of the debug window and log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct DebugState {
  bool window_open = false;  // DebugWindow: once opened it stays for the run
  bool log_on = false;       // `debuglog`
  std::string trace_box;     // what the window's trace box shows
  // Lines for "debuglog.txt" not yet written: the file is appended to in batches, so a script
  // running many commands a second is not slowed by a file write per command.
  std::string log_pending;
  uint32_t last_flush_ms = 0;
  // Offsets of the line feeds of the script text, for the file and line of each command.
  std::vector<int> line_feeds;
  const char* indexed_buffer = nullptr;  // the script text they were taken from
  int indexed_length = -1;
};

}  // namespace kv
