// State of general and layer plug-ins.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <string>

#include "kestrovan/plugin.h"

namespace kv {

constexpr int kLayerCount = 32;

struct Layer {
  bool defined = false;
  int32_t interval_ms = 0;  // between Timer calls; 0: never
  uint32_t last_tick_ms = 0;
  KvanLayerInitializeFn initialize = nullptr;
  KvanLayerFinalizeFn finalize = nullptr;
  KvanLayerTimerFn timer = nullptr;
  KvanLayerDrawFn draw = nullptr;
  KvanLayerMessageFn message = nullptr;
  std::string parameter;  // the text after "/" of setlayer
};

struct PluginState {
  std::array<Layer, kLayerCount> layers;
  bool finalized = false;  // the layers' Finalize ran (the engine is ending)
  // An engine exception (a script error, the window closing) raised while a plug-in was calling
  // back into the engine. It cannot cross the plug-in's C frames, so the callback returns and
  // the engine raises it again once the plug-in has returned.
  std::exception_ptr pending;
  int call_depth = 0;  // plug-in calls in progress
  // The surfaces handed out by KvanGetDestDC and KvanGetSrcDC.
  KvanSurface dest_surface{};
  KvanSurface src_surface{};
  int temp_files = 0;  // numbers the temporary files and folders made for decoder plug-ins
};

}  // namespace kv
