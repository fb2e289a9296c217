// Extended sprites through scripts: frames compared pixel by pixel with the transformed picture
// worked out here. Screens are 320 x 240.
#include <gtest/gtest.h>

#include "common/format.h"
#include "common/messages.h"
#include "support/engine_fixture.h"
#include "support/picture_bytes.h"

namespace kv::testing {
namespace {

// A 4 x 2 picture whose every pixel has its own colour: 0x10 * (column + 1) red, row as green.
uint32_t Source(int x, int y) { return static_cast<uint32_t>((0x10 * (x + 1)) << 16 | (0x40 * (y + 1)) << 8); }

struct Screen {
  EngineHarness h;
  RunResult Run(const std::string& body) {
    h.RawFile("p.bmp", Bmp24(4, 2, Source));
    h.RawFile("red.bmp", Bmp24(6, 6, [](int, int) { return 0xFF0000u; }));
    h.RawFile("blue.bmp", Bmp24(6, 6, [](int, int) { return 0x0000FFu; }));
    h.RawFile("green.bmp", Bmp24(6, 6, [](int, int) { return 0x00FF00u; }));
    h.RawFile("grey.bmp", Bmp24(6, 6, [](int, int) { return 0x202020u; }));
    h.Script(";mode320\n*define\ngame\n*start\n" + body + "\nend\n");
    return h.Run();
  }
  uint32_t At(int x, int y) { return FramePixel(h.platform().LastFrame(), x, y); }
  // The w x h screen area from (left, top) as the picture pixel each screen pixel shows.
  void ExpectArea(int left, int top, int w, int h, const std::function<uint32_t(int, int)>& expected) {
    for (int y = -1; y <= h; ++y) {
      for (int x = -1; x <= w; ++x) {
        const bool inside = x >= 0 && y >= 0 && x < w && y < h;
        EXPECT_EQ(At(left + x, top + y), inside ? expected(x, y) : 0u) << "at " << left + x << "," << top + y;
      }
    }
  }
};

TEST(ExtendedSprites, ScaleAndQuarterTurnsMapEveryPixelAboutTheCentre) {
  {
    Screen s;  // unscaled: the 4 x 2 picture's centre lands on (100, 100)
    ASSERT_EQ(s.Run("lsp2 1,\":c;p.bmp\",100,100,100,100,0\nprint 1").outcome, EngineOutcome::kEnded);
    s.ExpectArea(98, 99, 4, 2, Source);
  }
  {
    Screen s;  // 200 % both ways: every pixel becomes 2 x 2, still centred
    ASSERT_EQ(s.Run("lsp2 1,\":c;p.bmp\",100,100,200,200,0\nprint 1").outcome, EngineOutcome::kEnded);
    s.ExpectArea(96, 98, 8, 4, [](int x, int y) { return Source(x / 2, y / 2); });
  }
  {
    Screen s;  // a quarter turn counter-clockwise: 2 wide, 4 high, the top row on the left
    ASSERT_EQ(s.Run("lsp2 1,\":c;p.bmp\",100,100,100,100,90\nprint 1").outcome, EngineOutcome::kEnded);
    s.ExpectArea(99, 98, 2, 4, [](int x, int y) { return Source(3 - y, x); });
  }
  {
    Screen s;  // a negative width mirrors left and right; -90 is three quarter turns
    ASSERT_EQ(s.Run("lsp2 1,\":c;p.bmp\",100,100,-100,100,0\nlsp2 2,\":c;p.bmp\",200,100,100,100,-90\nprint 1").outcome,
              EngineOutcome::kEnded);
    s.ExpectArea(98, 99, 4, 2, [](int x, int y) { return Source(3 - x, y); });
    s.ExpectArea(199, 98, 2, 4, [](int x, int y) { return Source(y, 1 - x); });
  }
}

TEST(ExtendedSprites, DrawnInFrontOfSpritesLowerSlotsFirstAndOnlyAtPrint) {
  Screen s;
  // Ordinary sprite 0 (the front-most) and two extended sprites over one another.
  ASSERT_EQ(s.Run("bg white,1\n"
                  "lsp 0,\":c;green.bmp\",10,10\n"
                  "lsp2 2,\":c;blue.bmp\",16,16,100,100,0\n"
                  "lsp2 1,\":c;red.bmp\",19,16,100,100,0\n")
                .outcome,
            EngineOutcome::kEnded);
  EXPECT_EQ(s.At(11, 11), 0xFFFFFFu);  // nothing shows before a print
  Screen p;
  ASSERT_EQ(p.Run("bg white,1\n"
                  "lsp 0,\":c;green.bmp\",10,10\n"
                  "lsp2 2,\":c;blue.bmp\",16,16,100,100,0\n"
                  "lsp2 1,\":c;red.bmp\",19,16,100,100,0\nprint 1")
                .outcome,
            EngineOutcome::kEnded);
  EXPECT_EQ(p.At(11, 11), 0x00FF00u);  // the ordinary sprite where nothing covers it
  EXPECT_EQ(p.At(14, 14), 0x0000FFu);  // slot 2 over the ordinary sprite
  EXPECT_EQ(p.At(17, 14), 0xFF0000u);  // slot 1 over slot 2
}

TEST(ExtendedSprites, OpacityAndTheAddingAndSubtractingForms) {
  Screen s;
  ASSERT_EQ(s.Run("bg white,1\n"
                  "lsp2 1,\":c;red.bmp\",20,20,100,100,0,128\n"
                  "lsp2add 2,\":c;grey.bmp\",60,20,100,100,0\n"
                  "lsp2sub 3,\":c;grey.bmp\",100,20,100,100,0\n"
                  "lsp2 4,\":c;p.bmp\",140,20,100,100,0,0\nprint 1")
                .outcome,
            EngineOutcome::kEnded);
  // red at 128 of 255 over white: 255*128/255 + 255*127/255 = 128 + 127 per channel that has it
  EXPECT_EQ(s.At(20, 20), 0xFF7F7Fu);
  EXPECT_EQ(s.At(60, 20), 0xFFFFFFu);  // adding saturates
  EXPECT_EQ(s.At(100, 20), 0xDFDFDFu);
  EXPECT_EQ(s.At(140, 20), 0xFFFFFFu);  // opacity 0 shows nothing
  Screen g;
  ASSERT_EQ(g.Run("bg #404040,1\nlsp2add 2,\":c;grey.bmp\",60,20,100,100,0\n"
                  "lsp2sub 3,\":c;grey.bmp\",100,20,100,100,0\nprint 1")
                .outcome,
            EngineOutcome::kEnded);
  EXPECT_EQ(g.At(60, 20), 0x606060u);
  EXPECT_EQ(g.At(100, 20), 0x202020u);
}

TEST(ExtendedSprites, MovingHidingAndFreeing) {
  Screen s;
  ASSERT_EQ(s.Run("lsp2 1,\":c;p.bmp\",1000,1000,0,0,0\n"
                  "amsp2 1,100,100,100,100,0\n"
                  "msp2 1,10,0,100,100,0,-55\n"  // to (110, 100) at 200 %, opacity 200
                  "lsp2 2,\":c;red.bmp\",50,50,100,100,0\nvsp2 2,0\n"
                  "lsp2 3,\":c;red.bmp\",250,50,100,100,0\nlsp2 4,\":c;red.bmp\",250,150,100,100,0\n"
                  "csp2 3\ncsp2 9\nprint 1")
                .outcome,
            EngineOutcome::kEnded);
  const ExtendedSprite& moved = s.h.engine().scene.extended[1];
  EXPECT_EQ(moved.cx, 110);
  EXPECT_EQ(moved.scale_x, 200);
  EXPECT_EQ(moved.opacity, 200);
  // Picture pixel (2, 1) at 200 of 255 over black: red 0x30 and green 0x80 scaled down.
  EXPECT_EQ(s.At(110, 101), (0x30u * 200 / 255) << 16 | (0x80u * 200 / 255) << 8);
  EXPECT_EQ(s.At(50, 50), 0u);           // hidden
  EXPECT_EQ(s.At(250, 50), 0u);          // freed
  EXPECT_EQ(s.At(250, 150), 0xFF0000u);  // untouched

  Screen all;
  ASSERT_EQ(all.Run("lsp2 3,\":c;red.bmp\",250,50,100,100,0\nlsp2 200,\":c;red.bmp\",250,150,100,100,0\n"
                    "print 1\ncsp2 -1\nprint 1")
                .outcome,
            EngineOutcome::kEnded);
  EXPECT_EQ(all.At(250, 50), 0u);
  EXPECT_EQ(all.At(250, 150), 0u);
}

TEST(ExtendedSprites, Errors) {
  struct Case {
    const char* script;
    std::string message;
  };
  const Case cases[] = {
      {"amsp2 5,1,1,100,100,0", FormatMessage(msg::kMsgUndefinedSprite, {"5"})},
      {"msp2 5,1,1,100,100,0", FormatMessage(msg::kMsgUndefinedSprite, {"5"})},
      {"lsp2 256,\"p.bmp\",1,1,100,100,0", FormatMessage(msg::kMsgExtendedSpriteNumberRange, {"256"})},
      {"vsp2 -1,1", FormatMessage(msg::kMsgExtendedSpriteNumberRange, {"-1"})},
      {"lsp2 1,2,1,1,100,100,0", std::string(msg::kMsgStringExpected)},
  };
  for (const Case& c : cases) {
    Screen s;
    const RunResult r = s.Run(c.script);
    EXPECT_EQ(r.outcome, EngineOutcome::kScriptError) << c.script;
    EXPECT_EQ(Utf8(r.message), Utf8(c.message)) << c.script;
  }
}

}  // namespace
}  // namespace kv::testing
