// Button definitions, the hit test over the table, the looks of table entries and
// extended-button strings.
#include "graphics/buttons.h"

#include <algorithm>
#include <cstring>

#include "common/format.h"
#include "common/messages.h"
#include "graphics/compositor.h"
#include "host/engine.h"
#include "script/script_error.h"
#include "sound/mixer.h"
#include "sound/sound.h"

namespace kv {

namespace {

// Capped at 18 digits because the largest such number, 999,999,999,999,999,999, still fits in
// int64_t, so the accumulation in Number cannot overflow.
constexpr int kMaxNumberDigits = 18;  // 19 digits or more are refused

// Declared noreturn, so each check that calls it ends the parse there; the message quotes the
// whole string, not the item that failed.
[[noreturn]] void BadExbtn(Engine& e, std::string_view text) {
  ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgBadExbtnString, {std::string(text)}));
}

// Reads the items of an extended-button string one at a time.
class ExbtnReader {
 public:
  // Holds only a view of the text, so the string given to ApplyExbtnString must outlive the
  // reader; parsing starts at position 0.
  ExbtnReader(Engine& e, std::string_view text) : e_(e), text_(text) {}

  // Blanks are skipped first so that trailing spaces or tabs end the loop instead of being read as
  // a command letter.
  bool AtEnd() {
    SkipBlanks();
    return i_ >= text_.size();
  }
  // Reads without skipping blanks or checking bounds, so it relies on AtEnd() having just returned
  // false. Lower-case ASCII is folded, e.g. 'c' (99) - 32 = 'C' (67), so command letters are
  // case-insensitive.
  char Letter() {
    char c = text_[i_++];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  // Consumes the character only on a match; blanks before it are skipped even when it returns
  // false.
  bool Take(char c) {
    SkipBlanks();
    if (i_ < text_.size() && text_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) BadExbtn(e_, text_);
  }
  // Accepts digits only, with no sign, so "P3,-1" fails here because no digit follows the comma.
  int64_t Number() {
    SkipBlanks();
    size_t start = i_;
    while (i_ < text_.size() && text_[i_] >= '0' && text_[i_] <= '9') ++i_;
    if (i_ == start) BadExbtn(e_, text_);
    // A number that is too long gets its own syntax-error title, unlike the other parse failures.
    if (i_ - start > static_cast<size_t>(kMaxNumberDigits)) {
      ScriptError(e_, msg::kTitleSyntaxError, FormatMessage(msg::kMsgNumberTooLong, {std::string(text_)}));
    }
    int64_t v = 0;
    for (size_t k = start; k < i_; ++k) v = v * 10 + (text_[k] - '0');
    return v;
  }
  // Because Number has no sign, the result is always 0 up to kSpriteCount - 1, and callers index
  // the sprite array with it directly.
  int Sprite() {
    int64_t n = Number();
    if (n >= kSpriteCount) BadExbtn(e_, text_);
    return static_cast<int>(n);
  }
  // The text up to ")" (which is consumed); a missing ")" is an error.
  std::string_view UpToClose() {
    // The search starts at the current position without skipping blanks, so leading spaces become
    // part of the returned name, and the name can hold anything except ')'.
    size_t close = text_.find(')', i_);
    if (close == std::string_view::npos) BadExbtn(e_, text_);
    std::string_view s = text_.substr(i_, close - i_);
    i_ = close + 1;
    return s;
  }

 private:
  void SkipBlanks() {
    while (i_ < text_.size() && (text_[i_] == ' ' || text_[i_] == '\t')) ++i_;
  }
  Engine& e_;
  std::string_view text_;
  size_t i_ = 0;
};

// Saturates instead of wrapping; for example, 3,000,000,000 becomes 2,147,483,647.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Picture and selection entries keep source_y >= 0, so Sprite() gives -1 - source_y, which is
// negative, and the result is null for them.
SpriteSlot* ButtonSprite(Engine& e, const ButtonEntry& b) {
  int n = b.Sprite();
  return n >= 0 && n < kSpriteCount ? &e.scene.sprites[static_cast<size_t>(n)] : nullptr;
}

// Both edges are inclusive; with width 0, right is x - 1, so no point can hit.
bool Contains(const ButtonEntry& b, int x, int y) { return x >= b.x && x <= b.right && y >= b.y && y <= b.bottom; }

// Only applies once `transbtn` has been set and only to sprite-based entries; the point is made
// relative to the button's top-left corner before the pixel test.
bool SkippedAsTransparent(Engine& e, const ButtonEntry& b, int x, int y) {
  if (!e.buttons->transparent_hit) return false;
  const ButtonKind kind = b.Kind();
  if (kind != ButtonKind::kSprite && kind != ButtonKind::kExtended) return false;
  SpriteSlot* slot = ButtonSprite(e, b);
  return slot != nullptr && IsTransparentAt(slot->image, x - b.x, y - b.y);
}

// The normal look comes from showing the scene again over the button's inclusive rectangle.
void ShowSceneArea(Engine& e, const ButtonEntry& b) { ShowArea(e, Rect{b.x, b.y, b.right, b.bottom}); }

// The hovered look of a `btn` button: its region of the button picture, straight onto the
// display.
void DrawPictureHighlight(Engine& e, const ButtonEntry& b) {
  SpriteImage& src = e.buttons->picture;
  SpriteImage& dst = e.scene.display_buffer;
  if (!src.HasBitmap() || !dst.HasBitmap()) return;
  // The copy is clipped three ways: to the button, to the display, and to where the source region
  // exists. For example, with x=100, right=149, source_x=20 and a picture 60 wide, x1 = min(149,
  // display - 1, 100 + 60 - 1 - 20 = 139), so display columns 100..139 take source columns 20..59.
  const int64_t x0 = std::max<int64_t>({0, b.x, int64_t{b.x} - b.source_x});
  const int64_t y0 = std::max<int64_t>({0, b.y, int64_t{b.y} - b.source_y});
  const int64_t x1 =
      std::min<int64_t>({int64_t{b.right}, dst.Width() - 1, int64_t{b.x} + src.Width() - 1 - int64_t{b.source_x}});
  const int64_t y1 =
      std::min<int64_t>({int64_t{b.bottom}, dst.Height() - 1, int64_t{b.y} + src.Height() - 1 - int64_t{b.source_y}});
  if (x0 > x1 || y0 > y1) return;
  for (int64_t y = y0; y <= y1; ++y) {
    const int sy = static_cast<int>(y - b.y + b.source_y);
    // Writes three bytes per pixel, low byte first, which is the same packing that raw() in
    // IsTransparentAt reads back.
    uint8_t* d = dst.bitmap.Row(static_cast<int>(y)) + x0 * 3;
    for (int64_t x = x0; x <= x1; ++x, d += 3) {
      const uint32_t c = PixelColor(src, static_cast<int>(x - b.x + b.source_x), sy);
      d[0] = static_cast<uint8_t>(c), d[1] = static_cast<uint8_t>(c >> 8), d[2] = static_cast<uint8_t>(c >> 16);
    }
  }
  // Only the clipped rectangle is presented, not the whole button.
  PresentDisplayArea(
      e, Rect{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1), static_cast<int32_t>(y1)});
}

