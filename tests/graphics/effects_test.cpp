// Transitions through scripts on a 320 x 240 screen: chosen frames compared pixel by pixel with
// rules worked out from each type's schedule, the frame timing on the virtual clock, skipping,
// the effect table and its errors.
#include <gtest/gtest.h>

#include <functional>

#include "graphics/effect_shots.h"
#include "support/picture_bytes.h"

namespace kv::testing {
namespace {

using Rule = std::function<uint32_t(int x, int y)>;

uint32_t Old(int x, int y) { return OldColour(x, y); }
uint32_t New(int x, int y) { return NewColour(x, y); }

// Counts the pixels that differ from the rule and reports the first.
void ExpectFrame(const Picture& p, const Rule& rule, const std::string& what) {
  ASSERT_EQ(p.width, kFxW) << what;
  ASSERT_EQ(p.height, kFxH) << what;
  int wrong = 0;
  for (int y = 0; y < kFxH; ++y) {
    for (int x = 0; x < kFxW; ++x) {
      const uint32_t want = rule(x, y);
      if (p.At(x, y) == want) continue;
      if (wrong++ == 0) {
        ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << std::hex << p.At(x, y) << ", expected "
                      << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << what;
}

// A grey mask whose brightness is its column (0 ... 255), 16 lines high: tiled over the screen
// its value at x is x % 256.
std::string GradientMask() {
  return Bmp24(256, 16, [](int x, int) { return static_cast<uint32_t>(x) * 0x010101; });
}

// Dithered wipes: column (line) v is drawn by the frame whose group start s = v + 23 j, with j
// the one value 0 ... 23 that makes s a multiple of 24 (forwards) or L less a multiple of 24.
bool DitherDrawnForwards(int v, int frame) { return v / 24 + v % 24 <= frame; }
bool DitherDrawnBackwards(int v, int frame, int limit) {
  const int j = ((v - limit) % 24 + 24) % 24;
  const int s = v + 23 * j;
  return s <= limit && s >= limit - 24 * frame;
}

// Mosaic blocks count from the bottom-left corner; each takes its bottom-left pixel.
uint32_t MosaicOf(const Rule& src, int x, int y, int block) {
  const int from_bottom = (kFxH - 1 - y) / block * block;
  return src(x / block * block, kFxH - 1 - from_bottom);
}

struct FrameCase {
  std::string name;
  std::string effect;  // after `bg "new.bmp",`
  int time_ms;         // after the first frame
  Rule expected;
};

std::vector<FrameCase> FrameCases() {
  auto pick = [](bool is_new, int x, int y) { return is_new ? New(x, y) : Old(x, y); };
  return {
      // Blinds: 1600 ms, a frame every 100 ms; the fourth frame (k = 3) has drawn 4 of 16.
      {"2 columns from the left", "2,1600", 300, [=](int x, int y) { return pick(x % 16 <= 3, x, y); }},
      {"3 columns from the right", "3,1600", 300, [=](int x, int y) { return pick(x % 16 >= 12, x, y); }},
      {"4 lines from the top", "4,1600", 300, [=](int x, int y) { return pick(y % 16 <= 3, x, y); }},
      {"5 lines from the bottom", "5,1600", 300, [=](int x, int y) { return pick(y % 16 >= 12, x, y); }},
      // Dithered wipes: frames every (320 x 960 / 640) / 48 = 10 ms and (240 x 840 / 480) / 42 = 10 ms.
      {"6 wipe to the right", "6,960", 120, [=](int x, int y) { return pick(DitherDrawnForwards(x, 12), x, y); }},
      {"7 wipe to the left", "7,960", 150,
       [=](int x, int y) { return pick(DitherDrawnBackwards(x, 15, 320 * 1170 / 640 - 1), x, y); }},
      {"8 wipe down", "8,840", 120, [=](int x, int y) { return pick(DitherDrawnForwards(y, 12), x, y); }},
      {"9 wipe up", "9,840", 150,
       [=](int x, int y) { return pick(DitherDrawnBackwards(y, 15, 240 * 1010 / 480 - 1), x, y); }},
      // Cross-fade over 2560 ms: the weight grows by one every 10 ms, alternate bytes lagging a
      // frame. Frame 0 touches the odd bytes only, with weight 1.
      {"10 first frame", "10,2560", 0,
       [](int x, int y) {
         uint32_t c = 0;
         for (int ch = 0; ch < 3; ++ch) {
           const uint32_t v =
               (x * 3 + ch) % 2 == 1 ? BlendByte(New(x, y), Old(x, y), 1, ch) : Old(x, y) >> (8 * ch) & 0xFF;
           c |= v << (8 * ch);
         }
         return c;
       }},
      {"10 sixth frame", "10,2560", 50,
       [](int x, int y) {
         uint32_t c = 0;
         for (int ch = 0; ch < 3; ++ch)
           c |= BlendByte(New(x, y), Old(x, y), (x * 3 + ch) % 2 == 0 ? 6 : 5, ch) << (8 * ch);
         return c;
       }},
      // Slides: 8-pixel strips (6-pixel lines) every 10 ms (20 ms); the sixth frame has moved 48 (36).
      {"11 from the left", "11,1600", 50, [](int x, int y) { return x < 48 ? New(x + kFxW - 48, y) : Old(x - 48, y); }},
      {"12 from the right", "12,1600", 50,
       [](int x, int y) { return x >= kFxW - 48 ? New(x - (kFxW - 48), y) : Old(x + 48, y); }},
      {"13 from the top", "13,3200", 100, [](int x, int y) { return y < 36 ? New(x, y + kFxH - 36) : Old(x, y - 36); }},
      {"14 from the bottom", "14,3200", 100,
       [](int x, int y) { return y >= kFxH - 36 ? New(x, y - (kFxH - 36)) : Old(x, y + 36); }},
      // Hard mask over 2560 ms: the threshold is 11 in the frame at 100 ms.
      {"15 hard mask", "15,2560,\"mask.bmp\"", 100, [=](int x, int y) { return pick(x % 256 <= 11, x, y); }},
      // Mosaics on a narrow screen: five frames every 2 x (1000 / 10) ms; the third has blocks of 20.
      {"16 old mosaic growing", "16,1000", 400, [](int x, int y) { return MosaicOf(Old, x, y, 20); }},
      {"17 new mosaic shrinking", "17,1000", 400, [](int x, int y) { return MosaicOf(New, x, y, 20); }},
      // Soft mask over 5120 ms: threshold 101 at 1000 ms; each pixel is blended by how far the
      // threshold has passed its mask value.
      {"18 soft mask", "18,5120,\"mask.bmp\"", 1000,
       [](int x, int y) {
         const int d = 101 - x % 256;
         return d > 0 ? Blend(New(x, y), Old(x, y), d) : Old(x, y);
       }},
      {"90 hold", "90,1000", 500, Old},
  };
}

TEST(EffectFrames, EachBuiltInTypeDrawsItsFramesExactly) {
  for (const FrameCase& c : FrameCases()) {
    SCOPED_TRACE(c.name);
    EngineHarness h;
    h.RawFile("mask.bmp", GradientMask());
    EffectRun run = RunTransition(h, "bg \"new.bmp\"," + c.effect, {c.time_ms});
    ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
    ExpectFrame(run.shots[0], c.expected, c.name + " during");
    // Afterwards the new picture is shown, except where the type leaves the old display.
    if (c.effect.starts_with("16,")) {
      ExpectFrame(
          run.last, [](int x, int y) { return MosaicOf(Old, x, y, 80); }, c.name + " after");
    } else if (c.effect.starts_with("90,")) {
      ExpectFrame(run.last, Old, c.name + " after");
    } else {
      ExpectFrame(run.last, New, c.name + " after");
    }
  }
}

// Virtual milliseconds a transition takes (with the 30 ms pause after it).
int32_t TimedTransition(const std::string& effect, const std::string& setup = "", const std::string& input = "") {
  EngineHarness h;
  h.RawFile("mask.bmp", GradientMask());
  h.RawFile("new.bmp", Bmp24(kFxW, kFxH, NewColour));
  if (!input.empty()) h.Input(input);
  // The setup runs in the game: RestartGame puts the effect speed back to normal.
  h.Script(";mode320\n*define\ngame\n*start\n" + setup + "wait 10\nresettimer\nbg \"new.bmp\"," + effect +
           "\ngettimer %1\nend\n");
  RunResult r = h.Run();
  EXPECT_EQ(r.outcome, EngineOutcome::kEnded) << effect << ": " << Utf8(r.message);
  return h.engine().vars.num[1];
}

TEST(EffectTiming, FramesFollowTheDurationOnTheClock) {
  struct Case {
    std::string effect;
    int32_t ms;
  };
  const Case cases[] = {
      {"1,500", 0},                // instant, and no pause after it
      {"2,1600", 1630},            // 16 frames of 100 ms
      {"6,960", 25 * 10 + 30},     // 25 groups (s = 0 ... 576) of 10 ms
      {"10,2560", 254 * 10 + 30},  // the weight climbs 1 ... 255 a step every 10 ms
      {"11,1600", 40 * 10 + 30},   // 40 strips of 10 ms
      {"15,2560,\"mask.bmp\"", 254 * 10 + 30},
      {"16,1000", 5 * 200 + 30},
      {"18,5120,\"mask.bmp\"", 511 * 10 + 30},
      {"90,1000", 1030},
  };
  for (const Case& c : cases) EXPECT_EQ(TimedTransition(c.effect), c.ms) << c.effect;
}

TEST(EffectTiming, SpeedSettingsSkippingAndEffectcut) {
  // 16 frames of 100 ms; halved; instant.
  EXPECT_EQ(TimedTransition("2,1600", "seteffectspeed 1\n"), 800 + 30);
  EXPECT_EQ(TimedTransition("2,1600", "seteffectspeed 2\n"), 0);
  EXPECT_EQ(TimedTransition("2,1600", "effectblank 0\n"), 1600);
  // The skip key held: an eighth of the time (frames of 200 / 16 = 12 ms); with effectcut none.
  EXPECT_EQ(TimedTransition("2,1600", "", "keydown ctrl\n"), 16 * 12 + 30);
  EXPECT_EQ(TimedTransition("2,1600", "effectcut\n", "keydown ctrl\n"), 0);
  // Skip mode from the menu does the same.
  EXPECT_EQ(TimedTransition("2,1600", "effectcut\n", "menu 40006\n"), 0);
}

TEST(EffectTiming, BadDurationsEndAndShowTheNewPicture) {
  for (const char* duration : {"0", "-500", "2147483647"}) {
    for (int type : {2, 6, 10, 11, 15, 17, 18}) {
      const std::string effect =
          std::to_string(type) + "," + duration + (type == 15 || type == 18 ? ",\"mask.bmp\"" : "");
      const int32_t ms = TimedTransition(effect);
      // A huge duration is cut to five minutes; nothing runs on for ever.
      EXPECT_LE(ms, 300000 + 30) << effect;
    }
  }
  EngineHarness h;
  EffectRun run = RunTransition(h, "bg \"new.bmp\",10,-1", {});
  ExpectFrame(run.last, New, "negative cross-fade");
}

TEST(EffectTable, DefinedNumbersPlayTheirTypeDurationAndMask) {
  EngineHarness h;
  h.RawFile("mask.bmp", GradientMask());
  EffectRun run = RunTransition(h, "bg \"new.bmp\",20", {100}, "effect 20,15,2560,\"mask.bmp\"\n");
  ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
  ExpectFrame(
      run.shots[0], [](int x, int y) { return x % 256 <= 11 ? New(x, y) : Old(x, y); }, "effect 20");
  // The transcript names the number and what it stands for.
  const ObservedEvent* event = nullptr;
  for (const ObservedEvent& ev : h.platform().events()) {
    if (ev.name == "effect" && std::get<int64_t>(ev.fields[0].value) == 20) event = &ev;
  }
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(std::get<int64_t>(event->fields[1].value), 15);
  EXPECT_EQ(std::get<int64_t>(event->fields[2].value), 2560);
}

TEST(EffectTable, ErrorsForBadNumbersTypesAndVariables) {
  struct Case {
    std::string lines;
    std::string title, message;
  };
  const Case cases[] = {
      {"print 5", u8"エラー", u8"未定義のエフェクトを使いました"},
      {"bg white,5", u8"エラー", u8"未定義のエフェクトを使いました"},
      {"bg white,50,100", u8"エラー", u8"不正なエフェクト番号です。EFFECT命令をチェックしてください。"},
      {"effect 1,10,100", u8"パラメータエラー", u8"effect命令の第一パラメータは2～255です。"},
      {"effect 256,10,100", u8"パラメータエラー", u8"effect命令の第一パラメータは2～255です。"},
      {"geteffectspeed 3", u8"構文エラー", u8"geteffectspeedの第一引数は数字変数です。"},
      {"bg white,15,100,\"nomask.bmp\"", u8"ロードエラー", u8"ファイルnomask.bmpを開けません。"},
  };
  for (const Case& c : cases) {
    RunResult r = RunScript("*define\ngame\n*start\n" + c.lines + "\nend\n");
    EXPECT_EQ(r.outcome, EngineOutcome::kScriptError) << c.lines;
    EXPECT_EQ(Utf8(r.title), c.title) << c.lines;
    EXPECT_EQ(Utf8(r.message), c.message) << c.lines;
  }
  // A definition lasts; the speed reads back.
  EngineHarness h;
  h.Script("*define\neffect 2,10,100\ngame\n*start\nseteffectspeed 1\ngeteffectspeed %3\nbg white,2\nend\n");
  EXPECT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  EXPECT_EQ(h.engine().vars.num[3], 1);
}

TEST(EffectMasks, OtherDepthsAndSizesOfMaskTile) {
  // An 8-bit grey mask of 64 x 8 behaves as its 24-bit twin: values x % 64 tiled.
  std::vector<uint32_t> greys;
  for (uint32_t i = 0; i < 256; ++i) greys.push_back(i * 0x010101);
  EngineHarness h;
  h.RawFile("mask.bmp", Bmp8(64, 8, greys, [](int x, int) { return x * 4; }));
  EffectRun run = RunTransition(h, "bg \"new.bmp\",15,2560,\"mask.bmp\"", {100});
  ExpectFrame(
      run.shots[0], [](int x, int y) { return x % 64 * 4 <= 11 ? New(x, y) : Old(x, y); }, "8-bit mask");
  // A black mask switches everything in the first frame.
  EngineHarness black;
  black.RawFile("mask.bmp", Bmp24(3, 3, [](int, int) { return 0u; }));
  EffectRun all = RunTransition(black, "bg \"new.bmp\",15,2560,\"mask.bmp\"", {0});
  ExpectFrame(all.shots[0], New, "black mask");
}

TEST(EffectScene, PrintZeroWaitsAndMosaicsChain) {
  // Effect 0 shows nothing; a later print 1 shows everything changed meanwhile.
  {
    EngineHarness h;
    EffectRun run = RunTransition(h, "bg \"new.bmp\",0", {}, "", "print 1");
    ExpectFrame(run.last, New, "print 1 after 0");
  }
  // Type 16 leaves a coarse mosaic of the old picture and the whole screen dirty; type 17 then
  // resolves the new picture from a coarse mosaic.
  {
    EngineHarness h;
    EffectRun run = RunTransition(h, "bg \"new.bmp\",16,1000", {1030}, "", "print 17,1000");
    ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
    ExpectFrame(
        run.shots[0], [](int x, int y) { return MosaicOf(New, x, y, 80); }, "17 after 16");
    ExpectFrame(run.last, New, "17 done");
  }
}

TEST(EffectScene, TextWindowShowsAndHidesWithItsEffect) {
  EngineHarness h;
  h.File("0.txt", u8";mode320\n*define\ngame\n*start\nwindoweffect 10,500\nあ\ntexthide\nbg white,1\nend\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  // Shown with the cross-fade, its text hidden with it, the window hidden with it before the
  // background changes, then bg's own.
  std::vector<int64_t> types;
  for (const ObservedEvent& ev : h.platform().events()) {
    if (ev.name == "effect") types.push_back(std::get<int64_t>(ev.fields[1].value));
  }
  EXPECT_EQ(types, (std::vector<int64_t>{10, 10, 10, 1}));
}

// A slide moves the whole screen, and afterwards all of it is the new picture: text drawn since
// the last composition stays, as it does after an instant change.
TEST(EffectScene, WholeScreenTypesKeepTheTextOnTheScreen) {
  auto final_frame = [](const std::string& effect) {
    EngineHarness h;
    h.RawFile("p.bmp", Bmp24(8, 8, [](int, int) { return 0x00ff00u; }));
    h.File("0.txt",
           u8";mode320\n*define\ngame\n*start\nerasetextwindow 0\nbg #203040,1\nあいうえお\nlsp 1,\":c;p.bmp\",4,4\n" +
               effect + "\nend\n");
    RunResult r = h.Run();
    EXPECT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
    return LastFrame(h);
  };
  const Picture instant = final_frame("print 1");
  // Text shows in the window (the sprite did not hide it).
  int lit = 0;
  for (int y = 16; y < 42; ++y) {
    for (int x = 21; x < 150; ++x) lit += instant.At(x, y) != instant.At(20, 15);
  }
  ASSERT_GT(lit, 20);
  for (const char* effect : {"print 11,160", "print 14,160", "print 17,100"}) {
    const Picture slid = final_frame(effect);
    EXPECT_EQ(slid.pixels, instant.pixels) << effect;
  }
}

}  // namespace
}  // namespace kv::testing
