// The functions the engine exports for plug-ins (declared in include/kestrovan/plugin.h).
// Each finds the running engine through the host pointer, never lets an exception reach the
// plug-in's frames, and does nothing (or answers 0) when no engine is running.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/image_loader.h"
#include "graphics/offscreen.h"
#include "graphics/pixel_ops.h"
#include "input/message_pump.h"
#include "plugin/plugin_host.h"
#include "resources/resource_lookup.h"

namespace kv {

namespace {

Engine* g_host_engine = nullptr;  // see PluginHostEngine()

// Runs `body` on the host engine. An exception (a script error while loading a picture, the
// player closing the window inside KvanDoEvents) is kept for the engine to raise once the
// plug-in returns; meanwhile further callbacks do nothing.
template <typename R, typename F>
R Guarded(R fallback, F&& body) {
  Engine* e = g_host_engine;
  if (e == nullptr || e->plugins->pending) return fallback;
  try {
    return body(*e);
  } catch (...) {
    e->plugins->pending = std::current_exception();
    return fallback;
  }
}

template <typename F>
void GuardedVoid(F&& body) {
  Guarded(0, [&](Engine& e) {
    body(e);
    return 0;
  });
}

bool ValidSprite(int n) { return n >= 0 && n < kSpriteCount; }

KvanSurface* SurfaceOf(KvanSurface& out, SpriteImage& image) {
  DibBitmap& b = image.bitmap;
  if (!b.present || b.bit_count != 24) return nullptr;
  out = {b.width, b.height, b.stride, b.bits.data()};
  return &out;
}

// Copies `b` into the surface at (0, 0), clipped to it (an 8-bit picture through its palette).
void CopyToSurface(const DibBitmap& b, HDC dc) {
  if (dc == nullptr || dc->bits == nullptr || !b.present || dc->width <= 0 || dc->height <= 0 ||
      dc->stride < dc->width * 3) {
    return;
  }
  const int w = std::min(b.width, dc->width), h = std::min(b.height, dc->height);
  for (int y = 0; y < h; ++y) {
    uint8_t* out = dc->bits + static_cast<size_t>(dc->height - 1 - y) * static_cast<size_t>(dc->stride);
    const uint8_t* in = b.Row(y);
    if (b.bit_count == 24) {
      std::memcpy(out, in, static_cast<size_t>(w) * 3);
    } else {
      for (int x = 0; x < w; ++x) std::memcpy(out + x * 3, b.palette.data() + size_t{in[x]} * 4, 3);
    }
  }
}

}  // namespace

Engine* PluginHostEngine() { return g_host_engine; }
void SetPluginHostEngine(Engine* e) { g_host_engine = e; }

}  // namespace kv

using kv::Engine;
using kv::Guarded;
using kv::GuardedVoid;

#define KV_EXPORT extern "C" __attribute__((visibility("default"), used))

KV_EXPORT void AllocDIB(DibInfo* out, const char* name) {
  if (out == nullptr) return;
  *out = DibInfo{0, 0, 0, nullptr};
  if (name == nullptr) return;
  GuardedVoid([&](Engine& e) {
    kv::SpriteImage picture;
    kv::LoadImage(e, picture, name);
    if (!picture.HasBitmap()) return;
    const kv::DibBitmap& b = picture.bitmap;
    void* bits = std::malloc(b.bits.size());
    if (bits == nullptr) return;
    std::memcpy(bits, b.bits.data(), b.bits.size());
    *out = DibInfo{b.width, b.height, b.palette_count, bits};
  });
}

KV_EXPORT void FreeDIB(DibInfo* info) {
  if (info == nullptr) return;
  std::free(info->bits);
  info->bits = nullptr;
}

KV_EXPORT int GetSpriteData(int n, int* width, int* height, int* cells) {
  return Guarded(0, [&](Engine& e) {
    if (!kv::ValidSprite(n)) return 0;
    const kv::SpriteImage& image = e.scene.sprites[static_cast<size_t>(n)].image;
    if (width != nullptr) *width = image.CellWidth();
    if (height != nullptr) *height = image.Height();
    if (cells != nullptr) *cells = image.cell_count;
    return static_cast<int>(image.cell_count);
  });
}

KV_EXPORT void RenderSprite(int n, int cell, int x, int y, int opacity) {
  GuardedVoid([&](Engine& e) {
    if (!kv::ValidSprite(n)) return;
    kv::SpriteImage& image = e.scene.sprites[static_cast<size_t>(n)].image;
    image.cell = std::max(cell, 0);  // DrawSprite takes a cell past the end as the last
    image.opacity = opacity;
    const kv::Rect clip{x, y, static_cast<int32_t>(std::min<int64_t>(int64_t{x} + image.CellWidth(), INT32_MAX)),
                        static_cast<int32_t>(std::min<int64_t>(int64_t{y} + image.Height(), INT32_MAX))};
    kv::DrawSprite(image, e.scene.scene_buffer, &clip, x, y);
  });
}

