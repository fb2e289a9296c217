// The loaded script: one Shift_JIS text that everything reads by byte offset.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kv {

constexpr int kNumberedScriptFiles = 100;
// NUL bytes kept after the text, so that a reader that looks one byte past a lead byte at the
// very end still reads inside the buffer.
constexpr int kScriptPadding = 4;

struct ScriptState {
  // The script text followed by kScriptPadding NUL bytes; `length` excludes the padding.
  std::string buffer = std::string(kScriptPadding, '\0');
  int length = 0;
  int pos = 0;  // the script position: the byte offset the executor and every reader work at
  // Offset of the LF appended after each numbered file; all 0 for a scrambled source.
  std::array<int, kNumberedScriptFiles> file_end_offsets{};
  bool numbered_source = false;
  std::string scrambled_name;  // the single script file ("kvscript.dat", or one a profile names)

  uint8_t At(int offset) const { return static_cast<uint8_t>(buffer[static_cast<size_t>(offset)]); }
  uint8_t Cur() const { return At(pos); }
  const char* Ptr(int offset) const { return buffer.data() + offset; }
};

}  // namespace kv