// Marks the sprite dirty only when the cell changes or the sprite was hidden, so repeating the
// same cell on a visible sprite costs nothing. Either way, the sprite ends up visible.
void SetSpriteCell(Engine& e, SpriteSlot& slot, int cell) {
  if (slot.image.cell != cell || slot.visible == 0) {
    slot.image.cell = cell;
    slot.visible = 1;
    AddSpriteDirty(e, slot);
  }
}

}  // namespace

// An index outside the defined count is ignored silently.
void DrawButtonEntry(Engine& e, int index, bool active) {
  ButtonState& s = *e.buttons;
  if (index < 0 || index >= s.count) return;
  const ButtonEntry& b = s.table[static_cast<size_t>(index)];
  switch (b.Kind()) {
    case ButtonKind::kPicture:
      if (active) {
        DrawPictureHighlight(e, b);
      } else {
        ShowSceneArea(e, b);
      }
      return;
    case ButtonKind::kSprite:
      // Cell 1 is the hovered look and cell 0 the normal one; PresentDirty shows the change at
      // once.
      if (SpriteSlot* slot = ButtonSprite(e, b)) SetSpriteCell(e, *slot, active ? 1 : 0);
      PresentDirty(e, 1);
      return;
    case ButtonKind::kExtended:
      if (SpriteSlot* slot = ButtonSprite(e, b)) {
        // Switches to cell 1 only when the sprite has at least two cells; otherwise a hovered
        // button keeps cell 0.
        SetSpriteCell(e, *slot, active && slot->image.cell_count > 1 ? 1 : 0);
      }
      // The default string runs on every redraw and the button's own string runs after it, so the
      // button's items override the default while it is hovered.
      ApplyExbtnString(e, s.default_exbtn);
      if (active) ApplyExbtnString(e, b.exbtn);
      PresentDirty(e, 1);
      return;
    case ButtonKind::kSelection: return;  // drawn as text by the caller
  }
}