KV_EXPORT void DrawSP(int n, int cell, int opacity, int x, int y) {
  GuardedVoid([&](Engine& e) {
    if (kv::ValidSprite(n)) kv::DrawSpriteDirect(e, n, cell, opacity, x, y);
  });
}

KV_EXPORT void DrawSP2(int n, int cell, int opacity, int cx, int cy, int scale_x, int scale_y, int angle) {
  GuardedVoid([&](Engine& e) {
    if (kv::ValidSprite(n)) kv::DrawSpriteRotatedDirect(e, n, cell, opacity, cx, cy, scale_x, scale_y, angle);
  });
}

KV_EXPORT void DrawBG(void) {
  GuardedVoid([](Engine& e) { kv::DrawBackgroundInto(e, e.scene.display_buffer); });
}

KV_EXPORT void DrawBG2(int cx, int cy, int scale_x, int scale_y, int angle) {
  GuardedVoid([&](Engine& e) { kv::DrawBackgroundRotated(e, cx, cy, scale_x, scale_y, angle); });
}

KV_EXPORT void DrawClear(void) {
  GuardedVoid([](Engine& e) {
    kv::SpriteImage& d = e.scene.display_buffer;
    kv::FillImageRect(d, 0, 0, d.Width(), d.Height(), 0);
  });
}

KV_EXPORT void DrawFill(int r, int g, int b) {
  GuardedVoid([&](Engine& e) {
    kv::SpriteImage& d = e.scene.display_buffer;
    kv::FillImageRect(d, 0, 0, d.Width(), d.Height(), (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF));
  });
}

KV_EXPORT void BltBGTo(HDC dc) {
  GuardedVoid([&](Engine& e) { kv::CopyToSurface(e.scene.background.bitmap, dc); });
}

KV_EXPORT void BltSpriteTo(HDC dc, int n) {
  GuardedVoid([&](Engine& e) {
    if (kv::ValidSprite(n)) kv::CopyToSurface(e.scene.sprites[static_cast<size_t>(n)].image.bitmap, dc);
  });
}

KV_EXPORT HDC KvanGetDestDC(void) {
  return Guarded<HDC>(nullptr,
                      [](Engine& e) { return kv::SurfaceOf(e.plugins->dest_surface, e.scene.display_buffer); });
}

KV_EXPORT HDC KvanGetSrcDC(void) {
  return Guarded<HDC>(nullptr, [](Engine& e) { return kv::SurfaceOf(e.plugins->src_surface, e.scene.scene_buffer); });
}

KV_EXPORT HWND KvanGetWindow(void) {
  return Guarded<HWND>(nullptr, [](Engine& e) { return reinterpret_cast<HWND>(&e.host); });
}

KV_EXPORT int KvanGetWindowSize(int* width, int* height) {
  return Guarded(0, [&](Engine& e) {
    if (width != nullptr) *width = e.host.screen_width;
    if (height != nullptr) *height = e.host.screen_height;
    return e.host.screen_height;
  });
}

KV_EXPORT void KvanRefreshWindow(void) {
  GuardedVoid([](Engine& e) { kv::ShowDisplayBuffer(e); });
}

// Handles the input events waiting now (a bounded number, so a flood cannot keep the plug-in
// here forever).
KV_EXPORT int KvanDoEvents(void) {
  const int pumped = Guarded(0, [](Engine& e) {
    kv::PumpPending(e, 256);
    return e.req.quit ? 1 : 0;
  });
  // A confirmed close ends the engine by an exception that waits for the plug-in to return:
  // the plug-in must learn of it here, or a loop of KvanDoEvents would never end.
  const Engine* e = kv::PluginHostEngine();
  return e != nullptr && e->req.quit ? 1 : pumped;
}

KV_EXPORT void KvanGetFontType(char* name, int* index) {
  GuardedVoid([&](Engine& e) {
    const std::string& face = e.text.font_name;
    if (name != nullptr) {
      const size_t n = std::min<size_t>(face.size(), 255);
      std::memcpy(name, face.data(), n);
      name[n] = '\0';
    }
    const auto& fonts = e.host.font_names;
    auto it = std::find(fonts.begin(), fonts.end(), face);
    if (index != nullptr && it != fonts.end()) *index = static_cast<int>(it - fonts.begin());
  });
}

KV_EXPORT int KVAGetFile(const char* name, char* archive, int* offset, int* length) {
  if (name == nullptr) return 0;
  return Guarded(0, [&](Engine& e) {
    std::string where;
    int32_t at = 0, size = 0;
    if (kv::KVAGetFile(e, name, &where, &at, &size) == 0) return 0;
    if (archive != nullptr) {
      const size_t n = std::min<size_t>(where.size(), 259);
      std::memcpy(archive, where.data(), n);
      archive[n] = '\0';
    }
    if (offset != nullptr) *offset = at;
    if (length != nullptr) *length = size;
    return 1;
  });
}
