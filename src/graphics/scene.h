// The scene: background, three standing pictures, 1000 sprites, bars, number displays and the
// whole-screen filters, with the rectangle that has changed since the last presentation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/picture.h"

namespace kv {

struct Engine;
class SaveIo;

constexpr int kSpriteCount = 1000;
constexpr int kStandingCount = 3;  // left, centre, right
constexpr int kBarCount = 100;
constexpr int kNumberDisplayCount = 100;
constexpr int kDefaultStandingZ = 499;
constexpr size_t kMaxDirtyParts = 8;

// Inclusive screen rectangle.
struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Rect&) const = default;
  bool Empty() const { return right < left || bottom < top; }
};

// Settings the loader applies besides what a picture string says.
struct PictureSettings {
  int32_t default_trans_mode = trans::kLeftUp;  // `transmode`
  bool jpegmode = false;                        // once on, on for the run
  bool optional_image_load = false;             // the engine's own optional pictures: missing ones become 2x2 black
  bool jpeg_stream_decode = true;  // archived JPEGs decode from their unpacked length (off after a failure)
};

struct SpriteSlot {
  std::string name;  // the picture string; empty: free
  int32_t visible = 0;
  int32_t x = 0, y = 0;
  SpriteImage image;
};

// How an extended sprite mixes with what is below it.
enum class SpriteBlend { kNormal = 0, kAdd = 1, kSubtract = 2 };

constexpr int kExtendedSpriteCount = 256;

// A sprite of the later dialect (`lsp2`): its first cell scaled by sx/sy percent (negative
// mirrors), turned `angle` degrees counter-clockwise about its centre, the centre put at
// (cx, cy). Drawn in front of every ordinary sprite.
struct ExtendedSprite {
  std::string name;  // the picture string; empty: free
  int32_t visible = 0;
  int32_t cx = 0, cy = 0, scale_x = 100, scale_y = 100, angle = 0;
  int32_t opacity = 255;
  SpriteBlend blend = SpriteBlend::kNormal;
  SpriteImage image;
};

struct StandingPicture {
  std::string name;  // empty: none
  SpriteImage image;
  int32_t x = 0, y = 0;
};

struct BarGauge {
  int32_t value = 0, x = -1, y = 0, width = 0, height = 0, maximum = 0;
  int32_t colour = 0;  // 0xRRGGBB
};

struct NumberDisplay {
  int32_t value = 0, x = -1, y = 0, char_width = 0, char_height = 0;
  int32_t colour = 0;
};

struct Scene {
  SpriteImage scene_buffer;    // written only by Compose
  SpriteImage display_buffer;  // what the window shows

  SpriteImage background;
  std::string background_name = "black";
  int32_t bg_window_x = -1, bg_window_y = 0, bg_window_width = 0, bg_window_height = 0;  // `bgalia`

  std::array<StandingPicture, kStandingCount> standing;
  std::array<int32_t, kStandingCount> standing_centre{};
  int32_t base_line = 0;
  std::string order;  // `humanorder`: front first; empty = left, centre, right from back to front

  std::vector<SpriteSlot> sprites = std::vector<SpriteSlot>(kSpriteCount);
  std::vector<ExtendedSprite> extended = std::vector<ExtendedSprite>(kExtendedSpriteCount);

  int32_t standing_z = kDefaultStandingZ;
  bool all_sprites_hidden = false;
  int32_t negative = 0;
  bool monochrome = false;
  int32_t monochrome_colour = 0;
  std::array<BarGauge, kBarCount> bars{};
  std::array<NumberDisplay, kNumberDisplayCount> numbers{};

  // Everything changed since the last presentation, as one rectangle (what a
  // transition carries over). An explicit flag: a rectangle of all zeros is the pixel at the
  // top-left corner, not "nothing".
  bool dirty_set = false;
  Rect dirty;
  // The same area as a few separate rectangles, so that a sprite moving far recomposes its old
  // and new places and not everything between them. Overlapping or touching parts are merged;
  // past kMaxDirtyParts they all become `dirty`.
  std::vector<Rect> dirty_parts;
};

struct SavedSprite {
  std::string name;  // empty: no sprite
  int32_t x = 0, y = 0, visible = 0, cell = 0, opacity = -1;
};

// What a save file holds of the scene.
struct SceneRecord {
  std::string background = "black";
  std::array<std::string, kStandingCount> standing;
  std::array<int32_t, kStandingCount> standing_x{}, standing_y{}, standing_cell{}, standing_opacity{};
  std::vector<SavedSprite> sprites = std::vector<SavedSprite>(kSpriteCount);
  int32_t monocro = 0, mono_blue = 0, mono_green = 0, mono_red = 0, nega = 0;
  std::array<BarGauge, kBarCount> bars{};
  std::array<NumberDisplay, kNumberDisplayCount> numbers{};
  int32_t all_hidden = 0;
};

// The filters, bars and number displays; the pictures are only recorded (see below).
void Sync(Scene& s, SceneRecord& saved, const SaveIo& io);
// After a load: the background, standing pictures and sprites loaded again from their names.
// `screen_copy_path` is the file a "*bgcpy" background comes back from.
void RebuildSceneAfterLoad(Engine& e, const SceneRecord& saved, const std::string& screen_copy_path);
// A restarted game's scene: no pictures, no filters, a black screen.
void ResetScene(Engine& e);

}  // namespace kv
