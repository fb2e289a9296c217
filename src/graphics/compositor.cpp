// Compose draws the scene back to front into the scene buffer, only within the rectangle asked for;
// ShowArea carries that rectangle to the display buffer and the window.
#include "graphics/compositor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/animation.h"
#include "graphics/draw_state.h"
#include "graphics/effect_state.h"
#include "graphics/extended_sprites.h"
#include "graphics/glyphs.h"
#include "graphics/pixel_ops.h"
#include "host/engine.h"
#include "input/message_pump.h"
#include "plugin/plugin_host.h"
#include "sound/movie_player.h"

namespace kv {

namespace {

int ScreenW(const Engine& e) { return e.host.screen_width; }
int ScreenH(const Engine& e) { return e.host.screen_height; }

// The old image is discarded and a 24-bit image of screen size is made in its place.
void MakeScreenSurface(Engine& e, SpriteImage& image) {
  ResetImage(image);
  CreateImage(image, ScreenW(e), ScreenH(e), 24);
}

bool SpritesDrawn(const Engine& e) { return !e.scene.all_sprites_hidden; }
// Standing pictures stay visible while all sprites are hidden if noteraseman is set.
bool StandingDrawn(const Engine& e) { return !e.scene.all_sprites_hidden || e.text.noteraseman; }
// In mode_vexa, while the right-click menu is showing, sprites 0 to 9 are not drawn.
bool SkipForMenu(const Engine& e, int n) { return e.modes.mode_vexa && n < 10 && e.text.rclick_menu_showing; }

bool CoversScreen(const Engine& e, const SpriteImage& p, int32_t x, int32_t y) {
  // Only copy mode counts, and the picture must reach all four screen edges. The sums are 64-bit.
  // Example: on a 640x480 screen, a 640x480 picture at (0,0) covers it, but the same picture at
  // (1,0) does not.
  return p.HasBitmap() && p.trans_mode == trans::kCopy && x <= 0 && y <= 0 &&
         static_cast<int64_t>(x) + p.CellWidth() >= ScreenW(e) && static_cast<int64_t>(y) + p.Height() >= ScreenH(e);
}

// Whether a picture that is actually drawn hides the whole screen. Only pictures drawn this
// time count: a hidden sprite (all sprites hidden, the menu's exception) would otherwise leave
// stale pixels behind, and a blended standing picture needs the background below it.
bool BackgroundCovered(const Engine& e) {
  const Scene& s = e.scene;
  if (SpritesDrawn(e)) {
    for (int n = 0; n < kSpriteCount; ++n) {
      const SpriteSlot& slot = s.sprites[static_cast<size_t>(n)];
      if (slot.name.empty() || slot.visible == 0 || slot.name[0] == '*' || SkipForMenu(e, n)) continue;
      if (slot.image.opacity == 255 && CoversScreen(e, slot.image, slot.x, slot.y)) return true;
    }
  }
  if (StandingDrawn(e)) {
    for (const StandingPicture& p : s.standing) {
      if (p.name.empty() || (p.image.opacity >= 0 && p.image.opacity < 255)) continue;
      if (CoversScreen(e, p.image, p.x, p.y)) return true;
    }
  }
  return false;
}

void DrawBackground(Engine& e, const Rect& clip) {
  Scene& s = e.scene;
  // With no bgalia window the background is drawn at the origin.
  if (s.bg_window_x == -1) {
    DrawSprite(s.background, s.scene_buffer, &clip, 0, 0);
    return;
  }
  // The clip area is filled with 0 first, so whatever lies outside the window stays black.
  // FillImageRect takes right and bottom one past the last pixel, hence the +1.
  FillImageRect(s.scene_buffer, clip.left, clip.top, clip.right + 1, clip.bottom + 1, 0);
  // The window's inclusive extent is cut to the clip. Example: x 100 and width 200 cover columns
  // 100 to 299.
  Rect window{std::max(clip.left, s.bg_window_x), std::max(clip.top, s.bg_window_y),
              std::min<int32_t>(clip.right, s.bg_window_x + s.bg_window_width - 1),
              std::min<int32_t>(clip.bottom, s.bg_window_y + s.bg_window_height - 1)};
  if (window.left <= window.right && window.top <= window.bottom) {
    DrawSprite(s.background, s.scene_buffer, &window, s.bg_window_x, s.bg_window_y);
  }
}

void DrawSlot(Engine& e, int n, const Rect& clip) {
  SpriteSlot& slot = e.scene.sprites[static_cast<size_t>(n)];
  if (slot.name.empty() || slot.visible == 0) return;
  if (SkipForMenu(e, n)) return;
  // "*n" slots show layer plug-in n, which draws itself.
  if (slot.name[0] == '*') {
    // The number after '*' picks the layer; "*3" draws layer 3.
    DrawLayer(e, std::atoi(slot.name.c_str() + 1), clip);
    return;
  }
  DrawSprite(slot.image, e.scene.scene_buffer, &clip, slot.x, slot.y);
}

void DrawStanding(Engine& e, int index, const Rect& clip) {
  StandingPicture& p = e.scene.standing[static_cast<size_t>(index)];
  if (!p.name.empty()) DrawSprite(p.image, e.scene.scene_buffer, &clip, p.x, p.y);
}

int StandingIndex(char c) {
  // Letters of either case are accepted. Anything else gives -1, which Compose skips.
  switch (c) {
    case 'l':
    case 'L': return 0;
    case 'c':
    case 'C': return 1;
    case 'r':
    case 'R': return 2;
    default: return -1;
  }
}

void ApplyFilters(Engine& e, const Rect& clip) {
  Scene& s = e.scene;
  if (s.negative != 1 && s.negative != 2 && !s.monochrome) return;
  const auto& t = MulTable::Get().v;
  // The tint is taken as 0xRRGGBB, and each pixel is stored as blue, green, red, so each tint
  // channel is paired with the byte in the same place.
  const int tint_b = s.monochrome_colour & 0xFF, tint_g = s.monochrome_colour >> 8 & 0xFF,
            tint_r = s.monochrome_colour >> 16 & 0xFF;
  const size_t width = static_cast<size_t>(clip.right - clip.left + 1);
  for (int y = clip.top; y <= clip.bottom; ++y) {
    // The clip has already been cut to the buffer by Compose, so whole rows of `width` pixels can
    // be read.
    uint8_t* p = s.scene_buffer.bitmap.Row(y) + static_cast<size_t>(clip.left) * 3;
    if (s.negative == 1) {
      for (size_t i = 0; i < width * 3; ++i) p[i] = static_cast<uint8_t>(255 - p[i]);
    }
    if (s.monochrome) {
      for (size_t i = 0; i < width; ++i) {
        uint8_t* q = p + i * 3;
        // The plain average of the three bytes is used as the grey level for each channel's
        // lookup.
        const int grey = (q[0] + q[1] + q[2]) / 3;
        q[0] = t[grey][tint_b];
        q[1] = t[grey][tint_g];
        q[2] = t[grey][tint_r];
      }
    }
    if (s.negative == 2) {
      for (size_t i = 0; i < width * 3; ++i) p[i] = static_cast<uint8_t>(255 - p[i]);
    }
  }
}

bool Touches(const Rect& clip, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  // All four bounds are inclusive, so rectangles that share an edge pixel count as touching.
  return left <= clip.right && right >= clip.left && top <= clip.bottom && bottom >= clip.top;
}

void DrawBars(Engine& e, const Rect& clip) {
  Scene& s = e.scene;
  for (const BarGauge& bar : s.bars) {
    if (bar.x == -1) continue;
    const int64_t right = static_cast<int64_t>(bar.x) + bar.width, bottom = static_cast<int64_t>(bar.y) + bar.height;
    if (!Touches(clip, bar.x, bar.y, right, bottom)) continue;
    // A maximum of 0 would divide by zero: such a bar shows empty.
    const int64_t fill = bar.maximum == 0 ? 0 : static_cast<int64_t>(bar.width) * bar.value / bar.maximum;
    // The fill width is width * value / maximum, computed in 64 bits. Example: width 200, value
    // 30, maximum 120 gives 50 pixels.
    if (fill <= 0) continue;
    // Only the part inside the rectangle being composed is filled: the rest is not redrawn.
    const int64_t l = std::max<int64_t>(bar.x, clip.left), t = std::max<int64_t>(bar.y, clip.top);
    // r and b are one past the last pixel, which is the form FillImageRect takes.
    const int64_t r = std::min<int64_t>(bar.x + fill, clip.right + 1), b = std::min<int64_t>(bottom, clip.bottom + 1);
    if (l < r && t < b) {
      FillImageRect(s.scene_buffer, static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b),
                    bar.colour);
    }
  }
}

// Each display shows its value as "%3d" in its colour, three character widths wide (a longer
// number runs on to the right).
void DrawNumberDisplays(Engine& e, const Rect& clip) {
  for (const NumberDisplay& n : e.scene.numbers) {
    if (n.x == -1) continue;
    if (!Touches(clip, n.x, n.y, int64_t{n.x} + 3 * int64_t{n.char_width} - 1, int64_t{n.y} + n.char_height - 1)) {
      continue;
    }
    char digits[16];
    // A 16-byte buffer holds any int printed with "%3d", including the sign.
    std::snprintf(digits, sizeof digits, "%3d", static_cast<int>(n.value));
    DrawPlainText(e.glyphs, e.scene.scene_buffer, clip, n.x, n.y, digits, kStartFontName, n.char_width, n.char_height,
                  static_cast<uint32_t>(n.colour));
  }
}

Rect Union(const Rect& a, const Rect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool TouchOrOverlap(const Rect& a, const Rect& b) {
  // Rectangles with no gap between them also count, for example one ending at column 99 and one
  // starting at 100.
  return a.left <= b.right + 1 && b.left <= a.right + 1 && a.top <= b.bottom + 1 && b.top <= a.bottom + 1;
}

}  // namespace

void InitSceneSurfaces(Engine& e) {
  Scene& s = e.scene;
  const int w = ScreenW(e);
  // The three centre lines sit at a quarter, a half and three quarters of the width. On a 640-wide
  // screen that is 160, 320 and 480. The base line is the bottom edge.
  s.standing_centre = {w / 4, w / 2, (w / 4) * 3};
  s.base_line = ScreenH(e);
  e.pictures.default_trans_mode = trans::kLeftUp;
  MakeScreenSurface(e, s.scene_buffer);
  MakeScreenSurface(e, s.display_buffer);
  MakeScreenSurface(e, s.background);
  s.background.trans_mode = trans::kCopy;
  s.background_name = "black";
  CreateLayer(e.glyphs.layer, w, ScreenH(e));  // the text layer, at the screen's size
}

// Bounds are inclusive. The part left on the screen is added both to the bounding box `dirty` and
// to `dirty_parts`, a list whose members neither overlap nor touch one another.
void AddDirty(Engine& e, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, ScreenW(e) - 1);
  bottom = std::min<int64_t>(bottom, ScreenH(e) - 1);
  if (left > right || top > bottom) return;  // wholly off the screen: nothing there changes
  Scene& s = e.scene;
  Rect r{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
         static_cast<int32_t>(bottom)};
  if (!s.dirty_set) {
    s.dirty = r;
    s.dirty_set = true;
    s.dirty_parts.assign(1, r);
    return;
  }
  s.dirty = Union(s.dirty, r);
  // After a merge the grown rectangle may reach parts it did not reach before, so the scan starts
  // over until a full pass merges nothing.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < s.dirty_parts.size(); ++i) {
      if (TouchOrOverlap(s.dirty_parts[i], r)) {
        r = Union(s.dirty_parts[i], r);
        s.dirty_parts.erase(s.dirty_parts.begin() + static_cast<std::ptrdiff_t>(i));
        merged = true;
        break;
      }
    }
  }
  s.dirty_parts.push_back(r);
  // Past kMaxDirtyParts the list collapses into the single bounding box.
  if (s.dirty_parts.size() > kMaxDirtyParts) s.dirty_parts.assign(1, s.dirty);
}