void AddButton(Engine& e, const ButtonEntry& entry) {
  ButtonState& s = *e.buttons;
  // The table holds kMaxButtons (511) entries, so the check fails on the 512th definition.
  if (s.count >= kMaxButtons) ScriptError(e, msg::kTitleError, msg::kMsgButtonOverflow);
  ButtonEntry& b = s.table[static_cast<size_t>(s.count++)];
  b = entry;
  // Computed in 64 bits and clamped; for example, x=10 and width=20 give right=29, and x near
  // INT32_MAX cannot wrap to a negative value.
  b.right = Clamp32(int64_t{b.x} + b.width - 1);
  b.bottom = Clamp32(int64_t{b.y} + b.height - 1);
}

// Leaves the button picture, elapsed_ms, esc_x/esc_y, last_text_hovered and clicked_text
// unchanged.
void ResetButtonSettings(Engine& e) {
  ButtonState& s = *e.buttons;
  s.count = 0;
  s.default_exbtn.clear();
  s.timeout_ms = -1;
  s.timeout_waits_voice = false;
  s.mouseover_low = s.mouseover_high = -1;
  s.mask = -1;
  s.area_line = 0;
  s.down_mode = false;
  s.space_off = false;
  s.transparent_hit = false;
  s.esc_cursor = false;
  s.hovered = s.hovered_text = -1;
  // The key-report switches go back to their defaults, except wheel and escape_space, which
  // survive a reset.
  KeyReportSwitches& k = e.waits.keys;
  const bool wheel = k.wheel, escape_space = k.escape_space;
  k = KeyReportSwitches{};
  k.wheel = wheel;
  k.escape_space = escape_space;
  e.platform.SetF10OpensMenu(true);
}

// Items run in order, each one starting with a letter (C, P, M or S). An unknown letter or bad
// syntax stops the run, but the items before it have already taken effect.
void ApplyExbtnString(Engine& e, std::string_view text) {
  ExbtnReader r(e, text);
  auto& sprites = e.scene.sprites;
  while (!r.AtEnd()) {
    switch (r.Letter()) {
      case 'C': {
        const int n = r.Sprite();
        if (r.Take('-')) {
          const int m = r.Sprite();
          // The range is inclusive and does nothing when m < n. It hides every slot in the range
          // but marks only named, visible ones dirty, while the single form touches only named,
          // visible slots.
          for (int k = n; k <= m; ++k) {
            SpriteSlot& slot = sprites[static_cast<size_t>(k)];
            if (slot.visible != 0 && !slot.name.empty()) AddSpriteDirty(e, slot);
            slot.visible = 0;
          }
          break;
        }
        SpriteSlot& slot = sprites[static_cast<size_t>(n)];
        if (!slot.name.empty() && slot.visible != 0) {
          slot.visible = 0;
          AddSpriteDirty(e, slot);
        }
        break;
      }
      case 'P': {
        const int n = r.Sprite();
        // The cell defaults to 0 and is capped at INT32_MAX before the int conversion.
        const int64_t cell = r.Take(',') ? r.Number() : 0;
        SpriteSlot& slot = sprites[static_cast<size_t>(n)];
        if (!slot.name.empty()) SetSpriteCell(e, slot, static_cast<int>(std::min<int64_t>(cell, INT32_MAX)));
        break;
      }
      case 'M': {
        const int n = r.Sprite();
        r.Expect(',');
        const int32_t x = Clamp32(r.Number());
        r.Expect(',');
        const int32_t y = Clamp32(r.Number());
        SpriteSlot& slot = sprites[static_cast<size_t>(n)];
        // For an unnamed slot, the coordinates have still been parsed, so the string stays in
        // step, but they are dropped.
        if (slot.name.empty()) break;
        // Dirty before the move covers the old position; dirty after covers the new one.
        if (slot.visible != 0) AddSpriteDirty(e, slot);
        slot.visible = 1;
        slot.x = x;
        slot.y = y;
        AddSpriteDirty(e, slot);
        break;
      }
      case 'S': {
        const int64_t channel = r.Number();
        // Syntax is "S channel,(file)"; a channel at or above kSoundChannelCount is refused.
        if (channel >= kSoundChannelCount) BadExbtn(e, text);
        r.Expect(',');
        r.Expect('(');
        // Played once like `dwave`; an empty name only frees the channel.
        const std::string file(r.UpToClose());
        LoadAndPlayChannel(e, static_cast<int>(channel), file, false, true);
        break;
      }
      default: BadExbtn(e, text);
    }
  }
}

