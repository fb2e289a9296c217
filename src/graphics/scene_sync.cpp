// The scene's part of saving, loading and restarting.
#include <algorithm>

#include "common/save_io.h"
#include "graphics/compositor.h"
#include "graphics/glyphs.h"
#include "graphics/image_codecs.h"
#include "graphics/image_loader.h"
#include "graphics/pixel_ops.h"
#include "graphics/scene.h"
#include "host/engine.h"

namespace kv {

namespace {

// The backlog viewer's own sprite is never saved.
constexpr std::string_view kBacklogSpriteName = "bklg";

// Hex colour "#rrggbb"; false for anything else.
bool ParseColourName(std::string_view name, int32_t& colour) {
  // The name must be exactly '#' and six hex digits, in either case. For example, "#ff8000" gives
  // 0xFF8000, and any other character makes it fail without touching `colour`.
  if (name.size() != 7 || name[0] != '#') return false;
  int32_t v = 0;
  for (char c : name.substr(1)) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return false;
    v = v * 16 + d;
  }
  colour = v;
  return true;
}

// The background from its name, as `bg` and `bgcpy` made it.
void RebuildBackground(Engine& e, const std::string& name, const std::string& screen_copy_path) {
  Scene& s = e.scene;
  // A bg_window_x of -1 means no `bgalia` window, so the background takes the screen's size.
  // Otherwise it takes the window's size.
  const bool window = s.bg_window_x != -1;
  const int w = window ? s.bg_window_width : e.host.screen_width;
  const int h = window ? s.bg_window_height : e.host.screen_height;
  // The black, empty-name and failed `*bgcpy` branches add nothing, so they rely on the picture
  // created here staying black.
  ResetImage(s.background);
  CreateImage(s.background, w, h, 24);
  s.background_name = name;
  int32_t colour = 0;
  if (name == "black" || name.empty()) {
    s.background_name = "black";
  } else if (name == "white") {
    FillImageRect(s.background, 0, 0, w, h, 0xFFFFFF);
  } else if (ParseColourName(name, colour)) {
    FillImageRect(s.background, 0, 0, w, h, colour);
  } else if (name == "*bgcpy") {
    // The screen copy lives in the slot's screenshot file; without it the background is black.
    DecodedPicture shot;
    auto bytes = e.files.ReadWritable(screen_copy_path);
    // Only a 24-bit BMP replaces the background. Any other depth, or a missing or undecodable
    // file, leaves the new picture as it is.
    if (bytes && DecodeBmp(*bytes, shot) && shot.bitmap.bit_count == 24) {
      s.background.bitmap = std::move(shot.bitmap);
      s.background.cell_count = 1;
    }
  } else {
    SpriteImage picture;
    LoadImage(e, picture, name);
    picture.trans_mode = trans::kCopy;
    // A picture exactly the background's size becomes the background. A picture of any other size
    // is drawn centred: 400x300 on 640x480 lands at (120, 90), and a larger one is cut at the
    // edges.
    if (picture.HasBitmap() && picture.CellWidth() == w && picture.Height() == h) {
      s.background = std::move(picture);
    } else if (picture.HasBitmap()) {
      // Only the first cell is drawn.
      picture.cell = 0;
      DrawSprite(picture, s.background, nullptr, w / 2 - picture.CellWidth() / 2, h / 2 - picture.Height() / 2);
    }
  }
  // This comes after every branch because a moved-in picture brings its own drawing mode and
  // opacity.
  s.background.trans_mode = trans::kCopy;
  s.background.opacity = -1;
}

// A saved cell outside the reloaded picture's cells, such as after the picture file changed, falls
// back to cell 0.
int32_t ClampCell(const SpriteImage& image, int32_t cell) { return cell >= 0 && cell < image.cell_count ? cell : 0; }

}  // namespace

