// Plug-ins loaded by name from the game folder: the example general plug-in (exec_dll) and the
// rain layer (setlayer, layermessage), both calling back into the engine through its exports.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "plugin/plugin_host.h"
#include "plugin/plugin_state.h"
#include "support/engine_fixture.h"
#include "support/file_bytes.h"
#include "support/picture_bytes.h"

namespace kv::testing {
namespace {

// The frame is bottom-up 24-bit BGR: row f.height-1-y holds game row y, with blue, green and red
// bytes. The result is packed as 0xRRGGBB.
uint32_t At(const FrameView& f, int x, int y) {
  const uint8_t* p = f.pixels + static_cast<size_t>(f.height - 1 - y) * static_cast<size_t>(f.stride) + x * 3;
  return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
}

// The harness allows plug-ins. The files are .so while scripts name them as .dll, in any letter
// case and with backslashes.
struct PluginRun {
  EngineHarness h{{.allow_plugins = true}};
  PluginRun() {
    h.RawFile("example.so", FileBytes(KV_EXAMPLE_PLUGIN));
    h.RawFile("plugins/rain.so", FileBytes(KV_RAIN_PLUGIN));
  }
  RunResult Run(const std::string& define, const std::string& body) {
    // ";mode320" gives the 320x240 screen that the "screen" call reports as 320*10000+240.
    h.Script(";mode320\n*define\n" + define + "\ngame\n*start\n" + body + "\nend\n");
    return h.Run();
  }
  int32_t Num(int n) { return h.engine().vars.num[static_cast<size_t>(n)]; }
  std::string Str(int n) { return Utf8(h.engine().vars.str[static_cast<size_t>(n)]); }
  // Counts the "warning" events the run recorded.
  int Warnings() {
    int n = 0;
    for (const auto& name : h.EventNames()) n += name == "warning";
    return n;
  }
};

TEST(GeneralPlugin, FoundByScriptNameAndAnswersThroughGetret) {
  PluginRun r;
  r.h.RawFile("p.bmp", Bmp24(4, 3, [](int x, int y) { return x == 0 && y == 0 ? 0x336699u : 0u; }));
  RunResult result = r.Run("",
                           "mov %5,40\nitoa $9,%5\nexec_dll \"Example.DLL/add \"+$9+\" 2\"\ngetret %0\n"
                           "exec_dll \"plugin\\EXAMPLE.dll/upper abc\"\ngetret $1\n"
                           "exec_dll \"example.dll/picture p.bmp\"\ngetret %2\ngetret $2\n"
                           "lsp 7,\":a/3,100,0;p.bmp\",0,0\nexec_dll \"example.dll/sprite 7\"\ngetret %3\ngetret $3\n"
                           "exec_dll \"example.dll/screen\"\ngetret %4\n"
                           "exec_dll \"example.dll/unknown\"\ngetret %6");
  ASSERT_EQ(result.outcome, EngineOutcome::kEnded) << Utf8(result.message);
  // "add 40 2", built from %5 through itoa, answers 42.
  EXPECT_EQ(r.Num(0), 42);
  EXPECT_EQ(r.Str(1), "ABC");
  // The example plug-in packs a picture's size as width*10000+height: 4x3 gives 40003. It gives
  // the top-left colour as "#RRGGBB".
  EXPECT_EQ(r.Num(2), 40003);
  EXPECT_EQ(r.Str(2), "#336699");
  EXPECT_EQ(r.Num(3), 0 * 10000 + 3);  // 4 / 3 cells = 1 pixel, halved for the mask: 0 wide
  EXPECT_EQ(r.Str(3), "cells=3");
  EXPECT_EQ(r.Num(4), 320 * 10000 + 240);
  // The example plug-in answers an unknown command with -1.
  EXPECT_EQ(r.Num(6), -1);
  // The library stays loaded after exec_dll returns.
  EXPECT_TRUE(r.h.engine().libraries.IsLoaded("example.dll"));
  EXPECT_EQ(r.Warnings(), 0);
}

TEST(GeneralPlugin, ResultOneRepaintsFromTheDisplayBuffer) {
  PluginRun r;
  ASSERT_EQ(r.Run("", "exec_dll \"example.dll/fill 1 2 3\"").outcome, EngineOutcome::kEnded);
  // "fill 1 2 3" paints the display buffer and returns 1. That makes the engine repaint, so the
  // shown frame carries 0x010203.
  EXPECT_EQ(At(r.h.platform().LastFrame(), 100, 100), 0x010203u);
}

// No exported function runs a script line; the nearest is KvanDoEvents, through which the
// engine handles the window while a plug-in works. A close confirmed meanwhile reaches the
// plug-in as KvanDoEvents' result, and the engine ends once the plug-in has returned.
TEST(GeneralPlugin, KvanDoEventsHandsTheWindowToTheEngineAndReportsAConfirmedClose) {
  PluginRun r;
  // A window close request, then "yes" to the confirmation box the engine shows.
  r.h.Input("close\nanswer yes\n");
  // The plug-in is asked to call KvanDoEvents up to 100000 times. The mov after it shows whether
  // the script went on.
  RunResult result = r.Run("", "exec_dll \"example.dll/events 100000\"\nmov %9,1");
  EXPECT_EQ(result.outcome, EngineOutcome::kEnded) << Utf8(result.message);
  EXPECT_EQ(r.h.EventField("messagebox", "answer"), "yes");
  const DynamicLibrary* example = r.h.engine().libraries.Get(r.h.engine(), "example.dll");
  ASSERT_NE(example, nullptr);
  // ExampleEventsSeen packs the number of KvanDoEvents calls times 10 plus 1 if a close was
  // reported, as the checks below read it.
  auto seen = reinterpret_cast<int (*)()>(example->Symbol("ExampleEventsSeen"));
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen() % 10, 1);       // the plug-in saw the close
  EXPECT_LT(seen() / 10, 100000);  // and stopped at once
  EXPECT_EQ(r.Num(9), 0);          // the script did not go on
  // call_depth back at 0 shows the engine left the plug-in call before ending.
  EXPECT_EQ(r.h.engine().plugins->call_depth, 0);
}

TEST(GeneralPlugin, ScriptErrorInsideACallbackArrivesAfterThePluginReturns) {
  PluginRun r;
  // The callback's picture load fails inside the plug-in. The script error is held until the
  // plug-in returns, and the mov never runs.
  RunResult result = r.Run("", "exec_dll \"example.dll/picture missing.bmp\"\nmov %9,1");
  EXPECT_EQ(result.outcome, EngineOutcome::kScriptError);
  EXPECT_EQ(r.Num(9), 0);
  EXPECT_EQ(r.h.engine().plugins->call_depth, 0);
  // pending is cleared once the held error has been raised.
  EXPECT_FALSE(r.h.engine().plugins->pending);
}

TEST(GeneralPlugin, MissingOrBrokenLibrariesAreTheEntryError) {
  struct Case {
    const char* name;
    const char* script;
    int warnings;
  };
  // Every case ends with the same entry error. Only the rain library loads, since it is a real
  // library, so it warns nothing: it has no exec_dll entry. The other three fail to load and warn
  // once each.
  const Case cases[] = {
      {"missing", "exec_dll \"nothere.dll/x\"", 1},
      {"not a library", "exec_dll \"bogus.dll\"", 1},
      {"no entry point", "exec_dll \"plugins\\rain.dll/x\"", 0},
      {"windows only path", "exec_dll \"C:\\Windows\\system32\\user32.dll/x\"", 1},
  };
  for (const Case& c : cases) {
    PluginRun r;
    // A .so file that holds plain text, for the "not a library" case.
    r.h.RawFile("bogus.so", "this is not a shared library");
    RunResult result = r.Run("", c.script);
    EXPECT_EQ(result.outcome, EngineOutcome::kScriptError) << c.name;
    EXPECT_EQ(Utf8(result.message), "exec_dllへのDLL指定が不正です") << c.name;
    EXPECT_EQ(r.Warnings(), c.warnings) << c.name;
  }
}

TEST(LayerPlugin, DrawsInItsSpritesPlaceAndAnswersMessages) {
  PluginRun r;
  // Sprite 10 shows layer 3 through "*3". Layer 3 answers "drops 5" with 5 and "falling", and
  // "stop" with "stopped".
  RunResult result = r.Run("setlayer 3,30,\"plugins\\rain.dll/200 7\"",
                           "bg #000000,1\nlsp 10,\"*3\"\nprint 1\nwait 200\n"
                           "layermessage 3,\"drops 5\"\ngetret %1\ngetret $1\n"
                           "layermessage 3,\"stop\"\ngetret $2\nwait 100");
  ASSERT_EQ(result.outcome, EngineOutcome::kEnded) << Utf8(result.message);
  EXPECT_EQ(r.Num(1), 5);
  EXPECT_EQ(r.Str(1), "falling");
  EXPECT_EQ(r.Str(2), "stopped");
  // The rain blends pale blue into the black background (again where streaks cross), and
  // nothing else: each pixel is black or one of the repeated blends.
  std::vector<uint32_t> blends = {0};
  // Each entry averages the previous colour with (192,224,255). Starting from black, the first is
  // 0x60707F, and six blends follow black in all. A pixel may only be black or one of these.
  for (int k = 0; k < 6; ++k) {
    const uint32_t c = blends.back();
    blends.push_back(((c >> 16) + 192) / 2 << 16 | ((c >> 8 & 0xFF) + 224) / 2 << 8 | ((c & 0xFF) + 255) / 2);
  }
  const FrameView f = r.h.platform().LastFrame();
  int wet = 0;
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      const uint32_t c = At(f, x, y);
      wet += c != 0;
      EXPECT_NE(std::find(blends.begin(), blends.end(), c), blends.end()) << x << "," << y << ": " << c;
    }
  }
  // At least 101 pixels are lit and at most 200*12.
  EXPECT_GT(wet, 100);
  EXPECT_LE(wet, 200 * 12);
}

