// The ways the engine's life ends.
#pragma once

namespace kv {

struct Engine;

// Calls the clean-up function of every layer plug-in (none are loaded yet in this build).
void RunPluginCleanup(Engine& e);

// The destroy handling: stops sound, writes the global files, leaves full screen. Runs once,
// at the top of the engine, after the run has unwound.
void FinishDestroy(Engine& e);

}  // namespace kv
