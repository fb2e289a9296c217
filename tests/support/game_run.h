// A game made of one script body, run to its end at once with scripted input: the harness and
// its result, with readers of its variables and transcript. The interface voice files the
// selection, menu and backlog tests name are in its folder.
#pragma once

#include <cstdint>
#include <string>

#include "platform/headless/headless_platform.h"
#include "support/engine_fixture.h"
#include "support/wav_bytes.h"

namespace kv::testing {

struct GameRun {
  // The body runs after `game` with text shown at once, and the script ends after it.
  explicit GameRun(const std::string& body, const std::string& input = "", HeadlessOptions options = {}) : h(options) {
    // A tenth of a second of silence each.
    for (const char* name :
         {"open.wav", "move.wav", "decide.wav", "c.wav", "p.wav", "turn.wav", "warn.wav", "cancel.wav"})
      h.RawFile(name, WavBytes(Constant(4410, 0)));
    h.Script("*define\ngame\n*start\ntextspeed 0\n" + body + "\nend\n");
    if (!input.empty()) h.Input(input);
    result = h.Run();
  }
  int32_t Num(int i) { return h.Num(i); }
  std::string Str(int i) { return h.Str(i); }
  std::string Json(const std::string& name, int n = 0) { return h.EventJson(name, n); }
  int Count(const std::string& name) { return h.EventCount(name); }

  EngineHarness h;
  RunResult result;
};

}  // namespace kv::testing
