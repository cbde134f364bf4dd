// Clocks, time budgets and the stop decision, driven by a fake clock so every
// millisecond is exact.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/time.h>

#include <gtest/gtest.h>

#include "board/board.h"
#include "log/log.h"
#include "support/files.h"
#include "time/timectrl.h"

namespace {

// The root progress the clock reads, as a search would report it.
root_progress progress;

uint32_t fake_now = 0;
bool fake_fails = false;

int read_fake_clock(uint32_t *ms) {
  if (fake_fails) {
    errno = EINVAL;
    return -1;
  }
  *ms = fake_now;
  return 0;
}

// The timestamp `ms` milliseconds before the fake clock's present.
int ago(int ms) { return static_cast<int>(fake_now - static_cast<uint32_t>(ms)); }

class TimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_now = 5000000;
    fake_fails = false;
    set_fake_clock(read_fake_clock);
    reset_time_state();
    progress = {};
  }
  void TearDown() override {
    set_fake_clock(nullptr);
    reset_time_state();
    progress = {};
  }

  // Budget computed for a board at half-move h; whether one was computed in
  // *computed. Nothing is printed: the search reports the budget.
  static int budget(int h, bool *computed = nullptr) {
    board b;
    std::memset(&b, 0, sizeof b);
    b.move_number = h;
    testing::internal::CaptureStdout();
    const bool done = set_time_per_move(&b);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    if (computed != nullptr) *computed = done;
    return time_per_move;
  }

  static std::string shown(int engine_color) {
    testing::internal::CaptureStdout();
    showtime(engine_color);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(TimeTest, ConventionalBudgetCountsMovesLeftInPeriod) {
  struct Case {
    int moves, own, h, expected;
  } cases[] = {
      {40, 300000, 0, 7317},     // 300000 / 41
      {40, 300000, 10, 8333},    // 300000 / 36
      {40, 300000, 79, 200000},  // last half-move of the period: / 1.5
      {40, 300000, 80, 7317},    // a new period: / 41 again
      {40, 300000, 90, 8333},
      {1, 10000, 1, 6666},  // 10000 / 1.5, truncated
      {40, -41000, 0, -1000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "m=" << c.moves << " own=" << c.own << " h=" << c.h);
    timectrl = TC_CONVENTIONAL;
    moves_per_timecontrol = c.moves;
    own_time = c.own;
    bool computed = false;
    EXPECT_EQ(budget(c.h, &computed), c.expected);
    EXPECT_TRUE(computed);
  }
}

TEST_F(TimeTest, ConventionalBudgetTakesMovesToGoWhenGiven) {
  // The interface's count replaces the one from the move number: the budget
  // is own_time / (moves_to_go + 1) at any half-move, what the period rule
  // gives at the same point of a period.
  struct Case {
    int to_go, own, h, expected;
  } cases[] = {
      {40, 300000, 0, 7317},  // 300000 / 41
      {40, 300000, 57, 7317},
      {35, 300000, 10, 8333},  // 300000 / 36: the period rule at h = 10
      {1, 10000, 0, 5000},
      {19, 60000, 200, 3000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "to_go=" << c.to_go << " own=" << c.own << " h=" << c.h);
    timectrl = TC_CONVENTIONAL;
    moves_per_timecontrol = 40;
    moves_to_go = c.to_go;
    own_time = c.own;
    bool computed = false;
    EXPECT_EQ(budget(c.h, &computed), c.expected);
    EXPECT_TRUE(computed);
  }
}

TEST_F(TimeTest, SuddenDeathBudget) {
  struct Case {
    int tc, moves, own, opp, expected;
  } cases[] = {
      {TC_SUDDEN_DEATH, 0, 300000, 300000, 30000},  // 20000 + 10000
      {TC_SUDDEN_DEATH, 0, 300000, 100000, 40000},  // well ahead: 2 x 20000
      {TC_SUDDEN_DEATH, 0, 300000, 150000, 30000},  // exactly twice is not "more than"
      {TC_SUDDEN_DEATH, 0, 100000, 300000, 5000},   // behind: 6666 - 1666
      {TC_SUDDEN_DEATH, 0, 15000, 15000, 1000},
      {TC_SUDDEN_DEATH, 0, 15000, 100, 1000},
      {TC_SUDDEN_DEATH, 0, 20000, 5000, 1333},   // up to 20000 no bonus
      {TC_SUDDEN_DEATH, 0, 20001, 10000, 2666},  // above it, twice the opponent's
      {7, 0, 300000, 300000, 30000},             // unknown kind
      // A conventional control without a move count (before any "level").
      {TC_CONVENTIONAL, 0, 300000, 300000, 30000},
      {TC_CONVENTIONAL, 0, 100000, 300000, 5000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "tc=" << c.tc << " own=" << c.own << " opp=" << c.opp);
    timectrl = c.tc;
    moves_per_timecontrol = c.moves;
    own_time = c.own;
    opp_time = c.opp;
    EXPECT_EQ(budget(0), c.expected);
  }
}

TEST_F(TimeTest, IncrementBudget) {
  // The larger of the increment's rule (x 1.3 above 60 s, x 1 above 30 s,
  // else x 0.7) and the sudden-death rule on the same two clocks.
  struct Case {
    int own, opp, inc, expected;
  } cases[] = {
      // The increment's rule gives more and is kept exactly.
      {120000, 120000, 12000, 15600},  // 2 min + 12 s at the start: 15600 against 12000
      {150000, 120000, 12000, 15600},  // against 10000 + 5000
      {60001, 100000, 5000, 6500},     // x 1.3; the clock's rule: 4000 - 1000
      {100000, 200000, 7001, 9101},    // x 1.3 truncated, against 6666 - 1666
      {60000, 70000, 5000, 5000},      // x 1 from 60 s down, against 4000 - 1000
      {30001, 40000, 5000, 5000},
      {30000, 30000, 5000, 3500},  // x 0.7 from 30 s down, against 2000 + 1000
      {1000, 1000, 1001, 700},     // x 0.7 truncated, against 66
      {9000, 9000, 1000, 700},     // 2 min + 1 s run down: against 600
      {-500, 1000, 1000, 700},     // a clock below zero still gets the increment's share
      // A clock large beside the increment: the sudden-death rule.
      {160000, 120000, 12000, 15999},  // 10666 + 5333 against 15600
      {120000, 120000, 1000, 12000},   // 2 min + 1 s at the start: 8000 + 4000 against 1300
      {10000, 10000, 100, 666},        // 10 s + 0.1 s at the start: against 70
      {15000, 15000, 1000, 1000},      // against 700
      {300000, 100000, 2000, 40000},   // well ahead: 2 x 20000
      {100000, 300000, 1000, 5000},    // behind: 6666 - 1666
      {45000, 0, 2000, 6000},          // no opponent's clock yet: 2 x 3000
  };
  timectrl = TC_INCREMENT;
  base = 600000;  // not used
  moves_per_timecontrol = 40;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "own=" << c.own << " opp=" << c.opp << " inc=" << c.inc);
    own_time = c.own;
    opp_time = c.opp;
    increment = c.inc;
    bool computed = false;
    EXPECT_EQ(budget(0, &computed), c.expected);
    EXPECT_TRUE(computed);
  }
}

