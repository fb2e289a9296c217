// Parameter readers.
#include "script/reader.h"

#include "common/charset.h"
#include "common/format.h"
#include "common/messages.h"
#include "common/sjis.h"
#include "host/engine.h"
#include "script/arrays.h"
#include "script/expression.h"
#include "script/script_error.h"
#include "script/tolerance.h"
#include "script/trace.h"

namespace kv {

namespace {

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
uint8_t Lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; }

// Cuts a string to at most 511 bytes without splitting a double-byte character.
void ClampStringParam(const Engine& e, std::string& s) {
  s.resize(PrefixLength(e.compat.encoding, s, kStringParamBufferSize - 1));
}

// Reads "%digits" (kind 1), "$digits" (kind 2, when allowed) or "digits" (kind 0) and the blanks
// after it, starting at `at` (after blanks). Returns false for any other form, for more digits
// than a number may have and for variable numbers out of range: the full readers handle those.
bool ReadSimpleOperand(const ScriptState& s, int at, bool allow_string, OperandCacheEntry& out) {
  // Reads from `at` without moving the script position; only on success does the caller use
  // out.end.
  uint8_t c = s.At(at);
  int8_t kind = 0;
  if (c == '%' || (c == '$' && allow_string)) {
    kind = c == '%' ? 1 : 2;
    ++at;
  }
  if (!IsDigit(s.At(at))) return false;
  uint32_t v = 0;
  int digits = 0;
  while (IsDigit(s.At(at))) {
    // Too many digits are left to ReadNumberTerm, which reports the number as too long.
    if (++digits > kMaxDigits) return false;
    v = v * 10u + static_cast<uint32_t>(s.At(at) - '0');
    ++at;
  }
  // Literals have no range check here. An out-of-range "%n" or "$n" falls through to the full
  // reader, where CheckVariableNumber reports it.
  if (kind != 0 && v >= static_cast<uint32_t>(kVariableCount)) return false;
  while (IsBlank(s.At(at))) ++at;
  out.end = at;
  out.value = static_cast<int32_t>(v);
  out.kind = kind;
  return true;
}

}  // namespace

// Skips only spaces and tabs; a line feed ends a statement and stays in place.
uint8_t SkipBlanks(Engine& e) {
  auto& s = e.script;
  while (IsBlank(s.Cur())) ++s.pos;
  return s.Cur();
}

void ExpectComma(Engine& e) {
  // With no comma, the position has moved past blanks only when the syntax error is raised.
  if (SkipBlanks(e) != ',') ScriptError(e, msg::kTitleSyntaxError, msg::kMsgCommaExpected);
  ++e.script.pos;
  // A list that ends a line with a comma goes on at the next line.
  auto& s = e.script;
  while (IsBlank(s.Cur()) || s.Cur() == '\r' || s.Cur() == '\n') ++s.pos;
}

bool NextIsComma(Engine& e) { return SkipBlanks(e) == ','; }

// A name starts with a letter or "_", and digits may follow after the first byte; letters are
// stored in lower case. Reaching kTokenBufferSize - 1 bytes is an error, so a name holds at most
// 254 bytes. Returns the byte after the trailing blanks.
uint8_t ReadName(Engine& e, std::string& out) {
  auto& s = e.script;
  out.clear();
  while (IsBlank(s.Cur())) ++s.pos;
  for (;;) {
    uint8_t c = Lower(s.Cur());
    bool ok = (c >= 'a' && c <= 'z') || c == '_' || (!out.empty() && IsDigit(c));
    if (!ok) break;
    out.push_back(static_cast<char>(c));
    ++s.pos;
    if (out.size() == kTokenBufferSize - 1) {
      ScriptError(e, msg::kTitleCommandError, FormatMessage(msg::kMsgTokenTooLong, {out}));
    }
  }
  while (IsBlank(s.Cur())) ++s.pos;
  return s.Cur();
}

int CheckVariableNumber(Engine& e, int32_t number) {
  if (number < 0 || number >= kVariableCount) {
    ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgVariableRange, {std::to_string(number)}));
  }
  return number;
}

