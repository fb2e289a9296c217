// Calls from the engine into plug-ins, and the way plug-ins find the engine again when they call
// the exported functions (plugin_exports.cpp).
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "host/engine.h"
#include "plugin/plugin_state.h"

namespace kv {

// The engine that the exported functions act on. Plug-ins are written against functions that
// take no engine argument (the Windows originals reached a process-wide engine), so one
// process-wide pointer names it; this is the only global state of the engine. The runner sets
// it for its one engine; every call into a plug-in also sets it for the call's duration (and
// restores it), so that engines run side by side in tests each receive their own callbacks.
Engine* PluginHostEngine();
void SetPluginHostEngine(Engine* e);

// Runs `call` (a call into a plug-in) with the host pointer on `e`; an engine exception raised
// by a callback meanwhile is raised again here, after the plug-in has returned.
template <typename F>
auto CallPlugin(Engine& e, F&& call) {
  struct Scope {
    Engine& e;
    Engine* saved;
    explicit Scope(Engine& engine) : e(engine), saved(PluginHostEngine()) {
      SetPluginHostEngine(&e);
      ++e.plugins->call_depth;
    }
    ~Scope() {
      --e.plugins->call_depth;
      SetPluginHostEngine(saved);
    }
  };
  auto rethrow = [&e] {
    if (e.plugins->pending && e.plugins->call_depth == 0)
      std::rethrow_exception(std::exchange(e.plugins->pending, nullptr));
  };
  if constexpr (std::is_void_v<decltype(call())>) {
    {
      Scope scope(e);
      call();
    }
    rethrow();
  } else {
    decltype(call()) result;
    {
      Scope scope(e);
      result = call();
    }
    rethrow();
    return result;
  }
}

// Layer plug-ins: Initialize when the game starts, Draw from the compositor for a visible
// sprite named "*n", Timer from the animation tick, Finalize when the engine ends (once).
void InitializeLayers(Engine& e);
void DrawLayer(Engine& e, int layer, const Rect& clip);
// Calls the Timer of each layer whose interval has passed; true when one asked for a redraw.
bool TickLayers(Engine& e);
// Calls the clean-up function (Finalize) of every layer plug-in, once, layer 0 to 31.
void RunPluginCleanup(Engine& e);

}  // namespace kv