void Sync(Scene& s, SceneRecord& saved, const SaveIo& io) {
  // Pictures are only recorded while saving. On load, RebuildSceneAfterLoad loads them again from
  // these names, so they are not read back here.
  if (!io.loading()) {
    saved.background = s.background_name;
    for (size_t n = 0; n < kStandingCount; ++n) {
      const StandingPicture& sp = s.standing[n];
      saved.standing[n] = sp.name;
      saved.standing_x[n] = sp.x;
      saved.standing_y[n] = sp.y;
      saved.standing_cell[n] = sp.image.cell;
      saved.standing_opacity[n] = sp.image.opacity;
    }
    saved.sprites.resize(kSpriteCount);
    for (size_t n = 0; n < kSpriteCount; ++n) {
      const SpriteSlot& slot = s.sprites[n];
      SavedSprite& out = saved.sprites[n];
      // The backlog viewer's sprite is stored as a free slot, so loading never brings it back.
      if (slot.name == kBacklogSpriteName) {
        out.name.clear();
      } else {
        out.name = slot.name;
      }
      out.x = slot.x;
      out.y = slot.y;
      out.visible = slot.visible;
      out.cell = slot.image.cell;
      out.opacity = slot.image.opacity;
    }
  }
  io.Flag(saved.monocro, s.monochrome);
  if (io.loading()) {
    // The colour travels as three channel fields. For example, 0x336699 saves red 0x33, green 0x66
    // and blue 0x99, and loading puts them back in that order.
    s.monochrome_colour = ((saved.mono_red & 0xFF) << 16) | ((saved.mono_green & 0xFF) << 8) | (saved.mono_blue & 0xFF);
  } else {
    saved.mono_blue = s.monochrome_colour & 0xFF;
    saved.mono_green = (s.monochrome_colour >> 8) & 0xFF;
    saved.mono_red = (s.monochrome_colour >> 16) & 0xFF;
  }
  io.Field(saved.nega, s.negative);
  // Files before version 1 have no bars and number displays: the engine's stay as they are.
  if (io.version() >= 1) {
    io.Field(saved.bars, s.bars);
    io.Field(saved.numbers, s.numbers);
  }
  io.Flag(saved.all_hidden, s.all_sprites_hidden);
}

void RebuildSceneAfterLoad(Engine& e, const SceneRecord& saved, const std::string& screen_copy_path) {
  Scene& s = e.scene;
  RebuildBackground(e, saved.background, screen_copy_path);
  for (size_t n = 0; n < kStandingCount; ++n) {
    StandingPicture& sp = s.standing[n];
    // The slot is reset first, so a slot saved empty keeps nothing from the picture shown before
    // the load.
    sp = StandingPicture{};
    sp.name = saved.standing[n];
    if (!sp.name.empty()) LoadImage(e, sp.image, sp.name);
    sp.x = saved.standing_x[n];
    sp.y = saved.standing_y[n];
    sp.image.cell = ClampCell(sp.image, saved.standing_cell[n]);
    sp.image.opacity = saved.standing_opacity[n];
  }
  // A record holding fewer sprites leaves the remaining slots untouched.
  for (size_t n = 0; n < kSpriteCount && n < saved.sprites.size(); ++n) {
    const SavedSprite& from = saved.sprites[n];
    SpriteSlot& slot = s.sprites[n];
    slot.name = from.name;
    slot.x = from.x;
    slot.y = from.y;
    slot.visible = from.visible;
    if (from.name.empty()) {
      ReleaseImage(slot.image);
      continue;
    }
    LoadImage(e, slot.image, from.name);
    slot.image.cell = ClampCell(slot.image, from.cell);
    slot.image.opacity = from.opacity;
    slot.image.frame_time = e.platform.NowMs();
  }
}

void ResetScene(Engine& e) {
  Scene& s = e.scene;
  s.order.clear();
  s.all_sprites_hidden = false;
  s.monochrome = false;
  s.negative = 0;
  for (SpriteSlot& slot : s.sprites) slot = SpriteSlot{};
  for (ExtendedSprite& sprite : s.extended) sprite = ExtendedSprite{};
  for (StandingPicture& p : s.standing) p = StandingPicture{};
  s.bars.fill(BarGauge{});
  s.numbers.fill(NumberDisplay{});
  const int w = e.host.screen_width;
  const int h = e.host.screen_height;
  // The drawing surfaces are made again only when the screen size no longer matches them.
  // Otherwise the existing ones are just cleared below.
  if (s.scene_buffer.Width() != w || s.scene_buffer.Height() != h) InitSceneSurfaces(e);
  for (SpriteImage* surface : {&s.scene_buffer, &s.display_buffer, &s.background}) {
    std::fill(surface->bitmap.bits.begin(), surface->bitmap.bits.end(), uint8_t{0});
  }
  s.background.trans_mode = trans::kCopy;
  s.background.name.clear();
  s.background_name = "black";
  ClearLayer(e.glyphs.layer);  // a restarted game starts without the old page's text
  // The dirty area is dropped before the whole black screen is shown, so no earlier change is
  // carried into the restarted game.
  ClearDirty(e);
  ShowArea(e, Rect{0, 0, w - 1, h - 1});
}

}  // namespace kv
