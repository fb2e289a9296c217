// Buttons through scripts on a 320 x 240 screen: every kind hit at its rectangle, hover looks
// as pixels, the result codes of keys, wheel and time-outs, extended-button strings, and the
// transcript and --auto behaviour of button waits.
#include "graphics/buttons.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"
#include "support/picture_bytes.h"

namespace kv::testing {
namespace {

// Runs scripts through a headless engine on a 320 x 240 screen and checks button behaviour through
// result variables, pixels of the last frame, sprite state and the event transcript. Each Game
// writes the test pictures, wraps a script body between a fixed header and an end, feeds the
// scripted input and runs it to an outcome. Num, At and Transcript then read the results.
// Table-driven tests make a fresh Game per case, so no button table, timer or sprite carries over
// between cases. The error tests call RunScript without pictures, and the transparency test calls
// IsTransparentAt directly on images it builds.
constexpr uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kGrey = 0x808080, kWhite = 0xffffff;

// The coordinates are ignored, so every pixel of the picture gets colour c.
PixelFn Fill(uint32_t c) {
  return [c](int, int) { return c; };
}

// Two cells of 10 x 10: red, then green.
std::string TwoCells() {
  // The scripts' ":c/2,0,3;" prefix splits this 20-wide picture into two 10 x 10 cells, so a
  // sprite shows red in cell 0 and green in cell 1, which is how the hover tests tell the cells
  // apart.
  return Bmp24(20, 10, [](int x, int) { return x < 10 ? kRed : kGreen; });
}

// Wraps one harness for one script run. The constructor writes three pictures before any script
// runs, so every script can load them by name.
struct Game {
  // Options pass straight to the harness; the auto tests use this to turn on auto_answer.
  explicit Game(HeadlessOptions options = {}) : h(options) {
    h.RawFile("b.bmp", TwoCells());
    h.RawFile("one.bmp", Bmp24(10, 10, Fill(kBlue)));
    // The `btn` picture: its region at (0, 0) is grey, at (20, 0) blue.
    h.RawFile("pic.bmp", Bmp24(40, 10, [](int x, int) { return x < 20 ? kGrey : kBlue; }));
  }
  // The header selects the 320 x 240 mode and leaves *define with only game, so the body runs from
  // *start, and the appended end makes a script that falls through finish with kEnded. Input is
  // only queued when given, so a run without input must be ended by a time-out or an auto answer,
  // or it stalls.
  RunResult Run(const std::string& body, const std::string& input = "") {
    h.Script(";mode320\n*define\ngame\n*start\n" + body + "\nend\n");
    if (!input.empty()) h.Input(input);
    return h.Run();
  }
  // Reads numeric variable %n after the run, where the waits stored their results.
  int32_t Num(int n) { return h.Num(n); }
  // Reads the last frame the platform presented, so it shows the screen as it stood when the
  // script ended.
  uint32_t At(int x, int y) { return FramePixel(h.platform().LastFrame(), x, y); }
  // Returns the n-th transcript event of that name as one JSON line.
  std::string Transcript(const std::string& name, int n = 0) { return h.EventJson(name, n); }
  EngineHarness h;
};

// Sprite 1 at (10, 20), 10 x 10; each kind of button over it or at (50, 60).
TEST(Buttons, EachKindIsHitInsideAndOnItsEdgesOnly) {
  struct Kind {
    const char* name;
    const char* define;
  };
  // Every kind except btn puts button 7 on sprite 1, which shows a 10 x 10 cell at (10, 20); btn
  // defines the same rectangle directly, taking its picture from pic.bmp at (0, 0).
  const Kind kinds[] = {
      {"spbtn", "lsp 1,\":c/2,0,3;b.bmp\",10,20\nspbtn 1,7"},
      {"existspbtn", "lsp 1,\":c/2,0,3;b.bmp\",10,20\nexistspbtn 1,7"},
      {"cellcheckspbtn", "lsp 1,\":c/2,0,3;b.bmp\",10,20\ncellcheckspbtn 1,7"},
      {"spbtn2", "lsp 1,\":c/2,0,3;b.bmp\",10,20\nspbtn2 1,7"},
      {"exbtn", "lsp 1,\":c/2,0,3;b.bmp\",10,20\nexbtn 1,7,\"\""},
      {"cellcheckexbtn", "lsp 1,\":c/2,0,3;b.bmp\",10,20\ncellcheckexbtn 1,7,\"\""},
      {"btn", "btndef \"pic.bmp\"\nbtn 7,10,20,10,10,0,0"},
  };
  struct Point {
    int x, y;
    int32_t expected;
  };
  // Inside, the top-left corner, the bottom-right corner (10 + 10 - 1 = 19, 20 + 10 - 1 = 29),
  // then one pixel past each edge: right, left, bottom, top. An expected 0 means the wait ended
  // without a button.
  const Point points[] = {{15, 25, 7}, {10, 20, 7}, {19, 29, 7}, {20, 25, 0}, {9, 25, 0}, {15, 30, 0}, {15, 19, 0}};
  for (const Kind& k : kinds) {
    for (const Point& p : points) {
      // A fresh game per point keeps definitions from piling up across runs.
      Game g;
      RunResult r =
          g.Run(std::string(k.define) + "\nbtnwait2 %0", "click " + std::to_string(p.x) + " " + std::to_string(p.y));
      // The kind and the script position go into the message, so the first run that does not end
      // names its case.
      ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << k.name << r.where << Utf8(r.message);
      EXPECT_EQ(g.Num(0), p.expected) << k.name << " at " << p.x << "," << p.y;
    }
  }
}

TEST(Buttons, DefinitionsThatAreSkippedReplacedOrDropped) {
  struct Case {
    const char* body;
    int32_t expected;  // clicking (15, 25)
  };
  // Each case runs alone on a 10 x 10 sprite at (10, 20) and clicks (15, 25); an expected 0 means
  // no button answered there.
  const Case cases[] = {
      {"spbtn 1,7", 0},                                                                // no picture: no button
      {"lsp 1,\"one.bmp\",10,20\ncellcheckspbtn 1,7", 0},                              // a single cell
      {"lsp 1,\"one.bmp\",10,20\ncellcheckexbtn 1,7,\"\"", 0},                         // likewise
      {"lsp 1,\"one.bmp\",10,20\nspbtn 1,7\nspbtn 1,8", 8},                            // the later definition wins
      {"lsp 1,\"one.bmp\",10,20\nspbtn 1,7\nspbtn2 1,7\nmsp 1,100,0\nspbtn2 1,7", 0},  // moved away
      {"lsp 1,\"one.bmp\",10,20\nspbtn 1,7\nspbtn 1,8\nbtncancel 1", 7},
      {"lsp 1,\"one.bmp\",10,20\nspbtn 1,7\nbtncancel 5", 0},
      {"lsp 1,\"one.bmp\",10,20\nspbtn 1,7\ndelbtn 7", 0},
      {"lsp 1,\"one.bmp\",10,20\nspbtn 1,7\nbtndef clear", 0},
  };
  for (const Case& c : cases) {
    Game g;
    RunResult r = g.Run(std::string(c.body) + "\nbtnwait2 %0", "click 15 25");
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << c.body << Utf8(r.message);
    EXPECT_EQ(g.Num(0), c.expected) << c.body;
  }
}

// The first click at (200, 200) hits nothing and returns 0 but keeps the table, so the second
// click still finds button 7. Only after that hit does the third click at the same spot find no
// button.
TEST(Buttons, BtnwaitForgetsItsButtonsOnlyAfterAButtonWasClicked) {
  Game g;
  RunResult r = g.Run(
      "lsp 1,\"one.bmp\",10,20\nspbtn 1,7\n"
      "btnwait %0\nbtnwait %1\nbtnwait %2",
      "click 200 200\nclick 15 25\nclick 15 25");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_EQ(g.Num(0), 0);
  EXPECT_EQ(g.Num(1), 7);
  EXPECT_EQ(g.Num(2), 0);  // the table was emptied by the result 7
}

TEST(Buttons, HoverShowsTheSecondCellOrTheButtonPictureAndMovingOffPutsItBack) {
  // The white background shows where a picture is absent. Button 2 covers (50, 60) to (69, 69) and
  // takes pic.bmp's region at (20, 0). Hovering alone never ends a wait, so btntime 50 ends each
  // run, and the result is -2, the time-out code.
  const std::string define =
      "bg #ffffff,1\nbtndef \"pic.bmp\"\nlsp 1,\":c/2,0,3;b.bmp\",10,20\nspbtn 1,1\n"
      "btn 2,50,60,20,10,20,0\nbtntime 50\nbtnwait2 %0";
  {
    Game g;
    RunResult r = g.Run(define, "move 15 25");
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
    // Only the pointer moved, so the 50 ms time-out ended the wait.
    EXPECT_EQ(g.Num(0), -2);
    EXPECT_EQ(g.At(10, 20), kGreen);
    EXPECT_EQ(g.At(19, 29), kGreen);
    // Just right of the sprite, and on button 2, which is not hovered and so shows no picture.
    EXPECT_EQ(g.At(20, 29), kWhite);
    EXPECT_EQ(g.At(55, 65), kWhite);
  }
  {
    Game g;
    // Moving from sprite 1 onto button 2 must restore the sprite's cell and draw the button's
    // region instead.
    RunResult r = g.Run(define, "move 15 25\nmove 55 65");
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
    EXPECT_EQ(g.At(10, 20), kRed);  // back to cell 0
    EXPECT_EQ(g.h.engine().scene.sprites[1].image.cell, 0);
    EXPECT_EQ(g.At(50, 60), kBlue);  // the picture's region at (20, 0)
    EXPECT_EQ(g.At(69, 69), kBlue);
    EXPECT_EQ(g.At(70, 65), kWhite);
    EXPECT_EQ(g.At(55, 70), kWhite);
  }
  {
    Game g;
    // Leaving button 2 for an empty spot must take its picture away again.
    RunResult r = g.Run(define, "move 55 65\nmove 100 100");
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
    EXPECT_EQ(g.At(55, 65), kWhite);  // the scene again
  }
}

TEST(ButtonWaitResults, KeysWheelAndClicksGiveTheirCodes) {
  struct Case {
    const char* setup;
    const char* input;
    int32_t expected;
  };
  // Each setup line turns on one report. The single input event either yields that code or, where
  // the report is off, needs a later click. Without any setup, a right click already gives -1.
  const Case cases[] = {
      {"", "rclick 5 5", -1},
      {"usewheel", "wheel 1", -2},
      {"usewheel", "wheel -1", -3},
      {"btnarea 100", "move 15 50", -4},
      {"btnarea -100", "move 15 150", -4},
      {"useescspc", "key escape", -10},
      {"useescspc", "key space", -11},
      {"useescspc\nspclclk", "key space", 0},  // Space is an ordinary click then
      {"getpageup", "key pageup", -12},
      {"getpage", "key pageup", -12},
      {"getpage", "key pagedown", -13},
      {"getenter", "key enter", -19},
      {"gettab", "key tab", -20},
      {"getfunction", "key f1", -21},
      {"getfunction", "key f12", -32},
      {"getcursor", "key up", -40},
      {"getcursor", "key right", -41},
      {"getcursor", "key down", -42},
      {"getcursor", "key left", -43},
      {"getinsert", "key insert", -50},
      {"getzxc", "key z", -51},
      {"getzxc", "key x", -52},
      {"getzxc", "key c", -53},
      {"getskipoff", "key n", -60},
      {"getskipoff", "menu 40019", -61},
      // Keys whose report is off do not end the wait: the click after them does.
      {"", "key pageup\nkey f1\nkey z\nkey tab\nkey insert\nclick 15 25", 7},
      {"getpageup", "key pagedown\nclick 200 200", 0},
      {"", "key down\nclick", 7},  // Down moves the pointer onto the first button
  };
  // Every case adds button 7 at (10, 20) to (19, 29), so a click at (15, 25) gives 7 and a click
  // elsewhere gives 0.
  for (const Case& c : cases) {
    Game g;
    RunResult r = g.Run(std::string(c.setup) + "\nlsp 1,\"one.bmp\",10,20\nspbtn 1,7\nbtnwait2 %0", c.input);
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << c.setup << " / " << c.input << r.where << Utf8(r.message);
    EXPECT_EQ(g.Num(0), c.expected) << c.setup << " / " << c.input;
  }
}

TEST(ButtonWaitResults, DownModeReportsThePressAndIsdownSeesTheButtonHeld) {
  Game g;
  // With btndown 1 the press alone ends the first wait, and isdown sees the button still held.
  // After btndown 0 the release ends nothing, so the second wait returns on the later click.
  RunResult r = g.Run(
      "lsp 1,\"one.bmp\",10,20\nspbtn 1,7\nbtndown 1\nbtnwait2 %0\nisdown %1\n"
      "btndown 0\nbtnwait2 %2\nisdown %3",
      "press 15 25\nwait 30\nrelease\nclick 15 25");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << r.where << Utf8(r.message);
  EXPECT_EQ(g.Num(0), 7);  // on the press
  EXPECT_EQ(g.Num(1), 1);  // still held
  EXPECT_EQ(g.Num(2), 7);  // the release, then the click
  EXPECT_EQ(g.Num(3), 0);
}

TEST(ButtonWaitResults, TimeOutsWithAndWithoutUsewheel) {
  struct Case {
    const char* setup;
    int32_t expected;
  };
  // Three time-out commands all report -2. With usewheel on, -2 is the wheel-up code, so the
  // time-out reports -5 instead.
  const Case cases[] = {
      {"btntime 1000", -2}, {"btntimer 1000", -2}, {"btntime2 1000", -2}, {"usewheel\nbtntime 1000", -5}};
  for (const Case& c : cases) {
    Game g;
    // No input is given, so only the time-out can end the wait. gettimer, reset just before, must
    // read between 1000 and 1010 ms, while getbtntimer gives exactly 1000.
    RunResult r = g.Run(std::string(c.setup) +
                        "\nlsp 1,\"one.bmp\",10,20\nspbtn 1,7\nresettimer\nbtnwait2 %0\ngettimer %1\ngetbtntimer %2");
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << c.setup << r.where << Utf8(r.message);
    EXPECT_EQ(g.Num(0), c.expected) << c.setup;
    EXPECT_GE(g.Num(1), 1000) << c.setup;
    EXPECT_LE(g.Num(1), 1010) << c.setup;
    EXPECT_EQ(g.Num(2), 1000) << c.setup;
  }
  // A click before the time-out wins, and the elapsed time is the wait's own.
  Game g;
  RunResult r =
      g.Run("btntime 1000\nlsp 1,\"one.bmp\",10,20\nspbtn 1,7\nbtnwait2 %0\ngetbtntimer %1", "wait 300\nclick 15 25");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_EQ(g.Num(0), 7);
  EXPECT_GE(g.Num(1), 300);
  EXPECT_LT(g.Num(1), 400);
  // btndef takes the time-out away again: without input the wait then stalls.
  Game stall;
  // Stalled is how the harness reports a wait that no input or timer can ever end.
  EXPECT_EQ(stall.Run("btntime 100\nbtndef clear\nbtnwait2 %0").outcome, EngineOutcome::kStalled);
}

TEST(ButtonWaitResults, MouseOverRangeReturnsOnHoverAndMaskHidesLowNumbers) {
  // Two buttons: 3 at (10, 20) and 6 at (40, 20), each 10 x 10.
  const std::string three = "lsp 1,\"one.bmp\",10,20\nspbtn 1,3\nlsp 2,\"one.bmp\",40,20\nspbtn 2,6\n";
  {
    Game g;
    // getmouseover 1,5 makes a hover end the wait only for numbers 1 to 5. The move onto 6 is
    // ignored, and the move onto 3 returns it.
    RunResult r = g.Run(three + "getmouseover 1,5\nbtnwait2 %0", "move 45 25\nmove 15 25");
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
    EXPECT_EQ(g.Num(0), 3);  // 6 is outside the range: only the hover over 3 ends it
  }
  {
    Game g;
    // maskbtn 5 hides buttons numbered 5 and below, so the first click finds nothing, while 6
    // stays clickable.
    RunResult r = g.Run(three + "maskbtn 5\nbtnwait2 %0\nbtnwait2 %1", "click 15 25\nclick 45 25");
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
    EXPECT_EQ(g.Num(0), 0);  // 3 <= 5 cannot be hit
    EXPECT_EQ(g.Num(1), 6);
  }
}

TEST(ButtonWaitResults, TransbtnLooksThroughTransparentPixels) {
  // Sprite 2 (leftup, its corner pixel red and so transparent) lies over button 1's sprite.
  Game g;
  // Only the top-left 5 x 5 quarter is red; with leftup transparency that red is the transparent
  // colour.
  g.h.RawFile("corner.bmp", Bmp24(10, 10, [](int x, int y) { return x < 5 && y < 5 ? kRed : kBlue; }));
  const std::string body = "lsp 1,\":c;one.bmp\",10,20\nspbtn 1,1\nlsp 2,\":l;corner.bmp\",10,20\nspbtn 2,2\n";
  RunResult r =
      g.Run(body + "btnwait2 %0\ntransbtn\nbtnwait2 %1\nbtnwait2 %2", "click 11 21\nclick 11 21\nclick 17 27");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_EQ(g.Num(0), 2);
  EXPECT_EQ(g.Num(1), 1);  // through the transparent corner
  EXPECT_EQ(g.Num(2), 2);  // an opaque pixel
}

TEST(ExtendedButtons, HoverAppliesTheStringAndLeavingAppliesTheDefault) {
  Game g;
  g.h.RawFile("three.bmp", Bmp24(30, 10, [](int x, int) { return x < 10 ? kRed : x < 20 ? kGreen : kBlue; }));
  // In the strings, C hides a sprite, P shows one (optionally at a cell) and M moves one. exbtn_d
  // sets the string applied when no button is hovered. Sprites 10 and 12 are plain blue squares,
  // and sprite 11 has three cells: red, green, blue.
  const std::string body =
      "bg #ffffff,1\n"
      "lsp 1,\":c/2,0,3;b.bmp\",10,20\n"
      "lsp 10,\":c;one.bmp\",100,20\n"
      "lsp 11,\":c/3,0,3;three.bmp\",120,20\n"
      "lsp 12,\":c;one.bmp\",140,20\n"
      "exbtn_d \"P10 C11\"\n"
      "exbtn 1,1,\"C10P11,2M12,100,50\"\n"
      "print 1\nbtntime 100\nbtnwait2 %0\n";
  // The 20 ms pause lets the hover take effect before the pointer leaves, and btntime 100 ends the
  // wait.
  RunResult r = g.Run(body, "move 15 25\nwait 20\nmove 200 200");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  // After leaving the button the default string holds.
  const auto& sprites = g.h.engine().scene.sprites;
  EXPECT_EQ(sprites[10].visible, 1);
  EXPECT_EQ(sprites[11].visible, 0);
  EXPECT_EQ(sprites[12].x, 100);  // moves are not undone by the default string
  EXPECT_EQ(g.At(105, 25), kBlue);
  EXPECT_EQ(g.At(125, 25), kWhite);
  EXPECT_EQ(g.At(105, 55), kBlue);
}

TEST(ExtendedButtons, WhileHoveredTheSpritesAreRearranged) {
  Game g;
  g.h.RawFile("three.bmp", Bmp24(30, 10, [](int x, int) { return x < 10 ? kRed : x < 20 ? kGreen : kBlue; }));
  // The only input moves onto the button, so the screen is read while it is still hovered. The 50
  // ms time-out then ends the wait.
  RunResult r = g.Run(
      "bg #ffffff,1\n"
      "lsp 1,\":c/2,0,3;b.bmp\",10,20\n"
      "lsp 10,\":c;one.bmp\",100,20\n"
      "lsp 11,\":c/3,0,3;three.bmp\",120,20\n"
      "lsp 12,\":c;one.bmp\",140,20\n"
      "exbtn 1,1,\"C10P11,2M12,100,50\"\n"
      "print 1\nbtntime 50\nbtnwait2 %0",
      "move 15 25");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_EQ(g.At(10, 20), kGreen);   // the button's own second cell
  EXPECT_EQ(g.At(105, 25), kWhite);  // sprite 10 hidden
  EXPECT_EQ(g.At(125, 25), kBlue);   // sprite 11 at cell 2
  EXPECT_EQ(g.At(145, 25), kWhite);  // sprite 12 moved away ...
  EXPECT_EQ(g.At(100, 50), kBlue);   // ... to (100, 50)
  EXPECT_EQ(g.At(109, 59), kBlue);
}

TEST(ExtendedButtons, MalformedStringsAreScriptErrors) {
  struct Case {
    const char* text;
    const char* message;
  };
  // spstr parses an extended-button string on its own, so each malformed text ends the script with
  // kScriptError, and the message quotes the text. An over-long number gets a different message
  // from other malformed items.
  const Case cases[] = {
      {"M12,100", "拡張ボタン指定が間違っています：M12,100"},
      {"Q1", "拡張ボタン指定が間違っています：Q1"},
      {"P", "拡張ボタン指定が間違っています：P"},
      {"S1(a.wav)", "拡張ボタン指定が間違っています：S1(a.wav)"},
      {"S1,a.wav", "拡張ボタン指定が間違っています：S1,a.wav"},
      {"S1,(a.wav", "拡張ボタン指定が間違っています：S1,(a.wav"},
      {"C1000", "拡張ボタン指定が間違っています：C1000"},
      {"C5-1000", "拡張ボタン指定が間違っています：C5-1000"},
      {"P1234567890123456789", "数字が長すぎます。:P1234567890123456789"},
  };
  for (const Case& c : cases) {
    // Parsing alone needs no pictures, so RunScript is used without a Game.
    RunResult r = RunScript(std::string("*define\ngame\n*start\nspstr \"") + c.text + "\"\nend\n");
    EXPECT_EQ(r.outcome, EngineOutcome::kScriptError) << c.text;
    EXPECT_EQ(Utf8(r.message), c.message);
  }
  // Well-formed items in either case, with blanks between them.
  RunResult ok = RunScript("*define\ngame\n*start\nspstr \" c1 p2,3 m4,5,6 c7-9 s1,() \"\nend\n");
  EXPECT_EQ(ok.outcome, EngineOutcome::kEnded) << Utf8(ok.message);
}

TEST(ButtonErrors, OverflowAndParameterErrors) {
  // Defining buttons 1 to 512 must overflow the table, while 1 to 511 must end normally.
  std::string many = "*define\ngame\n*start\nfor %1=1 to 512\nbtn %1,0,0,1,1,0,0\nnext\nend\n";
  RunResult r = RunScript(many);
  EXPECT_EQ(r.outcome, EngineOutcome::kScriptError);
  EXPECT_EQ(Utf8(r.message), "ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？");
  EXPECT_EQ(RunScript("*define\ngame\n*start\nfor %1=1 to 511\nbtn %1,0,0,1,1,0,0\nnext\nend\n").outcome,
            EngineOutcome::kEnded);
  struct Case {
    const char* line;
    const char* message;
  };
  // Each line passes the wrong kind of argument, or a sprite number outside 0 to 999.
  // selectbtnwait is expected to report under textbtnwait's name.
  const Case cases[] = {
      {"btnwait 5", "btnwaitの第一引数は数字変数です。"},
      {"btnwait2 $1", "btnwaitの第一引数は数字変数です。"},
      {"textbtnwait 1", "textbtnwaitの第一引数は数字変数です。"},
      {"selectbtnwait 1", "textbtnwaitの第一引数は数字変数です。"},
      {"tbtnwait 1", "tbtnwaitの第一引数は数字変数です。"},
      {"getbtntimer 1", "getbtntimerの第一引数は数字変数です。"},
      {"isdown $1", "isdownの引数は数字変数です。"},
      {"gettextbtnstr %1,1", "gettextbtnstrの第１引数は文字変数です。"},
      {"spbtn 1000,1", "スプライト番号1000は範囲外です（0～999）。"},
      {"exbtn -1,1,\"\"", "スプライト番号-1は範囲外です（0～999）。"},
  };
  for (const Case& c : cases) {
    RunResult e = RunScript(std::string("*define\ngame\n*start\n") + c.line + "\nend\n");
    EXPECT_EQ(e.outcome, EngineOutcome::kScriptError) << c.line;
    EXPECT_EQ(Utf8(e.message), c.message) << c.line;
  }
}

TEST(ButtonTranscript, ListsTheButtonsAndTheResult) {
  Game g;
  // btndef clear drops the first spbtn before it is made again, and maskbtn 1 hides button 1. So
  // the transcript lists only 7 and 2, in definition order. Rectangles give inclusive corners: 50
  // + 20 - 1 = 69 and 60 + 10 - 1 = 69.
  RunResult r = g.Run(
      "lsp 1,\"one.bmp\",10,20\nspbtn 1,7\nbtndef clear\nspbtn 1,7\nbtn 2,50,60,20,10,0,0\nmaskbtn 1\n"
      "btn 1,0,0,5,5,0,0\nbtnwait2 %0",
      "click 55 65");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_EQ(g.Transcript("buttons"),
            "{\"event\":\"buttons\",\"t\":0,\"buttons\":[{\"number\":7,\"rect\":[10,20,19,29]},"
            "{\"number\":2,\"rect\":[50,60,69,69]}]}");
  EXPECT_EQ(g.Transcript("button"), "{\"event\":\"button\",\"t\":0,\"result\":2}");
}

TEST(ButtonAuto, ClicksTheLowestNumberedButtonOrLetsTheTimeOutRun) {
  // With auto_answer the harness answers waits itself, so no input is given.
  HeadlessOptions auto_options;
  auto_options.auto_answer = true;
  {
    Game g(auto_options);
    // The candidates are 7, 3, 0 and 5. Button 0 is not a choice, and 5 at (500, 500) lies outside
    // the 320 x 240 screen, so the lowest remaining number, 3, is clicked.
    RunResult r = g.Run(
        "lsp 1,\"one.bmp\",10,20\nspbtn 1,7\nlsp 2,\"one.bmp\",40,20\nspbtn 2,3\n"
        "btn 0,100,100,10,10,0,0\nbtn 5,500,500,10,10,0,0\nbtnwait %0");
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << r.where << Utf8(r.message);
    EXPECT_EQ(g.Num(0), 3);  // 0 is no choice, 5 is off the screen
  }
  {
    Game g(auto_options);
    RunResult r = g.Run("lsp 1,\"one.bmp\",10,20\nspbtn 1,7\nbtntime 500\nbtnwait %0");
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
    EXPECT_EQ(g.Num(0), -2);
  }
  {
    Game g(auto_options);
    // With no buttons and no time-out, the auto answer ends the wait with 0.
    RunResult r = g.Run("btnwait %0");
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
    EXPECT_EQ(g.Num(0), 0);
  }
}

TEST(TextButtons, ClickedTextButtonsReturnTheirNumbersAndTexts) {
  Game g;
  // textbtnstart 5 numbers the bracketed texts from 5, so いち becomes button 5. gettextbtnstr
  // copies the clicked button's text, and an unknown number like 99 gives an empty string. The 20
  // ms waits let the text appear before each click.
  RunResult r = g.Run(
      "setwindow 10,10,20,5,20,20,0,4,0,0,0,#000000,0,0,319,239\n"
      "textbtnstart 5\n"
      "<いち>と<にの>\n"
      "textexbtn 6,\"C3\"\n"
      "textbtnwait %0\ngettextbtnstr $0,%0\ngettextbtnstr $1,99\n"
      "tbtnwait %1\ntextbtnwait %2",
      "wait 20\nclick 15 15\nwait 20\nclick 95 15");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << r.where << Utf8(r.message);
  EXPECT_EQ(g.Num(0), 5);
  EXPECT_EQ(Utf8(g.h.engine().vars.str[0]), "いち");
  EXPECT_EQ(g.h.engine().vars.str[1], "");
  EXPECT_EQ(g.Num(1), 0);
  EXPECT_EQ(g.Num(2), 0);  // forgotten by tbtnwait
}

TEST(ButtonTransparency, EachTransparencyModeAndTheCurrentCell) {
  // Two 4 x 2 cells: cell 0 red with a green pixel at (1, 0), cell 1 blue.
  auto picture = [](int32_t mode) {
    SpriteImage p;
    CreateImage(p, 8, 2, 24);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 8; ++x) {
        const uint32_t c = x >= 4 ? kBlue : (x == 1 && y == 0) ? kGreen : kRed;
        uint8_t* q = p.bitmap.Row(y) + x * 3;
        // Bytes go blue, green, red, the order of 24-bit bitmap rows.
        q[0] = c & 0xFF, q[1] = c >> 8 & 0xFF, q[2] = c >> 16;
      }
    }
    p.cell_count = 2;
    p.trans_mode = mode;
    return p;
  };
  SpriteImage leftup = picture(trans::kLeftUp);
  EXPECT_TRUE(IsTransparentAt(leftup, 0, 0));  // the top-left colour, red
  EXPECT_FALSE(IsTransparentAt(leftup, 1, 0));
  leftup.cell = 1;
  EXPECT_FALSE(IsTransparentAt(leftup, 0, 0));  // cell 1 is blue
  SpriteImage rightup = picture(trans::kRightUp);
  EXPECT_FALSE(IsTransparentAt(rightup, 0, 0));
  rightup.cell = 1;
  EXPECT_TRUE(IsTransparentAt(rightup, 2, 1));  // blue, the top-right colour
  SpriteImage key = picture(trans::kColorKey);
  // Only the green key component is set here, so the green pixel at (1, 0) matches the key and the
  // red one does not.
  key.key_green = 255;
  EXPECT_TRUE(IsTransparentAt(key, 1, 0));
  EXPECT_FALSE(IsTransparentAt(key, 0, 0));
  SpriteImage copy = picture(trans::kCopy);
  EXPECT_FALSE(IsTransparentAt(copy, 0, 0));
  // Alpha: cell 0's colour is columns 0-1, its mask 2-3 (red: blue byte 0, opaque); cell 1's
  // mask is blue (blue byte 255 > 240, clear).
  SpriteImage alpha = picture(trans::kAlpha);
  EXPECT_FALSE(IsTransparentAt(alpha, 0, 0));
  alpha.cell = 1;
  EXPECT_TRUE(IsTransparentAt(alpha, 0, 0));
  EXPECT_TRUE(IsTransparentAt(alpha, 5, 0));  // outside the cell: nothing is drawn there
}