TEST(LayerPlugin, TimerMovesTheRainOnlyWhileItsSpriteIsShown) {
  // Each body gets a fresh run, and the whole last frame is copied as bytes for comparison.
  auto frame_after = [](const std::string& body) {
    PluginRun r;
    r.Run("setlayer 0,30,\"plugins\\rain.dll/100 3\"", "bg #000000,1\n" + body);
    const FrameView f = r.h.platform().LastFrame();
    return std::vector<uint8_t>(f.pixels, f.pixels + static_cast<size_t>(f.stride) * static_cast<size_t>(f.height));
  };
  const auto early = frame_after("lsp 0,\"*0\"\nprint 1\nwait 10");
  const auto later = frame_after("lsp 0,\"*0\"\nprint 1\nwait 300");
  const auto hidden = frame_after("lsp 0,\"*0\"\nvsp 0,0\nprint 1\nwait 300");
  // Between 10 ms and 300 ms the layer's timer has moved the rain.
  EXPECT_NE(early, later);
  // With sprite 0 hidden through vsp, the frame stays wholly black, so the layer is not drawn.
  EXPECT_TRUE(std::all_of(hidden.begin(), hidden.end(), [](uint8_t b) { return b == 0; }));
}

TEST(LayerPlugin, FinalizeRunsOnceWhenTheEngineEnds) {
  // The run ends either normally or by a script error: a goto to an undefined label. Finalize must
  // run exactly once in both cases.
  for (const char* ending : {"end", "goto *nowhere"}) {
    PluginRun r;
    r.Run("setlayer 31,0,\"plugins\\rain.dll/1 1\"", ending);
    const DynamicLibrary* rain = r.h.engine().libraries.Get(r.h.engine(), "plugins\\rain.dll");
    ASSERT_NE(rain, nullptr);
    auto calls = reinterpret_cast<int (*)()>(rain->Symbol("RainFinalizeCalls"));
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls(), 1) << ending;
  }
}

