// Control-flow commands: jumps, subroutines, loops, conditions, relative jumps, user commands.
#include <cstring>

#include "common/charset.h"
#include "common/format.h"
#include "common/messages.h"
#include "common/sjis.h"
#include "host/engine.h"
#include "script/dispatch.h"
#include "script/labels.h"
#include "script/reader.h"
#include "script/script_error.h"
#include "text/text_display.h"
#include "ui/right_menu_state.h"

namespace kv {

namespace {

// A `for` frame takes four slots: variable number, end value, step, negated body offset.
constexpr int kLoopFrameSlots = 4;

// from_top 0 is the newest slot. In a `for` frame, 0 is the negated body offset, 1 the step, 2 the
// end value and 3 the variable number.
int32_t& Slot(Engine& e, int from_top) { return e.stack.slots[static_cast<size_t>(e.stack.depth - 1 - from_top)]; }

// There is no bound check; each caller checks the depth before pushing.
void Push(Engine& e, int32_t value) { e.stack.slots[static_cast<size_t>(e.stack.depth++)] = value; }

bool TokenIs(const Engine& e, std::string_view word) { return CurrentCommandName(e) == word; }

[[noreturn]] void StackError(Engine& e, std::string_view message) { ScriptError(e, msg::kTitleStackError, message); }

void cmd_goto(Engine& e) { GotoLabel(e, ReadLabel(e)); }

// The pushed position is after the label, so a plain `return` resumes behind the gosub statement.
void cmd_gosub(Engine& e) {
  if (e.stack.depth > kCallStackSize - 1) StackError(e, msg::kMsgGosubOverflow);
  std::string label = ReadLabel(e);
  Push(e, e.script.pos);
  GotoLabel(e, label);
}

// With a label after it, `return` drops the frame and jumps to the label instead of the stored
// position. A deferred wait runs in both cases, after the position is set.
void cmd_return(Engine& e) {
  if (e.stack.depth == 0) StackError(e, msg::kMsgReturnMismatch);
  uint8_t c = SkipBlanks(e);
  if (c != '\n' && c != ':' && c != ';') {
    std::string label = ReadLabel(e);
    --e.stack.depth;
    GotoLabel(e, label);
  } else {
    const int32_t back = e.stack.slots[static_cast<size_t>(--e.stack.depth)];
    // Only a loaded save file can put a position outside the script on the stack.
    if (back < 0 || back > e.script.length) StackError(e, msg::kMsgReturnMismatch);
    e.script.pos = back;
  }
  if (e.text.return_wait != DeferredWait::kNone) {
    DeferredWait wait = e.text.return_wait;
    e.text.return_wait = DeferredWait::kNone;
    PerformDeferredWait(e, wait);
  }
}

// Drops the newest slot without moving the script position.
void cmd_noreturn(Engine& e) {
  if (e.stack.depth == 0) StackError(e, msg::kMsgNoreturnMismatch);
  --e.stack.depth;
}

// Moves forward to the first statement that begins with `next` and leaves the script position after it.
// Nested loops are not counted. Stops at the end of the script.
void ScanToNext(Engine& e) {
  ScriptState& s = e.script;
  while (s.Cur() != 0) {
    SkipBlanks(e);
    ReadToken(e);
    if (TokenIs(e, "next")) return;
    while (s.Cur() != 0 && s.Cur() != ':' && s.Cur() != '\n') ++s.pos;
    if (s.Cur() != 0) ++s.pos;
  }
}

// The end value is inclusive. For `for %1=1 to 3`, the loop is over once the value reaches 4. A
// step of 0 never ends the loop.
bool LoopIsOver(int32_t value, int32_t end, int32_t step) {
  return (value > end && step > 0) || (value < end && step < 0);
}

// A frame needs four free slots, so the depth may be at most 996.
void cmd_for(Engine& e) {
  ScriptState& s = e.script;
  if (e.stack.depth > kCallStackSize - kLoopFrameSlots) StackError(e, msg::kMsgForOverflow);
  auto format_error = [&]() { ScriptError(e, msg::kTitleSyntaxError, msg::kMsgForFormat); };
  if (SkipBlanks(e) != '%') format_error();
  ++s.pos;
  const int var = CheckVariableNumber(e, ReadNumberTerm(e));
  if (SkipBlanks(e) != '=') format_error();
  ++s.pos;
  // The variable is set before the end value and step are read.
  e.vars.num[static_cast<size_t>(var)] = ReadNumber(e);
  e.vars.ApplyIntLimits();
  SkipBlanks(e);
  ReadToken(e);
  if (!TokenIs(e, "to")) format_error();
  const int32_t end = ReadNumber(e);
  int32_t step = 1;
  if (SkipBlanks(e) == 's') {
    ReadToken(e);
    if (!TokenIs(e, "step")) format_error();
    step = ReadNumber(e);
  }
  Push(e, var);
  Push(e, end);
  Push(e, step);
  // The body offset is stored negated, so that `next` and `break` can tell a loop frame (top slot
  // at or below 0) from a positive gosub return position.
  Push(e, -s.pos);
  // When the start is already past the end, the frame is dropped at once and the body is skipped
  // to just after the next `next`.
  if (LoopIsOver(e.vars.num[static_cast<size_t>(var)], end, step)) {
    e.stack.depth -= kLoopFrameSlots;
    ScanToNext(e);
  }
}

void cmd_next(Engine& e) {
  // The variable, end value and step come back from the frame, not from the `for` line.
  if (e.stack.depth < kLoopFrameSlots || Slot(e, 0) > 0) StackError(e, msg::kMsgNextMismatch);
  const int32_t body = -Slot(e, 0);
  const int32_t step = Slot(e, 1);
  const int32_t end = Slot(e, 2);
  const int32_t var = Slot(e, 3);
  if (var < 0 || var >= kVariableCount) StackError(e, msg::kMsgNextMismatch);
  int32_t& value = e.vars.num[static_cast<size_t>(var)];
  // The addition is done in unsigned arithmetic, so passing INT32_MAX wraps around instead of
  // being undefined.
  value = static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(step));
  e.vars.ApplyIntLimits();
  if (LoopIsOver(value, end, step)) {
    e.stack.depth -= kLoopFrameSlots;
  } else {
    // The stored offset comes from the stack, which a loaded save file can fill, so it is checked
    // against the script length.
    if (body < 0 || body > e.script.length) StackError(e, msg::kMsgNextMismatch);
    e.script.pos = body;
  }
}

// With a label, `break` drops the frame and jumps there. Otherwise it scans forward to after the
// next `next`, then drops the frame.
void cmd_break(Engine& e) {
  if (e.stack.depth < kLoopFrameSlots || Slot(e, 0) > 0) StackError(e, msg::kMsgBreakMismatch);
  if (SkipBlanks(e) == '*') {
    std::string label = ReadLabel(e);
    e.stack.depth -= kLoopFrameSlots;
    GotoLabel(e, label);
    return;
  }
  if (e.script.Cur() != 0) ScanToNext(e);
  e.stack.depth -= kLoopFrameSlots;
}

// One condition of `if` / `notif`.
bool ReadCondition(Engine& e) {
  ScriptState& s = e.script;
  uint8_t c = SkipBlanks(e);
  // Only the first byte is lower-cased, to spot `fchk`/`lchk`. Any other word starting with f or l
  // is reported as a bad condition.
  uint8_t lc = (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c;
  if (lc == 'f' || lc == 'l') {
    ReadToken(e);
    if (TokenIs(e, "fchk")) {
      if (e.exec.pass == Pass::kDefine) ScriptError(e, msg::kTitleError, msg::kMsgFchkInDefine);
      return e.file_log.Contains(ReadString(e));
    }
    if (TokenIs(e, "lchk")) {
      if (e.exec.pass == Pass::kDefine) ScriptError(e, msg::kTitleError, msg::kMsgLchkInDefine);
      return e.label_log.Contains(SjisAsciiLower(ReadLabel(e)));
    }
    ScriptError(e, msg::kTitleError, msg::kMsgBadCondition);
  }
  const bool left_is_string = (c == '"' || c == '$' || c == '`');
  std::string left_text, right_text;
  int32_t left_num = 0, right_num = 0;
  if (left_is_string) {
    left_text = ReadString(e);
  } else {
    left_num = ReadNumber(e);
  }
  enum class Op { kEq, kNe, kLt, kLe, kGt, kGe } op;
  c = SkipBlanks(e);
  uint8_t n = s.At(s.pos + 1);
  if (c == '=') {
    op = Op::kEq;
    s.pos += (n == '=') ? 2 : 1;
  } else if (c == '!' && n == '=') {
    op = Op::kNe;
    s.pos += 2;
  } else if (c == '<') {
    // `<>` is a second way to write not-equal; `=` and `==` both mean equal.
    op = n == '=' ? Op::kLe : n == '>' ? Op::kNe : Op::kLt;
    s.pos += (n == '=' || n == '>') ? 2 : 1;
  } else if (c == '>') {
    op = n == '=' ? Op::kGe : Op::kGt;
    s.pos += (n == '=') ? 2 : 1;
  } else {
    ScriptError(e, msg::kTitleError, msg::kMsgBadCondition);
  }
  c = SkipBlanks(e);
  const bool right_is_string = (c == '"' || c == '$' || c == '`');
  // Comparing a number with a text has no meaning; report it rather than guess.
  if (right_is_string != left_is_string) ScriptError(e, msg::kTitleError, msg::kMsgBadCondition);
  int order;
  if (left_is_string) {
    right_text = ReadString(e);
    int cmp = left_text.compare(right_text);  // bytes compare as unsigned values
    order = cmp < 0 ? -1 : cmp > 0 ? 1 : 0;
  } else {
    right_num = ReadNumber(e);
    order = left_num < right_num ? -1 : left_num > right_num ? 1 : 0;
  }
  switch (op) {
    case Op::kEq: return order == 0;
    case Op::kNe: return order != 0;
    case Op::kLt: return order < 0;
    case Op::kLe: return order <= 0;
    case Op::kGt: return order > 0;
    case Op::kGe: return order >= 0;
  }
  // Every enum value returns above; this line only satisfies the compiler.
  return false;
}

// Conditions joined by "&" (all must hold) or by "|" (any may); one list never mixes the two.
// `notif` runs its statement when no condition holds, with either joint.
void RunConditional(Engine& e, bool want) {
  ScriptState& s = e.script;
  // For `notif`, `want` is false, so each `holds` means the condition is false. Those results are
  // always combined with AND, so either joint yields "none holds".
  bool run = ReadCondition(e) == want;
  uint8_t kind = 0;
  for (;;) {
    const uint8_t joint = SkipBlanks(e);
    if (joint != '&' && joint != '|') break;
    if (kind == 0) kind = joint;
    if (joint != kind) ScriptError(e, msg::kTitleError, msg::kMsgBadCondition);
    if (kind == '&' && !run) break;  // the rest of an AND list is not read
    ++s.pos;
    // A doubled joint, such as "&&" or "||", is taken as one.
    if (s.Cur() == joint) ++s.pos;
    const bool holds = ReadCondition(e) == want;
    if (kind == '&' || !want) {
      run = run && holds;
    } else {
      run = run || holds;
    }
  }
  // A false result skips the rest of the line, including any conditions left unread. The guarded
  // statement must therefore sit on the same line.
  if (!run) {
    while (s.Cur() != '\n' && s.Cur() != 0) ++s.pos;
    if (s.Cur() == '\n') ++s.pos;
  }
}

void cmd_if(Engine& e) { RunConditional(e, true); }
void cmd_notif(Engine& e) { RunConditional(e, false); }

// `skip 1` moves to the start of the next line, and `skip 0` does nothing. Running into the
// script's end raises an error.
void cmd_skip(Engine& e) {
  ScriptState& s = e.script;
  int32_t n = ReadNumber(e);
  auto out_of_range = [&]() { ScriptError(e, msg::kTitleSyntaxError, msg::kMsgSkipOutOfRange); };
  if (n > 0) {
    for (int32_t i = 0; i < n; ++i) {
      while (s.Cur() != '\n') {
        if (s.Cur() == 0) out_of_range();
        ++s.pos;
      }
      ++s.pos;
    }
  } else if (n < 0) {
    // With n = -1, `times` is 2. The first pass backs out of the current line, and the second out
    // of the previous one. The final step forward leaves the position on the line break just
    // before the target line. A target that is the script's first line has no break before it, so
    // it is reported out of range.
    if (s.Cur() == '\n') --s.pos;
    const int64_t times = 1 - int64_t{n};
    for (int64_t i = 0; i < times; ++i) {
      while (s.At(s.pos) != '\n') {
        if (s.pos == 0) out_of_range();
        --s.pos;
      }
      if (s.pos == 0) out_of_range();
      --s.pos;
    }
    ++s.pos;
  }
}

// Whether `offset` starts a character: it is not the trail byte of a double-byte character.
bool AtCharacterStart(const ScriptState& s, int offset, TextEncoding encoding) {
  // Decoding restarts at the line's first byte and pairs lead and trail bytes. For example, for ミ
  // (0x83 0x7E), k jumps from 0x83 over 0x7E, never equals that offset, and the result is false.
  int k = offset;
  while (k > 0 && s.At(k - 1) != '\n') --k;
  while (k < offset) k += IsLeadByte(encoding, s.At(k)) && s.At(k + 1) != 0 ? 2 : 1;
  return k == offset;
}

// The marks are found character by character: 0x7E is also the second byte of some
// double-byte characters (ミ is 0x83 0x7E), which must not count as a mark.
void cmd_jumpf(Engine& e) {
  // The search ends with an error at the terminating NUL. The position is left just after the
  // mark.
  ScriptState& s = e.script;
  int k = s.pos;
  while (s.At(k) != '~') {
    if (s.At(k) == 0) ScriptError(e, msg::kTitleError, msg::kMsgJumpfNoMark);
    k += IsLeadByte(e.compat.encoding, s.At(k)) && s.At(k + 1) != 0 ? 2 : 1;
  }
  s.pos = k + 1;
}

void cmd_jumpb(Engine& e) {
  ScriptState& s = e.script;
  // The search begins at the current position itself and finds the nearest mark at or before it.
  for (int k = s.pos; k >= 0; --k) {
    if (s.At(k) == '~' && AtCharacterStart(s, k, e.compat.encoding)) {
      s.pos = k + 1;
      return;
    }
  }
  ScriptError(e, msg::kTitleError, msg::kMsgJumpbNoMark);
}

// `n` labels are skipped and the next one is jumped to. For example, `tablegoto 2,*a,*b,*c` goes
// to *c. Zero or a negative n takes the first label. Labels after the chosen one are not read.
void cmd_tablegoto(Engine& e) {
  int32_t n = ReadNumber(e);
  ExpectComma(e);
  for (int32_t i = 0; i < n; ++i) {
    ReadLabel(e);
    ExpectComma(e);
  }
  GotoLabel(e, ReadLabel(e));
}

void cmd_defsub(Engine& e) {
  ReadToken(e);
  // Names beginning with '_' are refused.
  if (e.exec.token[0] == '_') ScriptError(e, msg::kTitleError, msg::kMsgDefsubUnderscore);
  e.user_commands.Add(std::string(CurrentCommandName(e)));
  e.exec.ClearParseCaches();  // the new name may hide a built-in at a cached place
}

// The newest slot must be the caller's position, which points at its arguments. Each parameter is
// read there and that position is advanced, so a later `return` resumes past the arguments. `$n`
// receives a string, or a label text with its "*" kept. `%n` receives a number. `i%n` and `s%n`
// receive the number of the caller's numeric or string variable.
void cmd_getparam(Engine& e) {
  ScriptState& s = e.script;
  if (e.stack.depth == 0) StackError(e, msg::kMsgReturnMismatch);
  int caller = Slot(e, 0);
  // Runs `read` with the script position at the caller's arguments and moves the caller position on.
  auto at_caller = [&](auto read) {
    // The command's own position is restored after each read, so its parameter list and the
    // caller's arguments are parsed in step.
    const int own = s.pos;
    s.pos = caller;
    read();
    caller = s.pos;
    s.pos = own;
  };
  for (;;) {
    uint8_t c = SkipBlanks(e);
    if (c == '$') {
      ++s.pos;
      const int n = CheckVariableNumber(e, ReadNumberTerm(e));
      at_caller([&] {
        if (SkipBlanks(e) == '*') {
          e.vars.str[static_cast<size_t>(n)] = "*" + ReadLabel(e);
        } else {
          e.vars.str[static_cast<size_t>(n)] = ReadString(e);
        }
      });
    } else if (c == '%') {
      ++s.pos;
      const int n = CheckVariableNumber(e, ReadNumberTerm(e));
      at_caller([&] { e.vars.num[static_cast<size_t>(n)] = ReadNumber(e); });
    } else if ((c == 'i' || c == 's') && s.At(s.pos + 1) == '%') {
      s.pos += 2;
      const int n = CheckVariableNumber(e, ReadNumberTerm(e));
      const char want = c == 'i' ? '%' : '$';
      at_caller([&] {
        if (SkipBlanks(e) != want) {
          ScriptError(e, msg::kTitleError, c == 'i' ? msg::kMsgGetparamNumVar : msg::kMsgGetparamStrVar);
        }
        ++s.pos;
        e.vars.num[static_cast<size_t>(n)] = CheckVariableNumber(e, ReadNumberTerm(e));
      });
    } else {
      ScriptError(e, msg::kTitleError, msg::kMsgGetparamBad);
    }
    if (SkipBlanks(e) != ',') break;
    ++s.pos;
    // Every parameter after the first needs a matching comma in the caller's arguments.
    at_caller([&] { ExpectComma(e); });
  }
  Slot(e, 0) = caller;
}

void cmd_labelexist(Engine& e) {
  if (SkipBlanks(e) != '%') ScriptError(e, msg::kTitleError, msg::kMsgLabelexistFirst);
  ++e.script.pos;
  const int n = CheckVariableNumber(e, ReadNumberTerm(e));
  ExpectComma(e);
  // The result is 1 when the label is found, otherwise 0.
  e.vars.num[static_cast<size_t>(n)] = FindLabel(e, ReadLabel(e)) ? 1 : 0;
}

void cmd_testfunc(Engine& e) {
  // The CD drive path is empty until a drive is chosen (the CD audio settings keep it).
  e.host.timer_running = false;
  e.platform.ShowMessageBox(msg::kTitleTestfunc, "", MessageBoxButtons::kOk, MessageBoxIcon::kNone);
  e.host.timer_running = true;
}

// clang-format off
constexpr CommandEntry kControlCommands[] = {
    {"break",      cmd_break},
    {"defsub",     cmd_defsub},
    {"for",        cmd_for},
    {"getparam",   cmd_getparam},
    {"gosub",      cmd_gosub},
    {"goto",       cmd_goto},
    {"if",         cmd_if},
    {"jumpb",      cmd_jumpb},
    {"jumpf",      cmd_jumpf},
    {"labelexist", cmd_labelexist},
    {"next",       cmd_next},
    {"noreturn",   cmd_noreturn},
    {"notif",      cmd_notif},
    {"return",     cmd_return},
    {"skip",       cmd_skip},
    {"tablegoto",  cmd_tablegoto},
    {"testfunc",   cmd_testfunc},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> ControlCommands() { return kControlCommands; }

}  // namespace kv
