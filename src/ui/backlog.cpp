// The backlog viewer: draws a past page into the display only (the text layer keeps the current
// page, which comes back when the viewer closes), its page buttons, and its input loop.
#include "ui/backlog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/charset.h"
#include "common/sjis.h"
#include "graphics/compositor.h"
#include "graphics/image_loader.h"
#include "graphics/pixel_ops.h"
#include "graphics/saved_area.h"
#include "host/engine.h"
#include "input/message_pump.h"
#include "input/modal_loop.h"
#include "script/script_error.h"
#include "text/backlog_state.h"
#include "text/page_record.h"
#include "text/text_display.h"
#include "text/window_text.h"
#include "ui/selection.h"
#include "ui/selection_state.h"

namespace kv {

namespace {

constexpr uint32_t kPollMs = 5;
constexpr uint32_t kKeyRepeatMs = 125;
constexpr size_t kMaxRubyBytes = 99;
constexpr const char* kDefaultPictures[4] = {"uoncur.bmp", "uoffcur.bmp", "doncur.bmp", "doffcur.bmp"};

int Clamp(int64_t v) {
  constexpr int64_t kFar = int64_t{1} << 24;
  return static_cast<int>(std::clamp(v, -kFar, kFar));
}

Rect WholeScreen(const Engine& e) { return {0, 0, e.host.screen_width - 1, e.host.screen_height - 1}; }

// The engine's own button pictures, used until `lookbackbutton` names others; a missing one
// leaves its button out.
void LoadDefaultPictures(Engine& e) {
  BacklogState& b = *e.backlog;
  if (b.pictures_loaded) return;
  b.pictures_loaded = true;
  const bool was_optional = e.pictures.optional_image_load;
  e.pictures.optional_image_load = true;
  try {
    for (int k = 0; k < 4; ++k) {
      SpriteImage& p = b.pictures[static_cast<size_t>(k)];
      LoadImage(e, p, kDefaultPictures[k]);
      // The stand-in for a missing optional picture is 2 x 2 black: no button at all instead.
      if (p.Width() <= 2 && p.Height() <= 2) ResetImage(p);
    }
  } catch (...) {
    e.pictures.optional_image_load = was_optional;
    throw;
  }
  e.pictures.optional_image_load = was_optional;
}

// Bytes from `from` up to the first single-byte `stop`, stepping over characters whole.
size_t FindSingle(std::string_view text, size_t from, char stop, TextEncoding encoding) {
  for (size_t k = from; k < text.size();) {
    if (IsLeadByte(encoding, text[k])) {
      k += 2;
      continue;
    }
    if (text[k] == stop) return k;
    ++k;
  }
  return std::string_view::npos;
}

// Lays a recorded page out as its text line did: from the window's origin, a line per "\n",
// ruby groups over their base; in the viewer colour, into the display only.
class PageDrawer {
 public:
  PageDrawer(Engine& e, TextColour colour) : e_(e), t_(e.text), colour_(colour) { Pen(); }

  void Draw(std::string_view page) {
    size_t i = 0;
    bool single_byte = false;  // inside the back quotes of single-byte text
    while (i < page.size()) {
      const char c = page[i];
      if (c == '\n') {
        col_ = 0;
        ++line_;
        Pen();
        ++i;
        continue;
      }
      if (c == '`' || single_byte) {
        if (c == '`') {
          single_byte = !single_byte;
        } else {
          SingleByteGlyph(static_cast<uint8_t>(c));
        }
        ++i;
        continue;
      }
      if (c == '(') {
        const size_t slash = FindSingle(page, i + 1, '/', e_.compat.encoding);
        const size_t close =
            slash == std::string_view::npos ? slash : FindSingle(page, slash + 1, ')', e_.compat.encoding);
        if (close != std::string_view::npos) {
          Ruby(page.substr(i + 1, slash - i - 1), page.substr(slash + 1, close - slash - 1));
          i = close + 1;
          continue;
        }
      }
      if (i + 1 >= page.size()) break;
      Glyph(static_cast<uint8_t>(page[i]), static_cast<uint8_t>(page[i + 1]));
      i += 2;
    }
  }

 private:
  void Pen() {
    if (t_.vertical) {
      x_ = int64_t{t_.text_x} + (int64_t{t_.columns} - line_ - 1) * t_.pitch_x;
      y_ = int64_t{t_.text_y} + col_ * t_.pitch_y;
    } else {
      x_ = int64_t{t_.text_x} + col_ * t_.pitch_x;
      y_ = int64_t{t_.text_y} + line_ * t_.pitch_y;
    }
    if (!t_.ruby_on) return;
    if (t_.vertical) {
      x_ += int64_t{t_.font_w} - t_.pitch_x;
    } else {
      y_ += int64_t{t_.pitch_y} - t_.font_h;
    }
  }