TEST(LayerPlugin, LayerNumbersAndMissingMessageFunctions) {
  struct Case {
    std::string define, body, message;
  };
  // Layer numbers 32, -1 and 40 are refused as invalid. A layer with nothing set, or one holding a
  // library without a message function, gives the "no message function" error instead.
  const Case cases[] = {
      {"setlayer 32,0,\"plugins\\rain.dll\"", "", "レイヤ番号が不正です"},
      {"setlayer -1,0,\"plugins\\rain.dll\"", "", "レイヤ番号が不正です"},
      {"", "layermessage 40,\"x\"", "レイヤ番号が不正です"},
      {"", "layermessage 2,\"x\"", "そのレイヤにはメッセージ関数がありません。"},
      {"setlayer 2,0,\"example.dll\"", "layermessage 2,\"x\"", "そのレイヤにはメッセージ関数がありません。"},
  };
  for (const Case& c : cases) {
    PluginRun r;
    RunResult result = r.Run(c.define, c.body);
    EXPECT_EQ(result.outcome, EngineOutcome::kScriptError) << c.define << c.body;
    EXPECT_EQ(Utf8(result.message), c.message);
  }
}

TEST(PluginHost, CallbacksWithoutARunningEngineDoNothing) {
  // No engine is running outside a harness run, so each callback must leave its outputs alone or
  // clear them.
  ASSERT_EQ(PluginHostEngine(), nullptr);
  int w = -1, h = -1;
  EXPECT_EQ(KvanGetWindowSize(&w, &h), 0);
  EXPECT_EQ(w, -1);
  // The fields start non-zero and bits points at w, so the checks below show AllocDIB reset width
  // and bits.
  DibInfo info{1, 1, 1, &w};
  AllocDIB(&info, "x.bmp");
  EXPECT_EQ(info.width, 0);
  EXPECT_EQ(info.bits, nullptr);
  EXPECT_EQ(KvanGetDestDC(), nullptr);
}

}  // namespace
}  // namespace kv::testing
