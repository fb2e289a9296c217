// A layer plug-in's timer during a timed wait on the virtual clock: the wait's skip-ahead stops
// at each of the timer's moments, so the plug-in is called once per interval.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"
#include "support/file_bytes.h"

namespace kv::testing {
namespace {

int TimerCallsDuringWait(bool step_every_wait, const std::string& layer_sprite) {
  EngineHarness h({.step_every_wait = step_every_wait, .allow_plugins = true});
  h.RawFile("tick.so", FileBytes(KV_TICKING_LAYER));
  h.Script("*define\nsetlayer 0,100,\"tick.dll\"\ngame\n*start\n" + layer_sprite +
           "layermessage 0,\"count\"\ngetret %1\nwait 1000\nlayermessage 0,\"count\"\ngetret %2\nend\n");
  const RunResult r = h.Run();
  EXPECT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  return h.Num(2) - h.Num(1);
}

TEST(LayerTimer, WaitOfASecondCallsA100MsTimerOncePerInterval) {
  for (const char* sprite : {"lsp 0,\"*0\"\nprint 1\n", ""}) {
    const int skipping = TimerCallsDuringWait(false, sprite);
    EXPECT_GE(skipping, 9) << sprite;
    EXPECT_LE(skipping, 10) << sprite;
    EXPECT_EQ(skipping, TimerCallsDuringWait(true, sprite)) << sprite;
  }
}

}  // namespace
}  // namespace kv::testing
