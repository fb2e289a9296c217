// General plug-ins (`exec_dll`) and layer plug-ins (`setlayer`, `layermessage`).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/charset.h"
#include "common/messages.h"
#include "common/sjis.h"
#include "graphics/compositor.h"
#include "graphics/offscreen.h"
#include "host/engine.h"
#include "plugin/layer_timers.h"
#include "plugin/plugin_host.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"

namespace kv {

namespace {

// "foo.dll/text" -> library "foo.dll", parameter "text" (the first "/" outside a double-byte
// character splits; none: no parameter).
std::pair<std::string, std::string> SplitLibraryText(const std::string& text, TextEncoding encoding) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsLeadByte(encoding, text[i])) {
      ++i;
    } else if (text[i] == '/') {
      return {text.substr(0, i), text.substr(i + 1)};
    }
  }
  return {text, std::string()};
}

// The string return register as plug-ins see it: a 0-terminated buffer of fixed size.
struct ReturnText {
  std::vector<char> buffer;
  explicit ReturnText(const std::string& now) : buffer(KVAN_RET_TEXT_SIZE, '\0') {
    std::memcpy(buffer.data(), now.data(), std::min(now.size(), buffer.size() - 1));
  }
  std::string Value() const { return std::string(buffer.data(), strnlen(buffer.data(), buffer.size())); }
};

Layer& LayerOf(Engine& e, int32_t n) {
  if (n < 0 || n >= kLayerCount) ScriptError(e, msg::kTitleError, msg::kMsgLayerNumberBad);
  return e.plugins->layers[static_cast<size_t>(n)];
}

void cmd_exec_dll(Engine& e) {
  const auto [library, parameter] = SplitLibraryText(ReadString(e), e.compat.encoding);
  auto main = reinterpret_cast<KvanPlugInMainFn>(e.libraries.Function(e, library, "KvanPlugInMain"));
  if (main == nullptr) ScriptError(e, msg::kTitleError, msg::kMsgExecDllBad);
  ReturnText text(e.ret.text);
  int number = e.ret.number;
  const int result = CallPlugin(e, [&] {
    return main(reinterpret_cast<HINSTANCE>(&e), reinterpret_cast<HWND>(&e.host), parameter.c_str(), &number,
                text.buffer.data());
  });
  e.ret.number = number;
  e.ret.text = text.Value();
  if (result == 1) ShowDisplayBuffer(e);
}

void cmd_setlayer(Engine& e) {
  const int32_t n = ReadNumber(e);
  ExpectComma(e);
  const int32_t interval = ReadNumber(e);
  ExpectComma(e);
  const auto [library, parameter] = SplitLibraryText(ReadString(e), e.compat.encoding);
  Layer& layer = LayerOf(e, n);
  layer = Layer{};
  layer.defined = true;
  layer.interval_ms = interval;
  layer.last_tick_ms = e.platform.NowMs();
  layer.parameter = parameter;
  layer.initialize = reinterpret_cast<KvanLayerInitializeFn>(e.libraries.Function(e, library, "Initialize"));
  layer.finalize = reinterpret_cast<KvanLayerFinalizeFn>(e.libraries.Function(e, library, "Finalize"));
  layer.draw = reinterpret_cast<KvanLayerDrawFn>(e.libraries.Function(e, library, "Draw"));
  layer.timer = reinterpret_cast<KvanLayerTimerFn>(e.libraries.Function(e, library, "Timer"));
  layer.message = reinterpret_cast<KvanLayerMessageFn>(e.libraries.Function(e, library, "Message"));
}

void cmd_layermessage(Engine& e) {
  const int32_t n = ReadNumber(e);
  ExpectComma(e);
  const std::string text = ReadString(e);
  Layer& layer = LayerOf(e, n);
  if (layer.message == nullptr) ScriptError(e, msg::kTitleError, msg::kMsgLayerNoMessage);
  ReturnText ret_text(e.ret.text);
  int number = e.ret.number;
  const int result = CallPlugin(e, [&] { return layer.message(text.c_str(), &number, ret_text.buffer.data()); });
  e.ret.number = number;
  e.ret.text = ret_text.Value();
  if (result != 0) AddDirtyAll(e);
}

}  // namespace

void InitializeLayers(Engine& e) {
  for (Layer& layer : e.plugins->layers) {
    if (layer.initialize != nullptr) CallPlugin(e, [&] { layer.initialize(layer.parameter.c_str()); });
  }
}

void DrawLayer(Engine& e, int n, const Rect& clip) {
  if (n < 0 || n >= kLayerCount) return;
  Layer& layer = e.plugins->layers[static_cast<size_t>(n)];
  SpriteImage& scene = e.scene.scene_buffer;
  if (layer.draw == nullptr || !scene.HasBitmap()) return;
  const int32_t rect[4] = {clip.left, clip.top, clip.right, clip.bottom};
  CallPlugin(e, [&] { layer.draw(scene.bitmap.bits.data(), rect); });
}

// A layer's redraw request recomposes the screen only while a sprite shows the layer: with none
// shown the screen would come out the same, at the cost of a whole recomposition per tick.
bool TickLayers(Engine& e) {
  bool redraw = false;
  const uint32_t now = e.platform.NowMs();
  for (Layer& layer : e.plugins->layers) {
    if (layer.timer == nullptr || layer.interval_ms <= 0) continue;
    if (now - layer.last_tick_ms <= static_cast<uint32_t>(layer.interval_ms)) continue;
    layer.last_tick_ms = now;
    if (CallPlugin(e, [&] { return layer.timer(); }) != 0) redraw = true;
  }
  if (!redraw || e.scene.all_sprites_hidden) return false;
  for (const SpriteSlot& slot : e.scene.sprites) {
    if (slot.visible != 0 && !slot.name.empty() && slot.name[0] == '*') return true;
  }
  return false;
}

uint64_t MsUntilLayerTick(Engine& e) {
  uint64_t soonest = UINT64_MAX;
  const uint32_t now = e.platform.NowMs();
  for (const Layer& layer : e.plugins->layers) {
    if (layer.timer == nullptr || layer.interval_ms <= 0) continue;
    // TickLayers calls the timer on the first tick more than `interval` after the last one.
    const uint32_t since = now - layer.last_tick_ms;
    const uint32_t due_after = static_cast<uint32_t>(layer.interval_ms) + 1;
    soonest = std::min<uint64_t>(soonest, since >= due_after ? 0 : due_after - since);
  }
  return soonest;
}

// Every way the engine ends comes through here; the layers are finalised once, 0 to 31.
void RunPluginCleanup(Engine& e) {
  if (e.plugins->finalized) return;
  e.plugins->finalized = true;
  for (Layer& layer : e.plugins->layers) {
    if (layer.finalize == nullptr) continue;
    try {
      CallPlugin(e, [&] { layer.finalize(); });
    } catch (...) {
      // The engine is already ending; a further error from a callback changes nothing.
    }
  }
}

// clang-format off
const CommandEntry kPluginCommands[] = {
    {"exec_dll",     cmd_exec_dll},
    {"layermessage", cmd_layermessage},
    {"setlayer",     cmd_setlayer},
};
// clang-format on

std::span<const CommandEntry> PluginCommands() { return kPluginCommands; }

}  // namespace kv
