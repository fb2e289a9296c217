// One page of real text through the whole pipeline (layout, FreeType glyphs from the bundled
// IPA fonts, the 3x3 filter, shadows, ruby, colours, the window tint and the compositor),
// compared with a reviewed screenshot. Glyph outlines may move by a pixel between FreeType
// releases, so the comparison allows small differences on a few pixels; a broken filter,
// blend, layout or font choice changes far more.
// To renew the screenshot after an intended change: KV_UPDATE_GOLDEN=1 kestrovan_tests
//   --gtest_filter=GoldenPage.*   (then look at tests/golden/text_page.png before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "graphics/image_codecs.h"
#include "platform/frame_writer.h"
#include "support/engine_fixture.h"

namespace kv::testing {
namespace {

constexpr const char* kGolden = KV_SOURCE_DIR "/tests/golden/text_page.png";

TEST(GoldenPage, APageOfTextMatchesTheReviewedScreenshot) {
  EngineHarness h;
  h.Script(
      "*define\ngame\n*start\n"
      "bg #306090,1\n"
      "setwindow 20,20,22,6,26,26,0,14,0,1,1,#808080,8,8,631,300\n"
      "rubyon\n"
      u8"　「(吾輩/わがはい)は#ffd080猫#ffffffである。名前はまだ無い。」\n"
      u8"どこで生れたかとんと(見当/けんとう)がつかぬ。何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。\n"
      u8"　Kestrovan:　ABC abc 0123 ｱｲｳｴ\\\n"
      "end\n");
  h.Input("wait 100\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kStalled) << Utf8(r.message);  // waiting at the page's end

  const FrameView frame = h.platform().LastFrame();
  if (std::getenv("KV_UPDATE_GOLDEN") != nullptr) {
    std::string error;
    ASSERT_TRUE(WriteFrameFile(kGolden, frame, &error)) << error;
    GTEST_SKIP() << "wrote " << kGolden;
  }
  std::ifstream in(kGolden, std::ios::binary);
  ASSERT_TRUE(in) << "missing " << kGolden;
  std::stringstream bytes;
  bytes << in.rdbuf();
  DecodedPicture golden;
  ASSERT_TRUE(DecodePng(bytes.str(), golden));
  ASSERT_EQ(golden.bitmap.width, frame.width);
  ASSERT_EQ(golden.bitmap.height, frame.height);

  int differing = 0, worst = 0, text_pixels = 0;
  for (int y = 0; y < frame.height; ++y) {
    // Both are bottom-up rows of blue, green, red.
    const uint8_t* want = golden.bitmap.Row(y);
    const uint8_t* got = frame.pixels + static_cast<size_t>(frame.height - 1 - y) * frame.stride;
    for (int x = 0; x < frame.width * 3; ++x) {
      const int d = std::abs(int{want[x]} - int{got[x]});
      worst = std::max(worst, d);
      if (d > 24) ++differing;
    }
    for (int x = 0; x < frame.width; ++x) text_pixels += want[x * 3 + 2] > 200 && want[x * 3] > 200;
  }
  EXPECT_GT(text_pixels, 3000);  // the reviewed page does hold text
  EXPECT_LE(differing, 600) << "worst channel difference " << worst;
}

}  // namespace
}  // namespace kv::testing
