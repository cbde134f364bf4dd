// The engine's two chess clocks, the time budget of a move and the decision
// to stop thinking.
#include "time/timectrl.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "log/log.h"
#include "platform/platform.h"

int own_time = 0;
int opp_time = 0;
int own_checkpoint_time = -1;
int opp_checkpoint_time = -1;
int new_level_checkpoint = 0;
int timectrl = TC_CONVENTIONAL;
int moves_per_timecontrol = 0;
int base = 0;
int increment = 0;
int clock_mode = CLOCK_NORMAL;
int fixed_thinking_time = 1000;
int time_per_move = 1000;
int64_t vain_thinking = 0;
int moves_to_go = 0;
int move_overhead = 0;

static clock_source fake_clock = nullptr;  // the test hook's clock; nullptr reads the wall clock
static int thinking_cap = 0;               // the fuzzing hook's cap on a move's thinking, 0 for none

void set_fake_clock(clock_source source) { fake_clock = source; }

void set_thinking_cap(int ms) { thinking_cap = ms > 0 ? ms : 0; }

// Reports a wall clock that cannot be read and ends the program.
[[noreturn]] static void clock_failure(const char *message) {
  std::perror(message);  // before anything else can change errno
  infolog(message);
  std::exit(1);
}

// The current timestamp: seconds * 1000 + microseconds / 1000 in 32 bits.
static int read_timestamp(const char *failure_message) {
  uint32_t ms;
  if (fake_clock != nullptr) {
    if (fake_clock(&ms) != 0) clock_failure(failure_message);
  } else {
    int64_t us;
    if (!platform_wall_clock_us(&us)) clock_failure(failure_message);
    ms = static_cast<uint32_t>(us / 1000000) * 1000u + static_cast<uint32_t>(us % 1000000) / 1000u;
  }
  if (ms == UINT32_MAX) ms = 0;  // keep -1 for "stopped"
  return static_cast<int>(ms);
}

// a - b without overflow: the result is held at the ends of int's range.
static int clamped_difference(int a, int64_t b) {
  int64_t d = static_cast<int64_t>(a) - b;
  if (d > INT_MAX) return INT_MAX;
  if (d < INT_MIN) return INT_MIN;
  return static_cast<int>(d);
}

// Truncates toward zero, held inside int's range.
static int truncate_to_int(double x) {
  if (!(x == x)) return 0;
  if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(x);
}

int get_checkpoint_time() { return read_timestamp("Error getting the time."); }

int time_elapsed(int timestamp) {
  if (timestamp == -1) return 0;
  int now = read_timestamp("Error with getting the time.");
  return static_cast<int>(static_cast<uint32_t>(now) - static_cast<uint32_t>(timestamp));
}

void start_own_clock() { own_checkpoint_time = new_level_checkpoint = get_checkpoint_time(); }

void restart_own_clock() { own_checkpoint_time = get_checkpoint_time(); }

void stop_own_clock() {
  own_time = clamped_difference(own_time, time_elapsed(own_checkpoint_time));
  own_checkpoint_time = -1;
}

void start_opp_clock() { opp_checkpoint_time = get_checkpoint_time(); }

void stop_opp_clock() {
  opp_time = clamped_difference(opp_time, time_elapsed(opp_checkpoint_time));
  opp_checkpoint_time = -1;
}

void level_completed() { new_level_checkpoint = get_checkpoint_time(); }

void set_clock_mode(int mode_) { clock_mode = mode_; }

int get_clock_mode() { return clock_mode; }

void set_fixed_thinking_time(int ms) { fixed_thinking_time = ms; }

void set_nbr_moves(root_progress *p, int n) { p->total_nbr_moves = n; }

void root_pass_started(root_progress *p) { p->at_move = 0; }

void root_move_searched(root_progress *p) { p->at_move++; }

void level_restarted(root_progress *p) { p->nbr_researches_at_curr_level++; }

void clear_researches(root_progress *p) { p->nbr_researches_at_curr_level = 0; }