void ClearDirty(Engine& e) {
  // Only the flag and the parts are reset. The next AddDirty overwrites `dirty` because dirty_set
  // is false.
  e.scene.dirty_set = false;
  e.scene.dirty_parts.clear();
}

void AddDirtyAll(Engine& e) { AddDirty(e, 0, 0, ScreenW(e) - 1, ScreenH(e) - 1); }

Rect PictureRect(const SpriteImage& image, int32_t x, int32_t y) {
  auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  // Right and bottom lie one pixel past the picture's far edge. Example: x 10 with width 100 gives
  // right 111. Both are clamped to the int32 range.
  return {x, y, clamp32(static_cast<int64_t>(x) + image.CellWidth() + 1),
          clamp32(static_cast<int64_t>(y) + image.Height() + 1)};
}

void AddSpriteDirty(Engine& e, const SpriteSlot& slot) {
  // A layer's extent is not known here, so the whole screen is marked.
  if (!slot.name.empty() && slot.name[0] == '*') {
    AddDirtyAll(e);
    return;
  }
  Rect r = PictureRect(slot.image, slot.x, slot.y);
  AddDirty(e, r.left, r.top, r.right, r.bottom);
}

void Compose(Engine& e, const Rect* area) {
  Scene& s = e.scene;
  if (!s.scene_buffer.HasBitmap()) return;
  // The given area is widened by one pixel to the right and down, then clipped to the screen. A
  // null area means the whole screen.
  Rect clip = area == nullptr ? Rect{0, 0, ScreenW(e), ScreenH(e)}
                              : Rect{area->left, area->top, area->right + 1, area->bottom + 1};
  clip.left = std::max(clip.left, 0);
  clip.top = std::max(clip.top, 0);
  clip.right = std::min(clip.right, ScreenW(e) - 1);
  clip.bottom = std::min(clip.bottom, ScreenH(e) - 1);
  if (clip.Empty()) return;

  // The background is skipped when some drawn picture hides all of it.
  if (!BackgroundCovered(e)) DrawBackground(e, clip);
  if (SpritesDrawn(e)) {
    // Sprites are drawn back to front, highest number first. Example: with standing_z at 499,
    // sprites 999 to 500 go behind the standing pictures.
    for (int n = kSpriteCount - 1; n > s.standing_z; --n) DrawSlot(e, n, clip);
  }
  if (StandingDrawn(e)) {
    if (s.order.empty()) {
      for (int i = 0; i < kStandingCount; ++i) DrawStanding(e, i, clip);
    } else {
      // The first letter is in front: draw from the third position to the first. Positions
      // past the end of a short order string draw nothing.
      for (int i = 2; i >= 0; --i) {
        if (static_cast<size_t>(i) >= s.order.size()) continue;
        // Example: with order "rlc", c is drawn first, then l, then r in front. An unknown letter
        // draws nothing.
        int index = StandingIndex(s.order[static_cast<size_t>(i)]);
        if (index >= 0) DrawStanding(e, index, clip);
      }
    }
  }
  // With window_back set, the filters and the text window come here, before the front sprites.
  // Those sprites, the extended sprites, the bars and the numbers then stay unfiltered.
  if (e.text.window_back) {
    ApplyFilters(e, clip);
    if (e.text.window_in_scene) ComposeTextWindow(e, clip);
  }
  if (SpritesDrawn(e)) {
    for (int n = std::min(s.standing_z, kSpriteCount - 1); n >= 0; --n) DrawSlot(e, n, clip);
    DrawExtendedSprites(e, clip);  // in front of every ordinary sprite
  }
  if (!e.text.window_back) ApplyFilters(e, clip);
  // Bars and number displays are hidden while the right-click menu shows in mode_vexa.
  if (!(e.modes.mode_vexa && e.text.rclick_menu_showing)) {
    DrawBars(e, clip);
    DrawNumberDisplays(e, clip);
  }
  if (!e.text.window_back && e.text.window_in_scene) ComposeTextWindow(e, clip);
}

