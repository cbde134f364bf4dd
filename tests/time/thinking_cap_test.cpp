// The thinking cap used under fuzzing: past the second iteration a search
// stops once the move has taken more than the cap, whatever the time control
// allows, and without a cap the time control alone decides.
#include <cstdint>

#include <gtest/gtest.h>

#include "time/timectrl.h"

namespace {

// The root progress the clock reads, as a search would report it.
root_progress progress;

uint32_t cap_now = 0;

int read_cap_clock(uint32_t *ms) {
  *ms = cap_now;
  return 0;
}

TEST(ThinkingCap, StopsPastTheSecondIterationOnceTheCapIsExceeded) {
  set_fake_clock(read_cap_clock);
  // A fixed hour per move: the time control itself never stops here.
  reset_time_state();
  progress = {};
  set_clock_limits(clock_limits{.clock_mode = CLOCK_FIXED_TIME, .fixed_thinking_time = 3600000});
  struct Case {
    int cap, elapsed, depth, stop;
  } cases[] = {
      {0, 50000, 5, 0},    // no cap: an hour is allowed
      {100, 100, 3, 0},    // exactly the cap is not more
      {100, 101, 3, 1},
      {100, 101, 2, 0},    // the first two iterations always finish
      {100, 5000, 1, 0},
      {-5, 50000, 5, 0},   // a negative cap is no cap
      {1, 2, 40, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "cap=" << c.cap << " elapsed=" << c.elapsed
                                    << " depth=" << c.depth);
    set_thinking_cap(c.cap);
    cap_now = 0xFFFFFF00u;  // the cap counts across the clock's wrap too
    start_own_clock();
    cap_now += static_cast<uint32_t>(c.elapsed);
    EXPECT_EQ(time_is_up(&progress, c.depth, 1), c.stop);
    EXPECT_EQ(time_is_up(&progress, c.depth, 0), c.stop);
    stop_own_clock();
  }
  set_thinking_cap(0);
  set_fake_clock(nullptr);
  reset_time_state();
  progress = {};
}

}  // namespace
