// The ways the engine's life ends.
#pragma once

namespace kv {

struct Engine;

// Calls the clean-up function (Finalize) of every layer plug-in, once, layer 0 to 31.
void RunPluginCleanup(Engine& e);

// The destroy handling: stops sound, writes the global files, leaves full screen. Runs once,
// at the top of the engine, after the run has unwound.
void FinishDestroy(Engine& e);

}  // namespace kv
