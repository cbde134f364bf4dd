// The mate encoding that the search writes, the tables store as bounds and
// the UCI report reads back.
#include <gtest/gtest.h>

#include "board/board.h"

namespace {

TEST(MateScores, ValuesGrowWithTheRemainingDepth) {
  EXPECT_EQ(mate_value(1), 999900);
  EXPECT_EQ(mate_value(3), 999902);
  EXPECT_GT(mate_value(4), mate_value(3));
}

TEST(MateScores, OnlyValuesBeyondTheLimitAreMates) {
  const struct {
    int value;
    bool mate;
  } cases[] = {
      {999849, false}, {-999849, false}, {999850, true},   {-999850, true},
      {0, false},      {500000, false},  {mate_value(1), true}, {-mate_value(40), true},
  };
  for (const auto &c : cases) EXPECT_EQ(is_mate_score(c.value), c.mate) << c.value;
}

// The plies from the root: the iteration depth less the remaining depth the
// value carries, for either side; a table's bound carries no depth.
TEST(MateScores, PliesToMate) {
  const struct {
    int value;
    int iteration_depth;
    int plies;
  } cases[] = {
      {mate_value(3), 5, 2},
      {-mate_value(3), 5, 2},
      {mate_value(1), 2, 1},
      {MATE_LIMIT + 1, 7, 7},
      {-(MATE_LIMIT + 1), 7, 7},
  };
  for (const auto &c : cases) EXPECT_EQ(plies_to_mate(c.value, c.iteration_depth), c.plies) << c.value;
}

}  // namespace
