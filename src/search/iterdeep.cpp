// Iterative deepening with aspiration windows: the root moves are searched
// at depth 2, 3, ... until the clock, a mate, a forced move, the fifty-move
// horizon or the depth limit ends the search. From the second iteration on
// each pass runs in a window around the previous result; next_state widens
// the window step by step when a pass falls outside it.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "hash/hash.h"
#include "log/log.h"
#include "rules/rules.h"
#include "search/search.h"
#include "time/timectrl.h"

int post = 0;
int previous_root_color = -1;

void reset_search_memory() {
  reset_hashtables();
  previous_root_color = -1;
}

int next_state(int best, int *alpha, int *beta, int *lo_bound, int *hi_bound, int *state, int *research_count) {
  const int v = best;
  const bool low = v <= *alpha;
  const bool high = v >= *beta;
  // Fail low is tested first; some states test only one direction.
  int s = ASPIRATION_DONE;
  bool failed_low = false;
  switch (*state) {
    case ASPIRATION_WINDOW:
      if (low) {
        s = ASPIRATION_BELOW;
        failed_low = true;
      } else if (high) {
        s = ASPIRATION_ABOVE;
      }
      break;
    case ASPIRATION_BELOW:
      if (low) {
        s = ASPIRATION_ALPHA_OPEN;
        failed_low = true;
      } else if (high) {
        s = ASPIRATION_BOTH_WAYS;
      }
      break;
    case ASPIRATION_ALPHA_OPEN:
      if (high) s = ASPIRATION_FULL_WINDOW;
      break;
    case ASPIRATION_ABOVE:
      if (low) {
        s = ASPIRATION_BOTH_WAYS;
        failed_low = true;
      } else if (high) {
        s = ASPIRATION_BETA_OPEN;
      }
      break;
    case ASPIRATION_BETA_OPEN:
      if (low) {
        s = ASPIRATION_FULL_WINDOW;
        failed_low = true;
      }
      break;
    case ASPIRATION_BOTH_WAYS:
      if (low) {
        s = ASPIRATION_ALPHA_OPEN;
        failed_low = true;
      } else if (high) {
        s = ASPIRATION_BETA_OPEN;
      }
      break;
    case ASPIRATION_FULL_WINDOW:  // always succeeds
    default:
      break;
  }

  if (s == ASPIRATION_DONE) {
    // The pass succeeded: centre the next iteration's window on it.
    const int k = *research_count;
    *state = ASPIRATION_DONE;
    *alpha = *lo_bound = v - 15 * k - 50;
    *beta = *hi_bound = v + 15 * k + 50;
    return ASPIRATION_DONE;
  }

  // The values the failed pass produced are stale.
  if (failed_low)
    prepare_research(*alpha + 1, INFINITE_SCORE);
  else
    prepare_research(-INFINITE_SCORE, *beta - 1);
  search_report().window_failed(failed_low, s);
  const int k = ++*research_count;
  switch (s) {
    case ASPIRATION_BELOW:
      *beta = *alpha + 1;
      *alpha = v - 20 * k - 100;
      break;
    case ASPIRATION_ALPHA_OPEN:
      *alpha = -INFINITE_SCORE;
      break;
    case ASPIRATION_FULL_WINDOW:
      *alpha = -INFINITE_SCORE;
      *beta = INFINITE_SCORE;
      break;
    case ASPIRATION_ABOVE:
      *alpha = *beta - 1;
      *beta = v + 20 * k + 100;
      break;
    case ASPIRATION_BETA_OPEN:
      *beta = INFINITE_SCORE;
      break;
    case ASPIRATION_BOTH_WAYS:
      if (*lo_bound < *alpha) *alpha = *lo_bound;
      if (*hi_bound > *beta) *beta = *hi_bound;
      break;
  }
  *state = s;
  return s;
}