TEST_F(TimeTest, FixedModeLeavesBudgetAloneAndComputesNothing) {
  clock_mode = CLOCK_FIXED_TIME;
  timectrl = TC_SUDDEN_DEATH;
  own_time = opp_time = 300000;
  time_per_move = 1234;
  bool computed = true;
  EXPECT_EQ(budget(0, &computed), 1234);
  EXPECT_FALSE(computed);
  set_clock_mode(CLOCK_NORMAL);
  EXPECT_EQ(get_clock_mode(), CLOCK_NORMAL);
  EXPECT_EQ(budget(0, &computed), 30000);
  EXPECT_TRUE(computed);
}

// The fields a front end gives change the clocks and the control; the
// others stay as they were.
TEST_F(TimeTest, ClockLimitsSetOnlyWhatTheyGive) {
  set_clock_limits(clock_limits{.own_time = 300000,
                                  .opp_time = 200000,
                                  .control = time_control{.kind = TC_CONVENTIONAL, .moves_per_period = 40,
                                                          .base = 300000, .increment = 0},
                                  .clock_mode = CLOCK_NORMAL,
                                  .moves_to_go = 12});
  EXPECT_EQ(own_time, 300000);
  EXPECT_EQ(opp_time, 200000);
  EXPECT_EQ(timectrl, TC_CONVENTIONAL);
  EXPECT_EQ(moves_per_timecontrol, 40);
  EXPECT_EQ(base, 300000);
  EXPECT_EQ(moves_to_go, 12);
  EXPECT_EQ(fixed_thinking_time, 1000);

  // A clock alone: the control stays, moves_to_go holds for one search.
  set_clock_limits(clock_limits{.own_time = 4500});
  EXPECT_EQ(own_time, 4500);
  EXPECT_EQ(opp_time, 200000);
  EXPECT_EQ(timectrl, TC_CONVENTIONAL);
  EXPECT_EQ(base, 300000);
  EXPECT_EQ(get_clock_mode(), CLOCK_NORMAL);
  EXPECT_EQ(moves_to_go, 0);

  set_clock_limits(clock_limits{.clock_mode = CLOCK_FIXED_TIME, .fixed_thinking_time = 4500});
  EXPECT_EQ(get_clock_mode(), CLOCK_FIXED_TIME);
  EXPECT_EQ(fixed_thinking_time, 4500);
  EXPECT_EQ(own_time, 4500);

  // No clock: a fixed time no search reaches; the clocks stay.
  set_clock_limits(clock_limits{.clock_mode = CLOCK_NORMAL});
  set_clock_limits(no_clock());
  EXPECT_EQ(get_clock_mode(), CLOCK_FIXED_TIME);
  EXPECT_EQ(fixed_thinking_time, INT_MAX);
  EXPECT_EQ(own_time, 4500);
  EXPECT_EQ(opp_time, 200000);

  reset_time_state();
  progress = {};
  EXPECT_EQ(own_time, 0);
  EXPECT_EQ(timectrl, TC_CONVENTIONAL);
  EXPECT_EQ(get_clock_mode(), CLOCK_NORMAL);
  EXPECT_EQ(fixed_thinking_time, 1000);
  EXPECT_EQ(time_per_move, 1000);
  EXPECT_EQ(own_checkpoint_time, -1);
}

