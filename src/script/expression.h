// The expression evaluator: numeric expressions of operands, "+ - * / mod" and brackets, read
// at the script position.
#pragma once

#include <cstdint>

#include "script/script_state.h"

namespace kv {

struct Engine;

// Whether "mod" (any case) followed by a blank or the line's end is at `at`.
inline bool IsModWordAt(const ScriptState& s, int at) {
  auto lower = [](uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; };
  if ((s.At(at) | 0x20) != 'm') return false;
  const uint8_t after = s.At(at + 3);
  return lower(s.At(at + 1)) == 'o' && lower(s.At(at + 2)) == 'd' && (after == ' ' || after == '\t' || after == '\n');
}

// Whether the byte at `at` goes on with an expression: a bracket, an operator or "mod".
inline bool ContinuesExpression(const ScriptState& s, int at) {
  const uint8_t n = s.At(at);
  return n == '(' || n == ')' || n == '+' || n == '-' || n == '*' || n == '/' || IsModWordAt(s, at);
}

// Reads and evaluates a numeric expression at the script position (operands through ReadNumberTerm) and
// leaves the script position after it. A bad expression, unbalanced brackets and division by zero are
// script errors; results wrap around in 32 bits.
int32_t EvaluateExpression(Engine& e);

}  // namespace kv