// One operand: "?" an array element, "%" a variable whose number is itself a term, a decimal
// literal with at most one sign, or a numeric alias. For "%%3" with %3 holding 7, the inner call
// returns 7 and the result is %7.
int32_t ReadNumberTerm(Engine& e) {
  auto& s = e.script;
  uint8_t c = SkipBlanks(e);
  uint32_t sign = 1;
  if (c == '?') {
    ++s.pos;
    ArrayRef ref = ReadArrayRef(e, ArrayCheck::kDeclared);
    const int32_t value = ArrayGet(e, ref);
    if (e.exec.trace) [[unlikely]]
      TraceArray(e, ref.number, value);
    return value;
  }
  if (c == '%') {
    ++s.pos;
    int n = CheckVariableNumber(e, ReadNumberTerm(e));
    SkipBlanks(e);
    if (e.exec.trace) [[unlikely]]
      TraceNumVar(e, n, e.vars.num[static_cast<size_t>(n)]);
    return e.vars.num[static_cast<size_t>(n)];
  }
  if (c == '+') {
    ++s.pos;
  } else if (c == '-') {
    ++s.pos;
    // The sign is kept unsigned: 0xFFFFFFFF times 5 wraps to -5 in 32 bits. A sign followed by no
    // digits yields 0.
    sign = static_cast<uint32_t>(-1);
  } else if (!IsDigit(c)) {
    std::string& name = e.exec.name_scratch;
    ReadName(e, name);
    auto it = e.vars.num_alias_index.find(name);
    if (it == e.vars.num_alias_index.end()) ScriptError(e, msg::kTitleSyntaxError, msg::kMsgNumberExpected);
    SkipBlanks(e);
    const int32_t value = e.vars.num_aliases[static_cast<size_t>(it->second)].value;
    if (e.exec.trace) [[unlikely]]
      TraceAlias(e, name, value);
    return value;
  }
  uint32_t value = 0;
  int digits = 0;
  const int start = s.pos;
  while (IsDigit(s.Cur())) {
    // The check runs before each new digit, so kMaxDigits digits are accepted and one more is the
    // error; the message shows the digits read so far.
    if (digits == kMaxDigits) {
      ScriptError(e, msg::kTitleSyntaxError,
                  FormatMessage(msg::kMsgNumberTooLong, {std::string_view(s.Ptr(start), static_cast<size_t>(digits))}));
    }
    value = value * 10u + static_cast<uint32_t>(s.Cur() - '0');
    ++digits;
    ++s.pos;
  }
  SkipBlanks(e);
  // The multiplication is unsigned, so an overflow wraps instead of being undefined.
  return static_cast<int32_t>(value * sign);
}

// A lone operand is read here (and cached by position when it is a literal or "%n"); anything
// longer goes to the expression evaluator.
int32_t ReadNumber(Engine& e) {
  // Three tiers: the position cache, a simple operand newly cached, then a single term. Anything
  // more goes to EvaluateExpression. The slot index is the position's low bits (kOperandCacheSize
  // is a power of two); another position that maps to the same slot overwrites it.
  auto& s = e.script;
  {
    // A simple operand read here before.
    OperandCacheEntry& entry = e.exec.number_cache[static_cast<size_t>(s.pos) & (kOperandCacheSize - 1)];
    // On a hit the position jumps to the stored end. A literal returns its stored value; for "%n"
    // the variable is read now, so its current value is used.
    if (entry.pos == s.pos) {
      s.pos = entry.end;
      if (entry.kind == 0) return entry.value;
      if (e.exec.trace) [[unlikely]]
        TraceNumVar(e, entry.value, e.vars.num[static_cast<size_t>(entry.value)]);
      return e.vars.num[static_cast<size_t>(entry.value)];
    }
    int at = s.pos;
    while (IsBlank(s.At(at))) ++at;
    OperandCacheEntry simple;
    // Cached only when no bracket, operator or "mod" follows, because the entry stands for the
    // whole parameter: "5 + 1" is never cached.
    if (ReadSimpleOperand(s, at, false, simple) && !ContinuesExpression(s, simple.end)) {
      // Keyed by the position before the leading blanks, which is where the next visit starts.
      simple.pos = s.pos;
      entry = simple;
      s.pos = simple.end;
      if (simple.kind == 0) return simple.value;
      if (e.exec.trace) [[unlikely]]
        TraceNumVar(e, simple.value, e.vars.num[static_cast<size_t>(simple.value)]);
      return e.vars.num[static_cast<size_t>(simple.value)];
    }
  }
  {
    // Fast path: one operand that nothing continues, the common case.
    const int save = s.pos;
    uint8_t c = SkipBlanks(e);
    // Covers terms the simple reader does not take (aliases, "?" elements, "%%n"). If an operator
    // follows, the position rewinds to save and EvaluateExpression reads the term again with the
    // rest. A 0 byte goes straight to the evaluator.
    if (c != '(' && c != ')' && c != '-' && c != '+' && c != '*' && c != '/' && !IsModWordAt(s, s.pos) && c != 0) {
      int32_t v = ReadNumberTerm(e);
      uint8_t n = s.Cur();
      if (n != '(' && n != ')' && n != '+' && n != '-' && n != '*' && n != '/' && !IsModWordAt(s, s.pos)) return v;
    }
    s.pos = save;
  }

  return EvaluateExpression(e);
}

