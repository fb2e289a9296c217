// The executor: walks the script one statement at a time and dispatches commands and text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct Engine;

constexpr int kTokenBufferSize = 256;     // a command name holds at most 254 characters
constexpr int kTextLineBufferSize = 500;  // assembled text line, terminator included

enum class Pass { kGame = 0, kDefine = 1 };

enum class TrapMode { kClick, kTimer };

// Click and timer traps (states: 0 armed, 1 stopped, 2 fired while stopped).
struct TrapState {
  TrapMode mode = TrapMode::kClick;
  std::string click_label;
  std::string timer_label;
  uint32_t timer_due_ms = 0;
  int click_state = 0;
  int timer_state = 0;
  bool right_trigger = false;  // a right click fires the click trap too (lr_trap, r_trap, lr_trap2)
  bool skip_trigger = false;   // skip mode fires it (trap2, lr_trap2)
};

// A restarted game: no trap routine set.
void ResetTraps(TrapState& t);

// Scratch areas of the expression reader.
struct ExprToken {
  enum Kind : uint8_t { kOperand, kOperator, kOpen, kClose };
  Kind kind;
  char op;
  int32_t value;
};
struct ExprLevel {
  char mul;
  char add;
};

using CommandHandler = void (*)(Engine&);

// A statement start whose command name has been read and looked up before. The script text does
// not change where commands are (the executor's only rewrite is of text-line brackets), so the
// next visit can skip reading the name; `defsub` and loading a script clear the cache.
struct DispatchCacheEntry {
  int pos = -1;  // statement start
  int end = 0;   // the script position after the name and its blanks
  CommandHandler handler = nullptr;
  std::string_view name;  // the built-in's own name
};
constexpr int kDispatchCacheSize = 4096;  // a power of two

// A numeric operand or variable parameter in its simplest form ("%12", "345", "$3"), read once
// per place: later reads take the variable number or the value from here.
struct OperandCacheEntry {
  int pos = -1;       // where the reader started
  int end = 0;        // the script position after the operand and its blanks
  int32_t value = 0;  // the literal's value, or the variable number
  int8_t kind = 0;    // 0 literal, 1 "%n", 2 "$n"
};
constexpr int kOperandCacheSize = 4096;  // a power of two

class CommandRegistry;

struct ExecState {
  int statements_since_heartbeat = 0;  // statements since the virtual clock last moved
  Pass pass = Pass::kGame;
  // The built-in commands; null: every family (CommandRegistry::Get()). Tests may give their own.
  const CommandRegistry* commands = nullptr;
  // The command being dispatched, lower case, as ReadToken left it.
  char token[kTokenBufferSize] = {};
  std::string_view command_name;  // the command being run: in `token` or a built-in's name
  int token_length = 0;
  uint32_t token_hash = 0;
  std::vector<uint8_t> read_marks;  // ReadMarks: one bit per script byte, empty until kidokuskip
  bool read_mark_mode = true;       // kidokumode
  bool step_execution = false;      // the debug window's step switch
  bool trace = false;               // the debug window is open: commands and variable reads are traced
  std::vector<ExprToken> expr_tokens;
  std::vector<int32_t> expr_values;
  std::vector<ExprLevel> expr_levels;
  std::string name_scratch;  // alias names read by the operand readers
  std::string text_scratch;  // the text line being assembled
  // For each byte of text_scratch, the script position just behind the script text it came from.
  std::vector<int> text_source_ends;
  std::vector<DispatchCacheEntry> dispatch_cache = std::vector<DispatchCacheEntry>(kDispatchCacheSize);
  std::vector<OperandCacheEntry> number_cache = std::vector<OperandCacheEntry>(kOperandCacheSize);
  std::vector<OperandCacheEntry> target_cache = std::vector<OperandCacheEntry>(kOperandCacheSize);
  // Forgets everything read from the script text (a new script, a new user command).
  void ClearParseCaches() {
    for (auto& entry : dispatch_cache) entry.pos = -1;
    for (auto& entry : number_cache) entry.pos = -1;
    for (auto& entry : target_cache) entry.pos = -1;
  }
};

// Runs statements until the pass must end (see the return conditions in executor.cpp).
void ExecutorLoop(Engine& e, Pass pass);

// Reads a command name at the script position into e.exec.token (lower case); returns the byte after the
// blanks that follow it.
uint8_t ReadToken(Engine& e);

// Hash of a lower-case command name, as ReadToken computes it while reading.
constexpr uint32_t kTokenHashSeed = 2166136261u;
constexpr uint32_t TokenHashStep(uint32_t h, uint8_t c) { return (h ^ c) * 16777619u; }
constexpr uint32_t TokenHash(const char* s, int n) {
  uint32_t h = kTokenHashSeed;
  for (int i = 0; i < n; ++i) h = TokenHashStep(h, static_cast<uint8_t>(s[i]));
  return h;
}

}  // namespace kv