namespace {

// The most passes of one iteration that fail (next_state): the longest
// chain of states is a fail one way, a fail the other way, that side
// opened, then the full window, which never fails.
constexpr int FAILED_PASSES_PER_ITERATION = 4;

// Before a search: the tables' pages, room for the re-search windows the
// search may give, and the values stored for the other colour.
void prepare_tables(const board *b, int max_depth) {
  // A search that may go past its first iteration uses the tables all
  // over: they move to huge pages before it starts (once per run). One
  // limited to the first iteration touches only a few small pages.
  if (max_depth > 2) use_huge_pages();

  // The windows' count must not start again while helper threads store;
  // one window more for the colour below.
  const int64_t windows = 1 + static_cast<int64_t>(FAILED_PASSES_PER_ITERATION) * max_depth;
  reserve_windows(static_cast<int>(std::min<int64_t>(windows, WINDOWS_MAX)));

  // Values in the tables are from the point of view of the colour that was
  // to move at the root of the search that stored them. When this search
  // is for the other colour, none of them may be read: prepare_research(1, 0)
  // marks every value stale (each one is below 1 or above 0), the moves stay.
  if (previous_root_color >= 0 && previous_root_color != b->color_to_move) prepare_research(1, 0);
  previous_root_color = b->color_to_move;
}

// The window of the passes and the state that widens it.
struct aspiration {
  int state = ASPIRATION_WINDOW;
  int alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
  int lo_bound = -INFINITE_SCORE, hi_bound = INFINITE_SCORE;
  int research_count = 0;
};

// The iteration limit: the depth, and for a mate in n moves 2n plies, which
// are enough to see it; at least the first iteration.
int iteration_limit(const search_limits &limits) {
  int limit = limits.depth;
  if (limits.mate > 0 && 2 * static_cast<int64_t>(limits.mate) < limit) limit = 2 * limits.mate;
  return limit < 2 ? 2 : limit;
}

// After a completed iteration: whether the search ends here.
bool search_ends(search_state *s, const board *b, int depth, const root_pass_result &pass, int max_depth, bool all_moves) {
  if (input_stops_search(s, 1) || time_is_up(&s->progress, depth, 0)) return true;
  // The fifty-move rule falls within the horizon of a drawn position.
  if (b->moves_left_to_draw - depth <= 0 && pass.best == 0) return true;
  if (is_mate_score(pass.best)) return true;
  // A forced move; a move chosen by the interface is searched to the limit.
  if (pass.legal <= 1 && all_moves) return true;
  return depth >= max_depth;
}

// After the last iteration: the clock, the refutation table's age, the
// statistics and the depth credit.
void finish_search(search_state *s, board *b, int depth, int max_depth, bool game_search) {
  // The helper threads stop before the tables' age moves on.
  stop_helper_search();
#ifdef KORVALIS_CHECKS
  // Every node closed what its probe opened: the marks are the game's alone.
  assert(hashing.open_search_marks == 0);
#endif
  watch_input(s, 0, 0);
  search_report().search_finished(depth);
  clear_hashtable();
  searches++;
  search_depth += depth;
  if (depth >= max_depth && game_search) infolog("WE REACHED MAXIMUM ITERATIONS!");
  b->depth_credit[WHITE] = 0;
  b->depth_credit[BLACK] = 0;
  abort_search = 0;
}

}  // namespace

root_pass_result search_root_moves(search_state *s, board *b, std::vector<move> &moves, int *alpha, int beta, int depth,
                                   int lines) {
  const int n = static_cast<int>(moves.size());
  if (lines < 1) lines = 1;
  if (lines > MAX_MULTIPV_LINES) lines = MAX_MULTIPV_LINES;
  std::vector<int> searched(moves.size(), 0);
  if (s->root_lines.size() != moves.size()) s->root_lines.resize(moves.size());
  // The highest values of the pass so far, highest first: once there are
  // lines of them, the lowest is the value a move must reach to be shown.
  std::array<int, MAX_MULTIPV_LINES> top{};
  int kept = 0;
  root_pass_started(&s->progress);
  s->ply = 0;
  s->seldepth = 0;
  int stage = ROOT_STAGE_MORE_VALUABLE_CAPTURES;
  root_pass_result pass{-INFINITE_SCORE, 0};
  board child;
  for (int tried = 0; tried < n && pass.best < beta; tried++) {
    const int i = get_next_root_move(b, moves.data(), n, &stage, searched.data());
    if (i == -1) {
      std::printf("BEST == -1\n");
      std::exit(1);
    }
    if (!s->helper)
      search_report().root_move_started(b, moves[i], pass.legal + 1, time_elapsed(s->search_started));
    makemove(b, &child, moves[i], depth);
    prefetch_hash_entries(child.hash_key);
    const int v = alphabeta(s, &child, b->color_to_move, MIN_NODE, *alpha, beta, depth - 1, depth, 1);
    moves[i].value = v;
    // The move's line: with a value inside the window, the line below it.
    pv_line &line = s->root_lines[i];
    line.moves[0] = line_move_of(moves[i]);
    line.length = 1;
    if (v != ILLEGAL_SCORE && v > *alpha && v < beta) {
      line.length += s->lines[1].length;
      std::copy_n(s->lines[1].moves, s->lines[1].length, line.moves + 1);
    }
    if (v != ILLEGAL_SCORE) {
      if (v > pass.best) pass.best = v;
      // Keep v among the highest values.
      int at = kept < lines ? kept++ : lines;
      for (; at > 0 && top[at - 1] < v; at--)
        if (at < lines) top[at] = top[at - 1];
      if (at < lines) top[at] = v;
      // A later move equal to the lowest shown value comes back with its
      // exact value; with one line that is the best.
      if (kept == lines && top[lines - 1] - 1 > *alpha) *alpha = top[lines - 1] - 1;
      pass.legal++;
      root_move_searched(&s->progress);
    }
    searched[i] = 1;
  }
  set_nbr_moves(&s->progress, pass.legal);
  return pass;
}