  void Glyph(uint8_t first, uint8_t second) {
    DrawGlyph(e_, Clamp(x_), Clamp(y_), first, second, colour_);
    (t_.vertical ? y_ : x_) += t_.vertical ? t_.pitch_y : t_.pitch_x;
    ++col_;
  }

  void SingleByteGlyph(uint8_t c) {
    if (c != ' ') DrawSingleByteGlyph(e_, Clamp(x_), Clamp(y_), c, colour_);
    (t_.vertical ? y_ : x_) += SingleByteAdvance(e_, c);
  }

  void Ruby(std::string_view base, std::string_view ruby) {
    const int ruby_w = t_.ruby_w == -1 ? t_.font_w / 2 : t_.ruby_w;
    const int ruby_h = t_.ruby_h == -1 ? t_.font_h / 2 : t_.ruby_h;
    const int64_t base_extent = static_cast<int64_t>(base.size() / 2) * (t_.vertical ? t_.font_h : t_.font_w);
    const int64_t ruby_extent = static_cast<int64_t>(ruby.size() / 2) * (t_.vertical ? ruby_h : ruby_w);
    const int64_t excess = base_extent < ruby_extent ? ruby_extent - base_extent : 0;
    const int64_t start_x = x_, start_y = y_;
    (t_.vertical ? y_ : x_) += excess / 2;
    for (size_t k = 0; k + 1 < base.size(); k += 2) {
      Glyph(static_cast<uint8_t>(base[k]), static_cast<uint8_t>(base[k + 1]));
    }
    const int64_t pitch = t_.vertical ? t_.pitch_y : t_.pitch_x;
    const int64_t area = excess + static_cast<int64_t>(base.size()) * pitch / 2;
    if (pitch > 0) col_ += excess / pitch;
    DrawRuby(e_, Clamp(start_x), Clamp(start_y), ruby.substr(0, PrefixLength(e_.compat.encoding, ruby, kMaxRubyBytes)),
             Clamp(area), colour_);
    (t_.vertical ? y_ : x_) += excess - excess / 2;
  }

  Engine& e_;
  const TextWindow& t_;
  TextColour colour_;
  int64_t col_ = 0, line_ = 0;
  int64_t x_ = 0, y_ = 0;
};

class Viewer {
 public:
  explicit Viewer(Engine& e) : e_(e), b_(*e.backlog) {}

  int Run() {
    Engine& e = e_;
    b_.open = true;
    b_.page = 1;
    b_.back_pointed = b_.forward_pointed = false;
    e.glyphs.backlog_showing = true;
    if (!b_.sprite_mode) LoadDefaultPictures(e);
    ShowPage(true);
    Observe("open");
    last_key_ms_ = e.platform.NowMs() - kKeyRepeatMs;
    bool reset = false;
    ModalOptions o;
    o.pause_ms = kPollMs;
    o.ask = PlayerWaitKind::kClick;
    o.what = "backlog";
    RunModal(
        e, o,
        [&](uint32_t) {
          reset = e.req.menu_reset;
          return reset ? ModalStatus::kDone : ModalStatus::kGoOn;
        },
        [&](const ModalPass& pass) { return Step(pass); });
    if (reset) {
      Leave();
      return 0;
    }
    Observe("close");
    Leave();
    // The window comes back with the current page's own text, from the text layer.
    ShowTextWindow(e, 2);
    ShowArea(e, WholeScreen(e));
    return 1;
  }

 private:
  int Count() const { return PageCount(e_); }
  bool OlderExists() const { return b_.page < Count(); }
  bool NewerExists() const { return b_.page > 1; }