// One string operand: a "$n" variable, a double- or back-quoted literal, a "(file)" or "[label]"
// choice, or a string alias. Variables and aliases are cut to the parameter size; literals are
// bounded by kMaxStringLiteralBytes instead.
std::string ReadStringTerm(Engine& e) {
  auto& s = e.script;
  uint8_t c = SkipBlanks(e);
  std::string out;
  if (c == '$') {
    ++s.pos;
    int n = CheckVariableNumber(e, ReadNumberTerm(e));
    SkipBlanks(e);
    out = e.vars.str[static_cast<size_t>(n)];
    ClampStringParam(e, out);
    if (e.exec.trace) [[unlikely]]
      TraceStrVar(e, n, out);
    return out;
  }
  if (c == '"' || c == '`') {
    // A back-quoted literal is read the same way, up to the next back quote.
    const uint8_t quote = c;
    ++s.pos;
    const int start = s.pos;
    for (;;) {
      uint8_t b = s.Cur();
      if (b == quote) break;
      // Only where TolerateAt allows kOpenString for this literal's start does a literal without
      // its closing quote end at the line feed or end of text; a trailing CR is dropped.
      if ((b == '\n' || b == 0) && TolerateAt(e, start, tolerated::kOpenString)) {
        out.assign(s.Ptr(start), static_cast<size_t>(s.pos - start));
        if (!out.empty() && out.back() == '\r') out.pop_back();
        return out;  // the line feed stays: it ends the statement
      }
      if (b == '\n') ScriptError(e, msg::kTitleSyntaxError, msg::kMsgNewlineInString);
      if (b == 0) ScriptError(e, msg::kTitleSyntaxError, msg::kMsgUnterminatedString);
      // Checked before each byte is taken: a literal that reaches kMaxStringLiteralBytes and has
      // not closed is an error, and the message shows its text.
      if (s.pos - start >= kMaxStringLiteralBytes) {
        ScriptError(e, msg::kTitleSyntaxError,
                    FormatMessage(msg::kMsgStringTooLong,
                                  {std::string_view(s.Ptr(start), static_cast<size_t>(s.pos - start))}));
      }
      // A back quote can be the second byte of a double-byte character; a double quote cannot.
      const uint8_t next = s.At(s.pos + 1);
      // Inside back quotes a lead byte takes its trail byte with it, so a trail byte equal to "`"
      // does not close the literal. A lead byte just before a line feed or the end steps alone, so
      // those are still seen.
      s.pos += (quote == '`' && IsLeadByte(e.compat.encoding, b) && next != '\n' && next != 0) ? 2 : 1;
    }
    out.assign(s.Ptr(start), static_cast<size_t>(s.pos - start));
    // Back-quoted strings hold single-byte text: choices and buttons made from them lay it out so.
    if (quote == '`') e.text.single_byte_strings = true;
    // Steps over the closing quote.
    ++s.pos;
    SkipBlanks(e);
    return out;
  }
  // The name in brackets is tested against the file log for "(" or the label log for "[". Two
  // string terms follow and both are always read; the first is returned when the name was logged.
  // Example: [*start] "again" "new" gives "again" once *start has been jumped to.
  if (c == '(' || c == '[') {
    ++s.pos;
    bool seen;
    if (c == '(') {
      seen = e.file_log.Contains(ReadStringTerm(e));
    } else {
      seen = e.label_log.Contains(SjisAsciiLower(ReadLabel(e)));
    }
    if (s.Cur() != (c == '(' ? ')' : ']')) ScriptError(e, msg::kTitleError, msg::kMsgFileChoiceForm);
    ++s.pos;
    std::string first = ReadStringTerm(e);
    std::string second = ReadStringTerm(e);
    return seen ? first : second;
  }
  std::string& name = e.exec.name_scratch;
  ReadName(e, name);
  auto it = e.vars.str_alias_index.find(name);
  if (it == e.vars.str_alias_index.end()) ScriptError(e, msg::kTitleSyntaxError, msg::kMsgStringExpected);
  SkipBlanks(e);
  out = e.vars.str_aliases[static_cast<size_t>(it->second)].value;
  ClampStringParam(e, out);
  return out;
}

