// Parameter readers: every command reads its parameters at the script position through these and leaves
// the script position after what it consumed. Errors go through ScriptError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "script/arrays.h"

namespace kv {

struct Engine;

constexpr int kStringParamBufferSize = 512;  // a string parameter holds at most 511 bytes
constexpr int kMaxStringLiteralBytes = 510;
constexpr int kMaxDigits = 18;

// Skips spaces and tabs; returns the byte now at the script position.
uint8_t SkipBlanks(Engine& e);
// Requires a "," (after blanks) and skips it and the blanks after it.
void ExpectComma(Engine& e);
// Whether the next byte after blanks is "," (without consuming it).
bool NextIsComma(Engine& e);

// One numeric operand: a literal, %n, ?n[..], or a numeric alias.
int32_t ReadNumberTerm(Engine& e);
// A numeric expression.
int32_t ReadNumber(Engine& e);

// One string operand: a literal, $n, ("file")a b, [*label]a b, or a string alias.
std::string ReadStringTerm(Engine& e);
// String operands joined by "+".
std::string ReadString(Engine& e);

// A label name: *name (lower-cased) or a string that begins with "*" (case kept).
std::string ReadLabel(Engine& e);

// Six hex digits at `offset` as 0xRRGGBB (the caller checks the "#" and advances by 7).
int32_t ReadColor(Engine& e, int offset);

// "#rrggbb" written in the script, or a string expression giving one. A string shorter than
// seven characters (or longer, with `exact_length`), without its "#" or with a character that
// is no hex digit is the bad-colour syntax error.
int32_t ReadColourParam(Engine& e, bool exact_length = false);

// A bare word at the script position (`word` in lower case, the script's in any case), not followed by a
// letter, digit or "_"; consumed when it matches.
bool TakeWord(Engine& e, std::string_view word);

// Reads a name like ReadToken into `out` (lower case); returns the byte after the blanks.
uint8_t ReadName(Engine& e, std::string& out);

// A variable parameter: "%n", "$n" or "?n[..]".
struct VarTarget {
  enum class Kind { kNone, kNum, kStr, kArray };
  Kind kind = Kind::kNone;
  int index = 0;   // variable number for kNum and kStr
  ArrayRef array;  // for kArray
};
// Reads a variable parameter after blanks; kNone (nothing consumed) when the next byte is not
// "%", "$" or "?". Variable numbers are read with ReadNumberTerm and checked.
VarTarget ReadVarTarget(Engine& e);
// Reads a "%n" parameter; a script error titled 構文エラー with `message` when it is not one.
int ReadNumVarParam(Engine& e, std::string_view message);
// Reads a "$n" parameter; likewise.
int ReadStrVarParam(Engine& e, std::string_view message);
// Stores into a numeric target (variable or array element).
void StoreNumber(Engine& e, const VarTarget& target, int32_t value);

// Number to text in full-width digits, with a full-width minus for negative values.
std::string FullWidthNumber(int32_t value);

// Checked variable numbers (0 ... 4095); a script error names the command otherwise.
int CheckVariableNumber(Engine& e, int32_t number);

}  // namespace kv
