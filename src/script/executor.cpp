// The executor loop: statement kinds, traps, read marks and text-line assembly.
#include "script/executor.h"

#include <string>

#include "common/charset.h"
#include "common/format.h"
#include "common/messages.h"
#include "common/sjis.h"
#include "host/engine.h"
#include "persist/persist_state.h"
#include "persist/save_game.h"
#include "resources/resource_lookup.h"
#include "script/dispatch.h"
#include "script/labels.h"
#include "script/reader.h"
#include "script/script_error.h"
#include "script/state_neutral.h"
#include "script/trace.h"
#include "text/text_display.h"

namespace kv {

namespace {

// Statements between two heartbeats of a busy executor (see Platform::Heartbeat).
constexpr int kStatementsPerHeartbeat = 1 << 16;

uint8_t Lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; }

bool IsSeparator(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == ':' || c == '~'; }

void FireClickTrap(Engine& e, bool clear_wait_flags) {
  TrapState& t = e.traps;
  if (t.click_state == 2) return;
  if (t.click_state == 1) {
    t.click_state = 2;
    e.input.left_click = e.input.right_click = false;
    return;
  }
  std::string label = std::move(t.click_label);
  t.click_label.clear();
  if (clear_wait_flags) e.input.left_click = e.input.right_click = false;
  GotoLabel(e, label);
}

void CheckTraps(Engine& e) {
  TrapState& t = e.traps;
  if (t.mode == TrapMode::kTimer) {
    if (t.timer_label.empty()) return;
    if (static_cast<int32_t>(e.platform.NowMs() - t.timer_due_ms) < 0) return;
    if (t.timer_state == 2) return;
    if (t.timer_state == 1) {
      t.timer_state = 2;
      return;
    }
    std::string label = std::move(t.timer_label);
    t.timer_label.clear();
    GotoLabel(e, label);
    return;
  }
  if (t.click_label.empty()) return;
  if (e.platform.TakePendingLeftButtonUp()) {
    FireClickTrap(e, false);
    return;
  }
  // Clicks a wait left pending (a `wait` does not take them) fire the trap after it.
  if ((t.skip_trigger && e.input.skip_mode) || e.input.left_click || (e.input.right_click && t.right_trigger)) {
    FireClickTrap(e, true);
  }
}

void UpdateReadMarks(Engine& e) {
  auto& marks = e.exec.read_marks;
  if (marks.empty()) return;
  const size_t byte = static_cast<size_t>(e.script.pos) / 8;
  const uint8_t bit = static_cast<uint8_t>(1u << (e.script.pos % 8));
  if (e.exec.read_mark_mode && e.host.read_skip && (byte >= marks.size() || (marks[byte] & bit) == 0)) {
    e.input.skip_mode = false;
  }
  if (byte < marks.size()) marks[byte] |= bit;
}

void CallPretextgosub(Engine& e, bool& announced) {
  if (e.stack.depth >= kCallStackSize) ScriptError(e, msg::kTitleStackError, msg::kMsgDefsubOverflow);
  e.stack.slots[static_cast<size_t>(e.stack.depth++)] = e.script.pos;
  GotoLabel(e, e.text.pretextgosub_label);
  e.req.save_point_enabled = false;
  announced = true;
}

bool AppendWithinLimit(std::string& text, std::string_view piece) {
  // The assembled line holds at most 499 bytes; the rest of a longer line is dropped.
  constexpr size_t kMax = kTextLineBufferSize - 1;
  if (text.size() + piece.size() > kMax) {
    text.append(piece.substr(0, SjisPrefixLength(piece, kMax - text.size())));
    return false;
  }
  text.append(piece);
  return true;
}

// The form of the text line at the script position, read from the start of its script line
// (a line resumed after a text routine keeps its form); `in_segment` says whether the position
// lies inside back quotes.
TextForm TextLineForm(const Engine& e, bool& in_segment) {
  const ScriptState& s = e.script;
  int start = s.pos;
  while (start > 0 && s.At(start - 1) != '\n') --start;
  int first = start;
  while (s.At(first) == ' ' || s.At(first) == '\t') ++first;
  in_segment = false;
  if (e.text.english && s.At(first) == '>') return TextForm::kEnglish;
  int quotes = 0;
  for (int k = start; s.At(k) != '\n' && s.At(k) != 0;) {
    if (IsSjisLeadByte(s.At(k)) && s.At(k + 1) != '\n' && s.At(k + 1) != 0) {
      k += 2;
      continue;
    }
    if (s.At(k) == '`') {
      ++quotes;
      if (k < s.pos) in_segment = !in_segment;
    }
    ++k;
  }
  if (quotes == 1 && s.At(first) == '`') {
    in_segment = false;
    return TextForm::kPrefix;
  }
  return quotes > 0 ? TextForm::kQuoting : TextForm::kBase;
}

// Single-byte text substitutes "$", "%" and "?" only where a variable follows: a number, a
// sigil, a sign or bracket, or an alias name; elsewhere the character is text.
bool VariableFollows(const Engine& e, int pos) {
  const ScriptState& s = e.script;
  const uint8_t n = s.At(pos + 1);
  if ((n >= '0' && n <= '9') || n == '$' || n == '%' || n == '?' || n == '-' || n == '(') return true;
  std::string name;
  for (int k = pos + 1;; ++k) {
    const uint8_t c = Lower(s.At(k));
    if (!((c >= 'a' && c <= 'z') || c == '_' || (!name.empty() && c >= '0' && c <= '9'))) break;
    name.push_back(static_cast<char>(c));
  }
  if (name.empty()) return false;
  return e.vars.num_alias_index.count(name) != 0 || e.vars.str_alias_index.count(name) != 0;
}

// The readers pass over blanks behind a term; in single-byte text they are part of the text.
void GiveBackBlanks(ScriptState& s, int term_start) {
  while (s.pos > term_start + 1 && (s.At(s.pos - 1) == ' ' || s.At(s.pos - 1) == '\t')) --s.pos;
}

// A back-quoted segment at the script position: its bytes go into the line unchanged between
// two back quotes. A segment left open ends at the line's end, except that a last "@", "\" or
// "/" stays a control.
void CopySegment(Engine& e, std::string& text) {
  ScriptState& s = e.script;
  int k = s.pos + 1;
  while (s.At(k) != '`' && s.At(k) != '\n' && s.At(k) != 0) {
    k += IsSjisLeadByte(s.At(k)) && s.At(k + 1) != '\n' && s.At(k + 1) != 0 ? 2 : 1;
  }
  int end = k, next = k;
  if (s.At(k) == '`') {
    next = k + 1;
  } else {
    int last = k - 1;
    while (last > s.pos && (s.At(last) == ' ' || s.At(last) == '\t' || s.At(last) == '\r')) --last;
    const uint8_t c = s.At(last);
    if (last > s.pos && (c == '@' || c == '\\' || c == '/')) end = next = last;
  }
  AppendWithinLimit(text, "`");
  AppendWithinLimit(text, std::string_view(s.Ptr(s.pos + 1), static_cast<size_t>(end - s.pos - 1)));
  AppendWithinLimit(text, "`");
  s.pos = next;
}

void RunTextLine(Engine& e, bool& announced) {
  ScriptState& s = e.script;
  if (!announced && e.text.pretextgosub_on && (s.pos == 0 || s.At(s.pos - 1) == '\n' || s.At(s.pos - 1) == '\r')) {
    // The statement's save point (Step) already covers the line's start.
    CallPretextgosub(e, announced);
    return;
  }
  if (e.exec.pass == Pass::kDefine) ScriptError(e, msg::kTitleDefineBlockError, msg::kMsgTextInDefine);
  announced = false;
  bool in_segment = false;
  const TextForm form = TextLineForm(e, in_segment);
  if (form != TextForm::kBase) e.text.single_byte_strings = true;
  // Single-byte lines: the ">" or the lone back quote that marks them is not text.
  if ((form == TextForm::kEnglish && s.Cur() == '>') || (form == TextForm::kPrefix && s.Cur() == '`')) ++s.pos;
  const bool all_single_byte = form == TextForm::kPrefix || form == TextForm::kEnglish;
  bool in_braces = false;
  bool ended_by_wait = false;
  bool after_underscore = false;  // the last piece was a single "_"
  std::string& text = e.exec.text_scratch;
  std::vector<int>& ends = e.exec.text_source_ends;
  text.clear();
  ends.clear();
  if (in_segment) {
    // Resumed inside a segment: the rest of it, as if it had just opened.
    --s.pos;
    CopySegment(e, text);
  }
  for (;;) {
    // The bytes the last piece added came from the script up to here.
    ends.resize(text.size(), s.pos);
    const bool prev_underscore = after_underscore;
    after_underscore = false;
    uint8_t c = s.Cur();
    if (IsLeadByte(e.compat.encoding, c)) {
      // A lead byte right before the end of the script keeps only itself.
      size_t n = s.At(s.pos + 1) == 0 ? 1 : 2;
      AppendWithinLimit(text, std::string_view(s.Ptr(s.pos), n));
      s.pos += static_cast<int>(n);
      continue;
    }
    if (form == TextForm::kQuoting && c == '`' && !in_braces) {
      CopySegment(e, text);
      continue;
    }
    if (!all_single_byte && (c == '{' || c == '}')) {
      AppendWithinLimit(text, std::string_view(s.Ptr(s.pos), 1));
      in_braces = (c == '{');
      ++s.pos;
      continue;
    }
    if (c == 0 || c == '\n') break;
    if (in_braces) {
      AppendWithinLimit(text, std::string_view(s.Ptr(s.pos), 1));
      ++s.pos;
      continue;
    }
    // "_" before a wait removes the wait, so the line does not end there.
    if ((c == '@' || c == '\\') && e.text.textgosub_on && (!prev_underscore || all_single_byte)) {
      AppendWithinLimit(text, std::string_view(s.Ptr(s.pos), 1));
      ++s.pos;
      ended_by_wait = true;
      break;
    }
    const bool variable = c == '$' || c == '%' || c == '?';
    if (variable && form == TextForm::kEnglish) {
      AppendWithinLimit(text, std::string_view(s.Ptr(s.pos), 1));
      ++s.pos;
      continue;
    }
    if (variable && form == TextForm::kPrefix) {
      const int start = s.pos;
      if (!VariableFollows(e, start) || (c != '$' && s.pos >= 2 && s.At(s.pos - 2) == '!')) {
        AppendWithinLimit(text, std::string_view(s.Ptr(s.pos), 1));
        ++s.pos;
        continue;
      }
      AppendWithinLimit(text, c == '$' ? ReadStringTerm(e) : std::to_string(ReadNumberTerm(e)));
      GiveBackBlanks(s, start);
      continue;
    }
    if (c == '$') {
      AppendWithinLimit(text, ReadStringTerm(e));
      continue;
    }
    if (c == '%' || c == '?') {
      if (s.pos >= 2 && s.At(s.pos - 2) == '!') {
        AppendWithinLimit(text, std::string_view(s.Ptr(s.pos), 1));
        ++s.pos;
        continue;
      }
      AppendWithinLimit(text, FullWidthNumber(ReadNumberTerm(e)));
      continue;
    }
    AppendWithinLimit(text, std::string_view(s.Ptr(s.pos), 1));
    after_underscore = c == '_';
    ++s.pos;
  }
  ends.resize(text.size(), s.pos);
  if (!ended_by_wait) {
    if (e.text.linepage) AppendWithinLimit(text, "\\");
    if (e.text.linepage2) {
      bool last_lines = e.text.pen_line >= LinesPerPage(e.text) - e.text.click_lines;
      AppendWithinLimit(text, last_lines ? "\\" : "@");
    }
  }
  ends.resize(text.size(), s.pos);
  ShowTextLine(e, text, &ends, form);
  if (e.req.reset_pending) RestartGame(e);
}

// Reads and runs the command at the script position, through the dispatch cache for built-in commands.
void RunCommand(Engine& e) {
  ScriptState& s = e.script;
  const int start = s.pos;
  DispatchCacheEntry& entry = e.exec.dispatch_cache[static_cast<size_t>(start) & (kDispatchCacheSize - 1)];
  if (entry.pos == start && !e.req.reset_pending) {
    s.pos = entry.end;
    e.exec.command_name = entry.name;
    if (e.exec.trace) [[unlikely]]
      TraceCommand(e);
    entry.handler(e);
    return;
  }
  ReadToken(e);
  if (!e.req.reset_pending && e.exec.token[0] != '_' && !e.user_commands.Contains(e.exec.command_name)) {
    const auto* slot = CommandsOf(e).FindSlot(e.exec.token, e.exec.token_length, e.exec.token_hash);
    if (slot != nullptr) {
      entry = {start, s.pos, slot->handler, DispatchCacheName(slot->name)};
      if (e.exec.trace) [[unlikely]]
        TraceCommand(e);
      slot->handler(e);
      return;
    }
  }
  if (e.exec.trace) [[unlikely]]
    TraceCommand(e);
  DispatchCommand(e);
}

// Whether a statement would find nothing to do before its own work: no reset or load pending,
// no trap set, no read marks kept.
bool QuietBetweenStatements(const Engine& e) {
  const TrapState& t = e.traps;
  return !e.req.menu_reset && !e.waits.game_loaded && e.persist->pending_load < 0 && e.exec.read_marks.empty() &&
         (t.mode == TrapMode::kTimer ? t.timer_label.empty() : t.click_label.empty());
}

void SkipSeparators(ScriptState& s) {
  do ++s.pos;
  while (IsSeparator(s.Cur()));
}

// One statement. Returns true when the loop must return.
bool Step(Engine& e, bool& announced) {
  ScriptState& s = e.script;
  if (e.req.menu_reset) {
    RestartGame(e);
    e.req.menu_reset = false;
  }
  if (e.waits.game_loaded || e.persist->pending_load >= 0) HandlePendingLoad(e);
  CheckTraps(e);
  MaybeTakeSavePoint(e);
  UpdateReadMarks(e);
  const uint8_t c = s.Cur();
  switch (c) {
    case 0: ScriptError(e, msg::kTitleScriptError, msg::kMsgEndOfFile);
    case '\t':
    case '\n':
    case ' ':
    case ':':
    case '~':
      // A run of separators is taken in one step: nothing can happen between them, and each
      // byte still gets its read mark.
      do {
        ++s.pos;
        if (!e.exec.read_marks.empty()) UpdateReadMarks(e);
      } while (IsSeparator(s.Cur()));
      return false;
    case '*': {
      ++s.pos;
      ReadName(e, e.exec.name_scratch);
      e.label_log.Add(e.exec.name_scratch);
      return false;
    }
    case ';':
      while (s.Cur() != '\n' && s.Cur() != 0) ++s.pos;
      return false;
    case '[':
      if (e.text.pretextgosub_on) {
        if (s.At(s.pos + 1) == '[') ++s.pos;
        CallPretextgosub(e, announced);
        return false;
      }
      break;
    default: break;
  }
  // 【 and 】: 81 79 and 81 7A in Shift_JIS, A1 BE and A1 BF in GBK.
  const bool gbk = e.compat.encoding == TextEncoding::kGbk;
  const uint8_t bracket_lead = gbk ? 0xA1 : 0x81, open_trail = gbk ? 0xBE : 0x79, close_trail = gbk ? 0xBF : 0x7A;
  if (c == bracket_lead && s.At(s.pos + 1) == open_trail && e.text.pretextgosub_on && e.text.zenkakko) {
    // 【 ... 】 becomes [[ ... ]] in place, so the next visit sees the bracket form.
    s.buffer[static_cast<size_t>(s.pos)] = '[';
    s.buffer[static_cast<size_t>(s.pos) + 1] = '[';
    ++s.pos;
    for (int k = s.pos; s.At(k) != 0; ++k) {
      if (s.At(k) == bracket_lead && s.At(k + 1) == close_trail) {
        s.buffer[static_cast<size_t>(k)] = ']';
        s.buffer[static_cast<size_t>(k) + 1] = ']';
        break;
      }
    }
    CallPretextgosub(e, announced);
    return false;
  }
  const uint8_t lc = Lower(c);
  // A statement the lenient reader found no command for is a text line.
  if (((lc >= 'a' && lc <= 'z') || c == '_') && s.pos != e.dialect.text_statement_at) {
    RunCommand(e);
    if (e.exec.step_execution) {
      e.platform.ShowMessageBox(msg::kTitleStep, msg::kMsgStep, MessageBoxButtons::kOk, MessageBoxIcon::kNone);
    }
    return (e.exec.pass == Pass::kDefine && e.req.define_done) || e.req.quit;
  }
  RunTextLine(e, announced);
  return false;
}

}  // namespace

