// The command loop run on scripted input, checking the clock and time-control
// settings the commands leave behind.
#include <string>

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "driver/run_loop.h"
#include "time/timectrl.h"

namespace {

// Known values in every clock setting, so that a command that changes
// nothing can be told from one that changes something.
void preset_clocks() {
  // Both clocks are stopped before the limits go in, so each case starts from the same standstill
  // with no clock left running by an earlier test.
  stop_own_clock();
  stop_opp_clock();
  set_clock_limits(clock_limits{
      .own_time = 11111,
      .opp_time = 22222,
      .control = time_control{.kind = TC_CONVENTIONAL, .moves_per_period = 7, .base = 33333, .increment = 4444},
      .clock_mode = CLOCK_NORMAL,
      .fixed_thinking_time = 1000});
}

// A command and the settings expected after it, with base and increment in milliseconds. The
// preset values 7, 33333 and 4444 stand for a command that was ignored.
struct level_case {
  const char *line;
  int moves, base, increment, timectrl;
};

TEST(ParseTest, LevelReadsMovesBaseAndIncrement) {
  // Base is given in minutes or minutes:seconds and the increment in seconds: "0 1:30 2" gives
  // 90000 and 2000. The oversized base ends at 8333 whole minutes, 8333 * 60000 = 499980000.
  const level_case cases[] = {
      {"level 40 5 0", 40, 300000, 0, TC_CONVENTIONAL},
      {"level 0 2 12", 0, 120000, 12000, TC_INCREMENT},
      {"level 0 5 0", 0, 300000, 0, TC_SUDDEN_DEATH},
      {"level 40 0:30 0", 40, 30000, 0, TC_CONVENTIONAL},
      {"level 0 1:30 2", 0, 90000, 2000, TC_INCREMENT},
      {"level 0 0 5", 0, 0, 5000, TC_INCREMENT},
      // Numbers far too large are clamped, not overflowed.
      {"level 0 99999999999 0", 0, 499980000, 0, TC_SUDDEN_DEATH},
      // Nothing usable: nothing changes.
      {"level", 7, 33333, 4444, TC_CONVENTIONAL},
      {"level 40 5", 7, 33333, 4444, TC_CONVENTIONAL},
      {"level x y z", 7, 33333, 4444, TC_CONVENTIONAL},
  };
  for (const auto &c : cases) {
    preset_clocks();
    // Starting from the fixed-time mode shows whether the command switched the mode: an accepted
    // level returns it to normal, an ignored one leaves it.
    set_clock_mode(CLOCK_FIXED_TIME);
    // The preset 7 moves mark the ignored cases, so an accepted case added here must use another
    // number of moves.
    bool changes = c.moves != 7;
    run_loop(std::string("xboard\n") + c.line + "\n");
    EXPECT_EQ(moves_per_timecontrol, c.moves) << c.line;
    EXPECT_EQ(base, c.base) << c.line;
    EXPECT_EQ(increment, c.increment) << c.line;
    EXPECT_EQ(timectrl, c.timectrl) << c.line;
    EXPECT_EQ(get_clock_mode(), changes ? CLOCK_NORMAL : CLOCK_FIXED_TIME) << c.line;
  }
}

// The expected clocks, fixed thinking time and mode after one command, all times in milliseconds.
struct number_case {
  const char *line;
  int own, opp, fixed, clock;
};

TEST(ParseTest, ClockCommandsReadWideNumbersAndIgnoreMissingOnes) {
  // time and otim count hundredths of a second, so 6000 becomes 60000, and negative values are
  // kept. Clocks are capped at 500000000. st counts seconds and leaves 500 ms off: 10 gives 9500,
  // and the capped value gives 499999500. "start" must not be taken for "st".
  const number_case cases[] = {
      {"time 6000", 60000, 22222, 1000, CLOCK_NORMAL},
      {"otim 6000", 11111, 60000, 1000, CLOCK_NORMAL},
      {"time -150", -1500, 22222, 1000, CLOCK_NORMAL},
      {"time 300000000", 500000000, 22222, 1000, CLOCK_NORMAL},
      {"otim 99999999999999999999999", 11111, 500000000, 1000, CLOCK_NORMAL},
      {"time", 11111, 22222, 1000, CLOCK_NORMAL},
      {"time x", 11111, 22222, 1000, CLOCK_NORMAL},
      {"otim", 11111, 22222, 1000, CLOCK_NORMAL},
      {"st 10", 11111, 22222, 9500, CLOCK_FIXED_TIME},
      {"st 3000000", 11111, 22222, 499999500, CLOCK_FIXED_TIME},
      {"st", 11111, 22222, 1000, CLOCK_NORMAL},
      {"start", 11111, 22222, 1000, CLOCK_NORMAL},
  };
  for (const auto &c : cases) {
    preset_clocks();
    run_loop(std::string("xboard\n") + c.line + "\n");
    EXPECT_EQ(own_time, c.own) << c.line;
    EXPECT_EQ(opp_time, c.opp) << c.line;
    EXPECT_EQ(fixed_thinking_time, c.fixed) << c.line;
    EXPECT_EQ(get_clock_mode(), c.clock) << c.line;
  }
}

TEST(ParseTest, NewSetsBothClocksAndStopsThem) {
  preset_clocks();
  // The opponent's clock has to be running beforehand, or its stopped state afterwards would prove
  // nothing.
  start_opp_clock();
  run_loop("xboard\nnew\n");
  EXPECT_EQ(own_time, 300000);
  EXPECT_EQ(opp_time, 300000);
  // A checkpoint of -1 marks a clock that is not running.
  EXPECT_EQ(own_checkpoint_time, -1);
  EXPECT_EQ(opp_checkpoint_time, -1);
  // The time control is not changed.
  EXPECT_EQ(base, 33333);
  EXPECT_EQ(timectrl, TC_CONVENTIONAL);
}

TEST(ParseTest, ConsoleStartSetsAFiveMinuteGame) {
  preset_clocks();
  // Without a leading "xboard" the loop stays in console mode, where "start" does set up a game.
  run_loop("start\n");
  EXPECT_EQ(own_time, 300000);
  EXPECT_EQ(base, 300000);
  EXPECT_EQ(increment, 0);
  EXPECT_EQ(moves_per_timecontrol, 0);
  EXPECT_EQ(timectrl, TC_SUDDEN_DEATH);
  EXPECT_NE(opp_checkpoint_time, -1) << "the opponent's clock runs";
  EXPECT_EQ(own_checkpoint_time, -1);
}

// One legal move (Kg1), so every search ends after depth 2.
const char *ONE_MOVE = "setboard k7/8/8/8/8/8/r7/7K w - - 0 1\n";

TEST(ParseTest, PlayWithTimeRestoresTheClockMode) {
  preset_clocks();
  std::string out = run_loop(std::string(ONE_MOVE) + "play -t 5\n");
  EXPECT_EQ(get_clock_mode(), CLOCK_NORMAL);
  // Only the mode is put back; the fixed time stays at the full 5 seconds, without the 500 ms that
  // st takes off.
  EXPECT_EQ(fixed_thinking_time, 5000);
  EXPECT_EQ(opp_time, 22222) << "the opponent's clock is not touched";
  EXPECT_EQ(post, 0);
  // With posting on the search printed its thinking line.
  EXPECT_NE(out.find("\n2 "), std::string::npos);
}

TEST(ParseTest, PlayWithDepthSetsTheLongGameClock) {
  preset_clocks();
  run_loop(std::string(ONE_MOVE) + "play -d 6\n");
  EXPECT_EQ(base, 1000000);
  EXPECT_EQ(opp_time, 1000000);
  // The search uses up some of its own clock, so a range is checked instead of an exact value.
  EXPECT_LE(own_time, 1000000);
  EXPECT_GT(own_time, 900000);
  EXPECT_EQ(moves_per_timecontrol, 0);
  EXPECT_EQ(increment, 0);
  EXPECT_EQ(timectrl, TC_SUDDEN_DEATH);
  EXPECT_EQ(get_clock_mode(), CLOCK_NORMAL);
}

TEST(ParseTest, TheLoopReleasesTheHistoryAtTheEnd) {
  run_loop("hist\n");
  // run_loop returns after the loop has met the end of input, so these are the values its clean-up
  // leaves.
  EXPECT_EQ(historik, nullptr);
  EXPECT_EQ(hlistsize, 100);
}

}  // namespace