// Move Overhead comes off the engine's clock before the budget is shared
// out; which rule applies is still decided by the two clocks, and the
// budget never falls below a few milliseconds.
TEST_F(TimeTest, MoveOverheadComesOffTheClockBeforeTheBudget) {
  struct Case {
    int tc, own, opp, inc, to_go, overhead, expected;
  } cases[] = {
      {TC_SUDDEN_DEATH, 15000, 15000, 0, 0, 0, 1000},
      {TC_SUDDEN_DEATH, 15000, 15000, 0, 0, 1500, 900},  // 13500 / 15
      // Level clocks stay level: the share of a clock ahead, not behind.
      {TC_SUDDEN_DEATH, 30000, 30000, 0, 0, 10, 2998},  // 1999 + 999, not 1999 - 499
      {TC_SUDDEN_DEATH, 100000, 300000, 0, 0, 4000, 4800},  // behind: 6400 - 1600
      {TC_INCREMENT, 10000, 10000, 100, 0, 10, 666},        // 9990 / 15 against 70
      {TC_INCREMENT, 10000, 10000, 100, 0, 1000, 600},
      {TC_CONVENTIONAL, 11000, 11000, 0, 10, 0, 1000},     // 11000 / 11
      {TC_CONVENTIONAL, 11000, 11000, 0, 10, 5000, 545},   // 6000 / 11
      // Nothing or less than nothing left after the overhead.
      {TC_SUDDEN_DEATH, 100, 100, 0, 0, 90, MIN_BUDGET_AFTER_OVERHEAD},
      {TC_SUDDEN_DEATH, 3000, 3000, 0, 0, 5000, MIN_BUDGET_AFTER_OVERHEAD},
      {TC_INCREMENT, -200, 1000, 0, 0, 10, MIN_BUDGET_AFTER_OVERHEAD},
      // Without an overhead there is no floor: the protocol modes are as before.
      {TC_SUDDEN_DEATH, 100, 100, 0, 0, 0, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "tc=" << c.tc << " own=" << c.own << " overhead=" << c.overhead);
    clock_limits limits{.own_time = c.own,
                        .opp_time = c.opp,
                        .control = time_control{.kind = c.tc, .moves_per_period = c.to_go, .increment = c.inc},
                        .clock_mode = CLOCK_NORMAL,
                        .moves_to_go = c.to_go,
                        .move_overhead = c.overhead};
    set_clock_limits(limits);
    EXPECT_EQ(budget(0), c.expected);
    // The clock itself is not changed.
    EXPECT_EQ(own_time, c.own);
  }
}

// The root progress iterative deepening reports.
TEST_F(TimeTest, RootProgressCalls) {
  progress.at_move = 5;
  root_pass_started(&progress);
  EXPECT_EQ(progress.at_move, 0);
  root_move_searched(&progress);
  root_move_searched(&progress);
  EXPECT_EQ(progress.at_move, 2);
  level_restarted(&progress);
  level_restarted(&progress);
  EXPECT_EQ(progress.nbr_researches_at_curr_level, 2);
  clear_researches(&progress);
  EXPECT_EQ(progress.nbr_researches_at_curr_level, 0);
}

TEST_F(TimeTest, ClocksStartStopAndCountOnce) {
  own_time = 300000;
  opp_time = 200000;
  start_own_clock();
  EXPECT_EQ(own_checkpoint_time, static_cast<int>(fake_now));
  EXPECT_EQ(new_level_checkpoint, own_checkpoint_time);
  fake_now += 1234;
  stop_own_clock();
  EXPECT_EQ(own_time, 300000 - 1234);
  EXPECT_EQ(own_checkpoint_time, -1);
  fake_now += 5000;
  stop_own_clock();  // already stopped: nothing more comes off
  EXPECT_EQ(own_time, 300000 - 1234);

  int level_before = new_level_checkpoint;
  start_opp_clock();
  EXPECT_EQ(opp_checkpoint_time, static_cast<int>(fake_now));
  EXPECT_EQ(new_level_checkpoint, level_before);  // only the engine's clock marks a level
  fake_now += 700;
  stop_opp_clock();
  stop_opp_clock();
  EXPECT_EQ(opp_time, 200000 - 700);
  EXPECT_EQ(opp_checkpoint_time, -1);
  EXPECT_EQ(own_time, 300000 - 1234);

  fake_now += 10;
  level_completed();
  EXPECT_EQ(new_level_checkpoint, static_cast<int>(fake_now));
  EXPECT_EQ(time_elapsed(-1), 0);
  EXPECT_EQ(time_elapsed(ago(42)), 42);
  EXPECT_EQ(get_checkpoint_time(), static_cast<int>(fake_now));

  set_fixed_thinking_time(4500);
  EXPECT_EQ(fixed_thinking_time, 4500);
  set_nbr_moves(&progress, 31);
  EXPECT_EQ(progress.total_nbr_moves, 31);
}