  // One pass of the viewer: the wheel, the page keys and the buttons turn pages; a click off
  // the buttons, a right click, Escape or turning past the newest page closes it.
  ModalStatus Step(const ModalPass& pass) {
    Engine& e = e_;
    InputState& in = e.input;
    int turn = 0;  // +1 older, -1 newer
    bool close = false;
    if (pass.handled && pass.event.type == InputEventType::kMouseMove) Point(pass.event.x, pass.event.y);
    if (in.last_message == static_cast<int>(InputEventType::kWheel)) {
      const int delta = in.last_param;
      in.last_message = 0;
      if (delta > 0) turn = 1;
      if (delta < 0) turn = -1;
      if (delta > 0 && !OlderExists()) ShowPage(false);  // the oldest page is shown again
    }
    const bool newer_key = KeyDown(e, vk::kNext) || KeyDown(e, vk::kDown);
    const bool older_key = KeyDown(e, vk::kPrior) || KeyDown(e, vk::kUp);
    if ((newer_key || older_key) && e.platform.NowMs() - last_key_ms_ >= kKeyRepeatMs) {
      last_key_ms_ = e.platform.NowMs();
      turn = newer_key ? -1 : 1;
    }
    if (in.left_click) {
      in.left_click = false;
      if (b_.back_pointed) {
        turn = 1;
      } else if (b_.forward_pointed) {
        turn = -1;
      } else {
        close = true;
      }
    }
    if (in.right_click || KeyDown(e, vk::kEscape)) {
      WaitWhileHeld(e, kPollMs, PlayerWaitKind::kClick, "backlog", [&] { return KeyDown(e, vk::kEscape); });
      in.right_click = false;
      close = true;
    }
    if (turn == -1 && b_.page <= 1) close = true;
    if (close) return ModalStatus::kDone;
    if (turn == 1 && OlderExists()) Turn(b_.page + 1);
    if (turn == -1) Turn(b_.page - 1);
    return ModalStatus::kWaitForPlayer;
  }

  void Observe(const char* action) {
    const std::optional<std::string_view> page = GetPage(e_, b_.page);
    e_.platform.Observe({"backlog",
                         {{"action", std::string(action)},
                          {"page", int64_t{b_.page}},
                          {"text", std::string(page.value_or(std::string_view{}))}}});
  }

  void Turn(int page) {
    b_.page = page;
    PlayInterfaceVoice(e_, b_.voice, "lookback");
    ShowPage(false);
    Observe("page");
  }

  void ShowPage(bool first) {
    Engine& e = e_;
    DiscardSaved();
    const Rect window = Onscreen(EnlargedWindowRect(e, 2));
    if (first) {
      HideTextWindow(e);
      ShowTextWindow(e, 2);
      KeepEmptyWindow(window);
    } else if (!window.Empty()) {
      // The empty window does not change while the viewer is open: it is put back as it was
      // kept, and reaches the screen with the page, in one presentation.
      PutBackEmptyWindow(window);
    }
    const std::optional<std::string_view> page = GetPage(e, b_.page);
    PageDrawer drawer(e, TextColour::FromRgb(b_.colour));
    if (page) drawer.Draw(*page);
    if (!window.Empty()) PresentDisplayArea(e, window);
    PlaceButtons();
    DrawButtons();
  }

  Rect Onscreen(const Rect& area) const {
    const SpriteImage& display = e_.scene.display_buffer;
    if (!display.HasBitmap()) return Rect{0, 0, -1, -1};
    return {std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, display.Width() - 1),
            std::min(area.bottom, display.Height() - 1)};
  }

  void KeepEmptyWindow(const Rect& r) {
    empty_window_ = SavedArea{};
    if (r.Empty()) return;
    SaveArea(e_.scene.display_buffer.bitmap, r.left, r.top, int64_t{r.right} - r.left + 1,
             int64_t{r.bottom} - r.top + 1, empty_window_);
  }

  void PutBackEmptyWindow(const Rect& r) {
    const Rect kept = empty_window_.Area();
    if (empty_window_.width == 0 || kept.left != r.left || kept.top != r.top || kept.right != r.right ||
        kept.bottom != r.bottom || !PutBackArea(e_.scene.display_buffer.bitmap, empty_window_)) {
      // The window changed size under the viewer (it cannot, but the copy must fit): redraw.
      Compose(e_, &r);
      ShowArea(e_, r);
      KeepEmptyWindow(r);
    }
  }

  // --- buttons ---

  SpriteImage& Picture(int which) { return b_.pictures[static_cast<size_t>(which)]; }

  void PlaceButtons() {
    const TextWindow& t = e_.text;
    const SpriteImage& back = Picture(kBackNormal);
    const SpriteImage& forward = Picture(kForwardNormal);
    b_.back_x = Clamp(int64_t{t.win_x2} - back.CellWidth());
    b_.back_y = t.win_y1;
    b_.forward_x = Clamp(int64_t{t.win_x2} - forward.CellWidth());
    b_.forward_y = Clamp(int64_t{t.win_y2} - forward.Height());
  }

