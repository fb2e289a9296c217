// Text lines: inline controls, per-character timing, line breaking, automatic click waits and
// text subroutines; the page operations; showing and hiding the text window.
#include "text/text_display.h"

#include <algorithm>
#include <cstdint>

#include "common/charset.h"
#include "common/messages.h"
#include "common/sjis.h"
#include "graphics/compositor.h"
#include "graphics/effects.h"
#include "graphics/single_byte_text.h"
#include "host/engine.h"
#include "input/message_pump.h"
#include "input/modal_loop.h"
#include "script/labels.h"
#include "script/reader.h"
#include "script/script_error.h"
#include "script/tolerance.h"
#include "text/line_breaking.h"
#include "text/page_record.h"
#include "text/window_text.h"
#include "ui/waits.h"

namespace kv {

namespace {

constexpr uint32_t kCharDelayPollMs = 6;
constexpr size_t kMaxRubyBytes = 99;
constexpr size_t kMaxButtonTextBytes = 255;
constexpr size_t kMaxTextButtons = 100;
constexpr char kFullWidthSpace[] = "\x81\x40";

int MenuSpeed(const TextWindow& t) { return t.menu_speeds[std::clamp(t.menu_speed_index, 0, 2)]; }
int CurrentSpeed(const TextWindow& t) { return t.speed == -1 ? MenuSpeed(t) : t.speed; }
bool IsInstant(const TextWindow& t) { return t.speed == 0 || (t.speed == -1 && MenuSpeed(t) == 0); }

// Pen arithmetic runs in 64 bits: `locate` and `setwindow` take any number, and a position far
// outside the screen must end in the window error, not in an overflow.
int Narrow(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

void PenPixel64(const TextWindow& t, int64_t& x, int64_t& y) {
  if (t.vertical) {
    x = int64_t{t.text_x} + (int64_t{t.columns} - t.pen_line - 1) * t.pitch_x;
    y = int64_t{t.text_y} + int64_t{t.pen_col} * t.pitch_y;
  } else {
    x = int64_t{t.text_x} + int64_t{t.pen_col} * t.pitch_x + t.pen_offset_px;
    y = int64_t{t.text_y} + int64_t{t.pen_line} * t.pitch_y;
  }
  if (t.vertical) y += t.pen_offset_px;
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsClickChar(const TextWindow& t, SjisChar c) {
  for (size_t k = 0; k + 1 < t.click_chars.size(); k += 2) {
    if (MakeSjisChar(static_cast<uint8_t>(t.click_chars[k]), static_cast<uint8_t>(t.click_chars[k + 1])) == c) {
      return true;
    }
  }
  return false;
}

std::string_view WholeCharacters(std::string_view text, size_t limit, TextEncoding encoding) {
  return text.substr(0, PrefixLength(encoding, text, limit));
}

// Hands a click or page wait to the `textgosub` routine: the script resumes at the script position.
void EnterTextSubroutine(Engine& e, int wait_kind) {
  TextWindow& t = e.text;
  if (e.stack.depth >= kCallStackSize) ScriptError(e, msg::kTitleStackError, msg::kMsgTextgosubOverflow);
  t.textgosub_pending = true;
  t.textgosub_wait_kind = wait_kind;
  e.stack.slots[static_cast<size_t>(e.stack.depth++)] = e.script.pos;
  e.req.save_point_enabled = false;
  const uint8_t here = e.script.At(e.script.pos);
  t.wait_at_line_end = here == '\n' || here == 0;
  GotoLabel(e, t.textgosub_label);
}

// One call of ShowTextLine: walks the line and keeps the pen's pixel position, which ruby
// groups move off the cell grid until the next line recomputes it.
class LineRun {
 public:
  LineRun(Engine& e, std::string_view line, const std::vector<int>* source_ends, TextForm form, bool single_byte)
      : e_(e),
        t_(e.text),
        line_(line),
        source_ends_(source_ends),
        instant_(IsInstant(e.text)),
        form_(form),
        single_byte_(single_byte) {
    RecomputePen();
  }

  // False when the line stopped early (a wait was handed over or interrupted, or the line ended
  // in "/" or in half a character): the end-of-line step is then left out.
  bool Run() {
    const bool finished = single_byte_ ? WalkSingleByte() : Walk();
    Flush();
    return finished;
  }

 private:
  // --- lines with single-byte text ---

  enum class Tok {
    kGlyph1,     // one single-byte character
    kGlyph2,     // one double-byte character
    kSkip,       // shows nothing (blanks between segments, "_", colour table entries, braces)
    kToggle,     // a back quote: a segment opens or closes
    kClickWait,  // "@"
    kPageWait,   // "\"
    kLineEnd,    // a final "/"
    kBang,       // "!s", "!sd", "!w", "!d"
    kColour,     // "#rrggbb"
  };
  struct Token {
    Tok kind = Tok::kSkip;
    size_t length = 1;
  };

  bool IsHexColourAt(size_t k) const {
    for (size_t d = 1; d <= 6; ++d) {
      if (HexDigit(At(k + d)) < 0) return false;
    }
    return true;
  }

  // Only blanks follow position k on the line.
  bool OnlyBlanksAfter(size_t k) const {
    for (size_t j = k + 1; j < line_.size(); ++j) {
      if (line_[j] != ' ' && line_[j] != '\t' && line_[j] != '\r') return false;
    }
    return true;
  }

  // The length of an inline "!" command at k, 0 when the "!" starts none.
  size_t BangLength(size_t k) const {
    const uint8_t kind = At(k + 1);
    if (kind == 's' && At(k + 2) == 'd') return 3;
    if ((kind == 's' || kind == 'w' || kind == 'd') && IsDigit(At(k + 2))) {
      size_t j = k + 2;
      while (IsDigit(At(j))) ++j;
      return j - k;
    }
    return 0;
  }

  Token Glyph(size_t k) const {
    if (IsSjisLeadByte(At(k)) && k + 1 < line_.size()) return {Tok::kGlyph2, 2};
    return {Tok::kGlyph1, 1};
  }

  // The token at k. `in_segment`: inside back quotes of the quoting form.
  Token TokenAt(size_t k, bool in_segment) const {
    const uint8_t c = At(k);
    if (form_ == TextForm::kQuoting && c == '`') return {Tok::kToggle, 1};
    if (in_segment) {
      if (c == '#' && IsHexColourAt(k)) return {Tok::kColour, 7};
      return Glyph(k);
    }
    const bool prefix = form_ == TextForm::kPrefix, english = form_ == TextForm::kEnglish;
    switch (c) {
      case '@': return {Tok::kClickWait, 1};
      case '\\': return {Tok::kPageWait, 1};
      case '/':
        if (prefix || english) return OnlyBlanksAfter(k) ? Token{Tok::kLineEnd, 1} : Glyph(k);
        return {Tok::kLineEnd, 1};
      default: break;
    }
    if (english) return Glyph(k);
    if (c == '!') {
      const size_t n = BangLength(k);
      if (n > 0) return {Tok::kBang, n};
      // A "!" that starts no command is dropped between segments and shown elsewhere.
      return form_ == TextForm::kQuoting ? Token{Tok::kSkip, 1} : Glyph(k);
    }
    if (c == '#') {
      if (IsHexColourAt(k)) return {Tok::kColour, 7};
      if (form_ == TextForm::kQuoting) ScriptError(e_, msg::kTitleSyntaxError, msg::kMsgBadColour);
      return Glyph(k);
    }
    if (prefix) return Glyph(k);
    switch (c) {
      case ' ':
      case '\t':
        // Blanks between segments are the script's layout; single-byte lines show theirs.
        return form_ == TextForm::kQuoting ? Token{Tok::kSkip, 1} : Glyph(k);
      case '_': return {Tok::kSkip, size_t{At(k + 1) == '@' || At(k + 1) == '\\' ? 2u : 1u}};
      case '&': {
        size_t j = k + 1;
        while (IsDigit(At(j))) ++j;
        return {Tok::kSkip, j - k};
      }
      case '{': {
        const size_t close = FindSingle(k + 1, '}');
        if (close == std::string_view::npos) ScriptError(e_, msg::kTitleError, msg::kMsgBadTextBraces);
        return {Tok::kSkip, close + 1 - k};
      }
      default: return Glyph(k);
    }
  }

  int LineLimitPx() const {
    const int64_t pitch = t_.vertical ? t_.pitch_y : t_.pitch_x;
    return Narrow(int64_t{CharactersPerLine(t_)} * pitch);
  }
  int PenAlongPx() const {
    const int64_t pitch = t_.vertical ? t_.pitch_y : t_.pitch_x;
    return Narrow(int64_t{t_.pen_col} * pitch + t_.pen_offset_px);
  }
  int GlyphAdvancePx(size_t k, const Token& tk) const {
    if (tk.kind == Tok::kGlyph2) return t_.vertical ? t_.pitch_y : t_.pitch_x;
    return SingleByteAdvance(e_, At(k));
  }
  SjisChar CharAt(size_t k) const { return MakeSjisChar(At(k), At(k + 1)); }

  // Where the line that begins at `from` (the pen where it stands) must break: the index of
  // the first token of the next line, or npos when the rest fits (or a page wait or the line's
  // end comes first; `stop` is then just behind it). Lines break after the last blank that fits, between double-byte
  // characters where the line-breaking rules let them, and between a double-byte character and
  // single-byte text; a word longer than the line breaks where it must.
  size_t PlanBreak(size_t from, bool in_segment, bool fresh_line, size_t& stop) const {
    stop = line_.size();
    const int limit = LineLimitPx();
    // A break held back puts what follows on a line of its own.
    int64_t pos = t_.break_pending ? 0 : PenAlongPx();
    // A line that has just begun takes at least one glyph, however little room is left.
    const bool line_begun = pos > 0 && !fresh_line;
    size_t last_break = std::string_view::npos;
    size_t space_break = std::string_view::npos;  // after a run of blanks
    enum class Prev { kNone, kSpace, kWord, kDouble } prev = Prev::kNone;
    SjisChar prev_char = 0;
    size_t prev_end = from;
    bool placed = false;  // a glyph stands on this line already
    for (size_t k = from; k < line_.size();) {
      const Token tk = TokenAt(k, in_segment);
      if (tk.kind == Tok::kToggle) in_segment = !in_segment;
      if (tk.kind == Tok::kPageWait || tk.kind == Tok::kLineEnd) {
        stop = k + 1;
        return std::string_view::npos;
      }
      if (tk.kind != Tok::kGlyph1 && tk.kind != Tok::kGlyph2) {
        k += tk.length;
        continue;
      }
      const bool space = tk.kind == Tok::kGlyph1 && (At(k) == ' ' || At(k) == '\t');
      if (space) {
        // Blanks may hang past the edge; the line breaks after them.
        pos += GlyphAdvancePx(k, tk);
        k += tk.length;
        space_break = k;
        prev = Prev::kSpace;
        prev_end = k;
        continue;
      }
      if (prev == Prev::kSpace && space_break != std::string_view::npos) last_break = space_break;
      if (tk.kind == Tok::kGlyph2) {
        const SjisChar c = CharAt(k);
        const KinsokuLists& lists = t_.kinsoku;
        if (prev == Prev::kWord && !IsNoLineStart(c, lists)) last_break = prev_end;
        if (prev == Prev::kDouble && !IsOpeningBracket(prev_char, lists) && !IsNoLineStart(c, lists)) {
          last_break = prev_end;
        }
        prev_char = c;
      } else if (prev == Prev::kDouble && !IsOpeningBracket(prev_char, t_.kinsoku)) {
        last_break = prev_end;
      }
      const int w = GlyphAdvancePx(k, tk);
      if (pos + w > limit) {
        if (last_break != std::string_view::npos && last_break > from) return last_break;
        if (placed || line_begun) return k;
        return k + tk.length;  // not even one glyph fits: it stands alone
      }
      pos += w;
      placed = true;
      prev = tk.kind == Tok::kGlyph2 ? Prev::kDouble : Prev::kWord;
      k += tk.length;
      prev_end = k;
    }
    return std::string_view::npos;
  }

  // True when a glyph other than a blank comes before the next page wait or the line's end.
  bool GlyphBeforePageEnd(size_t k, bool in_segment) const {
    while (k < line_.size()) {
      const Token tk = TokenAt(k, in_segment);
      if (tk.kind == Tok::kPageWait || tk.kind == Tok::kLineEnd) return false;
      if (tk.kind == Tok::kToggle) in_segment = !in_segment;
      if (tk.kind == Tok::kGlyph2 || (tk.kind == Tok::kGlyph1 && At(k) != ' ' && At(k) != '\t')) return true;
      k += tk.length;
    }
    return false;
  }

  // Records the "text" event of the shown line that starts at i_: its bytes up to `end`
  // without back quotes, and without the blanks it ends in.
  void ObserveShownLine(size_t end, size_t stop) {
    stop = std::min(end, stop);
    std::string shown;
    for (size_t k = i_; k < stop; ++k) {
      if (!(form_ == TextForm::kQuoting && line_[k] == '`')) shown.push_back(line_[k]);
    }
    while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\t')) shown.pop_back();
    e_.platform.Observe({"text", {{"text", shown}}});
  }

  // The pen moves `w` pixels along the line; pen_col counts the cells begun.
  void AdvancePen(int w) {
    const int64_t pitch = t_.vertical ? t_.pitch_y : t_.pitch_x;
    const int64_t pos = int64_t{PenAlongPx()} + w;
    if (pitch > 0) {
      const int64_t cells = (pos + pitch - 1) / pitch;
      t_.pen_col = Narrow(cells);
      t_.pen_offset_px = Narrow(pos - cells * pitch);
    } else {
      t_.pen_offset_px = Narrow(int64_t{t_.pen_offset_px} + w);
    }
    (t_.vertical ? py_ : px_) += w;
  }

  // A line that is full: the next one, or a new page after a page wait on the last line
  // (the break waits for the next glyph, so that a page wait can still end the page).
  void WrapLine() {
    if (t_.pen_line >= LinesPerPage(t_) - 1) {
      t_.break_pending = true;
      return;
    }
    BreakLine();
  }

  // A page wait without a text routine.
  bool PlainPageWait() {
    t_.skip_rest_of_page = false;
    if (t_.textmode == 0) return false;
    Flush();
    t_.resume_wait_kind = 1;
    ClickWait(e_, WaitCursorKind::kPage, Narrow(px_), Narrow(py_));
    if (WaitInterrupted(e_)) return true;
    CommitPage(e_);
    ClearPage(e_);
    RecomputePen();
    AfterWait();
    return false;
  }

  // The glyph at `k` needs the line whose break was held back. True when the line must stop.
  bool ResolvePendingBreak(size_t k) {
    if (!t_.break_pending) return false;
    t_.break_pending = false;
    if (t_.pen_line < LinesPerPage(t_) - 1) {
      BreakLine();
      return false;
    }
    e_.platform.Observe({"newpage", {{"reason", std::string("overflow")}}});
    // A text routine takes the wait when the script can resume at this glyph; a line that
    // starts on the full page has no such place and waits here.
    const bool routine = t_.textgosub_on && source_ends_ != nullptr && k > 0 && k - 1 < source_ends_->size();
    if (routine) {
      e_.script.pos = (*source_ends_)[k - 1];
      if (PageWaitHere()) return true;
    } else if (PlainPageWait()) {
      return true;
    }
    // A page wait that did not wait (textmode 0) still starts the new page.
    if (t_.pen_line != 0 || t_.pen_col != 0) {
      CommitPage(e_);
      ClearPage(e_);
      RecomputePen();
    }
    return false;
  }

  bool CheckInWindow(int64_t w) {
    const int sw = e_.host.screen_width, sh = e_.host.screen_height;
    const int64_t gw = t_.vertical ? t_.font_w : w, gh = t_.vertical ? w : t_.font_h;
    return !(px_ < 0 || py_ < 0 || px_ + gw >= sw || py_ + gh >= sh || px_ < t_.win_x1 || py_ < t_.win_y1 ||
             px_ + gw >= t_.win_x2 || py_ + gh >= t_.win_y2);
  }

  // One glyph of a single-byte line. True when the line must stop.
  bool DrawOne(size_t k, const Token& tk) {
    const uint8_t c = At(k);
    const bool blank = tk.kind == Tok::kGlyph1 && (c == ' ' || c == '\t');
    if (t_.textmode == 0) ScriptError(e_, msg::kTitleErrorBang, msg::kMsgTextmodeHidden);
    if (!blank && ResolvePendingBreak(k)) return true;
    const int w = GlyphAdvancePx(k, tk);
    if (tk.kind == Tok::kGlyph2) {
      RecordPageText(e_, line_.substr(k, 2));
    } else {
      RecordSingleByteText(e_, static_cast<char>(c == '\t' ? ' ' : c));
    }
    if (blank) {
      AdvancePen(w);
      return false;
    }
    if (!CheckInWindow(tk.kind == Tok::kGlyph2 ? t_.font_w : w)) {
      ScriptError(e_, msg::kTitleErrorBang, msg::kMsgTextOutsideWindow);
    }
    const uint32_t start_ms = e_.platform.NowMs();
    const Rect cell = tk.kind == Tok::kGlyph2 ? DrawGlyph(e_, Narrow(px_), Narrow(py_), c, At(k + 1), DrawColour())
                                              : DrawSingleByteGlyph(e_, Narrow(px_), Narrow(py_), c, DrawColour());
    if (instant_) {
      drew_ = true;
    } else {
      PresentDisplayArea(e_, cell);
    }
    Delay(start_ms);
    if (e_.waits.game_loaded) return true;
    AdvancePen(w);
    return false;
  }

  bool WalkSingleByte() {
    bool in_segment = false;
    size_t brk = std::string_view::npos;
    bool plan = true;
    bool wrapped = false;  // the line has just been broken here
    while (i_ < line_.size()) {
      if (plan) {
        // A new page for what the full page cannot take starts before its first line is told.
        if (t_.break_pending && t_.pen_line >= LinesPerPage(t_) - 1 && GlyphBeforePageEnd(i_, in_segment) &&
            ResolvePendingBreak(i_)) {
          return false;
        }
        size_t stop = line_.size();
        brk = PlanBreak(i_, in_segment, wrapped, stop);
        ObserveShownLine(brk, stop);
        plan = false;
        wrapped = false;
      }
      if (i_ == brk) {
        WrapLine();
        plan = true;
        wrapped = true;
        continue;
      }
      const Token tk = TokenAt(i_, in_segment);
      switch (tk.kind) {
        case Tok::kGlyph1:
        case Tok::kGlyph2: {
          const size_t k = i_;
          i_ += tk.length;
          if (DrawOne(k, tk)) return false;
          continue;
        }
        case Tok::kSkip:
          if (At(i_) == '&') {
            TableColour();
          } else if (At(i_) == '{') {
            Braces();
          } else {
            i_ += tk.length;
          }
          continue;
        case Tok::kToggle:
          in_segment = !in_segment;
          ++i_;
          continue;
        case Tok::kClickWait:
          ++i_;
          if (ClickWaitHere()) return false;
          continue;
        case Tok::kPageWait: {
          ++i_;
          t_.break_pending = false;
          if (PageWaitHere()) return false;
          plan = true;
          continue;
        }
        case Tok::kLineEnd:
          if (!OnlyBlanksAfter(i_) || (form_ == TextForm::kBase && i_ + 1 != line_.size())) {
            ScriptError(e_, msg::kTitleError, msg::kMsgSlashNotLast);
          }
          return false;
        case Tok::kBang:
          if (Bang()) return false;
          continue;
        case Tok::kColour: Colour(); continue;
      }
    }
    if (single_byte_ && t_.pen_col != 0 && t_.pen_line >= LinesPerPage(t_) - 1) {
      // The line's own end on the last line: the break waits like a wrap.
      t_.break_pending = true;
      t_.pen_col = 0;
      t_.pen_offset_px = 0;
    }
    return true;
  }

  uint8_t At(size_t k) const { return k < line_.size() ? static_cast<uint8_t>(line_[k]) : 0; }

  // The lenient reader lets blanks follow the line's closing "/".
  bool OnlyBlanksAfterSlash() {
    for (size_t k = i_ + 1; k < line_.size(); ++k) {
      if (line_[k] != ' ' && line_[k] != '\t' && line_[k] != '\r') return false;
    }
    return TolerateAt(e_, e_.script.pos, tolerated::kSlashBlanks);
  }

  bool Walk() {
    while (i_ < line_.size()) {
      const uint8_t c = At(i_);
      switch (c) {
        case ' ':
        case '\t': ++i_; continue;
        case '@':
          ++i_;
          if (ClickWaitHere()) return false;
          continue;
        case '\\':
          ++i_;
          if (PageWaitHere()) return false;
          continue;
        case '/':
          if (ruby_state_ == RubyState::kBase) {
            RubySlash();
            continue;
          }
          if (i_ + 1 != line_.size() && !OnlyBlanksAfterSlash())
            ScriptError(e_, msg::kTitleError, msg::kMsgSlashNotLast);
          return false;
        case '!':
          if (Bang()) return false;
          continue;
        case '#': Colour(); continue;
        case '&': TableColour(); continue;
        case '(': RubyOpen(); continue;
        case '<': ButtonOpen(); continue;
        case '_':
          no_auto_wait_ = true;
          ++i_;
          if (At(i_) == '@' || At(i_) == '\\') ++i_;
          continue;
        case '{': Braces(); continue;
        case ')':
          if (ruby_state_ == RubyState::kRuby) {
            RubyClose();
            continue;
          }
          break;
        case '>':
          if (in_button_) {
            ButtonClose();
            continue;
          }
          break;
        default: break;
      }
      if (i_ + 1 >= line_.size()) return false;  // half a character ends the line at once
      if (Character()) return false;
    }
    return true;
  }

  void RecomputePen() {
    PenPixel64(t_, px_, py_);
    if (!t_.ruby_on) return;
    // The ruby takes the spacing before the glyph: above it, or to its right when vertical.
    if (t_.vertical) {
      px_ += int64_t{t_.font_w} - t_.pitch_x;
    } else {
      py_ += int64_t{t_.pitch_y} - t_.font_h;
    }
  }

  // Instant mode shows the window once per wait and line instead of once per character.
  void Flush() {
    if (!instant_ || !drew_) return;
    drew_ = false;
    Rect r = ClampedWindowRect(e_);
    if (!r.Empty()) PresentDisplayArea(e_, r);
  }

  void UpdateInstant() {
    const bool now = IsInstant(t_);
    if (instant_ && !now) Flush();
    instant_ = now;
  }

  TextColour DrawColour() const { return in_button_ ? TextColour::FromRgb(t_.link_colour) : t_.colour; }

  void BreakLine() {
    NewLine(e_);
    t_.pen_col = Narrow(int64_t{t_.pen_col} + t_.indent);
    for (int k = 0; k < t_.indent; ++k) RecordPageText(e_, kFullWidthSpace);
    RecomputePen();
  }

  // After any wait: the face is selected again and the line goes back to its speed.
  void AfterWait() {
    SelectTextFont(e_);
    fast_ = false;
  }

  // True when the line must stop.
  bool ClickWaitHere() {
    if (t_.skip_rest_of_page) return false;
    Flush();
    if (t_.click_page_mode || t_.textmode == 0) return false;
    if (t_.textgosub_on) {
      EnterTextSubroutine(e_, 0);
      return true;
    }
    t_.resume_wait_kind = 0;
    ClickWait(e_, WaitCursorKind::kClick, Narrow(px_), Narrow(py_));
    if (WaitInterrupted(e_)) return true;
    AfterWait();
    return false;
  }

  bool PageWaitHere() {
    t_.skip_rest_of_page = false;
    t_.vertical = t_.vertical_pending;
    if (t_.textmode == 0) return false;
    Flush();
    if (t_.textgosub_on) {
      EnterTextSubroutine(e_, 1);
      return true;
    }
    t_.resume_wait_kind = 1;
    ClickWait(e_, WaitCursorKind::kPage, Narrow(px_), Narrow(py_));
    if (WaitInterrupted(e_)) return true;
    CommitPage(e_);
    ClearPage(e_);
    RecomputePen();
    AfterWait();
    return false;
  }

  void Delay(uint32_t start_ms) {
    if (instant_ || fast_ || t_.skip_rest_of_page || e_.input.skip_mode) return;
    // Passes of the modal loop until the character's time is up; a click, Enter or the skip key
    // shows the rest of the line at once.
    class CharacterDelay : public ModalWait {
     public:
      CharacterDelay(LineRun& run, uint32_t due_ms) : run_(run), due_ms_(due_ms) {}
      ModalStatus Before(uint32_t) override {
        Engine& e = run_.e_;
        const bool enter_typed =
            e.input.last_message == static_cast<int>(InputEventType::kChar) && e.input.last_param == '\r';
        if (e.input.left_click || enter_typed || SkipKeyHeld(e)) {
          run_.fast_ = true;
          if (run_.t_.clickskippage) run_.t_.skip_rest_of_page = true;
          return ModalStatus::kDone;
        }
        left_ms_ = static_cast<int32_t>(due_ms_ - e.platform.NowMs());
        return left_ms_ <= 0 ? ModalStatus::kDone : ModalStatus::kGoOn;
      }
      // The last pause is shortened so that a character takes its speed and no more.
      uint32_t PauseMs(uint32_t) override {
        return std::min<uint32_t>(kCharDelayPollMs, static_cast<uint32_t>(left_ms_));
      }
      ModalStatus Step(const ModalPass&) override {
        AnimationTick(run_.e_);
        return ModalStatus::kGoOn;
      }

     private:
      LineRun& run_;
      uint32_t due_ms_;
      int32_t left_ms_ = 0;
    };
    CharacterDelay delay(*this, start_ms + static_cast<uint32_t>(CurrentSpeed(t_)));
    RunModal(e_, ModalOptions{}, delay);
  }

  // One displayed character at i_ (two bytes). True when the line must stop.
  bool Character() {
    const uint8_t b1 = At(i_), b2 = At(i_ + 1);
    const char bytes[2] = {static_cast<char>(b1), static_cast<char>(b2)};
    i_ += 2;
    if (ruby_state_ == RubyState::kRuby) {
      RecordPageText(e_, std::string_view(bytes, 2));
      return false;
    }
    if (t_.textmode == 0) ScriptError(e_, msg::kTitleErrorBang, msg::kMsgTextmodeHidden);
    if (t_.break_pending) {
      t_.break_pending = false;
      BreakLine();
    }
    const int sw = e_.host.screen_width, sh = e_.host.screen_height;
    if (px_ < 0 || py_ < 0 || px_ + t_.font_w >= sw || py_ + t_.font_h >= sh || px_ < t_.win_x1 || py_ < t_.win_y1 ||
        px_ + t_.font_w >= t_.win_x2 || py_ + t_.font_h >= t_.win_y2) {
      ScriptError(e_, msg::kTitleErrorBang, msg::kMsgTextOutsideWindow);
    }
    RecordPageText(e_, std::string_view(bytes, 2));
    const uint32_t start_ms = e_.platform.NowMs();
    const Rect cell = DrawGlyph(e_, static_cast<int>(px_), static_cast<int>(py_), b1, b2, DrawColour());
    if (instant_) {
      drew_ = true;
    } else {
      PresentDisplayArea(e_, cell);
    }
    Delay(start_ms);
    // A game loaded from the menu meanwhile: the rest of this line belongs to the old game.
    if (e_.waits.game_loaded) return true;

    if (t_.vertical) {
      py_ += t_.pitch_y;
    } else {
      px_ += t_.pitch_x;
    }
    t_.pen_col = Narrow(int64_t{t_.pen_col} + 1);
    const LookAhead ahead = ScanAhead(line_.substr(i_), e_.compat.encoding);
    if (BreakBeforeNext(t_.pen_col, ahead, CharactersPerLine(t_), t_.kinsoku)) {
      // On the last line a break with nothing left to show waits for the next character: a
      // page wait may still follow.
      if (ahead.count == 0 && t_.pen_line >= LinesPerPage(t_) - 1) {
        t_.break_pending = true;
      } else {
        BreakLine();
      }
    }

    const bool suppressed = no_auto_wait_;
    no_auto_wait_ = false;
    if (t_.click_chars.empty() || suppressed || !IsClickChar(t_, MakeSjisChar(b1, b2))) return false;
    if (ahead.count > 0 && IsClickChar(t_, ahead.chars[0])) return false;  // wait after the last of a run
    if (ahead.wait_before_next) return false;
    const bool page = t_.pen_line >= LinesPerPage(t_) - t_.click_lines;
    if (t_.textgosub_on && source_ends_ != nullptr && i_ - 1 < source_ends_->size()) {
      // The routine returns to just behind this character; the executor reads the rest again.
      e_.script.pos = (*source_ends_)[i_ - 1];
    }
    return page ? PageWaitHere() : ClickWaitHere();
  }

  size_t ReadDigits(size_t k, int64_t& value) const {
    value = 0;
    while (IsDigit(At(k))) {
      value = std::min<int64_t>(value * 10 + (At(k) - '0'), INT32_MAX);
      ++k;
    }
    return k;
  }

  // "!s", "!sd", "!w", "!d"; any other "!" is dropped. True when the line must stop.
  bool Bang() {
    const uint8_t kind = At(i_ + 1);
    int64_t n = 0;
    if (kind == 's') {
      if (At(i_ + 2) == 'd') {
        t_.speed = t_.speed_dialog_used ? t_.speed_dialog_value : -1;
        i_ += 3;
      } else {
        i_ = ReadDigits(i_ + 2, n);
        t_.speed = static_cast<int>(n);
      }
      UpdateInstant();
      return false;
    }
    if (kind == 'w' || kind == 'd') {
      i_ = ReadDigits(i_ + 2, n);
      Flush();  // what is drawn so far stays visible during the pause
      TimedWait(e_, static_cast<uint32_t>(n), kind == 'd');
      return WaitInterrupted(e_);
    }
    ++i_;
    return false;
  }

  void Colour() {
    int32_t rgb = 0;
    for (size_t k = 1; k <= 6; ++k) {
      const int d = HexDigit(At(i_ + k));
      if (d < 0) ScriptError(e_, msg::kTitleSyntaxError, msg::kMsgBadColour);
      rgb = rgb << 4 | d;
    }
    t_.colour = TextColour::FromRgb(static_cast<uint32_t>(rgb));
    i_ += 7;
  }

  // "&n": an entry of the colour table; a number past the table leaves the colour as it is.
  void TableColour() {
    int64_t n = 0;
    i_ = ReadDigits(i_ + 1, n);
    if (n < static_cast<int64_t>(t_.colour_table.size())) {
      t_.colour = TextColour::FromRgb(t_.colour_table[static_cast<size_t>(n)]);
    }
  }

  // Bytes from `from` up to the first single-byte `stop` (characters are stepped over whole).
  size_t FindSingle(size_t from, char stop) const {
    for (size_t k = from; k < line_.size();) {
      if (IsLeadByte(e_.compat.encoding, line_[k])) {
        k += 2;
        continue;
      }
      if (line_[k] == stop) return k;
      ++k;
    }
    return std::string_view::npos;
  }

  void RubyOpen() {
    const size_t slash = FindSingle(i_ + 1, '/');
    const size_t close = slash == std::string_view::npos ? slash : FindSingle(slash + 1, ')');
    if (close == std::string_view::npos) ScriptError(e_, msg::kTitleError, msg::kMsgRubyUnclosed);
    RecordPageText(e_, "(");
    const int base = static_cast<int>(slash - i_ - 1) / 2;
    const int ruby = static_cast<int>(close - slash - 1) / 2;
    const int ruby_w = t_.ruby_w == -1 ? t_.font_w / 2 : t_.ruby_w;
    const int ruby_h = t_.ruby_h == -1 ? t_.font_h / 2 : t_.ruby_h;
    ruby_x_ = px_;
    ruby_y_ = py_;
    ruby_excess_ = 0;
    const int base_size = t_.vertical ? t_.font_h : t_.font_w;
    const int ruby_size = t_.vertical ? ruby_h : ruby_w;
    const int64_t base_extent = int64_t{base} * base_size, ruby_extent = int64_t{ruby} * ruby_size;
    if (base_extent < ruby_extent) ruby_excess_ = ruby_extent - base_extent;
    (t_.vertical ? py_ : px_) += ruby_excess_ / 2;
    ruby_base_bytes_ = static_cast<int>(slash - i_ - 1);
    ruby_text_ = line_.substr(slash + 1, close - slash - 1);
    ruby_state_ = RubyState::kBase;
    ++i_;
  }

  void RubySlash() {
    const int pitch = t_.vertical ? t_.pitch_y : t_.pitch_x;
    ruby_area_ = ruby_excess_ + ruby_base_bytes_ * pitch / 2;  // 64-bit: pitch may be any number
    RecordPageText(e_, "/");
    ruby_state_ = RubyState::kRuby;
    ++i_;
  }

  void RubyClose() {
    RecordPageText(e_, ")");
    const int pitch = t_.vertical ? t_.pitch_y : t_.pitch_x;
    if (pitch > 0) t_.pen_col = Narrow(t_.pen_col + ruby_excess_ / pitch);
    DrawRuby(e_, Narrow(ruby_x_), Narrow(ruby_y_), WholeCharacters(ruby_text_, kMaxRubyBytes, e_.compat.encoding),
             Narrow(ruby_area_), DrawColour());
    (t_.vertical ? py_ : px_) += ruby_excess_ - ruby_excess_ / 2;
    ruby_state_ = RubyState::kNone;
    ++i_;
  }

  void ButtonOpen() {
    const size_t close = FindSingle(i_ + 1, '>');
    if (close == std::string_view::npos) ScriptError(e_, msg::kTitleError, msg::kMsgTextButtonUnclosed);
    int64_t n = 0;
    size_t k = ReadDigits(i_ + 1, n);
    TextButton& b = pending_button_;
    b = TextButton{};
    if (k > i_ + 1) {
      b.number = static_cast<int>(n);
    } else {
      if (t_.next_button_number == -2000) t_.next_button_number = t_.button_start_number;
      b.number = t_.next_button_number;
    }
    t_.next_button_number = b.number + 1;
    while (At(k) == ' ' || At(k) == '\t') ++k;
    b.start_x = Narrow(px_);
    b.start_y = Narrow(py_);
    b.text = std::string(WholeCharacters(line_.substr(k, close - k), kMaxButtonTextBytes, e_.compat.encoding));
    in_button_ = true;
    i_ = k;
  }

  void ButtonClose() {
    TextButton& b = pending_button_;
    int64_t end_x = px_ - 1;
    if (end_x < t_.text_x) end_x = t_.text_x + int64_t{t_.pitch_x} * t_.columns - 1;  // the text wrapped
    b.end_x = Narrow(end_x);
    b.slot.clear();
    in_button_ = false;
    // Past the table's size the text still shows but is no button.
    if (t_.buttons.size() < kMaxTextButtons) t_.buttons.push_back(std::move(b));
    ++i_;
  }

  // "{%n,number,$n,text,...}": variables set from the text line; nothing is shown.
  void Braces() {
    const size_t close = FindSingle(i_ + 1, '}');
    if (close == std::string_view::npos) ScriptError(e_, msg::kTitleError, msg::kMsgBadTextBraces);
    size_t k = i_ + 1;
    auto skip_blanks = [&] {
      while (k < close && (At(k) == ' ' || At(k) == '\t' || At(k) == '\n' || At(k) == '\r')) ++k;
    };
    auto bad = [&] { ScriptError(e_, msg::kTitleError, msg::kMsgBadTextBraces); };
    for (;;) {
      skip_blanks();
      if (k >= close) break;
      const uint8_t kind = At(k);
      if (kind != '%' && kind != '$') bad();
      int64_t var = 0;
      size_t after = ReadDigits(k + 1, var);
      if (after == k + 1) bad();
      k = after;
      skip_blanks();
      if (k >= close || At(k) != ',') bad();
      ++k;
      skip_blanks();
      const int index = CheckVariableNumber(e_, static_cast<int32_t>(var));
      if (kind == '%') {
        const bool negative = At(k) == '-';
        if (negative) ++k;
        int64_t value = 0;
        after = ReadDigits(k, value);
        if (after == k || after > close) bad();
        k = after;
        e_.vars.num[static_cast<size_t>(index)] = static_cast<int32_t>(negative ? -value : value);
      } else {
        size_t end = k;
        while (end < close && line_[end] != ',') end += IsLeadByte(e_.compat.encoding, line_[end]) ? 2 : 1;
        end = std::min(end, close);
        e_.vars.str[static_cast<size_t>(index)] = std::string(line_.substr(k, end - k));
        k = end;
      }
      skip_blanks();
      if (k >= close) break;
      if (At(k) != ',') bad();
      ++k;
    }
    i_ = close + 1;
  }

  enum class RubyState { kNone, kBase, kRuby };

  Engine& e_;
  TextWindow& t_;
  std::string_view line_;
  const std::vector<int>* source_ends_;
  size_t i_ = 0;
  bool instant_;
  TextForm form_;
  bool single_byte_;
  bool drew_ = false;          // instant mode: drawn but not yet shown
  bool fast_ = false;          // the rest of the line goes without delays
  bool no_auto_wait_ = false;  // "_": the next character gets no automatic click wait
  int64_t px_ = 0, py_ = 0;
  RubyState ruby_state_ = RubyState::kNone;
  int64_t ruby_x_ = 0, ruby_y_ = 0, ruby_excess_ = 0, ruby_base_bytes_ = 0, ruby_area_ = 0;
  std::string_view ruby_text_;
  bool in_button_ = false;
  TextButton pending_button_;
};

}  // namespace

Rect ClampedWindowRect(const Engine& e) {
  const TextWindow& t = e.text;
  return {std::max(t.win_x1, 0), std::max(t.win_y1, 0), std::min(t.win_x2, e.host.screen_width - 1),
          std::min(t.win_y2, e.host.screen_height - 1)};
}

void PenPixel(const TextWindow& t, int& x, int& y) {
  int64_t x64 = 0, y64 = 0;
  PenPixel64(t, x64, y64);
  // Script numbers wrap around at 32 bits.
  x = static_cast<int32_t>(x64);
  y = static_cast<int32_t>(y64);
}

Rect EnlargedWindowRect(const Engine& e, int enlarge) {
  Rect r = ClampedWindowRect(e);
  r.right = std::min(r.right + enlarge, e.host.screen_width - 1);
  r.bottom = std::min(r.bottom + enlarge, e.host.screen_height - 1);
  return r;
}

void RedrawWindowArea(Engine& e, int enlarge) {
  const Rect r = EnlargedWindowRect(e, enlarge);
  if (r.Empty()) return;
  Compose(e, &r);
  ShowArea(e, r);
}

// A vertical page has `columns` lines of `rows` characters; the overflow check follows the
// direction so that a vertical page is bounded by its own number of lines.
int LinesPerPage(const TextWindow& t) { return t.vertical ? t.columns : t.rows; }
int CharactersPerLine(const TextWindow& t) { return t.vertical ? t.rows : t.columns; }

void ShowTextLine(Engine& e, std::string_view text, const std::vector<int>* source_ends, TextForm form) {
  // A string that brings back quotes into a line shows its segments as the script's would.
  if (form == TextForm::kBase && HasBackQuote(text)) form = TextForm::kQuoting;
  const bool single_byte = form != TextForm::kBase || e.compat.single_byte_text;
  if (!single_byte || ClampedWindowRect(e).Empty()) e.platform.Observe({"text", {{"text", std::string(text)}}});
  TextWindow& t = e.text;
  if (t.pen_col == 0 && t.pen_line == 0) t.vertical = t.vertical_pending;
  SelectTextFont(e);
  if (e.host.debug_mode) {
    // The title follows the script while debugging; "---" while text is being skipped.
    const bool skipping = e.input.skip_mode || SkipKeyHeld(e);
    e.platform.SetWindowTitle(skipping ? std::string("---") : LocateOffset(e, e.script.pos).file_and_line);
  }
  t.line_char_count = static_cast<int>(single_byte ? text.size() : text.size() / 2);
  if (ClampedWindowRect(e).Empty()) return;
  if (!t.window_shown) ShowTextWindow(e, 2);
  LineRun run(e, text, source_ends, form, single_byte);
  if (run.Run() && t.pen_col != 0) NewLine(e);
}

void NewLine(Engine& e) {
  TextWindow& t = e.text;
  RecordPageText(e, "\n");
  t.pen_col = 0;
  t.pen_offset_px = 0;
  const int64_t next = int64_t{t.pen_line} + 1;
  t.pen_line = Narrow(next);
  t.break_pending = false;
  if (next >= LinesPerPage(t)) ScriptError(e, msg::kTitleError, msg::kMsgLineOverflow);
}

void ClearPage(Engine& e) {
  TextWindow& t = e.text;
  t.pen_col = t.pen_line = 0;
  t.pen_offset_px = 0;
  t.break_pending = false;
  t.buttons.clear();
  t.next_button_number = t.button_start_number;
  t.skip_rest_of_page = false;
  ClearTextLayer(e);
  t.font_name = t.default_font_name;
  if (t.window_shown) RedrawWindowArea(e, 2);
}

void HideTextWindow(Engine& e, bool force) {
  TextWindow& t = e.text;
  if (!t.window_shown) return;
  if (t.erase_mode == 0 && !force) return;
  t.window_shown = false;
  e.text.window_in_scene = false;
  const Rect r = EnlargedWindowRect(e, 2);
  if (r.Empty()) return;
  // The window's area joins what else is waiting to be shown, and all of it goes with the
  // window effect.
  AddDirty(e, r.left, r.top, r.right, r.bottom);
  const Rect area = e.scene.dirty;
  Compose(e, &area);
  PlayWindowEffect(e, area);
}

void ShowTextWindow(Engine& e, int enlarge) {
  TextWindow& t = e.text;
  e.text.window_in_scene = true;
  // Drawing the background marks the window as shown; it is not drawn while textmode is 0.
  if (t.textmode != 0 && !ClampedWindowRect(e).Empty()) t.window_shown = true;
  Compose(e, nullptr);
  // Only the window is shown here; changes waiting elsewhere stay waiting.
  PlayWindowEffect(e, EnlargedWindowRect(e, enlarge), true);
}

void HideTextWindowForPictures(Engine& e, bool standing_picture_command) {
  if (standing_picture_command && e.text.erase_keep_for_pictures) return;
  HideTextWindow(e);
}

void PerformDeferredWait(Engine& e, DeferredWait wait) {
  if (wait == DeferredWait::kClick) ShowTextLine(e, "@");
  if (wait == DeferredWait::kPage) ShowTextLine(e, "\\");
}

void FinishTexecWait(Engine& e) {
  TextWindow& t = e.text;
  t.textgosub_pending = false;
  if (t.textgosub_wait_kind == 1) {
    t.pen_col = t.pen_line = 0;
    t.pen_offset_px = 0;
    CommitPage(e);
    ClearPage(e);
  } else if (t.wait_at_line_end && t.pen_col != 0) {
    if (t.single_byte_strings && t.pen_line >= LinesPerPage(t) - 1) {
      // A game of single-byte text goes on to a new page where its text needs one.
      t.break_pending = true;
      t.pen_col = 0;
      t.pen_offset_px = 0;
    } else {
      NewLine(e);
    }
  }
  t.wait_at_line_end = false;
}

}  // namespace kv
