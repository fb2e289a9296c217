// The ways the engine's life ends.
#pragma once

namespace kv {

struct Engine;

// The destroy handling: stops sound, writes the global files, leaves full screen. Runs once,
// at the top of the engine, after the run has unwound.
void FinishDestroy(Engine& e);

}  // namespace kv