TEST(TextButtons, ArePartOfAPlainWaitOnlyWhileTheWindowStays) {
  // erasetextwindow 0 keeps the text window up during the wait. Only then does the click on いち
  // count as text button 5; otherwise the plain wait returns 0.
  for (const bool keep_window : {false, true}) {
    Game g;
    RunResult r = g.Run(std::string(keep_window ? "erasetextwindow 0\n" : "") +
                            "setwindow 10,10,20,5,20,20,0,4,0,0,0,#000000,0,0,319,239\n"
                            "textbtnstart 5\n<いち>\nbtnwait2 %0",
                        "wait 20\nclick 15 15");
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << r.where << Utf8(r.message);
    EXPECT_EQ(g.Num(0), keep_window ? 5 : 0) << keep_window;
  }
}

TEST(SelectionButtons, CselChoicesBecomeButtonsAndAPlainWaitEndsTheList) {
  Game g;
  // cselbtn n,m,x,y makes choice n a button numbered m at (x, y). The first click at (15, 45)
  // picks choice 1, button 2. The plain wait's click at (49, 33) hits button 1 at the last pixel
  // of its text, which spans 10 + 40 - 1 = 49 by 10 + 24 - 1 = 33.
  RunResult r = g.Run(
      "setwindow 10,10,20,5,20,20,0,4,0,0,0,#000000,0,0,319,239\n"
      "csel \"いち\",*a,\"にの\",*b\n"
      "*customsel\n"
      "cselbtn 0,1,10,10\ncselbtn 1,2,10,40\n"
      "selectbtnwait %0\ngetcselnum %1\n"
      "btnwait2 %2\ngetcselnum %3\nend\n*a\n*b",
      "wait 20\nclick 15 45\nwait 20\nclick 49 33\nwait 20\nclick 50 15");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << r.where << Utf8(r.message);
  EXPECT_EQ(g.Num(0), 2);
  EXPECT_EQ(g.Num(1), 2);  // selectbtnwait keeps the choices
  EXPECT_EQ(g.Num(2), 1);  // (49, 33): the last pixel of "いち", 4 bytes x 20 / 2 wide, 24 high
  EXPECT_EQ(g.Num(3), 0);  // a plain wait over choices empties the list
  // Without an earlier csel there is no choice 0, so cselbtn is a script error.
  EXPECT_EQ(Utf8(RunScript("*define\ngame\n*start\ncselbtn 0,1,0,0\nend\n").message), "cselbtnの選択肢0はありません。");
}

}  // namespace
}  // namespace kv::testing