  // Where a button can be pointed at, or an empty rectangle when it is not shown.
  Rect ButtonRect(bool back) const {
    const bool shown = back ? OlderExists() : NewerExists();
    if (!shown) return Rect{0, 0, -1, -1};
    if (b_.sprite_mode) {
      const int n = back ? b_.back_sprite : b_.forward_sprite;
      if (n < 0 || n >= kSpriteCount) return Rect{0, 0, -1, -1};
      const SpriteSlot& s = e_.scene.sprites[static_cast<size_t>(n)];
      if (!s.image.HasBitmap()) return Rect{0, 0, -1, -1};
      return {s.x, s.y, Clamp(int64_t{s.x} + s.image.CellWidth() - 1), Clamp(int64_t{s.y} + s.image.Height() - 1)};
    }
    const SpriteImage& p = b_.pictures[back ? kBackNormal : kForwardNormal];
    if (!p.HasBitmap()) return Rect{0, 0, -1, -1};
    const int x = back ? b_.back_x : b_.forward_x, y = back ? b_.back_y : b_.forward_y;
    return {x, y, Clamp(int64_t{x} + p.CellWidth() - 1), Clamp(int64_t{y} + p.Height() - 1)};
  }

  static bool Inside(const Rect& r, int x, int y) {
    return !r.Empty() && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
  }

  void Point(int x, int y) {
    const bool back = Inside(ButtonRect(true), x, y);
    const bool forward = !back && Inside(ButtonRect(false), x, y);
    if (back == b_.back_pointed && forward == b_.forward_pointed) return;
    b_.back_pointed = back;
    b_.forward_pointed = forward;
    DrawButtons();
  }

  void DrawButtons() {
    if (b_.sprite_mode) {
      SetSprite(b_.back_sprite, OlderExists(), b_.back_pointed);
      SetSprite(b_.forward_sprite, NewerExists(), b_.forward_pointed);
      PresentDirty(e_, 1);
      return;
    }
    DrawPictureButton(0, OlderExists(), b_.back_pointed ? kBackPointed : kBackNormal, b_.back_x, b_.back_y);
    DrawPictureButton(1, NewerExists(), b_.forward_pointed ? kForwardPointed : kForwardNormal, b_.forward_x,
                      b_.forward_y);
  }

  void SetSprite(int n, bool visible, bool pointed) {
    if (n < 0 || n >= kSpriteCount) return;
    SpriteSlot& s = e_.scene.sprites[static_cast<size_t>(n)];
    if (s.name.empty()) return;
    const int32_t cell = pointed && s.image.cell_count > 1 ? 1 : 0;
    if (s.visible == (visible ? 1 : 0) && s.image.cell == cell) return;
    s.visible = visible ? 1 : 0;
    s.image.cell = cell;
    AddSpriteDirty(e_, s);
  }

  // Picture mode: the display under a button is kept the first time it is drawn on a page, and
  // put back before each redraw, so that pointing at it does not wear the page text away.
  void DrawPictureButton(int slot, bool shown, int which, int x, int y) {
    SpriteImage& picture = Picture(which);
    SavedArea& saved = b_.saved[static_cast<size_t>(slot)];
    DibBitmap& d = e_.scene.display_buffer.bitmap;
    if (!d.present || d.bit_count != 24) return;
    if (saved.width > 0 && PutBackArea(d, saved)) PresentDisplayArea(e_, saved.Area());
    if (!shown || !picture.HasBitmap() || picture.CellWidth() <= 0) return;
    if (saved.width == 0) SaveArea(d, x, y, picture.CellWidth(), picture.Height(), saved);
    if (saved.width == 0) return;  // entirely off the screen
    const Rect area = saved.Area();
    DrawSprite(picture, e_.scene.display_buffer, &area, x, y);
    PresentDisplayArea(e_, area);
  }

  void DiscardSaved() {
    for (auto& s : b_.saved) {
      s.width = s.height = 0;
      s.pixels.clear();
    }
  }

  void Leave() {
    DiscardSaved();
    b_.open = false;
    b_.back_pointed = b_.forward_pointed = false;
    e_.glyphs.backlog_showing = false;
    if (b_.sprite_mode) {
      SetSprite(b_.back_sprite, false, false);
      SetSprite(b_.forward_sprite, false, false);
    }
    e_.text.window_in_scene = true;
  }

  Engine& e_;
  BacklogState& b_;
  uint32_t last_key_ms_ = 0;  // when a held page key last turned a page
  SavedArea empty_window_;    // the display's window area, empty, as the viewer opened
};

}  // namespace

int ShowBacklog(Engine& e) {
  if (PageCount(e) == 0) {
    PlayInterfaceVoice(e, e.selection->voices.menu_warn, "menu_warn");
    return 0;
  }
  if (e.backlog->open) return 0;  // already on the screen
  Viewer viewer(e);
  return viewer.Run();
}

}  // namespace kv