namespace {

// Clips `area` to the display; false when nothing of it is on the screen.
bool ClipToDisplay(const SpriteImage& display, const Rect& area, FrameRect& out) {
  // The area's bounds are inclusive. The result is cut to the display's size.
  out = {std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, display.Width() - 1),
         std::min(area.bottom, display.Height() - 1)};
  return out.right >= out.left && out.bottom >= out.top;
}

// Held parts older than this are shown before anything new is held: about one display refresh.
constexpr uint32_t kHoldMs = 16;
// A page of text is a few hundred glyph cells at most.
constexpr size_t kMaxHeldParts = 512;

FrameView DisplayView(const Engine& e, std::span<const FrameRect> shown) {
  const SpriteImage& d = e.scene.display_buffer;
  FrameView frame;
  // The view points at the display buffer's pixels and copies none of them. `changed` refers to
  // the caller's span.
  frame.pixels = d.bitmap.bits.data();
  frame.width = d.Width();
  frame.height = d.Height();
  frame.stride = d.bitmap.stride;
  frame.changed = shown;
  return frame;
}

void PresentFrameParts(Engine& e, const std::vector<FrameRect>& shown) {
  // In skip mode, or while the skip key is held, parts may be gathered by Hold instead of being
  // shown one by one.
  if ((e.input.skip_mode || SkipKeyHeld(e)) && e.effects->held.Hold(e, shown)) return;
  // Held parts or an effect frame still owed go first, so that the window sees the frames in
  // their order.
  if (PendingFrame* owed = e.platform.pending_frame()) owed->PresentNow();
  if (PresentUnderMovie(e, shown)) return;  // a movie is shown over the game area
  const FrameView frame = DisplayView(e, shown);
  e.platform.Present(frame);
  // The frame is recorded after it is shown. In the held path, Hold records it instead.
  RecordPresentedFrame(e, frame);
}

}  // namespace