// Terms joined by "+" are concatenated, and the sum is cut after each join so it never grows past
// the parameter size. Each term has already skipped its trailing blanks, so "+" is tested
// directly.
std::string ReadString(Engine& e) {
  std::string out = ReadStringTerm(e);
  while (e.script.Cur() == '+') {
    ++e.script.pos;
    out += ReadStringTerm(e);
    ClampStringParam(e, out);
  }
  return out;
}

// Either a bare "*name", read under ReadName's rules and therefore in lower case, or a string
// expression whose text starts with "*", returned without the star and in its own letter case.
// Anything else is a syntax error.
std::string ReadLabel(Engine& e) {
  auto& s = e.script;
  uint8_t c = SkipBlanks(e);
  if (c == '*') {
    ++s.pos;
    std::string name;
    ReadName(e, name);
    return name;
  }
  if (c == '"' || c == '$' || c == '`') {
    std::string text = ReadString(e);
    if (text.empty() || text[0] != '*') ScriptError(e, msg::kTitleRuntimeError, msg::kMsgLabelStringNoStar);
    return text.substr(1);
  }
  ScriptError(e, msg::kTitleSyntaxError, msg::kMsgLabelExpected);
}

// Parses exactly six hex digits from `offset` without moving the position; "ff8000" gives
// 0xFF8000.
int32_t ReadColor(Engine& e, int offset) {
  int32_t value = 0;
  for (int i = 0; i < 6; ++i) {
    uint8_t c = e.script.At(offset + i);
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      ScriptError(e, msg::kTitleSyntaxError, msg::kMsgBadColour);
    }
    value = (value << 4) | digit;
  }
  return value;
}

// A bare "#rrggbb" is read in place, and the position steps over its seven bytes without skipping
// blanks after them. Otherwise a string expression must start with "#" and six hex digits; when
// exact_length is false, bytes after the seventh are ignored.
int32_t ReadColourParam(Engine& e, bool exact_length) {
  if (SkipBlanks(e) == '#') {
    const int32_t c = ReadColor(e, e.script.pos + 1);
    e.script.pos += 7;
    return c;
  }
  const std::string text = ReadString(e);
  if (text.size() < 7 || (exact_length && text.size() != 7) || text[0] != '#') {
    ScriptError(e, msg::kTitleSyntaxError, msg::kMsgBadColour);
  }
  int32_t v = 0;
  for (size_t i = 1; i < 7; ++i) {
    const char c = text[i];
    const int d = (c >= '0' && c <= '9')   ? c - '0'
                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                           : -1;
    if (d < 0) ScriptError(e, msg::kTitleSyntaxError, msg::kMsgBadColour);
    v = v << 4 | d;
  }
  return v;
}

