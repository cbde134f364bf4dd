// Time control: the two clocks, the time budget of a move and the decision
// to stop thinking.
#pragma once

#include <cstdint>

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
extern int total_nbr_moves;               // root moves, as last given by the search
extern int at_move;                       // root moves finished in the current pass of the search
extern int nbr_researches_at_curr_level;  // times the current iteration depth was started over
extern int64_t vain_thinking;             // time spent in iterations that a time check broke off
extern int moves_to_go;                   // UCI "movestogo": moves left in the period, 0 when not given

void start_own_clock();
void stop_own_clock();
void start_opp_clock();
void stop_opp_clock();
void level_completed();
void set_clock_mode(int mode);
int get_clock_mode();
void set_fixed_thinking_time(int ms);
void set_nbr_moves(int n);
void set_time_per_move(const board *b);
int time_is_up(int depth, int in_search);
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

// Input read while the engine thinks. A check function looks at the input
// that has arrived and says what the search is to do:
constexpr int INPUT_NONE = 0;      // go on searching
constexpr int INPUT_MOVE_NOW = 1;  // stop and play the best move of the last completed iteration
constexpr int INPUT_ABANDON = 2;   // stop and play no move (the command is handled afterwards)
using input_check = int (*)();
// nullptr (the default): nothing is read while thinking.
void set_input_check(input_check check);
// The installed check's answer, INPUT_NONE without one; called by the search
// at each clock check.
int check_input();
// 1 when the last search ended by INPUT_ABANDON.
extern int search_abandoned;

// Fuzzing hook: with a cap of ms > 0, every search also stops as soon as
// the engine's clock has run more than ms milliseconds on the move (checked
// after the first two iterations, before the time control decides, so the
// decision itself still runs on every check until then). 0, the default,
// leaves the decision to the time control alone.
void set_thinking_cap(int ms);