TEST_F(TimeTest, TimestampsWrapHarmlessly) {
  struct Case {
    uint32_t start;
    uint32_t elapsed;
  } cases[] = {
      {0xFFFFFF00u, 0x200u},  // through zero
      {0x7FFFFFFFu, 2u},      // through the sign change
      {0xFFFFFFFEu, 5u},
      {0u, 1000u},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.start);
    fake_now = c.start;
    own_time = 100000;
    start_own_clock();
    start_opp_clock();
    fake_now += c.elapsed;
    EXPECT_EQ(time_elapsed(own_checkpoint_time), static_cast<int>(c.elapsed));
    testing::internal::CaptureStdout();
    print_elapsed_time();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Elapsed time = " + std::to_string(c.elapsed) + "\n");
    stop_own_clock();
    EXPECT_EQ(own_time, 100000 - static_cast<int>(c.elapsed));
  }
}

TEST_F(TimeTest, ReadingOfMinusOneStillMeansRunning) {
  // The one reading that would look like a stopped clock is taken as the
  // next millisecond.
  fake_now = 0xFFFFFFFFu;
  own_time = 100000;
  start_own_clock();
  EXPECT_NE(own_checkpoint_time, -1);
  EXPECT_EQ(get_checkpoint_time(), 0);
  fake_now = 10;
  EXPECT_EQ(time_elapsed(own_checkpoint_time), 10);
  stop_own_clock();
  EXPECT_EQ(own_time, 100000 - 10);
}

TEST_F(TimeTest, ShowtimePutsEngineClockUnderItsColour) {
  own_time = 300000;  // stopped
  opp_time = 0;
  start_opp_clock();
  fake_now += 5000;  // 5 seconds past zero
  EXPECT_EQ(shown(WHITE), "White: 5:0, Black: 0:-5\n");
  EXPECT_EQ(shown(BLACK), "White: 0:-5, Black: 5:0\n");

  stop_opp_clock();
  own_time = 185999;
  opp_time = 59999;
  start_own_clock();
  fake_now += 65000;
  EXPECT_EQ(shown(BLACK), "White: 0:59, Black: 2:0\n");  // 120999 ms left
  opp_time = -65000;
  EXPECT_EQ(shown(WHITE), "White: 2:0, Black: -1:-5\n");
}

// One situation for time_is_up: the clocks as milliseconds spent on the
// iteration (L) and on the move (E).
struct StopCase {
  const char *what;
  int depth, in_search;     // the arguments of time_is_up
  int mode = CLOCK_NORMAL;  // clock_mode
  int own;                  // own_time (and opp_time)
  int base_ms = 0;          // base
  int tpm;                  // time_per_move
  int at, total;            // progress.at_move, progress.total_nbr_moves
  int n = 0;                // progress.nbr_researches_at_curr_level
  int L, E;                 // ms spent on the iteration and on the move
  int expected;             // the answer
  int vain = 0;             // added to vain_thinking
};