HeldPresents::~HeldPresents() {
  // The object unregisters only if it is still the pending frame, so the platform is not left
  // pointing at a destroyed object.
  if (engine_ != nullptr && engine_->platform.pending_frame() == this) engine_->platform.SetPendingFrame(nullptr);
}

bool HeldPresents::Hold(Engine& e, std::span<const FrameRect> parts) {
  // Nothing is held while a movie is showing. The caller then presents the parts itself.
  if (MovieShowing(e)) return false;
  PendingFrame* pending = e.platform.pending_frame();
  if (pending != nullptr && pending != this) return false;  // an effect's frame is owed
  const uint32_t now = e.platform.NowMs();
  if (parts_.empty()) {
    engine_ = &e;
    since_ms_ = now;
    e.platform.SetPendingFrame(this);
  } else if (now - since_ms_ >= kHoldMs || parts_.size() + parts.size() > kMaxHeldParts) {
    return false;
  }
  parts_.insert(parts_.end(), parts.begin(), parts.end());
  // Commands that read the window see it as if it had been shown.
  RecordPresentedFrame(e, DisplayView(e, parts));
  return true;
}

void HeldPresents::PresentNow() {
  if (parts_.empty()) return;
  Engine& e = *engine_;
  if (e.platform.pending_frame() == this) e.platform.SetPendingFrame(nullptr);
  // The parts are moved out and the list is cleared before presenting, so a Hold reached during
  // Present starts a new batch. The frame was already recorded in Hold.
  const std::vector<FrameRect> parts = std::move(parts_);
  parts_.clear();
  if (PresentUnderMovie(e, parts)) return;
  e.platform.Present(DisplayView(e, parts));
}