// `word` must be given in lower case, and the script may use any case. A following letter, digit
// or "_" rejects the match, so "on" does not match "one". The position moves past the word only on
// a match; blanks before it are skipped either way.
bool TakeWord(Engine& e, std::string_view word) {
  SkipBlanks(e);
  ScriptState& s = e.script;
  for (size_t i = 0; i < word.size(); ++i) {
    uint8_t c = s.At(s.pos + static_cast<int>(i));
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + 32);
    if (c != static_cast<uint8_t>(word[i])) return false;
  }
  const uint8_t after = s.At(s.pos + static_cast<int>(word.size()));
  if ((after >= 'a' && after <= 'z') || (after >= 'A' && after <= 'Z') || (after >= '0' && after <= '9') ||
      after == '_') {
    return false;
  }
  s.pos += static_cast<int>(word.size());
  return true;
}

// Uses the same position scheme as ReadNumber but its own table, which holds only "%n" and "$n". A
// new simple operand is stored first and then taken by the hit branch below.
VarTarget ReadVarTarget(Engine& e) {
  VarTarget t;
  auto& s = e.script;
  OperandCacheEntry& entry = e.exec.target_cache[static_cast<size_t>(s.pos) & (kOperandCacheSize - 1)];
  if (entry.pos != s.pos) {
    int at = s.pos;
    while (IsBlank(s.At(at))) ++at;
    OperandCacheEntry simple;
    if (ReadSimpleOperand(s, at, true, simple) && simple.kind != 0) {
      simple.pos = s.pos;
      entry = simple;
    }
  }
  if (entry.pos == s.pos) {
    s.pos = entry.end;
    t.kind = entry.kind == 1 ? VarTarget::Kind::kNum : VarTarget::Kind::kStr;
    t.index = entry.value;
    return t;
  }
  uint8_t c = SkipBlanks(e);
  if (c == '%' || c == '$') {
    ++e.script.pos;
    t.kind = c == '%' ? VarTarget::Kind::kNum : VarTarget::Kind::kStr;
    t.index = CheckVariableNumber(e, ReadNumberTerm(e));
  } else if (c == '?') {
    ++e.script.pos;
    t.kind = VarTarget::Kind::kArray;
    t.array = ReadArrayRef(e, ArrayCheck::kDeclared);
  }
  return t;
}

// `message` is the error shown when no "%" is present; the variable number may be any term, so
// "%%2" names the variable numbered by %2.
int ReadNumVarParam(Engine& e, std::string_view message) {
  if (SkipBlanks(e) != '%') ScriptError(e, msg::kTitleSyntaxError, message);
  ++e.script.pos;
  return CheckVariableNumber(e, ReadNumberTerm(e));
}

int ReadStrVarParam(Engine& e, std::string_view message) {
  if (SkipBlanks(e) != '$') ScriptError(e, msg::kTitleSyntaxError, message);
  ++e.script.pos;
  return CheckVariableNumber(e, ReadNumberTerm(e));
}

// A string target is ignored; only numeric variables and array elements take a number.
void StoreNumber(Engine& e, const VarTarget& target, int32_t value) {
  if (target.kind == VarTarget::Kind::kNum) {
    e.vars.num[static_cast<size_t>(target.index)] = value;
  } else if (target.kind == VarTarget::Kind::kArray) {
    ArraySet(e, target.array, value);
  }
}

// Each decimal digit becomes the two bytes 0x82, 0x4F plus the digit; the value is widened to
// int64 first, so negating INT32_MIN does not overflow. Example: -12 gives 0x81 0x7C, 0x82 0x50,
// 0x82 0x51.
std::string FullWidthNumber(int32_t value) {
  std::string out;
  int64_t v = value;
  if (v < 0) {
    out += "\x81\x7c";  // full-width minus
    v = -v;
  }
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>(v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) {
    out.push_back('\x82');
    out.push_back(static_cast<char>(0x4F + digits[--n]));  // full-width 0 is 0x82 0x4F
  }
  return out;
}

}  // namespace kv
