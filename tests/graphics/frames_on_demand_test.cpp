// A headless run draws an effect's frames only when they are looked at. Every frame it draws
// late must be the frame a window would have been shown at that moment: each case runs once
// with every frame drawn and presented and once on demand, and the shots, the last frame and
// the clock must agree byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "graphics/effect_shots.h"
#include "support/picture_bytes.h"

namespace kv::testing {
namespace {

struct Played {
  EffectRun effect;
  int presents = 0;
  int32_t elapsed_ms = 0;
};

Played Play(bool every_frame, const std::string& line, const std::vector<int>& times_ms, const std::string& setup = "",
            std::optional<uint32_t> timeout_ms = std::nullopt) {
  HeadlessOptions options;
  options.every_frame = every_frame;
  options.timeout_ms = timeout_ms;
  EngineHarness h(options);
  // A mask that is not monotonic along the lines, so that the wipes uncover in patches.
  h.RawFile("mask.bmp",
            Bmp24(40, 24, [](int x, int y) { return static_cast<uint32_t>((x * 37 + y * 11) % 256) * 0x010101; }));
  Played run;
  run.effect = RunTransition(h, "resettimer\n" + line + "\ngettimer %1", times_ms, setup);
  run.presents = h.platform().present_count();
  run.elapsed_ms = h.engine().vars.num[1];
  return run;
}

void ExpectSameFrames(const Played& eager, const Played& lazy, const std::string& what) {
  EXPECT_EQ(eager.effect.result.outcome, lazy.effect.result.outcome) << what;
  EXPECT_EQ(eager.elapsed_ms, lazy.elapsed_ms) << what;
  ASSERT_EQ(eager.effect.shots.size(), lazy.effect.shots.size());
  // The first shot falls in the effect; later ones may come after the run has ended.
  if (!eager.effect.shots.empty()) {
    EXPECT_FALSE(eager.effect.shots[0].pixels.empty()) << what;
  }
  for (size_t i = 0; i < eager.effect.shots.size(); ++i) {
    EXPECT_TRUE(eager.effect.shots[i].pixels == lazy.effect.shots[i].pixels) << what << " shot " << i;
  }
  EXPECT_TRUE(eager.effect.last.pixels == lazy.effect.last.pixels) << what << " last frame";
}

TEST(FramesOnDemand, ShotsDuringEveryKindOfEffectMatchFramesDrawnEachTime) {
  struct Case {
    std::string line;
    std::vector<int> times_ms;
    std::string setup;
  };
  const std::vector<int> during{0, 37, 140, 333, 480};
  // clang-format off
  const Case cases[] = {
      {"bg \"new.bmp\",2,500", during, ""},
      {"bg \"new.bmp\",5,500", during, ""},
      {"bg \"new.bmp\",6,500", during, ""},
      {"bg \"new.bmp\",9,500", during, ""},
      {"bg \"new.bmp\",10,500", during, ""},
      {"bg \"new.bmp\",11,500", during, ""},
      {"bg \"new.bmp\",12,500", during, ""},
      {"bg \"new.bmp\",13,500", during, ""},
      {"bg \"new.bmp\",14,500", during, ""},
      {"bg \"new.bmp\",15,500,\"mask.bmp\"", during, ""},
      {"bg \"new.bmp\",16,500", during, ""},
      {"bg \"new.bmp\",17,500", during, ""},
      {"bg \"new.bmp\",18,500,\"mask.bmp\"", during, ""},
      {"bg \"new.bmp\",90,500", during, ""},
      // A cross-fade over part of the screen, set off by a sprite.
      {"lsp 5,\":c;new.bmp\",40,30,2\nprint 10,500", during, ""},
      {"bg \"new.bmp\",99,500,\"breakup.dll/16\"", during, ""},
      {"bg \"new.bmp\",99,500,\"cascade.dll\"", during, ""},
      {"bg \"new.bmp\",99,500,\"whirl.dll\"", during, ""},
      {"bg \"new.bmp\",99,500,\"trvswave.dll\"", during, ""},
      {"bg \"new.bmp\",99,500,\"snow.dll\"", during, ""},
      {"bg \"new.bmp\",1\nquake 5,500", during, ""},
      {"bg \"new.bmp\",1\nquakex 3,500", during, ""},
      {"bg \"new.bmp\",1\nquakey 3,500", during, ""},
      {"bg \"new.bmp\",1\nflushout 500", during, ""},
      // A shown page whose characters appear one by one, then its window fading away.
      {"bg \"new.bmp\",1\nsetwindow 8,8,16,3,16,16,0,2,20,1,1,#204060,0,0,319,239\n"
       "texton\nふるいけやかわずとびこむみずのおと\nwait 300\ntextoff", {0, 90, 170, 260, 900}, "windoweffect 10,300\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Played eager = Play(true, c.line, c.times_ms, c.setup);
    ASSERT_EQ(eager.effect.result.outcome, EngineOutcome::kEnded)
        << Utf8(eager.effect.result.message) << " " << Utf8(eager.effect.result.report);
    ExpectSameFrames(eager, Play(false, c.line, c.times_ms, c.setup), c.line);
  }
}

TEST(FramesOnDemand, FramesNobodyLooksAtAreNotDrawn) {
  const std::string fade = "bg \"new.bmp\",10,1000";
  const Played eager = Play(true, fade, {});
  const Played lazy = Play(false, fade, {});
  ExpectSameFrames(eager, lazy, fade);
  EXPECT_GT(eager.presents, 200);  // a frame every 4 ms
  EXPECT_LT(lazy.presents, 10);
  // A shot draws the frame it looks at, and only that.
  const Played looked = Play(false, fade, {500});
  EXPECT_EQ(looked.presents, lazy.presents + 1);
}

TEST(FramesOnDemand, AnEffectCutShortLeavesTheFrameItHadReached) {
  // The time limit ends the run in the middle of each effect; the last frame is what the window
  // showed then, also for effects whose frames build on the ones before.
  for (const char* line : {"bg \"new.bmp\",10,1000", "bg \"new.bmp\",18,1000,\"mask.bmp\"", "bg \"new.bmp\",3,1000",
                           "bg \"new.bmp\",1\nflushout 1000"}) {
    SCOPED_TRACE(line);
    const Played eager = Play(true, line, {}, "", 437);
    EXPECT_NE(eager.effect.result.outcome, EngineOutcome::kEnded);
    ExpectSameFrames(eager, Play(false, line, {}, "", 437), line);
  }
}

// Pages of three lines skipped through; `input` turns skip mode on (or not).
HeadlessPlatform& SkipPages(EngineHarness& h, int pages, const std::string& input) {
  std::string script = "*define\ngame\n*start\n";
  for (int i = 0; i < pages; ++i) {
    script +=
        "ふるいけやかわずとびこむみずのおと\nしずかさやいわにしみいるせみのこえ\nなつくさやつわものどもがゆめのあと\\"
        "\n";
  }
  h.Script(script + "end\n").Input(input);
  EXPECT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  return h.platform();
}

TEST(SkippedPages, ReachTheWindowOncePerPageAndNothingIsLost) {
  HeadlessOptions options;
  options.auto_answer = true;
  EngineHarness read(options), skipped(options);
  const int read_presents = SkipPages(read, 20, "").present_count();
  HeadlessPlatform& p = SkipPages(skipped, 20, "menu 40006\n");
  EXPECT_GT(read_presents, 20 * 40);  // a present for every character
  EXPECT_LE(p.present_count(), 20 + 5);
  // The window ends with the display as the engine drew it: the last page is all there.
  const FrameView f = p.LastFrame();
  const SpriteImage& d = skipped.engine().scene.display_buffer;
  ASSERT_EQ(f.width, d.Width());
  ASSERT_EQ(f.height, d.Height());
  for (int y = 0; y < f.height; ++y) {
    ASSERT_EQ(std::memcmp(f.pixels + static_cast<size_t>(y) * static_cast<size_t>(f.stride),
                          d.bitmap.bits.data() + static_cast<size_t>(y) * static_cast<size_t>(d.bitmap.stride),
                          static_cast<size_t>(f.width) * 3),
              0)
        << "line " << y;
  }
}

}  // namespace
}  // namespace kv::testing
