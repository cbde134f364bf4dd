// The limits of one search: the clock's part, which the clock reads, and
// the search's own (depth, nodes, mate, root moves, lines, threads); and
// the ponder search that waits for "ponderhit" with its clock.
#pragma once

#include <cstdint>
#include <vector>

#include "board/board.h"
#include "time/timectrl.h"

// Everything that bounds one search. A front end fills what its command
// gives and hands the record to the search (search_move), which gives the
// clock its part.
struct search_limits {
  clock_limits clock = {};             // for the clock (set_clock_limits); empty fields keep the clocks running on
  int depth = 40;                      // iteration limit (the first two iterations always run)
  int64_t nodes = 0;                   // node limit, 0 for none
  bool ponder = false;                 // UCI "go ponder": thinking on the opponent's time
  int mate = 0;                        // UCI "go mate": mate in at most this many moves, 0 for none
  std::vector<move> searchmoves = {};  // the root moves to search, empty for all
  int lines = 1;                       // principal variations reported (UCI MultiPV)
  int threads = 1;                     // search threads, the main one included (UCI Threads)
  int strength = 0;                    // UCI_Elo of a weakened search (UCI_LimitStrength), 0 for none
  bool game_search = true;             // a game's or suite's search, which logs reaching the depth limit;
                                       // false for our own (the benchmark, a book move's line)
};

// Gives the clock the limits' part. With "ponder" the search runs with no
// clock at all (no_clock) and the clock part waits for ponderhit; any other
// search forgets a ponder search that waited.
void set_search_limits(const search_limits &limits);
// "ponderhit": the search started with limits.ponder becomes the timed
// search of that record. Its clock part is set now, the engine's clock
// starts now (pondering is never charged to it) and the budget is computed
// for *b; the iteration under way keeps its start, so the estimate of its
// cost still counts the work done while pondering. True when a ponder
// search was waiting; false, changing nothing, otherwise.
bool ponderhit(const board *b);
// No ponder search waits any more (as at start-up).
void forget_ponder_search();
