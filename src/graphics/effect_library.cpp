// Type 99: the library string names the effect; built-in ones are drawn here, others are
// called through the library cache with the window and both pictures.
#include "graphics/effect_library.h"

#include <algorithm>
#include <array>

#include "common/messages.h"
#include "graphics/compositor.h"
#include "graphics/effect_frames.h"
#include "graphics/effect_state.h"
#include "graphics/library_effects.h"
#include "host/engine.h"
#include "input/message_pump.h"
#include "kestrovan/effect_library.h"
#include "resources/dll_cache.h"
#include "script/script_error.h"

namespace kv {

namespace {

// Target length of one built-in library frame, in milliseconds.
constexpr int64_t kLibraryFrameMs = 16;

struct BuiltIn {
  std::string_view stem;
  fx::LibraryKind kind;
};
// Matched exactly against the stem that LibraryStem returns; the matching entry also supplies the
// kind passed to PlayBuiltIn.
constexpr std::array<BuiltIn, 5> kBuiltIns{{{"breakup", fx::LibraryKind::kBreakup},
                                            {"cascade", fx::LibraryKind::kCascade},
                                            {"whirl", fx::LibraryKind::kWhirl},
                                            {"trvswave", fx::LibraryKind::kTravellingWave},
                                            {"snow", fx::LibraryKind::kSnow}}};

// Draws from st.old and the scene buffer into st.window, with progress running from 0 towards
// fx::kProgressOne over the duration. The frame with full progress is never drawn; the caller's
// ShowArea shows the new picture. A duration of 0 gives full progress at once, so no frame is
// drawn at all.
void PlayBuiltIn(Engine& e, fx::LibraryKind kind, std::string_view params, const Rect& r, int64_t duration) {
  EffectState& st = *e.effects;
  const fx::LibraryEffect effect(kind, params, r);
  const uint32_t start = e.platform.NowMs();
  // Captured by reference: a frame drawn later on demand uses the latest progress, not the one
  // current when it was requested.
  int64_t progress = 0;
  // Every frame is a function of the progress alone.
  fx::FrameSteps steps(
      e, fx::FrameSteps::Kind::kLatest,
      [&](int64_t, int64_t) { effect.Draw(st.old, e.scene.scene_buffer, st.window, static_cast<int>(progress)); },
      [&] { fx::Show(e, st.window, r); });
  for (;;) {
    fx::Frame frame(e);
    const int64_t elapsed = e.platform.NowMs() - start;
    // With a duration of 1000 and 250 ms elapsed, progress is a quarter of fx::kProgressOne.
    const int64_t now = duration > 0 ? elapsed * fx::kProgressOne / duration : fx::kProgressOne;
    if (now >= fx::kProgressOne) break;  // the last frame is the new picture itself
    progress = now;
    steps.Next();
    frame.Finish(kLibraryFrameMs);
  }
  steps.Drop();  // the new picture is shown over it
}

// What the library's callbacks reach. Engine exceptions (a closed window, a time limit) cannot
// pass through the library's C frames: they are kept and rethrown when it returns.
struct LibraryCall {
  Engine* engine = nullptr;
  bool failed = false;
};

template <typename F>
void Guarded(void* context, F&& body) {
  auto* call = static_cast<LibraryCall*>(context);
  if (call->failed) return;
  try {
    body(*call->engine);
  } catch (...) {
    call->engine->effects->library_exception = std::current_exception();
    call->failed = true;
  }
}

void ShowCallback(void* context, const int32_t* rect) {
  // The rectangle arrives as left, top, right, bottom, inclusive, and is clipped to the screen;
  // null means the whole screen, and a rectangle that is empty after clipping shows nothing.
  Guarded(context, [rect](Engine& e) {
    Rect r = fx::Screen(e);
    if (rect != nullptr) {
      r = {std::max(rect[0], 0), std::max(rect[1], 0), std::min(rect[2], r.right), std::min(rect[3], r.bottom)};
    }
    if (!r.Empty()) fx::Show(e, e.effects->window, r);
  });
}

int32_t DoEventsCallback(void* context) {
  Guarded(context, [](Engine& e) { fx::PumpMessages(e); });
  // Reports 1 to the library once any callback has failed, 0 otherwise.
  return static_cast<LibraryCall*>(context)->failed ? 1 : 0;
}

// Not guarded: the clock is read even after a failure.
uint32_t NowCallback(void* context) { return static_cast<LibraryCall*>(context)->engine->platform.NowMs(); }

void SleepCallback(void* context, uint32_t ms) {
  auto* call = static_cast<LibraryCall*>(context);
  if (call->failed) {
    // The engine is ending; time still passes so that a library timing itself gets out.
    call->engine->platform.SleepMs(std::min<uint32_t>(ms, 1000));
    return;
  }
  Guarded(context, [ms](Engine& e) { EngineSleep(e, ms); });
}

KvanSurface SurfaceOf(SpriteImage& image) {
  // The surface points straight into the image's pixel storage, so it stays usable only while that
  // storage is not reallocated.
  return {image.Width(), image.Height(), image.bitmap.stride, image.bitmap.bits.data()};
}

void CallLibrary(Engine& e, KvanEffectFunction function, std::string_view params, const Rect& r, int64_t duration) {
  EffectState& st = *e.effects;
  LibraryCall call{&e, false};
  KvanWindow window{SurfaceOf(st.window), &call, ShowCallback, DoEventsCallback, NowCallback, SleepCallback};
  KvanSurface display = SurfaceOf(e.scene.display_buffer);
  KvanSurface scene = SurfaceOf(e.scene.scene_buffer);
  std::array<int32_t, 4> rect{r.left, r.top, r.right, r.bottom};
  // A terminated copy, because a string_view need not end in a null byte.
  const std::string param_text(params);
  // Cleared first so that an exception left from an earlier call is not rethrown after this one.
  st.library_exception = nullptr;
  function(&window, &display, &scene, display.bits, scene.bits, rect.data(), param_text.c_str(),
           static_cast<int32_t>(duration));
  if (st.library_exception) {
    std::exception_ptr raised = st.library_exception;
    // Cleared before rethrowing, so the effect state no longer holds the exception afterwards.
    st.library_exception = nullptr;
    std::rethrow_exception(raised);
  }
}

}  // namespace

std::string BuiltInLibraryEffect(std::string_view library) {
  const std::string stem = LibraryStem(library);
  for (const BuiltIn& b : kBuiltIns) {
    if (stem == b.stem) return stem;
  }
  return "";
}

void PlayLibraryEffect(Engine& e, const LibraryEffectRequest& request) {
  EffectState& st = *e.effects;
  const int w = e.host.screen_width, h = e.host.screen_height;
  // Each edge is clamped on its own, so an area lying off the screen collapses to an edge line:
  // left 700 and right 800 on a 640-wide screen both become 639.
  Rect r{std::clamp(request.area.left, 0, w - 1), std::clamp(request.area.top, 0, h - 1),
         std::clamp(request.area.right, 0, w - 1), std::clamp(request.area.bottom, 0, h - 1)};
  int64_t duration = request.duration_ms;
  // The reductions stack: 1000 ms at speed 1 while skipping gives 500, then 62.
  if (st.speed == 1) duration /= 2;
  if (e.input.skip_mode || SkipKeyHeld(e)) duration /= 8;

  // The spec splits at the first slash; without a slash the whole spec is the library name and the
  // parameters are empty.
  const size_t slash = request.spec.find('/');
  const std::string_view library = request.spec.substr(0, slash);
  const std::string_view params = slash == std::string_view::npos ? std::string_view() : request.spec.substr(slash + 1);

  const std::string built_in = BuiltInLibraryEffect(library);
  KvanEffectFunction function = nullptr;
  bool found = !built_in.empty();
  // Built-in names never reach the library cache.
  if (!found && !library.empty()) {
    // A library that is not there falls back to the instant change (the cache warns once); one
    // that is there without the entry is a broken game.
    found = e.libraries.Get(e, library) != nullptr;
    if (found) {
      function = reinterpret_cast<KvanEffectFunction>(e.libraries.Function(e, library, "Effect"));
      if (function == nullptr) ScriptError(e, msg::kTitleError, msg::kMsgBadEffectLibrary);
    }
  } else if (library.empty()) {
    e.platform.Warning("effect 99 without a library name: shown at once");
  }

  ObservedEvent event{"effect",
                      {{"number", int64_t{request.number}},
                       {"type", int64_t{99}},
                       {"duration", int64_t{request.given_duration}},
                       {"played_ms", found ? duration : int64_t{0}},
                       {"library", std::string(library)}}};
  e.platform.Observe(event);

  Scene& s = e.scene;
  if (found && !r.Empty() && s.display_buffer.HasBitmap() && s.scene_buffer.HasBitmap()) {
    fx::EnsureScreenPicture(e, st.window);
    fx::EnsureScreenPicture(e, st.old);
    // Both the window and the old picture start out as the display buffer's current picture.
    fx::CopyAll(s.display_buffer, st.window);
    fx::CopyAll(s.display_buffer, st.old);
    if (function != nullptr) {
      CallLibrary(e, function, params, r, duration);
    } else {
      for (const BuiltIn& b : kBuiltIns) {
        // Stems in the table are distinct, so at most one built-in plays.
        if (b.stem == built_in) PlayBuiltIn(e, b.kind, params, r, duration);
      }
    }
  }
  // This runs even when no effect was found, so the new picture still appears, at once.
  if (!r.Empty()) ShowArea(e, r);
  ClearDirty(e);
  // The blank pause follows only an effect that was actually played.
  if (found && st.blank_ms > 0) EngineSleep(e, st.blank_ms);
}

}  // namespace kv