uint8_t ReadToken(Engine& e) {
  ScriptState& s = e.script;
  while (s.Cur() == ' ' || s.Cur() == '\t') ++s.pos;
  char* out = e.exec.token;
  int n = 0;
  uint32_t hash = kTokenHashSeed;
  for (;;) {
    uint8_t c = Lower(s.Cur());
    if (!((c >= 'a' && c <= 'z') || c == '_' || (n > 0 && c >= '0' && c <= '9'))) break;
    out[n++] = static_cast<char>(c);
    hash = TokenHashStep(hash, c);
    ++s.pos;
    if (n == kTokenBufferSize - 1) {
      out[n] = 0;
      e.exec.token_length = n;
      ScriptError(e, msg::kTitleCommandError, FormatMessage(msg::kMsgTokenTooLong, {std::string_view(out, n)}));
    }
  }
  out[n] = 0;
  e.exec.token_length = n;
  e.exec.token_hash = hash;
  e.exec.command_name = std::string_view(out, static_cast<size_t>(n));
  while (s.Cur() == ' ' || s.Cur() == '\t') ++s.pos;
  return s.Cur();
}

void ExecutorLoop(Engine& e, Pass pass) {
  e.exec.pass = pass;
  bool announced = false;  // the current text line has called the pretextgosub routine
  if (pass == Pass::kDefine) {
    GotoLabel(e, "define");
    e.traps.click_label.clear();
    e.req.define_done = false;
  }
  SkipBlanks(e);
  if (e.req.define_reset) return;
  auto count_statement = [&e]() {
    if (++e.exec.statements_since_heartbeat == kStatementsPerHeartbeat) {
      e.exec.statements_since_heartbeat = 0;
      e.platform.Heartbeat();
      CheckDeadline(e);
      CheckStopSignal(e);
    }
  };
  for (;;) {
    try {
      if (Step(e, announced)) return;
    } catch (const ArchiveChanged& changed) {
      e.platform.Warning("the archive " + changed.name + " changed while the game was running");
      ScriptError(e, msg::kTitleLoadError, FormatMessage(msg::kMsgCannotOpenFile, {changed.name}));
    }
    if (e.req.define_reset) return;
    count_statement();
    if (IsSeparator(e.script.Cur()) && QuietBetweenStatements(e)) {
      // The separators' own statement, taken here without the checks that cannot fire.
      MaybeTakeSavePoint(e);
      SkipSeparators(e.script);
      count_statement();
    }
  }
}

}  // namespace kv
