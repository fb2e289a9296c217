// Assignments, arithmetic, random numbers, trigonometry, limits, aliases and arrays.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/format.h"
#include "common/messages.h"
#include "host/engine.h"
#include "script/arrays.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"

namespace kv {

namespace {

constexpr int32_t kEngineVersion = 267;
// Degrees to radians with pi taken as 3.1415927, so results match the games' tables.
constexpr double kRadiansPerDegree = 0.01745329277777778;

// The number of the "%n" or "$n" at the script position. A simple one read here before comes
// straight from ReadVarTarget's cache, without building a whole target.
int ReadVarNumber(Engine& e) {
  ScriptState& s = e.script;
  const OperandCacheEntry& entry = e.exec.target_cache[static_cast<size_t>(s.pos) & (kOperandCacheSize - 1)];
  if (entry.pos == s.pos) {
    s.pos = entry.end;
    return entry.value;
  }
  return ReadVarTarget(e).index;
}

// Reads "%n" after blanks (ReadVarTarget, for its cache of simple operands). The message is only
// composed when it is needed: mov and add run millions of times in loops and must not allocate.
int ReadNumVar(Engine& e, std::string_view format, std::string_view command) {
  if (SkipBlanks(e) != '%') ScriptError(e, msg::kTitleSyntaxError, FormatMessage(format, {command}));
  return ReadVarNumber(e);
}

int ReadFirstNumVar(Engine& e, std::string_view command) { return ReadNumVar(e, msg::kMsgFirstParamIsNumVar, command); }

int32_t& NumAt(Engine& e, int index) { return e.vars.num[static_cast<size_t>(index)]; }

// Every arithmetic result wraps around in 32 bits, like the expression reader's.
int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// A double to int32 with saturation: tan near 90 degrees is far outside the range, and a plain
// conversion of such a value is undefined.
int32_t SaturateToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

void cmd_mov(Engine& e) {
  VarTarget t = ReadVarTarget(e);
  if (t.kind == VarTarget::Kind::kNone) ScriptError(e, msg::kTitleSyntaxError, msg::kMsgMovFirstParam);
  ExpectComma(e);
  if (t.kind == VarTarget::Kind::kStr) {
    e.vars.str[static_cast<size_t>(t.index)] = ReadString(e);
    return;
  }
  StoreNumber(e, t, ReadNumber(e));
  if (t.kind == VarTarget::Kind::kNum) e.vars.ApplyIntLimits();
}

// movN %var, v1, ..., vN: each value is stored as soon as it is read, so a later value may
// read an earlier one.
template <int N>
void cmd_movn(Engine& e) {
  static_assert(N >= 3 && N <= 10);
  constexpr std::string_view kNames[] = {"mov3", "mov4", "mov5", "mov6", "mov7", "mov8", "mov9", "mov10"};
  const int first = ReadFirstNumVar(e, kNames[N - 3]);
  // The whole run must lie inside the variables, not only its first one.
  CheckVariableNumber(e, first + N - 1);
  for (int k = 0; k < N; ++k) {
    ExpectComma(e);
    NumAt(e, first + k) = ReadNumber(e);
  }
  e.vars.ApplyIntLimits();
}

void cmd_movl(Engine& e) {
  if (SkipBlanks(e) != '?') ScriptError(e, msg::kTitleError, msg::kMsgMovlFirstParam);
  ++e.script.pos;
  ArrayRef row = ReadArrayRef(e, ArrayCheck::kRow);
  const ArrayRecord* rec = FindArray(e, row.number);
  // ReadArrayRef has checked that the array exists and has at least one dimension.
  const int32_t last_bound = rec->bounds[static_cast<size_t>(rec->dimensions - 1)];
  ArrayRef element = row;
  ++element.count;
  element.subscripts[static_cast<size_t>(element.count)] = -1;
  for (int32_t j = 0; j <= last_bound; ++j) {
    ExpectComma(e);
    int32_t value = ReadNumber(e);
    element.subscripts[static_cast<size_t>(row.count)] = j;
    ArraySet(e, element, value);  // looks the array up again: the values were read in between
  }
}

void cmd_add(Engine& e) {
  const uint8_t c = SkipBlanks(e);
  if (c != '%' && c != '$') ScriptError(e, msg::kTitleSyntaxError, msg::kMsgAddFirstParam);
  const int index = ReadVarNumber(e);
  ExpectComma(e);
  if (c == '$') {
    e.vars.str[static_cast<size_t>(index)] += ReadString(e);
    return;
  }
  NumAt(e, index) = WrapAdd(NumAt(e, index), ReadNumber(e));
  e.vars.ApplyIntLimits();
}

void cmd_sub(Engine& e) {
  const int index = ReadFirstNumVar(e, "sub");
  ExpectComma(e);
  NumAt(e, index) = WrapSub(NumAt(e, index), ReadNumber(e));
  e.vars.ApplyIntLimits();
}

void cmd_mul(Engine& e) {
  const int index = ReadFirstNumVar(e, "mul");
  ExpectComma(e);
  NumAt(e, index) = WrapMul(NumAt(e, index), ReadNumber(e));
  e.vars.ApplyIntLimits();
}

void cmd_div(Engine& e) {
  const int index = ReadFirstNumVar(e, "div");
  ExpectComma(e);
  const int32_t divisor = ReadNumber(e);
  if (divisor == 0) ScriptError(e, msg::kTitleZeroDivision, msg::kMsgDivByZero);
  int32_t& v = NumAt(e, index);
  // INT32_MIN / -1 does not fit: it wraps around to INT32_MIN like any other overflow.
  v = (v == std::numeric_limits<int32_t>::min() && divisor == -1) ? v : v / divisor;
  e.vars.ApplyIntLimits();
}

void cmd_mod(Engine& e) {
  const int index = ReadFirstNumVar(e, "mod");
  ExpectComma(e);
  const int32_t divisor = ReadNumber(e);
  if (divisor == 0) ScriptError(e, msg::kTitleZeroDivision, msg::kMsgModByZero);
  int32_t& v = NumAt(e, index);
  v = (divisor == -1) ? 0 : v % divisor;  // x % -1 is 0; INT32_MIN % -1 would trap
  e.vars.ApplyIntLimits();
}

void cmd_inc(Engine& e) {
  const int index = ReadNumVar(e, msg::kMsgParamIsNumVar, "inc");
  NumAt(e, index) = WrapAdd(NumAt(e, index), 1);
  e.vars.ApplyIntLimits();
}

void cmd_dec(Engine& e) {
  const int index = ReadNumVar(e, msg::kMsgParamIsNumVar, "dec");
  NumAt(e, index) = WrapSub(NumAt(e, index), 1);
  e.vars.ApplyIntLimits();
}

// rnd %v, n: 0 ... n-1. The random value is drawn even when the range is empty, so the
// sequence seen by later commands does not depend on it. For n < 0 the remainder keeps the sign
// of the (non-negative) random value, so the result lies in 0 ... |n|-1; n = 0 gives 0.
void cmd_rnd(Engine& e) {
  const int index = ReadFirstNumVar(e, "rnd");
  ExpectComma(e);
  const int32_t n = ReadNumber(e);
  const int32_t r = e.random.Next();
  NumAt(e, index) = (n == 0) ? 0 : r % n;
  e.vars.ApplyIntLimits();
}

// rnd2 %v, a, b: a ... b. Reversed bounds are taken as the range b ... a; the width is computed
// in 64 bits so that the widest ranges neither overflow nor divide by zero.
void cmd_rnd2(Engine& e) {
  const int index = ReadFirstNumVar(e, "rnd2");
  ExpectComma(e);
  int64_t low = ReadNumber(e);
  ExpectComma(e);
  int64_t high = ReadNumber(e);
  if (high < low) std::swap(low, high);
  const int64_t width = high - low + 1;
  NumAt(e, index) = static_cast<int32_t>(low + e.random.Next() % width);
  e.vars.ApplyIntLimits();
}

// 1000 times the function of an angle in degrees, rounded half away from zero.
void StoreRoundedTrig(Engine& e, std::string_view command, double (*fn)(double)) {
  const int index = ReadFirstNumVar(e, command);
  ExpectComma(e);
  const int32_t degrees = ReadNumber(e);
  double r = fn(degrees * kRadiansPerDegree) * 1000.0;
  r = (r >= 0) ? r + 0.5 : r - 0.5;
  NumAt(e, index) = SaturateToInt32(r);
  e.vars.ApplyIntLimits();
}

void cmd_sin(Engine& e) {
  StoreRoundedTrig(e, "sin", [](double x) { return std::sin(x); });
}
void cmd_cos(Engine& e) {
  StoreRoundedTrig(e, "cos", [](double x) { return std::cos(x); });
}
void cmd_tan(Engine& e) {
  StoreRoundedTrig(e, "tan", [](double x) { return std::tan(x); });
}

// intlimit n, low, high: n is a plain number term naming the variable (intlimit 5,0,100 bounds
// %5). Only the bounds are stored; the next clamping command applies them.
void cmd_intlimit(Engine& e) {
  const int index = CheckVariableNumber(e, ReadNumberTerm(e));
  ExpectComma(e);
  const int32_t low = ReadNumber(e);
  ExpectComma(e);
  const int32_t high = ReadNumber(e);
  e.vars.SetLimits(index, low, high);
}

void cmd_dim(Engine& e) {
  if (SkipBlanks(e) != '?') ScriptError(e, msg::kTitleError, msg::kMsgDimFirstParam);
  ++e.script.pos;
  ArrayRef ref = ReadArrayRef(e, ArrayCheck::kNone);
  ArrayDeclare(e, ref.number, ref.subscripts.data(), ref.count);
}

// Reads the name of a new alias. An empty name is refused: the operand readers look names up
// without checking that one was there, so an alias named "" would answer for any stray byte.
template <typename Entry>
std::string ReadAliasName(Engine& e, const std::vector<Entry>& table, const std::unordered_map<std::string, int>& index,
                          std::string_view command, std::string_view too_many, std::string_view redefined) {
  if (table.size() >= static_cast<size_t>(kMaxAliases)) ScriptError(e, msg::kTitleError, too_many);
  std::string name;
  ReadName(e, name);
  if (name.empty()) ScriptError(e, msg::kTitleSyntaxError, FormatMessage(msg::kMsgAliasNameMissing, {command}));
  if (index.count(name) != 0) ScriptError(e, msg::kTitleError, FormatMessage(redefined, {name}));
  return name;
}

// The name is entered only after its value is read, so the value cannot refer to the alias
// being defined.
void cmd_numalias(Engine& e) {
  auto& v = e.vars;
  std::string name = ReadAliasName(e, v.num_aliases, v.num_alias_index, "numalias", msg::kMsgTooManyNumAliases,
                                   msg::kMsgNumAliasRedefined);
  ExpectComma(e);
  const int32_t value = ReadNumber(e);
  v.num_alias_index.emplace(name, static_cast<int>(v.num_aliases.size()));
  v.num_aliases.push_back({std::move(name), value});
}

void cmd_stralias(Engine& e) {
  auto& v = e.vars;
  std::string name = ReadAliasName(e, v.str_aliases, v.str_alias_index, "stralias", msg::kMsgTooManyStrAliases,
                                   msg::kMsgStrAliasRedefined);
  ExpectComma(e);
  std::string value = ReadString(e);
  v.str_alias_index.emplace(name, static_cast<int>(v.str_aliases.size()));
  v.str_aliases.push_back({std::move(name), std::move(value)});
}

// getversion reads its variable number as a whole expression (getversion %1+2 stores into %3).
void cmd_getversion(Engine& e) {
  if (SkipBlanks(e) != '%') {
    ScriptError(e, msg::kTitleSyntaxError, FormatMessage(msg::kMsgFirstParamIsNumVar, {"getversion"}));
  }
  ++e.script.pos;
  const int index = CheckVariableNumber(e, ReadNumber(e));
  NumAt(e, index) = kEngineVersion;
  e.vars.ApplyIntLimits();
}

void cmd_getret(Engine& e) {
  VarTarget t = ReadVarTarget(e);
  if (t.kind == VarTarget::Kind::kNone) ScriptError(e, msg::kTitleSyntaxError, msg::kMsgGetretFirstParam);
  if (t.kind == VarTarget::Kind::kStr) {
    e.vars.str[static_cast<size_t>(t.index)] = e.ret.text;
    return;
  }
  StoreNumber(e, t, e.ret.number);
  if (t.kind == VarTarget::Kind::kNum) e.vars.ApplyIntLimits();
}

// clang-format off
constexpr CommandEntry kVariableCommands[] = {
    {"add",        cmd_add},
    {"cos",        cmd_cos},
    {"dec",        cmd_dec},
    {"dim",        cmd_dim},
    {"div",        cmd_div},
    {"getret",     cmd_getret},
    {"getversion", cmd_getversion},
    {"inc",        cmd_inc},
    {"intlimit",   cmd_intlimit},
    {"mod",        cmd_mod},
    {"mov",        cmd_mov},
    {"mov10",      cmd_movn<10>},
    {"mov3",       cmd_movn<3>},
    {"mov4",       cmd_movn<4>},
    {"mov5",       cmd_movn<5>},
    {"mov6",       cmd_movn<6>},
    {"mov7",       cmd_movn<7>},
    {"mov8",       cmd_movn<8>},
    {"mov9",       cmd_movn<9>},
    {"movl",       cmd_movl},
    {"mul",        cmd_mul},
    {"numalias",   cmd_numalias},
    {"rnd",        cmd_rnd},
    {"rnd2",       cmd_rnd2},
    {"sin",        cmd_sin},
    {"stralias",   cmd_stralias},
    {"sub",        cmd_sub},
    {"tan",        cmd_tan},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> VariableCommands() { return kVariableCommands; }

}  // namespace kv