bool IsTransparentAt(const SpriteImage& p, int x, int y) {
  const DibBitmap& b = p.bitmap;
  // Only 8- and 24-bit bitmaps with at least one cell are tested; anything else, and copy mode,
  // count as opaque.
  if (!p.HasBitmap() || (b.bit_count != 24 && b.bit_count != 8) || p.cell_count <= 0) return false;
  if (p.trans_mode == trans::kCopy) return false;
  const int cell = std::clamp(p.cell, 0, p.cell_count - 1);
  // Cells sit side by side. For example, with a bitmap 300 wide and 3 cells, cell 2 at x=5 reads
  // column 2*100 + 5 = 205. A point outside the cell counts as transparent.
  const int64_t column = int64_t{cell} * (b.width / p.cell_count) + x;
  if (x < 0 || y < 0 || x >= p.CellWidth() || y >= b.height || column >= b.width) return true;  // nothing drawn there
  auto raw = [&](int64_t cx, int cy) -> uint32_t {
    const uint8_t* row = b.Row(cy);
    if (b.bit_count == 8) return row[cx];
    const uint8_t* q = row + cx * 3;
    return uint32_t{q[0]} | uint32_t{q[1]} << 8 | uint32_t{q[2]} << 16;
  };
  const uint32_t v = raw(column, y);
  switch (p.trans_mode) {
    // Compares against pixel (0, 0) of the whole bitmap, not of the current cell.
    case trans::kLeftUp: return v == raw(0, 0);
    case trans::kRightUp: return v == raw(b.width - 1, 0);
    case trans::kColorKey:
      // 8-bit images compare the palette index; 24-bit images compare the packed key colour, with
      // red in the high byte.
      if (b.bit_count == 8) return v == static_cast<uint32_t>(p.key_index);
      return v == (static_cast<uint32_t>(p.key_red & 0xFF) << 16 | static_cast<uint32_t>(p.key_green & 0xFF) << 8 |
                   static_cast<uint32_t>(p.key_blue & 0xFF));
    case trans::kAlpha: {
      // The mask lies one cell width to the right of the pixel; its first byte above 240 means
      // transparent. An 8-bit image, or a mask past the bitmap edge, counts as opaque.
      const int64_t mask_column = column + p.CellWidth();
      if (b.bit_count != 24 || mask_column >= b.width) return false;
      return b.Row(y)[mask_column * 3] > 240;
    }
    default: return false;
  }
}

// Scans from the last definition to the first, so a later button wins where buttons overlap.
// Entries numbered at or below the mask are skipped, and so are transparent pixels, which lets the
// search fall through to an earlier button underneath.
int TableButtonAt(Engine& e, int x, int y) {
  ButtonState& s = *e.buttons;
  for (int i = s.count - 1; i >= 0; --i) {
    const ButtonEntry& b = s.table[static_cast<size_t>(i)];
    if (b.number <= s.mask || !Contains(b, x, y)) continue;
    if (SkippedAsTransparent(e, b, x, y)) continue;
    return i;
  }
  return -1;
}

}  // namespace kv
