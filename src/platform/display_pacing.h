// What a backend with a real display and event queue offers the engine's waits and effects. The
// engine asks a platform that offers this interface (DisplayPacingOf); a virtual clock (headless)
// has none and steps its waits and frames as always. Such a backend's SleepMs also ends as soon
// as input arrives, so a wait for the player may sleep until the engine's next piece of work
// rather than step a few milliseconds at a time.
#pragma once

#include "platform/platform.h"

namespace kv {

class DisplayPacing {
 public:
  virtual ~DisplayPacing() = default;
  // Holds the caller (taking input meanwhile) until one display refresh has passed since the
  // last frame paced this way; the next Present then shows at once. Transitions call it before
  // each frame, so that they draw no more frames than the display can show.
  virtual void PaceNextFrame() = 0;
};

inline DisplayPacing* DisplayPacingOf(Platform& platform) { return dynamic_cast<DisplayPacing*>(&platform); }

}  // namespace kv
