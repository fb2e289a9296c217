// String commands: length, slices, conversions, comparison, splitting, tags and dates.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "common/charset.h"
#include "common/format.h"
#include "common/messages.h"
#include "common/sjis.h"
#include "host/engine.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"

namespace kv {

namespace {

// Reads "%n" or "$n" after blanks; the message names the command and is composed only when
// the parameter is wrong.
int ReadVarOfKind(Engine& e, uint8_t lead, std::string_view format, std::string_view command) {
  if (SkipBlanks(e) != lead) ScriptError(e, msg::kTitleSyntaxError, FormatMessage(format, {command}));
  ++e.script.pos;
  return CheckVariableNumber(e, ReadNumberTerm(e));
}

int ReadFirstNumVar(Engine& e, std::string_view command) {
  return ReadVarOfKind(e, '%', msg::kMsgFirstParamIsNumVar, command);
}

int ReadFirstStrVar(Engine& e, std::string_view command) {
  return ReadVarOfKind(e, '$', msg::kMsgFirstParamIsStrVar, command);
}

int32_t& NumAt(Engine& e, int index) { return e.vars.num[static_cast<size_t>(index)]; }
std::string& StrAt(Engine& e, int index) { return e.vars.str[static_cast<size_t>(index)]; }

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The C library's atoi: white space, an optional sign, decimal digits; 0 when there are none.
// A value out of range saturates, as the platform library's atoi does, instead of being
// undefined.
int32_t CLibraryAtoi(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsCSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = (s[i++] == '-');
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10 + (s[i] - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(value == kLimit ? kLimit - 1 : value);
}

void cmd_len(Engine& e) {
  const int index = ReadFirstNumVar(e, "len");
  ExpectComma(e);
  NumAt(e, index) = static_cast<int32_t>(ReadString(e).size());
}

// mid $v, s, start, count: a byte slice. A start outside the text (beyond its end, or
// negative) and a negative count give an empty text.
void cmd_mid(Engine& e) {
  const int index = ReadFirstStrVar(e, "mid");
  ExpectComma(e);
  std::string s = ReadString(e);
  ExpectComma(e);
  const int32_t start = ReadNumber(e);
  ExpectComma(e);
  const int32_t count = ReadNumber(e);
  if (start < 0 || count < 0 || static_cast<size_t>(start) > s.size()) {
    StrAt(e, index).clear();
    return;
  }
  StrAt(e, index) = s.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

void cmd_itoa(Engine& e) {
  const int index = ReadFirstStrVar(e, "itoa");
  ExpectComma(e);
  StrAt(e, index) = std::to_string(ReadNumber(e));
}

void cmd_itoa2(Engine& e) {
  const int index = ReadFirstStrVar(e, "itoa2");
  ExpectComma(e);
  StrAt(e, index) = FullWidthNumber(ReadNumber(e));
}

void cmd_atoi(Engine& e) {
  const int index = ReadFirstNumVar(e, "atoi");
  ExpectComma(e);
  NumAt(e, index) = CLibraryAtoi(ReadString(e));
}

void cmd_cmp(Engine& e) {
  const int index = ReadFirstNumVar(e, "cmp");
  ExpectComma(e);
  std::string a = ReadString(e);
  ExpectComma(e);
  std::string b = ReadString(e);
  // std::string compares bytes as unsigned char, as strcmp does.
  const int c = a.compare(b);
  NumAt(e, index) = (c < 0) ? -1 : (c > 0 ? 1 : 0);
}

// split s, sep, targets...: fields between single-byte separators. The text comes through the
// string reader, which keeps at most 511 bytes, so no field can be longer than that.
void cmd_split(Engine& e) {
  std::string s = ReadString(e);
  ExpectComma(e);
  std::string sep = ReadString(e);
  if (sep.size() != 1) ScriptError(e, msg::kTitleError, msg::kMsgSplitSeparator);
  size_t i = 0;
  while (NextIsComma(e)) {
    ExpectComma(e);
    const uint8_t kind = e.script.Cur();
    if (kind != '$' && kind != '%') ScriptError(e, msg::kTitleError, msg::kMsgSplitTarget);
    ++e.script.pos;
    const int index = CheckVariableNumber(e, ReadNumberTerm(e));
    const size_t start = i;
    while (i < s.size() && s[i] != sep[0]) {
      // A double-byte character is stepped over whole: its trail byte may equal the separator.
      i += (IsLeadByte(e.compat.encoding, s[i]) && i + 1 < s.size()) ? 2 : 1;
    }
    std::string_view field(s.data() + start, i - start);
    if (i < s.size()) ++i;
    if (kind == '$') {
      StrAt(e, index).assign(field);
    } else {
      NumAt(e, index) = CLibraryAtoi(field);
    }
  }
}

// date and time read their variable numbers as whole expressions.
void ReadClockTargets(Engine& e, std::string_view command, int (&targets)[3]) {
  constexpr std::string_view kFormats[3] = {msg::kMsgFirstParamIsNumVar, msg::kMsgSecondParamIsNumVar,
                                            msg::kMsgThirdParamIsNumVar};
  for (int k = 0; k < 3; ++k) {
    if (k > 0) ExpectComma(e);
    if (SkipBlanks(e) != '%') ScriptError(e, msg::kTitleSyntaxError, FormatMessage(kFormats[k], {command}));
    ++e.script.pos;
    targets[k] = CheckVariableNumber(e, ReadNumber(e));
  }
}

void cmd_date(Engine& e) {
  int t[3];
  ReadClockTargets(e, "date", t);
  const LocalDateTime now = e.platform.LocalTime();
  NumAt(e, t[0]) = ((now.year % 100) + 100) % 100;
  NumAt(e, t[1]) = now.month;
  NumAt(e, t[2]) = now.day;
}

void cmd_time(Engine& e) {
  int t[3];
  ReadClockTargets(e, "time", t);
  const LocalDateTime now = e.platform.LocalTime();
  NumAt(e, t[0]) = now.hour;
  NumAt(e, t[1]) = now.minute;
  NumAt(e, t[2]) = now.second;
}

// gettag targets...: reads the "[a/b/...]" tag at the text line position that the executor
// pushed for the pretextgosub routine, and moves that position past the tag so that `return`
// continues with the text after it.
//
// The position is checked before use (gettag outside the routine finds an empty stack or some
// other record on top), and a tag ends at the end of its line: an unclosed "[" must not carry
// the line's return position into the statements that follow.
void cmd_gettag(Engine& e) {
  ScriptState& s = e.script;
  const bool have_slot = e.stack.depth > 0;
  int32_t p = have_slot ? e.stack.slots[static_cast<size_t>(e.stack.depth - 1)] : -1;
  const bool valid = have_slot && p >= 0 && p <= s.length;
  bool tag = valid && s.At(p) == '[';
  if (tag) ++p;
  auto ends_tag = [&](uint8_t c) { return c == 0 || c == '\n'; };
  auto skip_blanks_at_p = [&] {
    while (s.At(p) == ' ' || s.At(p) == '\t') ++p;
  };
  for (;;) {
    const uint8_t kind = SkipBlanks(e);
    if (kind != '$' && kind != '%') ScriptError(e, msg::kTitleError, msg::kMsgGettagTarget);
    ++s.pos;
    const int index = CheckVariableNumber(e, ReadNumberTerm(e));
    if (kind == '$') {
      std::string& out = StrAt(e, index);
      out.clear();
      if (tag) {
        skip_blanks_at_p();
        for (uint8_t c = s.At(p); !ends_tag(c) && c != '/' && c != ']'; c = s.At(p)) {
          const int n = (IsLeadByte(e.compat.encoding, c) && s.At(p + 1) != 0 && s.At(p + 1) != '\n') ? 2 : 1;
          out.append(s.Ptr(p), static_cast<size_t>(n));
          p += n;
        }
      }
    } else if (tag) {
      // The number is read at the tag's position by the ordinary operand reader.
      const int saved = s.pos;
      s.pos = p;
      const int32_t value = ReadNumberTerm(e);
      p = s.pos;
      s.pos = saved;
      NumAt(e, index) = value;
    } else {
      NumAt(e, index) = 0;
    }
    if (!NextIsComma(e)) break;
    ExpectComma(e);
    if (tag) {
      skip_blanks_at_p();
      const uint8_t separator = s.At(p);
      if (ends_tag(separator)) {
        tag = false;
      } else {
        ++p;
        skip_blanks_at_p();
        if (separator == ']') tag = false;
      }
    }
  }
  if (!valid) return;
  while (s.At(p) == ']') ++p;
  e.stack.slots[static_cast<size_t>(e.stack.depth - 1)] = p;
}

// clang-format off
constexpr CommandEntry kStringCommands[] = {
    {"atoi",   cmd_atoi},
    {"cmp",    cmd_cmp},
    {"date",   cmd_date},
    {"gettag", cmd_gettag},
    {"itoa",   cmd_itoa},
    {"itoa2",  cmd_itoa2},
    {"len",    cmd_len},
    {"mid",    cmd_mid},
    {"split",  cmd_split},
    {"time",   cmd_time},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> StringCommands() { return kStringCommands; }

}  // namespace kv
