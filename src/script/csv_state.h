// The one CSV file a script may have open, and the lookup of files scripts name for reading.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

struct Engine;

// The whole file lives in memory while it is open: a file being read is loaded at csvopen
// (descrambled), a file being written collects its bytes (scrambled) and goes to disk in one
// atomic write when it is closed, so a crash never leaves half a record behind. An archived
// file is read straight from memory, so no temporary copy exists to delete afterwards.
struct CsvState {
  std::string name;  // as the script wrote it; empty: no file open
  bool writing = false;
  bool scrambled = false;    // the "rc" and "wc" modes
  bool first_record = true;  // writing: no line end before the first record
  std::string data;          // reading: the plain bytes; writing: the bytes to store
  size_t read_pos = 0;
  bool at_end = false;  // a read has tried to go past the last byte

  bool IsOpen() const { return !name.empty(); }
};

// Closes the open CSV file, if any; a file being written is stored first. Returns false when
// that store failed (nothing is open afterwards either way).
bool CloseCsvFile(Engine& e);

// The contents of a file a script names for reading (readfile, csvopen): a loose file, one the
// engine wrote before the game's own, else an archived resource. Defined with the file commands.
std::optional<std::string> ReadScriptFile(Engine& e, std::string_view name);

}  // namespace kv