// Shows any parts Hold has gathered. If there are none, nothing happens.
void PresentHeld(Engine& e) { e.effects->held.PresentNow(); }

void ShowAreas(Engine& e, std::span<const Rect> areas) {
  Scene& s = e.scene;
  // Both buffers must exist. Each clipped area is copied row by row from the scene buffer to the
  // display buffer, 3 bytes per pixel, and all the copied areas are presented together.
  if (!s.display_buffer.HasBitmap() || !s.scene_buffer.HasBitmap()) return;
  std::vector<FrameRect> shown;
  for (const Rect& area : areas) {
    FrameRect r;
    if (!ClipToDisplay(s.display_buffer, area, r)) continue;
    const size_t bytes = static_cast<size_t>(r.right - r.left + 1) * 3;
    for (int y = r.top; y <= r.bottom; ++y) {
      std::memcpy(s.display_buffer.bitmap.Row(y) + static_cast<size_t>(r.left) * 3,
                  s.scene_buffer.bitmap.Row(y) + static_cast<size_t>(r.left) * 3, bytes);
    }
    shown.push_back(r);
  }
  if (!shown.empty()) PresentFrameParts(e, shown);
}

void PresentDisplayAreas(Engine& e, std::span<const Rect> areas) {
  const SpriteImage& d = e.scene.display_buffer;
  // Presents areas of the display buffer as they are, without copying anything from the scene
  // buffer.
  if (!d.HasBitmap()) return;
  std::vector<FrameRect> shown;
  for (const Rect& area : areas) {
    FrameRect r;
    if (ClipToDisplay(d, area, r)) shown.push_back(r);
  }
  if (!shown.empty()) PresentFrameParts(e, shown);
}