TEST_F(TimeTest, TimeIsUpFollowsItsStepsInOrder) {
  const int X = CLOCK_FIXED_TIME;
  const StopCase cases[] = {
      // 1. the first two iterations always go on
      {.what = "depth 2, fixed time long over", .depth = 2, .in_search = 1, .mode = X, .own = 100, .tpm = 10, .at = 3,
       .total = 10, .L = 99999, .E = 99999, .expected = 0},
      {.what = "depth 1, budget long over", .depth = 1, .in_search = 0, .own = 100, .base_ms = 600, .tpm = 10, .at = 3,
       .total = 10, .L = 99999, .E = 99999, .expected = 0},
      // 2. fixed thinking time (1000 ms)
      {.what = "fixed: exactly used", .depth = 3, .in_search = 1, .mode = X, .own = 100, .tpm = 10, .at = 3,
       .total = 10, .L = 400, .E = 1000, .expected = 0},
      {.what = "fixed: 1 ms over", .depth = 3, .in_search = 1, .mode = X, .own = 100, .tpm = 10, .at = 3, .total = 10,
       .L = 400, .E = 1001, .expected = 1, .vain = 400},
      {.what = "fixed: between iterations", .depth = 5, .in_search = 0, .mode = X, .own = 100, .tpm = 10, .at = 10,
       .total = 10, .L = 300, .E = 1001, .expected = 1, .vain = 300},
      // 3. between iterations, budget 7000
      {.what = "next iteration at 1000 ms", .depth = 5, .in_search = 0, .own = 300000, .base_ms = 300000, .tpm = 7000,
       .at = 20, .total = 20, .L = 600, .E = 1000, .expected = 0},
      {.what = "no next iteration at 1001 ms", .depth = 5, .in_search = 0, .own = 300000, .base_ms = 300000,
       .tpm = 7000, .at = 20, .total = 20, .L = 600, .E = 1001, .expected = 1},
      {.what = "re-searched: 6500 >= 12 x 500", .depth = 5, .in_search = 0, .own = 300000, .base_ms = 300000,
       .tpm = 7000, .at = 20, .total = 20, .n = 1, .L = 600, .E = 500, .expected = 0},
      {.what = "re-searched: 6400 < 12 x 600", .depth = 5, .in_search = 0, .own = 300000, .base_ms = 300000,
       .tpm = 7000, .at = 20, .total = 20, .n = 1, .L = 600, .E = 600, .expected = 1, .vain = 600},
      // 5.1 little time: with F = 0.5, S = L
      {.what = "low clock, late in iteration", .depth = 3, .in_search = 1, .own = 9999, .tpm = 3000, .at = 5,
       .total = 10, .L = 501, .E = 2500, .expected = 1, .vain = 501},
      {.what = "low clock, S = R", .depth = 3, .in_search = 1, .own = 9999, .tpm = 3000, .at = 5, .total = 10,
       .L = 500, .E = 2500, .expected = 0},
      {.what = "very low clock, short iteration", .depth = 3, .in_search = 1, .own = 4999, .tpm = 3000, .at = 5,
       .total = 10, .L = 100, .E = 2950, .expected = 1, .vain = 100},
      {.what = "same with 10000 ms left", .depth = 3, .in_search = 1, .own = 10000, .tpm = 3000, .at = 5, .total = 10,
       .L = 100, .E = 2950, .expected = 0},
      // 5.2 little time, under 40 % of the root moves done and the
      // iteration cannot finish in time: with F = 0.1, S = 9 L
      {.what = "low clock, F = 0.1, S = 900 <= R = 2900", .depth = 3, .in_search = 1, .own = 8000, .tpm = 3000,
       .at = 1, .total = 10, .L = 100, .E = 100, .expected = 0},
      {.what = "low clock, F = 0.1, S = 3600 > R = 1000", .depth = 3, .in_search = 1, .own = 8000, .tpm = 3000,
       .at = 1, .total = 10, .L = 400, .E = 2000, .expected = 1, .vain = 400},
      // with F = 0.25, S = 3 L = 300
      {.what = "low clock, F = 0.25, S = R", .depth = 3, .in_search = 1, .own = 8000, .tpm = 2000, .at = 1, .total = 4,
       .L = 100, .E = 1700, .expected = 0},
      {.what = "low clock, F = 0.25, S = R + 1", .depth = 3, .in_search = 1, .own = 8000, .tpm = 2000, .at = 1,
       .total = 4, .L = 100, .E = 1701, .expected = 1, .vain = 100},
      {.what = "low clock, F = 0.25, S > R, between", .depth = 3, .in_search = 0, .own = 8000, .tpm = 2000, .at = 1,
       .total = 4, .L = 100, .E = 1701, .expected = 0},
      // F = 0.4 is not under 0.4: S = 600 > R = 500, and 11.3 goes on
      {.what = "low clock, F = 0.4, S > R", .depth = 3, .in_search = 1, .own = 8000, .tpm = 3000, .at = 2, .total = 5,
       .L = 400, .E = 2500, .expected = 0},
      // the budget of 'level 0 2 12' at 8 s: an early check of the third
      // iteration lets it go on
      {.what = "increment budget 8400, 1 ms in", .depth = 3, .in_search = 1, .own = 8000, .tpm = 8400, .at = 1,
       .total = 30, .L = 1, .E = 1, .expected = 0},
      // 6. three budgets used
      {.what = "E = 3 x budget", .depth = 3, .in_search = 1, .own = 100000, .tpm = 1000, .at = 5, .total = 10, .L = 10,
       .E = 3000, .expected = 0},
      {.what = "E > 3 x budget", .depth = 3, .in_search = 1, .own = 100000, .tpm = 1000, .at = 5, .total = 10, .L = 10,
       .E = 3001, .expected = 1, .vain = 10},
      // 7. a sixth of the period used
      {.what = "E = base / 6", .depth = 3, .in_search = 1, .own = 100000, .base_ms = 6000, .tpm = 100000, .at = 5,
       .total = 10, .L = 10, .E = 1000, .expected = 0},
      {.what = "E > base / 6", .depth = 3, .in_search = 1, .own = 100000, .base_ms = 6000, .tpm = 100000, .at = 5,
       .total = 10, .L = 10, .E = 1001, .expected = 1, .vain = 10},
      {.what = "base 0 has no sixth", .depth = 3, .in_search = 1, .own = 100000, .tpm = 100000, .at = 5, .total = 10,
       .L = 10, .E = 1001, .expected = 0},
      // 8. a third of the clock used
      {.what = "E = own / 3", .depth = 3, .in_search = 1, .own = 30000, .tpm = 100000, .at = 5, .total = 10, .L = 10,
       .E = 10000, .expected = 0},
      {.what = "E > own / 3", .depth = 3, .in_search = 1, .own = 30000, .tpm = 100000, .at = 5, .total = 10, .L = 10,
       .E = 10001, .expected = 1, .vain = 10},
      // 9. over budget
      {.what = "over budget, F = 0.25, searching", .depth = 3, .in_search = 1, .own = 100000, .tpm = 1000, .at = 1,
       .total = 4, .L = 10, .E = 1500, .expected = 0},
      {.what = "over budget, F = 0.2, searching", .depth = 3, .in_search = 1, .own = 100000, .tpm = 1000, .at = 1,
       .total = 5, .L = 10, .E = 1500, .expected = 1, .vain = 10},
      {.what = "over budget, between", .depth = 3, .in_search = 0, .own = 100000, .tpm = 1000, .at = 1, .total = 4,
       .L = 10, .E = 1500, .expected = 1, .vain = 10},
      // 4./10. the estimate decides: S = (n + 1) L / F - L
      {.what = "S = 1000 <= R = 2500", .depth = 3, .in_search = 0, .own = 10000, .tpm = 3000, .at = 5, .total = 10,
       .L = 1000, .E = 500, .expected = 0},
      {.what = "re-search doubles S to 3000", .depth = 3, .in_search = 0, .own = 10000, .tpm = 3000, .at = 5,
       .total = 10, .n = 1, .L = 1000, .E = 500, .expected = 1, .vain = 1000},
      // 11.1 first root move, fresh iteration, plenty on the clock: S = 3E = 900 > R = 700
      {.what = "first move, L 499", .depth = 3, .in_search = 1, .own = 20001, .tpm = 1000, .at = 0, .total = 30,
       .L = 499, .E = 300, .expected = 0},
      {.what = "first move, L 499, between", .depth = 3, .in_search = 0, .own = 20001, .tpm = 1000, .at = 0,
       .total = 30, .L = 499, .E = 300, .expected = 0},
      // 11.2
      {.what = "first move, L 500", .depth = 3, .in_search = 1, .own = 20001, .tpm = 1000, .at = 0, .total = 30,
       .L = 500, .E = 300, .expected = 1, .vain = 500},
      {.what = "first move, 20000 on clock", .depth = 3, .in_search = 1, .own = 20000, .tpm = 1000, .at = 0,
       .total = 30, .L = 100, .E = 300, .expected = 1, .vain = 100},
      {.what = "first move: S = 3E = 600 <= R", .depth = 3, .in_search = 1, .own = 20001, .tpm = 1000, .at = 0,
       .total = 30, .L = 500, .E = 200, .expected = 0},
      {.what = "first move re-searched: S = 1200 > R", .depth = 3, .in_search = 1, .own = 20001, .tpm = 1000, .at = 0,
       .total = 30, .n = 1, .L = 500, .E = 200, .expected = 1, .vain = 500},
      // 11.5 (F = 0, so 11.3 cannot help)
      {.what = "first move, L 500, between", .depth = 3, .in_search = 0, .own = 20001, .tpm = 1000, .at = 0,
       .total = 30, .L = 500, .E = 300, .expected = 1, .vain = 500},
      // 11.3: 0.3 x own x F against S = 1000 > R = 900
      {.what = "plenty on the clock", .depth = 3, .in_search = 0, .own = 100000, .tpm = 1500, .at = 5, .total = 10,
       .L = 1000, .E = 600, .expected = 0},
      {.what = "not enough on the clock", .depth = 3, .in_search = 0, .own = 6000, .tpm = 1500, .at = 5, .total = 10,
       .L = 1000, .E = 600, .expected = 1, .vain = 1000},
      // 11.4: 0.3 x 10000 x 0.5 = 1500 is not more than S = 1500 > R = 1000
      {.what = "searching goes on", .depth = 3, .in_search = 1, .own = 10000, .tpm = 2000, .at = 5, .total = 10,
       .L = 1500, .E = 1000, .expected = 0},
      {.what = "between iterations stops", .depth = 3, .in_search = 0, .own = 10000, .tpm = 2000, .at = 5, .total = 10,
       .L = 1500, .E = 1000, .expected = 1, .vain = 1500},
  };
  for (const StopCase &c : cases) {
    SCOPED_TRACE(c.what);
    clock_mode = c.mode;
    own_time = c.own;
    opp_time = c.own;
    base = c.base_ms;
    time_per_move = c.tpm;
    progress.at_move = c.at;
    progress.total_nbr_moves = c.total;
    progress.nbr_researches_at_curr_level = c.n;
    new_level_checkpoint = ago(c.L);
    own_checkpoint_time = ago(c.E);
    vain_thinking = 1000000;
    EXPECT_EQ(time_is_up(&progress, c.depth, c.in_search), c.expected);
    EXPECT_EQ(vain_thinking, 1000000 + c.vain);
  }
}