void reset_time_state() {
  own_time = opp_time = 0;
  own_checkpoint_time = opp_checkpoint_time = -1;
  new_level_checkpoint = 0;
  timectrl = TC_CONVENTIONAL;
  moves_per_timecontrol = base = increment = 0;
  clock_mode = CLOCK_NORMAL;
  fixed_thinking_time = 1000;
  time_per_move = 1000;
  vain_thinking = 0;
  moves_to_go = 0;
  move_overhead = 0;
}

void set_clock_limits(const clock_limits &limits) {
  if (limits.own_time) own_time = *limits.own_time;
  if (limits.opp_time) opp_time = *limits.opp_time;
  if (limits.control) {
    timectrl = limits.control->kind;
    moves_per_timecontrol = limits.control->moves_per_period;
    base = limits.control->base;
    increment = limits.control->increment;
  }
  if (limits.clock_mode) clock_mode = *limits.clock_mode;
  if (limits.fixed_thinking_time) fixed_thinking_time = *limits.fixed_thinking_time;
  moves_to_go = limits.moves_to_go;
  move_overhead = limits.move_overhead > 0 ? limits.move_overhead : 0;
}

// The budgets of the controls. The clocks decide which rule applies; `own`,
// the engine's clock less the overhead, is what the rule shares out.
static int sudden_death_budget(int own) {
  int d = own / 15;
  if (own_time < opp_time) return d - own / 60;
  if (own_time <= 20000) return d;
  if (own_time > 2 * static_cast<int64_t>(opp_time)) return 2 * d;
  return d + own / 30;
}

static int budget_of_clock(const board *b, int own) {
  if (timectrl == TC_CONVENTIONAL && moves_to_go > 0) {
    // The moves left in the period as the interface counts them, plus one.
    return truncate_to_int(own / (static_cast<double>(moves_to_go) + 1.0));
  }
  if (timectrl == TC_CONVENTIONAL && moves_per_timecontrol > 0) {
    // The divisor is the number of moves left in this period plus one.
    int64_t m = moves_per_timecontrol;
    int64_t h = b->move_number;
    double divisor = static_cast<double>(m + 1) - 0.5 * static_cast<double>(h % (2 * m));
    return truncate_to_int(own / divisor);
  }
  if (timectrl == TC_INCREMENT) {
    int by_increment;
    if (own_time > 60000)
      by_increment = truncate_to_int(increment * 1.3);
    else if (own_time > 30000)
      by_increment = increment;
    else
      by_increment = truncate_to_int(increment * 0.7);
    // The increment alone would leave a clock large beside it unused: the
    // budget is never less than the same clocks give without an increment.
    int by_clock = sudden_death_budget(own);
    return by_increment > by_clock ? by_increment : by_clock;
  }
  // Sudden death; also a conventional control without a move count.
  return sudden_death_budget(own);
}

bool set_time_per_move(const board *b) {
  if (clock_mode != CLOCK_NORMAL) return false;
  if (move_overhead == 0) {
    time_per_move = budget_of_clock(b, own_time);
    return true;
  }
  // The move reaches the interface's clock move_overhead later than ours
  // stops: the budget is that of the clock less the overhead, and still
  // leaves the search a little time.
  time_per_move = budget_of_clock(b, clamped_difference(own_time, move_overhead));
  if (time_per_move < MIN_BUDGET_AFTER_OVERHEAD) time_per_move = MIN_BUDGET_AFTER_OVERHEAD;
  return true;
}

// The clock as the short-clock steps of time_is_up read it. Their
// thresholds are seconds of a clock that has to last: at no increment, or
// one of a second or more, the clock itself. An increment under a second
// pays for each move by itself, and there a clock is as short as the number
// of increments it holds: N increments read as N seconds, so 10 s + 0.1 s
// is short only under a second left. The reading is never below the clock.
static int64_t short_clock_reading() {
  if (timectrl != TC_INCREMENT || increment <= 0 || increment >= 1000) return own_time;
  return static_cast<int64_t>(own_time) * 1000 / increment;
}