void PresentDirty(Engine& e, int effect) {
  Scene& s = e.scene;
  // Effect 0 presents nothing and keeps the dirty record for later.
  if (effect == 0 || !s.dirty_set) return;
  const std::vector<Rect> parts = s.dirty_parts;
  // Each part is composed separately rather than the whole bounding box, so the areas between
  // parts are not redrawn.
  for (const Rect& part : parts) Compose(e, &part);
  ShowAreas(e, parts);
  ClearDirty(e);
}

bool AdvanceCell(SpriteImage& p, uint32_t now) {
  // Loop mode 3 never moves (its "never" delay would otherwise run out after 4.6 hours).
  if (p.cell_count <= 1 || p.loop_mode == 3) return false;
  // A cell_delay of -1 means the delay comes from cell_delays for the current cell, and 0 when
  // that cell has no entry.
  int64_t delay = p.cell_delay;
  if (p.cell_delay == -1) {
    delay = p.cell >= 0 && static_cast<size_t>(p.cell) < p.cell_delays.size()
                ? p.cell_delays[static_cast<size_t>(p.cell)]
                : 0;
  }
  // The cell moves only when the time since frame_time is strictly greater than the delay. The
  // unsigned difference also survives NowMs wrapping.
  if (!(delay < static_cast<int64_t>(now - p.frame_time))) return false;
  const int32_t old_step = p.step;
  p.cell += p.step;
  if (p.cell < 0 || p.cell >= p.cell_count) {
    // Loop mode 1 stops on the last cell and reports no change.
    if (p.loop_mode == 1) {
      p.cell = p.cell_count - 1;
      return false;
    }
    // Mode 2 reverses direction. Example: 4 cells, step 1, at cell 3: the cell would become 4, so
    // the step turns to -1 and the cell to 2.
    if (p.loop_mode == 2) {
      p.step = -p.step;
      p.cell -= 2 * old_step;
      if (p.cell < 0 || p.cell >= p.cell_count) p.cell = 0;  // a single step back left the range too
    } else {
      // Every other mode starts again from cell 0.
      p.cell = 0;
    }
  }
  p.frame_time = now;
  return true;
}

void AnimationTick(Engine& e) {
  Scene& s = e.scene;
  const uint32_t now = e.platform.NowMs();
  bool changed = false;
  for (SpriteSlot& slot : s.sprites) {
    if (slot.name.empty() || slot.visible == 0) continue;
    // Only visible, named sprites are stepped; a change marks the sprite's area.
    if (slot.name[0] == '*') continue;  // layers have timers of their own (TickLayers)
    if (AdvanceCell(slot.image, now)) {
      AddSpriteDirty(e, slot);
      changed = true;
    }
  }
  for (StandingPicture& p : s.standing) {
    if (p.name.empty()) continue;
    if (AdvanceCell(p.image, now)) {
      Rect r = PictureRect(p.image, p.x, p.y);
      AddDirty(e, r.left, r.top, r.right, r.bottom);
      changed = true;
    }
  }
  // Any layer change marks the whole screen.
  if (TickLayers(e)) {
    AddDirtyAll(e);
    changed = true;
  }
  // The changed areas are presented at once with effect 1, the value PresentDirty needs in order
  // to act.
  if (changed) PresentDirty(e, 1);
}

}  // namespace kv