// How short time_is_up takes the engine's clock to be, read off its
// answers to three situations (time_per_move 200, E = 150) whose answer
// only the short-clock steps change.
enum ClockRegime { VERY_SHORT, SHORT, MIDDLE, LONG };

int answer_at(int at, int total, int L) {
  time_per_move = 200;
  progress.at_move = at;
  progress.total_nbr_moves = total;
  progress.nbr_researches_at_curr_level = 0;
  new_level_checkpoint = ago(L);
  own_checkpoint_time = ago(150);
  return time_is_up(&progress, 5, 1);
}

ClockRegime regime_now() {
  // F = 0.5, S = 100 > R = 50, the iteration only 100 ms old: only a very
  // short clock stops it.
  const bool very_short = answer_at(5, 10, 100) == 1;
  // F = 0.1, S = 180 > R = 50: stopped on a short clock, else it goes on.
  const bool short_clock = answer_at(1, 10, 20) == 1;
  // First root move, S = 450 > R = 50, 100 ms into the iteration: it goes
  // on only on a long clock.
  const bool long_clock = answer_at(0, 30, 100) == 0;
  EXPECT_TRUE(!very_short || short_clock);
  EXPECT_TRUE(!short_clock || !long_clock);
  if (very_short) return VERY_SHORT;
  if (short_clock) return SHORT;
  return long_clock ? LONG : MIDDLE;
}