int time_is_up(const root_progress *p, int depth, int in_search) {
  const int at_move = p->at_move;
  const int total_nbr_moves = p->total_nbr_moves;
  const int nbr_researches_at_curr_level = p->nbr_researches_at_curr_level;
  // 1. The first two iterations are never broken off.
  if (depth <= 2) return 0;
  if (thinking_cap > 0 && time_elapsed(own_checkpoint_time) > thinking_cap) return 1;

  // One reading of each clock serves the whole decision, so every step sees
  // the same instant.
  const int64_t L = time_elapsed(new_level_checkpoint);
  const int64_t E = time_elapsed(own_checkpoint_time);
  const bool searching = in_search != 0;

  // 2. Fixed thinking time.
  if (clock_mode == CLOCK_FIXED_TIME) {
    if (E > fixed_thinking_time) {
      vain_thinking += L;
      return 1;
    }
    return 0;
  }

  const int64_t R = time_per_move - E;
  const double n1 = static_cast<double>(nbr_researches_at_curr_level) + 1.0;

  // 3. An iteration has just been completed: start the next one only while
  // plenty of the budget is left.
  if (at_move == total_nbr_moves) {
    if (static_cast<double>(R) >= 6.0 * n1 * static_cast<double>(E)) return 0;
    if (nbr_researches_at_curr_level > 0) vain_thinking += L;
    return 1;
  }

  // 4. Estimated time still needed for the current iteration.
  double F = 0.0;
  double S;
  if (at_move > 0 && total_nbr_moves > 0) {
    F = static_cast<double>(at_move) / total_nbr_moves;
    S = std::trunc(n1 * static_cast<double>(L) / F - static_cast<double>(L));
  } else {
    S = 3.0 * n1 * static_cast<double>(E);
  }
  const double Rd = static_cast<double>(R);

  auto stop = [L]() {
    vain_thinking += L;
    return 1;
  };

  // 5. Little time left on the clock (read in increments when they are
  // short): stop an iteration that cannot finish in the budget left when it
  // has run long, the clock is very short or under 40 % of its root moves
  // are done. One that can finish goes on.
  const int64_t clock = short_clock_reading();
  if (searching && clock <= 9999) {
    if (S > Rd && (clock <= 4999 || L > 500)) return stop();
    if (S > Rd && F < 0.4) return stop();
  }
  // 6.-8. Hard limits.
  if (E > 3 * static_cast<int64_t>(time_per_move)) return stop();
  if (base != 0 && static_cast<double>(E) > base * (1.0 / 6.0)) return stop();
  if (static_cast<double>(E) > own_time * (1.0 / 3.0)) return stop();
  // 9. Over budget.
  if (R < 0) {
    if (searching && F > 0.2) return 0;
    return stop();
  }
  // 10. The iteration should finish in time.
  if (S <= Rd) return 0;
  // 11. S > R >= 0.
  if (at_move == 0 && L <= 499 && clock > 20000) return 0;
  if (searching && at_move == 0) return stop();
  if (own_time * 0.3 * F > S) return 0;
  if (searching) return 0;
  return stop();
}

void print_elapsed_time() {
  std::printf("Elapsed time = %d\n", time_elapsed(own_checkpoint_time));
}

static void split_clock(int64_t ms, int *minutes, int *seconds) {
  *minutes = static_cast<int>(ms / 60000);
  *seconds = static_cast<int>((ms / 1000) % 60);
}

void showtime(int engine_color) {
  int64_t own_left = static_cast<int64_t>(own_time) - time_elapsed(own_checkpoint_time);
  int64_t opp_left = static_cast<int64_t>(opp_time) - time_elapsed(opp_checkpoint_time);
  int64_t white_left = engine_color == WHITE ? own_left : opp_left;
  int64_t black_left = engine_color == WHITE ? opp_left : own_left;
  int wm, ws, bm, bs;
  split_clock(white_left, &wm, &ws);
  split_clock(black_left, &bm, &bs);
  std::printf("White: %d:%d, Black: %d:%d\n", wm, ws, bm, bs);
}
