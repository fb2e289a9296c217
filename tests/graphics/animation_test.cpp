// The animation-cell rule shared by sprites, standing pictures and the wait cursors.
#include "graphics/animation.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv::testing {
namespace {

SpriteImage Cells(int count, int delay_ms, int loop_mode) {
  SpriteImage p;
  p.cell_count = count;
  p.cell_delay = delay_ms;
  p.loop_mode = loop_mode;
  return p;
}

// The cells shown at each of `ticks` ticks `step_ms` apart.
std::vector<int> CellsShown(SpriteImage& p, int ticks, uint32_t step_ms) {
  std::vector<int> cells;
  for (int i = 1; i <= ticks; ++i) {
    AdvanceCell(p, static_cast<uint32_t>(i) * step_ms);
    cells.push_back(p.cell);
  }
  return cells;
}

TEST(AdvanceCell, LoopModesWrapStayAndTurnBack) {
  SpriteImage wrap = Cells(3, 10, 0);
  EXPECT_EQ(CellsShown(wrap, 5, 11), (std::vector<int>{1, 2, 0, 1, 2}));
  SpriteImage turn = Cells(3, 10, 2);
  EXPECT_EQ(CellsShown(turn, 6, 11), (std::vector<int>{1, 2, 1, 0, 1, 2}));
  SpriteImage two = Cells(2, 10, 2);
  EXPECT_EQ(CellsShown(two, 4, 11), (std::vector<int>{1, 0, 1, 0}));
}

TEST(AdvanceCell, TheDelayMustBePassedNotJustReached) {
  SpriteImage p = Cells(2, 10, 0);
  EXPECT_FALSE(AdvanceCell(p, 10));
  EXPECT_TRUE(AdvanceCell(p, 11));
  EXPECT_EQ(p.frame_time, 11u);
}

TEST(AdvanceCell, StayingOnTheLastCellKeepsTheFrameTime) {
  SpriteImage p = Cells(2, 10, 1);
  EXPECT_TRUE(AdvanceCell(p, 11));
  EXPECT_FALSE(AdvanceCell(p, 30));
  EXPECT_EQ(p.cell, 1);
  EXPECT_EQ(p.frame_time, 11u) << "the end of a loop-mode-1 animation is no tick";
}

TEST(AdvanceCell, LoopModeThreeNeverMovesEvenAfterItsLongDelay) {
  // A wait cursor used to step such a picture once its 16777215 ms delay ran out.
  SpriteImage p = Cells(3, 16777215, 3);
  EXPECT_FALSE(AdvanceCell(p, 16777216u));
  EXPECT_FALSE(AdvanceCell(p, 40000000u));
  EXPECT_EQ(p.cell, 0);
}

}  // namespace
}  // namespace kv::testing