// The short-clock steps read the clock in seconds; with an increment under
// a second, in increments instead. Each row: a control as the protocol
// front ends set it, the engine's clock (the opponent's is the same), the
// budget, how short the clock is in milliseconds alone (described) and
// how short the stop decision takes it (applied). Sudden death, 'level 40 2
// 0' and whole-second increments keep every answer.
TEST_F(TimeTest, ShortClockStepsCountIncrementsUnderASecond) {
  struct Case {
    const char *what;
    int kind, moves, base_ms, inc;  // the control
    int h, own;                     // half-move and the engine's clock
    int expected_budget;
    ClockRegime described, applied;
  } cases[] = {
      // Sudden death: the clock drains, its milliseconds decide.
      {"5 min sudden death, start", TC_SUDDEN_DEATH, 0, 300000, 0, 0, 300000, 30000, LONG, LONG},
      {"sudden death, 20001", TC_SUDDEN_DEATH, 0, 300000, 0, 0, 20001, 1999, LONG, LONG},
      {"sudden death, 20000", TC_SUDDEN_DEATH, 0, 300000, 0, 0, 20000, 1333, MIDDLE, MIDDLE},
      {"sudden death, 10000", TC_SUDDEN_DEATH, 0, 300000, 0, 0, 10000, 666, MIDDLE, MIDDLE},
      {"sudden death, 9999", TC_SUDDEN_DEATH, 0, 300000, 0, 0, 9999, 666, SHORT, SHORT},
      {"sudden death, 5000", TC_SUDDEN_DEATH, 0, 300000, 0, 0, 5000, 333, SHORT, SHORT},
      {"sudden death, 4999", TC_SUDDEN_DEATH, 0, 300000, 0, 0, 4999, 333, VERY_SHORT, VERY_SHORT},
      {"1 min sudden death, 9999", TC_SUDDEN_DEATH, 0, 60000, 0, 0, 9999, 666, SHORT, SHORT},
      // level 40 2 0
      {"40 in 2 min, start", TC_CONVENTIONAL, 40, 120000, 0, 0, 120000, 2926, LONG, LONG},
      {"40 in 2 min, 20000 at h 60", TC_CONVENTIONAL, 40, 120000, 0, 60, 20000, 1818, MIDDLE, MIDDLE},
      {"40 in 2 min, 9999 at h 70", TC_CONVENTIONAL, 40, 120000, 0, 70, 9999, 1666, SHORT, SHORT},
      {"40 in 2 min, 4999 at h 78", TC_CONVENTIONAL, 40, 120000, 0, 78, 4999, 2499, VERY_SHORT, VERY_SHORT},
      // An increment beside a move count is not the increment control.
      {"40 moves, increment 100, 9999", TC_CONVENTIONAL, 40, 0, 100, 70, 9999, 1666, SHORT, SHORT},
      // level 0 2 1 and 3 min + 2 s: whole seconds, the clock itself.
      {"2 min + 1 s, start", TC_INCREMENT, 0, 120000, 1000, 0, 120000, 12000, LONG, LONG},
      {"2 min + 1 s, 20001", TC_INCREMENT, 0, 120000, 1000, 0, 20001, 1999, LONG, LONG},
      {"2 min + 1 s, 20000", TC_INCREMENT, 0, 120000, 1000, 0, 20000, 1333, MIDDLE, MIDDLE},
      {"2 min + 1 s, 10000", TC_INCREMENT, 0, 120000, 1000, 0, 10000, 700, MIDDLE, MIDDLE},
      {"2 min + 1 s, 9999", TC_INCREMENT, 0, 120000, 1000, 0, 9999, 700, SHORT, SHORT},
      {"2 min + 1 s, 4999", TC_INCREMENT, 0, 120000, 1000, 0, 4999, 700, VERY_SHORT, VERY_SHORT},
      {"3 min + 2 s, start", TC_INCREMENT, 0, 180000, 2000, 0, 180000, 18000, LONG, LONG},
      {"3 min + 2 s, 9999", TC_INCREMENT, 0, 180000, 2000, 0, 9999, 1400, SHORT, SHORT},
      {"3 min + 2 s, 4999", TC_INCREMENT, 0, 180000, 2000, 0, 4999, 1400, VERY_SHORT, VERY_SHORT},
      // 10 s + 0.1 s as UCI gives it (no base): 20, 10 and 5 increments.
      {"10 s + 0.1 s, start", TC_INCREMENT, 0, 0, 100, 0, 10000, 666, MIDDLE, LONG},
      {"10 s + 0.1 s, 2001", TC_INCREMENT, 0, 0, 100, 0, 2001, 133, VERY_SHORT, LONG},
      {"10 s + 0.1 s, 2000", TC_INCREMENT, 0, 0, 100, 0, 2000, 133, VERY_SHORT, MIDDLE},
      {"10 s + 0.1 s, 1000", TC_INCREMENT, 0, 0, 100, 0, 1000, 70, VERY_SHORT, MIDDLE},
      {"10 s + 0.1 s, 999", TC_INCREMENT, 0, 0, 100, 0, 999, 70, VERY_SHORT, SHORT},
      {"10 s + 0.1 s, 500", TC_INCREMENT, 0, 0, 100, 0, 500, 70, VERY_SHORT, SHORT},
      {"10 s + 0.1 s, 499", TC_INCREMENT, 0, 0, 100, 0, 499, 70, VERY_SHORT, VERY_SHORT},
      // 60 s + 0.6 s: 12000, 6000 and 3000 ms.
      {"60 s + 0.6 s, start", TC_INCREMENT, 0, 0, 600, 0, 60000, 6000, LONG, LONG},
      {"60 s + 0.6 s, 20000", TC_INCREMENT, 0, 0, 600, 0, 20000, 1333, MIDDLE, LONG},
      {"60 s + 0.6 s, 12001", TC_INCREMENT, 0, 0, 600, 0, 12001, 800, MIDDLE, LONG},
      {"60 s + 0.6 s, 12000", TC_INCREMENT, 0, 0, 600, 0, 12000, 800, MIDDLE, MIDDLE},
      {"60 s + 0.6 s, 6000", TC_INCREMENT, 0, 0, 600, 0, 6000, 420, SHORT, MIDDLE},
      {"60 s + 0.6 s, 5999", TC_INCREMENT, 0, 0, 600, 0, 5999, 420, SHORT, SHORT},
      {"60 s + 0.6 s, 3000", TC_INCREMENT, 0, 0, 600, 0, 3000, 420, VERY_SHORT, SHORT},
      {"60 s + 0.6 s, 2999", TC_INCREMENT, 0, 0, 600, 0, 2999, 420, VERY_SHORT, VERY_SHORT},
      // Just under a second: 9989 ms hold 9.999 increments, 9999 ms 10.009.
      {"increment 999, 9999", TC_INCREMENT, 0, 0, 999, 0, 9999, 699, SHORT, MIDDLE},
      {"increment 999, 9989", TC_INCREMENT, 0, 0, 999, 0, 9989, 699, SHORT, SHORT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set_clock_limits(clock_limits{
        .own_time = c.own,
        .opp_time = c.own,
        .control = time_control{.kind = c.kind, .moves_per_period = c.moves, .base = c.base_ms, .increment = c.inc},
        .clock_mode = CLOCK_NORMAL});
    const int budget_ms = budget(c.h);
    EXPECT_EQ(budget_ms, c.expected_budget);
    // Between iterations nothing changes: the next one starts while at
    // most a seventh of the budget is used.
    time_per_move = budget_ms;
    progress.at_move = progress.total_nbr_moves = 30;
    new_level_checkpoint = ago(0);
    own_checkpoint_time = ago(budget_ms / 7);
    EXPECT_EQ(time_is_up(&progress, 5, 0), 0);
    own_checkpoint_time = ago(budget_ms / 7 + 1);
    EXPECT_EQ(time_is_up(&progress, 5, 0), 1);

    EXPECT_EQ(regime_now(), c.applied);
    increment = 0;  // the same clocks, read in milliseconds alone
    EXPECT_EQ(regime_now(), c.described);
  }
}

TEST_F(TimeTest, TimeIsUpSurvivesExtremeValues) {
  // Products that would overflow int must not wrap into a "go on".
  own_time = 2000000000;
  base = 2000000000;
  time_per_move = 2000000000;
  progress.nbr_researches_at_curr_level = 2000000000;
  progress.at_move = progress.total_nbr_moves = 50;
  new_level_checkpoint = ago(100);
  own_checkpoint_time = ago(1000000);
  EXPECT_EQ(time_is_up(&progress, 10, 0), 1);
  progress.at_move = 1;
  EXPECT_EQ(time_is_up(&progress, 10, 1), 0);  // S huge but 0.3 x own x F is not
  progress.total_nbr_moves = 0;  // root move count unknown
  EXPECT_EQ(time_is_up(&progress, 10, 1), 0);
}

TEST_F(TimeTest, UnreadableClockEndsTheProgram) {
  own_directory directory;  // reads its own log.info
  std::remove("log.info");
  fake_fails = true;
  EXPECT_EXIT(get_checkpoint_time(), testing::ExitedWithCode(1),
              "^Error getting the time\\.: Invalid argument\n$");
  EXPECT_EXIT(time_elapsed(5), testing::ExitedWithCode(1),
              "^Error with getting the time\\.: Invalid argument\n$");
  EXPECT_EXIT(start_own_clock(), testing::ExitedWithCode(1), "Error getting the time\\.");
  std::ifstream log("log.info");
  std::string all((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all,
            "Error getting the time.\nError with getting the time.\nError getting the time.\n");
  fake_fails = false;
  EXPECT_EQ(time_elapsed(-1), 0);  // a stopped clock needs no reading
}

TEST_F(TimeTest, WallClockGivesMillisecondsSinceTheEpoch) {
  set_fake_clock(nullptr);
  timeval tv;
  ASSERT_EQ(gettimeofday(&tv, nullptr), 0);
  uint32_t expected = static_cast<uint32_t>(tv.tv_sec) * 1000u + static_cast<uint32_t>(tv.tv_usec) / 1000u;
  int now = get_checkpoint_time();
  uint32_t lag = static_cast<uint32_t>(now) - expected;
  EXPECT_LT(lag, 60000u);  // the same count, read a moment later
  EXPECT_GE(time_elapsed(now), 0);
}

}  // namespace