void iterative_deepening_aspiration_search(search_state *s, board *b, std::vector<move> &root_list,
                                           const search_limits &limits) {
  // The killer records must cover the remaining depths of the first
  // iteration (0 and 1).
  const int max_depth = iteration_limit(limits);
  const int lines = limits.lines < 1 ? 1 : (limits.lines > MAX_MULTIPV_LINES ? MAX_MULTIPV_LINES : limits.lines);
  prepare_tables(b, max_depth);

  // Step 1: the working list, the killers, the input, the clock and the
  // first window.
  std::vector<move> working = root_list;
  s->killers.assign(static_cast<size_t>(max_depth), killer_entry{});
  abort_search = 0;
  watch_input(s, 1, limits.nodes);
  s->search_started = get_checkpoint_time();
  s->progress_due = static_cast<int>(static_cast<uint32_t>(s->search_started) + PROGRESS_REPORT_MS);
  if (set_time_per_move(b)) search_report().time_budget(time_per_move);
  set_nbr_moves(&s->progress, static_cast<int>(root_list.size()));
  clear_researches(&s->progress);
  // Helper threads (UCI Threads) search beside this one until it ends.
  start_helper_search(s, b, root_list, max_depth, limits.threads - 1);
  aspiration w;
  int depth = 2;
  int seldepth = 0;  // the deepest ply of the iteration's passes

  for (;;) {
    // Several lines need exact values below the best one: their passes run
    // in the full window (which never fails), narrowed by the pass itself.
    if (lines > 1) w = aspiration{.state = ASPIRATION_FULL_WINDOW, .research_count = w.research_count};
    // Step 2: one pass over the root moves.
    const root_pass_result pass = search_root_moves(s, b, working, &w.alpha, w.beta, depth, lines);
    seldepth = std::max(seldepth, s->seldepth);
    if (abort_search) {
      // Step 3: an aborted pass counts as a re-search.
      level_restarted(&s->progress);
    } else if (next_state(pass.best, &w.alpha, &w.beta, &w.lo_bound, &w.hi_bound, &w.state, &w.research_count) !=
               ASPIRATION_DONE) {
      // Step 4: the same depth again with the new window.
      level_restarted(&s->progress);
    } else {
      // Step 5: the iteration is complete; its values reach the root list.
      level_completed();
      clear_researches(&s->progress);
      search_report().iteration_complete(b, depth, pass.best, working, s->root_lines, seldepth, figures_of(*s));
      seldepth = 0;
      root_list = working;
      publish_root_moves(working, depth, pass.best);
      if (search_ends(s, b, depth, pass, max_depth, limits.searchmoves.empty())) break;
      depth++;
      w.state = ASPIRATION_WINDOW;
    }

    // Step 6: an abort ends the search at the last completed iteration.
    if (abort_search) {
      search_report().search_aborted();
      depth--;
      break;
    }
  }

  // Step 7: the clock, the refutation table's age, the statistics and
  // the depth credit.
  finish_search(s, b, depth, max_depth, limits.game_search);
}
