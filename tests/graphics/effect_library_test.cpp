// Type 99: the five built-in library effects frame by frame, a shared library found beside the
// game and called with the window and both pictures, the fallback for libraries that are not
// there, and the shakes and the white-out that play on the shown picture.
#include "graphics/effect_library.h"

#include <gtest/gtest.h>

#include <fstream>

#include "graphics/effect_shots.h"
#include "graphics/library_effects.h"
#include "support/picture_bytes.h"

namespace kv::testing {
namespace {

std::string FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

SpriteImage Filled(uint32_t (*colour)(int, int)) {
  SpriteImage p;
  CreateImage(p, kFxW, kFxH, 24);
  for (int y = 0; y < kFxH; ++y) {
    for (int x = 0; x < kFxW; ++x) {
      const uint32_t c = colour(x, y);
      uint8_t* px = p.bitmap.Row(y) + x * 3;
      px[0] = c & 0xFF;
      px[1] = c >> 8 & 0xFF;
      px[2] = c >> 16 & 0xFF;
    }
  }
  return p;
}

uint32_t At(const SpriteImage& p, int x, int y) { return PixelColor(p, x, y); }

struct Census {
  int old_pixels = 0, new_pixels = 0, other = 0, outside_changed = 0;
};

// Draws one frame into a copy of the old picture and counts what each pixel shows.
Census Frame(fx::LibraryKind kind, std::string_view params, const Rect& area, int progress) {
  const SpriteImage old = Filled(OldColour), next = Filled(NewColour);
  SpriteImage out = old;
  fx::LibraryEffect(kind, params, area).Draw(old, next, out, progress);
  Census c;
  for (int y = 0; y < kFxH; ++y) {
    for (int x = 0; x < kFxW; ++x) {
      const uint32_t v = At(out, x, y);
      const bool inside = x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
      if (!inside) {
        c.outside_changed += v != OldColour(x, y);
      } else if (v == OldColour(x, y)) {
        ++c.old_pixels;
      } else if (v == NewColour(x, y)) {
        ++c.new_pixels;
      } else {
        ++c.other;
      }
    }
  }
  return c;
}

TEST(LibraryEffects, StartAtTheOldPictureEndAtTheNewAndStayInTheirArea) {
  // An area whose width is not a multiple of the cascade's lines or the pieces.
  const Rect area{21, 10, 298, 229};
  const int pixels = 278 * 220;
  const fx::LibraryKind kinds[] = {fx::LibraryKind::kBreakup, fx::LibraryKind::kCascade, fx::LibraryKind::kWhirl,
                                   fx::LibraryKind::kTravellingWave, fx::LibraryKind::kSnow};
  for (fx::LibraryKind kind : kinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    const Census start = Frame(kind, "", area, 0);
    const Census half = Frame(kind, "", area, fx::kProgressOne / 2);
    const Census end = Frame(kind, "", area, fx::kProgressOne);
    // Snow starts with flakes over the old picture; everything else starts as the old picture.
    if (kind == fx::LibraryKind::kSnow) {
      EXPECT_GT(start.other, 0);
      EXPECT_EQ(start.old_pixels + start.other, pixels);
    } else {
      EXPECT_EQ(start.old_pixels, pixels);
    }
    EXPECT_EQ(end.new_pixels, pixels);
    // Halfway something of the change shows, and it is not yet over.
    EXPECT_GT(half.new_pixels + half.other, pixels / 10);
    EXPECT_LT(half.new_pixels, pixels);
    for (const Census* c : {&start, &half, &end}) EXPECT_EQ(c->outside_changed, 0);
  }
}

TEST(LibraryEffects, PiecesAndLinesRevealMoreAsTimeGoesOn) {
  const Rect area{0, 0, kFxW - 1, kFxH - 1};
  for (fx::LibraryKind kind : {fx::LibraryKind::kBreakup, fx::LibraryKind::kCascade}) {
    int previous = -1;
    for (int step = 1; step <= 7; ++step) {
      const Census c = Frame(kind, "", area, fx::kProgressOne * step / 8);
      EXPECT_GE(c.new_pixels, previous) << static_cast<int>(kind) << " step " << step;
      previous = c.new_pixels;
    }
  }
  // The parameter string changes the look: pieces of 64 instead of 32.
  const Census small = Frame(fx::LibraryKind::kBreakup, "", area, fx::kProgressOne / 3);
  const Census large = Frame(fx::LibraryKind::kBreakup, "64", area, fx::kProgressOne / 3);
  EXPECT_NE(small.new_pixels, large.new_pixels);
  // Malformed numbers take the defaults.
  EXPECT_EQ(Frame(fx::LibraryKind::kBreakup, "x,", area, fx::kProgressOne / 3).new_pixels, small.new_pixels);
}

TEST(LibraryEffects, BuiltInNamesIgnoreCaseAndFolders) {
  EXPECT_EQ(BuiltInLibraryEffect("breakup.dll"), "breakup");
  EXPECT_EQ(BuiltInLibraryEffect("Effects\\CASCADE.DLL"), "cascade");
  EXPECT_EQ(BuiltInLibraryEffect("C:\\Game\\Whirl.Dll"), "whirl");
  EXPECT_EQ(BuiltInLibraryEffect("trvswave"), "trvswave");
  EXPECT_EQ(BuiltInLibraryEffect("plugin/snow.dll"), "snow");
  EXPECT_EQ(BuiltInLibraryEffect("snowfall.dll"), "");
}

std::vector<const ObservedEvent*> Events(EngineHarness& h, const std::string& name) {
  std::vector<const ObservedEvent*> out;
  for (const ObservedEvent& ev : h.platform().events()) {
    if (ev.name == name) out.push_back(&ev);
  }
  return out;
}

std::string Field(const ObservedEvent& ev, const std::string& key) {
  for (const EventField& f : ev.fields) {
    if (f.key != key) continue;
    if (const auto* s = std::get_if<std::string>(&f.value)) return Utf8(*s);
    if (const auto* n = std::get_if<int64_t>(&f.value)) return std::to_string(*n);
  }
  return "<none>";
}

TEST(LibraryEffects, BuiltInPlaysOverItsDurationThroughScripts) {
  EngineHarness h;
  EffectRun run = RunTransition(h, "bg \"new.bmp\",99,800,\"Effects\\BreakUp.DLL/16\"", {400});
  ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
  int news = 0, olds = 0;
  for (int y = 0; y < kFxH; ++y) {
    for (int x = 0; x < kFxW; ++x) {
      news += run.shots[0].At(x, y) == NewColour(x, y);
      olds += run.shots[0].At(x, y) == OldColour(x, y);
    }
  }
  EXPECT_GT(news, 0);
  EXPECT_GT(olds, 0);
  for (int y = 0; y < kFxH; y += 7) {
    for (int x = 0; x < kFxW; x += 7) ASSERT_EQ(run.last.At(x, y), NewColour(x, y));
  }
  const auto effects = Events(h, "effect");
  ASSERT_EQ(effects.size(), 2u);  // bg old, then the breakup
  EXPECT_EQ(Field(*effects[1], "type"), "99");
  EXPECT_EQ(Field(*effects[1], "library"), "Effects\\BreakUp.DLL");
  EXPECT_EQ(Field(*effects[1], "duration"), "800");
  EXPECT_TRUE(Events(h, "warning").empty());
}

TEST(LibraryEffects, SharedLibraryDrawsTheTransitionItself) {
  EngineHarness h({.allow_plugins = true});
  h.RawFile("plugins/flash.so", FileBytes(KV_TEST_EFFECT_LIB));
  // The library fills the rectangle with its colour, then brings in the left half of the new
  // picture 200 ms later; the engine finishes with the whole new picture.
  EffectRun run = RunTransition(h, "bg \"new.bmp\",99,400,\"Plugins\\FLASH.dll/0000ff\"", {0, 200}, "",
                                "resettimer\nbg \"old.bmp\",99,400,\"plugins\\flash.dll\"\ngettimer %1");
  ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
  const int middle = (kFxW - 1) / 2;
  for (int y = 0; y < kFxH; y += 5) {
    for (int x = 0; x < kFxW; x += 3) {
      ASSERT_EQ(run.shots[0].At(x, y), 0x0000FFu) << x << "," << y;
      ASSERT_EQ(run.shots[1].At(x, y), x <= middle ? NewColour(x, y) : 0x0000FFu) << x << "," << y;
    }
  }
  // The second transition, without a parameter, fills with black first; 400 ms and the pause.
  EXPECT_EQ(h.engine().vars.num[1], 430);
  for (int y = 0; y < kFxH; y += 7) {
    for (int x = 0; x < kFxW; x += 7) ASSERT_EQ(run.last.At(x, y), OldColour(x, y));
  }
  EXPECT_TRUE(h.engine().libraries.IsLoaded("plugins\\flash.dll"));
}

TEST(LibraryEffects, MissingLibrariesShowTheChangeAtOnceWithOneWarning) {
  EngineHarness h;
  EffectRun run = RunTransition(h, "bg \"new.bmp\",99,5000,\"nothere.dll/1,2\"", {}, "",
                                "resettimer\nbg \"old.bmp\",99,5000,\"NotHere.dll\"\ngettimer %1\n"
                                "bg \"new.bmp\",99,5000,\"\"");
  ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
  EXPECT_EQ(h.engine().vars.num[1], 0);  // instant
  for (int y = 0; y < kFxH; y += 7) {
    for (int x = 0; x < kFxW; x += 7) ASSERT_EQ(run.last.At(x, y), NewColour(x, y));
  }
  // One line for the missing library however often it is named, one for the empty name.
  const auto warnings = Events(h, "warning");
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(Field(*warnings[0], "text").find("nothere.dll"), std::string::npos);
  EXPECT_TRUE(Events(h, "messagebox").empty());
}

TEST(LibraryEffects, LibraryWithoutTheEntryIsAScriptErrorAndInstantRulesApply) {
  {
    EngineHarness h({.allow_plugins = true});
    h.RawFile("broken.so", FileBytes(KV_TEST_NOT_EFFECT_LIB));
    EffectRun run = RunTransition(h, "bg \"new.bmp\",99,400,\"broken.dll/1\"", {});
    EXPECT_EQ(run.result.outcome, EngineOutcome::kScriptError);
    EXPECT_EQ(Utf8(run.result.title), u8"エラー");
    EXPECT_EQ(Utf8(run.result.message), u8"エフェクトに指定したDLLが不正です");
  }
  // Effect speed 2, and effectcut while skipping, make type 99 instant without the library.
  for (const char* setup : {"seteffectspeed 2\n", "effectcut\n"}) {
    EngineHarness h({.allow_plugins = true});
    h.RawFile("broken.so", FileBytes(KV_TEST_NOT_EFFECT_LIB));
    if (std::string(setup) == "effectcut\n") h.Input("keydown ctrl\n");
    h.RawFile("new.bmp", Bmp24(kFxW, kFxH, NewColour));
    h.Script(std::string(";mode320\n*define\ngame\n*start\n") + setup +
             "wait 10\nresettimer\nbg \"new.bmp\",99,400,\"broken.dll/1\"\ngettimer %1\nend\n");
    RunResult r = h.Run();
    EXPECT_EQ(r.outcome, EngineOutcome::kEnded) << setup << Utf8(r.message);
    EXPECT_EQ(h.engine().vars.num[1], 0) << setup;
  }
}

TEST(Shakes, DampedShakesShiftTheDisplayAndRestoreIt) {
  struct Case {
    std::string command;
    int time_ms;
    int dx, dy;
  };
  // quakex 2 over 320 ms: frames of 10 ms; pass 0 steps by 8, so its fifth frame is 32 to the
  // right. quakey: steps of 3 x 2 = 6, the fourteenth frame is at -3 steps.
  const Case cases[] = {{"quakex 2,320", 40, 32, 0}, {"quakey 2,320", 130, 0, -18}};
  for (const Case& c : cases) {
    EngineHarness h;
    EffectRun run = RunTransition(h, "bg \"new.bmp\",1\n" + c.command, {c.time_ms});
    ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
    for (int y = 0; y < kFxH; y += 3) {
      for (int x = 0; x < kFxW; x += 3) {
        const int fx = x - c.dx, fy = y - c.dy;
        const uint32_t want = fx < 0 || fx >= kFxW || fy < 0 || fy >= kFxH ? 0u : NewColour(fx, fy);
        ASSERT_EQ(run.shots[0].At(x, y), want) << c.command << " at " << x << "," << y;
        ASSERT_EQ(run.last.At(x, y), NewColour(x, y)) << c.command << " after";
      }
    }
  }
}

TEST(Shakes, QuakeTakesItsFramesAndRestoresTheDisplayExactly) {
  EngineHarness h;
  EffectRun run = RunTransition(h, "bg \"new.bmp\",1\nresettimer\nquake 5,1000\ngettimer %1\nquakex 0,500", {});
  ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
  EXPECT_EQ(h.engine().vars.num[1], 1000);  // ten frames of 100 ms
  for (int y = 0; y < kFxH; ++y) {
    for (int x = 0; x < kFxW; ++x) ASSERT_EQ(run.last.At(x, y), NewColour(x, y));
  }
  EXPECT_EQ(Events(h, "shake").size(), 2u);
}

TEST(Shakes, FlushoutZoomsIntoWhite) {
  for (const char* command : {"flushout 270", "yugami 270"}) {
    EngineHarness h;
    // The first frame zooms into the middle three quarters and brightens it by 32, a quarter
    // over the picture that was there.
    EffectRun run = RunTransition(h, std::string("bg \"new.bmp\",1\nresettimer\n") + command + "\ngettimer %1", {0});
    ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
    EXPECT_EQ(h.engine().vars.num[1], 280);                // 28 frames (i = 4 ... 31) of 270 / 27 ms
    const int sx = 160 - 480 / 4 / 1, sy = 120 - 360 / 4;  // (w/2 - (3w/2)/4, h/2 - (3h/2)/4)
    for (int y = 0; y < kFxH; y += 11) {
      for (int x = 0; x < kFxW; x += 13) {
        const uint32_t zoomed = NewColour(sx + x * 240 / 320, sy + y * 180 / 240);
        uint32_t bright = 0;
        for (int ch = 0; ch < 3; ++ch) bright |= std::min<uint32_t>(255, (zoomed >> (8 * ch) & 0xFF) + 32) << (8 * ch);
        ASSERT_EQ(run.shots[0].At(x, y), Blend(bright, NewColour(x, y), 64)) << command << " " << x << "," << y;
        ASSERT_EQ(run.last.At(x, y), 0xFFFFFFu);
      }
    }
    EXPECT_EQ(h.engine().scene.background_name, "white");
  }
}

}  // namespace
}  // namespace kv::testing
