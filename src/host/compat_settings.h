// Putting a game's compatibility settings (Engine::compat, filled from its profiles) to work.
#pragma once

namespace kv {

struct Engine;

// Hands the game's character set to the parts that walk or convert text outside the engine
// state proper: the platform, the file resolver and the glyph source. Before any script runs.
void ApplyCompatSettings(Engine& e);

// The transcript's `profile` event (the profile files read and every setting in force), once
// per run: right after the window title, or as the define block ends when there is none.
void ReportProfileOnce(Engine& e);

}  // namespace kv
