// Extended-sprite commands: lsp2, lsph2 (and their add/sub blending forms), amsp2, msp2, csp2,
// vsp2. Like the ordinary sprite commands they only mark what changed; the next print shows it.
#include <algorithm>

#include "common/format.h"
#include "common/messages.h"
#include "graphics/compositor.h"
#include "graphics/extended_sprites.h"
#include "graphics/image_loader.h"
#include "host/engine.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"

namespace kv {

namespace {

ExtendedSprite& Slot(Engine& e, int32_t n) {
  // Valid numbers run from 0 to kExtendedSpriteCount - 1. Every call through here also sets
  // e.dialect.used, even one that only clears a slot.
  if (n < 0 || n >= kExtendedSpriteCount) {
    ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgExtendedSpriteNumberRange, {std::to_string(n)}));
  }
  e.dialect.used = true;
  return e.scene.extended[static_cast<size_t>(n)];
}

// The five geometry values every form takes: cx, cy, sx, sy, angle (each after a comma).
struct Geometry {
  // The order is cx, cy, sx, sy, angle. All five start at zero.
  int32_t v[5] = {};
};
Geometry ReadGeometry(Engine& e) {
  Geometry g;
  // Each value needs a comma before it, so this is called right after the parameter that comes
  // before the geometry.
  for (int32_t& value : g.v) {
    ExpectComma(e);
    value = ReadNumber(e);
  }
  return g;
}

void LoadExtendedSprite(Engine& e, bool visible, SpriteBlend blend) {
  // The number and the picture text are read before Slot checks the range, so a bad number is
  // reported only after the string has been consumed.
  const int32_t n = ReadNumber(e);
  ExpectComma(e);
  const std::string image_text = ReadString(e);
  ExtendedSprite& sprite = Slot(e, n);
  const Geometry g = ReadGeometry(e);
  int32_t opacity = 255;
  if (NextIsComma(e)) {
    ExpectComma(e);
    // The opacity is optional and defaults to 255. Out-of-range values are clamped: 300 becomes
    // 255 and -5 becomes 0.
    opacity = std::clamp(ReadNumber(e), 0, 255);
  }
  HideTextWindowForPictures(e, false);
  AddExtendedSpriteDirty(e, sprite);
  // Only the stored name is cut to kMaxPictureName. LoadImage still receives the full text.
  sprite.name = image_text.substr(0, kMaxPictureName);
  LoadImage(e, sprite.image, image_text);
  sprite.image.cell = 0;  // only the first cell is shown
  sprite.cx = g.v[0];
  sprite.cy = g.v[1];
  sprite.scale_x = g.v[2];
  sprite.scale_y = g.v[3];
  sprite.angle = g.v[4];
  sprite.opacity = opacity;
  sprite.blend = blend;
  sprite.visible = visible ? 1 : 0;
  AddExtendedSpriteDirty(e, sprite);
}

void cmd_lsp2(Engine& e) { LoadExtendedSprite(e, true, SpriteBlend::kNormal); }
void cmd_lsph2(Engine& e) { LoadExtendedSprite(e, false, SpriteBlend::kNormal); }
void cmd_lsp2add(Engine& e) { LoadExtendedSprite(e, true, SpriteBlend::kAdd); }
void cmd_lsph2add(Engine& e) { LoadExtendedSprite(e, false, SpriteBlend::kAdd); }
void cmd_lsp2sub(Engine& e) { LoadExtendedSprite(e, true, SpriteBlend::kSubtract); }
void cmd_lsph2sub(Engine& e) { LoadExtendedSprite(e, false, SpriteBlend::kSubtract); }

int32_t Added(int32_t a, int32_t b) {
  // The sum is computed in uint32_t so that overflow wraps instead of being signed overflow. For
  // example, INT32_MAX + 1 gives INT32_MIN.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// When relative is true (msp2), each given value is added to the current one. When it is false
// (amsp2), the values replace the current ones. A slot with no name is reported as an undefined
// sprite.
void MoveExtendedSprite(Engine& e, bool relative) {
  const int32_t n = ReadNumber(e);
  const Geometry g = ReadGeometry(e);
  ExtendedSprite& sprite = Slot(e, n);
  if (sprite.name.empty()) {
    ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgUndefinedSprite, {std::to_string(n)}));
  }
  HideTextWindowForPictures(e, false);
  AddExtendedSpriteDirty(e, sprite);
  int32_t* fields[5] = {&sprite.cx, &sprite.cy, &sprite.scale_x, &sprite.scale_y, &sprite.angle};
  // The five pointers follow the same order as Geometry::v. Example: cx is 100 and the value is
  // -20; msp2 gives 80, while amsp2 gives -20.
  for (int i = 0; i < 5; ++i) *fields[i] = relative ? Added(*fields[i], g.v[i]) : g.v[i];
  if (NextIsComma(e)) {
    ExpectComma(e);
    // The value is read as a 64-bit number, so opacity plus the value cannot overflow before
    // clamping. Example: opacity 200 with msp2 adding 100 gives 300, which clamps to 255.
    const int64_t v = ReadNumber(e);
    sprite.opacity = static_cast<int32_t>(std::clamp<int64_t>(relative ? sprite.opacity + v : v, 0, 255));
  }
  AddExtendedSpriteDirty(e, sprite);
}

void cmd_amsp2(Engine& e) { MoveExtendedSprite(e, false); }
void cmd_msp2(Engine& e) { MoveExtendedSprite(e, true); }

void cmd_csp2(Engine& e) {
  const int32_t n = ReadNumber(e);
  HideTextWindowForPictures(e, false);
  auto free_sprite = [&](ExtendedSprite& sprite) {
    AddExtendedSpriteDirty(e, sprite);
    sprite = ExtendedSprite{};
  };
  // -1 resets every slot without going through Slot's range check. Each slot's area is marked
  // before it is reset to its default.
  if (n == -1) {
    e.dialect.used = true;
    for (ExtendedSprite& sprite : e.scene.extended) free_sprite(sprite);
    return;
  }
  free_sprite(Slot(e, n));  // a free slot stays free
}

void cmd_vsp2(Engine& e) {
  const int32_t n = ReadNumber(e);
  ExpectComma(e);
  // Any nonzero flag counts as visible and is stored as 1.
  const int32_t flag = ReadNumber(e) != 0 ? 1 : 0;
  ExtendedSprite& sprite = Slot(e, n);
  HideTextWindowForPictures(e, false);
  // The area is marked both before and after the change, the same way the load commands do it.
  AddExtendedSpriteDirty(e, sprite);
  sprite.visible = flag;
  AddExtendedSpriteDirty(e, sprite);
}

// clang-format off
constexpr CommandEntry kExtendedSpriteCommands[] = {
    {"amsp2",    cmd_amsp2},
    {"csp2",     cmd_csp2},
    {"lsp2",     cmd_lsp2},
    {"lsp2add",  cmd_lsp2add},
    {"lsp2sub",  cmd_lsp2sub},
    {"lsph2",    cmd_lsph2},
    {"lsph2add", cmd_lsph2add},
    {"lsph2sub", cmd_lsph2sub},
    {"msp2",     cmd_msp2},
    {"vsp2",     cmd_vsp2},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> ExtendedSpriteCommands() { return kExtendedSpriteCommands; }

}  // namespace kv
