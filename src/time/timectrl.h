// Time control: the two clocks, the time budget of a move and the decision
// to stop thinking.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>

#include "board/board.h"

constexpr int TC_CONVENTIONAL = 1;
constexpr int TC_INCREMENT = 2;
constexpr int TC_SUDDEN_DEATH = 3;

constexpr int CLOCK_NORMAL = 0;
constexpr int CLOCK_FIXED_TIME = 1;

// The clocks and the time control; times in milliseconds.
extern int own_time;                      // left on the engine's clock
extern int opp_time;                      // left on the opponent's clock
extern int own_checkpoint_time;           // when the engine's clock was started, -1 while stopped
extern int opp_checkpoint_time;           // when the opponent's clock was started, -1 while stopped
extern int new_level_checkpoint;          // when the current iteration of the search began
extern int timectrl;                      // kind of time control: TC_CONVENTIONAL, TC_INCREMENT, TC_SUDDEN_DEATH
extern int moves_per_timecontrol;         // moves per period of TC_CONVENTIONAL
extern int base;                          // length of the period
extern int increment;                     // time added per move in TC_INCREMENT
extern int clock_mode;                    // CLOCK_NORMAL, or CLOCK_FIXED_TIME for fixed_thinking_time a move
extern int fixed_thinking_time;           // thinking time per move in CLOCK_FIXED_TIME
extern int time_per_move;                 // budget of the current move in CLOCK_NORMAL
extern int64_t vain_thinking;             // time spent in iterations that a time check broke off
extern int moves_to_go;                   // UCI "movestogo": moves left in the period, 0 when not given
extern int move_overhead;                 // UCI "Move Overhead": taken off own_time before the budget is computed

// The root progress of a search, which the clock reads to estimate what
// the iteration under way will cost. Each search thread keeps its own; the
// clock reads the main thread's.
struct root_progress {
  int total_nbr_moves = 0;               // root moves, as last given by the search
  int at_move = 0;                       // root moves finished in the current pass of the search
  int nbr_researches_at_curr_level = 0;  // times the current iteration depth was started over
};

// The kind of a time control and its numbers (milliseconds).
struct time_control {
  int kind = TC_SUDDEN_DEATH;  // TC_CONVENTIONAL, TC_INCREMENT or TC_SUDDEN_DEATH
  int moves_per_period = 0;    // moves per period of TC_CONVENTIONAL
  int base = 0;                // length of the period
  int increment = 0;           // time added per move in TC_INCREMENT
};

// The clock's part of the limits of a search, what set_clock_limits reads.
// The fields left empty keep the clocks and the control as they are, so a
// game's clocks run on from one search to the next.
struct clock_limits {
  std::optional<int> own_time = {};             // the engine's clock
  std::optional<int> opp_time = {};             // the opponent's clock
  std::optional<time_control> control = {};     // the kind of control and its numbers
  std::optional<int> clock_mode = {};           // CLOCK_NORMAL or CLOCK_FIXED_TIME
  std::optional<int> fixed_thinking_time = {};  // thinking time per move in CLOCK_FIXED_TIME
  int moves_to_go = 0;                          // moves left in the period as UCI counts them, 0 when not given
  int move_overhead = 0;                        // UCI "Move Overhead": delay between the GUI's clock and ours
};
// No clock: the fixed mode with a time no search reaches, so that only a
// search's own limits or a command end it; the clocks stay as they are.
inline clock_limits no_clock() { return clock_limits{.clock_mode = CLOCK_FIXED_TIME, .fixed_thinking_time = INT_MAX}; }

// Sets the clocks, the control and the clock mode from the fields given;
// moves_to_go and move_overhead hold for the next budget. The only writer
// of the clocks and the control apart from the clocks' own start and stop.
void set_clock_limits(const clock_limits &limits);
// The smallest budget Move Overhead leaves a move.
constexpr int MIN_BUDGET_AFTER_OVERHEAD = 10;

// Every global above back to its start-up value: both clocks stopped at 0,
// no control read yet, 1000 ms a move. For tests and other runs that must
// not depend on what came before.
void reset_time_state();

void start_own_clock();
// The engine's clock starts now, while the iteration under way keeps its
// start (a ponder search becoming a timed one).
void restart_own_clock();
void stop_own_clock();
void start_opp_clock();
void stop_opp_clock();
void level_completed();
void set_clock_mode(int mode);
int get_clock_mode();
void set_fixed_thinking_time(int ms);
void set_nbr_moves(root_progress *p, int n);
// Computes time_per_move from the clocks less move_overhead (but never below
// MIN_BUDGET_AFTER_OVERHEAD when there is an overhead); true when it did
// (CLOCK_NORMAL), so that the caller can report the budget.
bool set_time_per_move(const board *b);
// The root progress that iterative deepening reports to the clock:
// root_pass_started sets at_move to 0 and root_move_searched adds one;
// level_restarted counts a re-search of the current depth and
// clear_researches sets that count back to 0.
void root_pass_started(root_progress *p);
void root_move_searched(root_progress *p);
void level_restarted(root_progress *p);
void clear_researches(root_progress *p);
// Nonzero when the search of the iteration at depth is to stop: in_search 1
// at a check inside an iteration, 0 between iterations.
int time_is_up(const root_progress *p, int depth, int in_search);
void print_elapsed_time();
int get_checkpoint_time();
int time_elapsed(int timestamp);
void showtime(int engine_color);

// Timestamps are 32-bit millisecond counts that wrap about every 49.7 days;
// differences are taken modulo 2^32, so a wrap between two readings is
// harmless. -1 is reserved for a stopped clock: a reading that comes out as
// -1 is reported as 0 instead (one millisecond late, once per wrap), so a
// clock started at that instant still counts as running.
//
// Test hook: a clock source stores the current millisecond count in *ms and
// returns 0, or returns non-zero (with errno set) when the time cannot be
// read. nullptr, the default, reads the wall clock.
using clock_source = int (*)(uint32_t *ms);
void set_fake_clock(clock_source source);

// Fuzzing hook: with a cap of ms > 0, every search also stops as soon as
// the engine's clock has run more than ms milliseconds on the move (checked
// after the first two iterations, before the time control decides, so the
// decision itself still runs on every check until then). 0, the default,
// leaves the decision to the time control alone.
void set_thinking_cap(int ms);
