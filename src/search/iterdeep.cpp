// Iterative deepening with aspiration windows: the root moves are searched
// at depth 2, 3, ... until the clock, a mate, a forced move, the fifty-move
// horizon or the depth limit ends the search. From the second iteration on
// each pass runs in a window around the previous result; next_state widens
// the window step by step when a pass falls outside it.
#include <algorithm>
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
// Reports each completed iteration; nullptr: the "depth =" and posting lines.
static iteration_report report_iteration = nullptr;

void set_iteration_report(iteration_report report) { report_iteration = report; }

// The search's own progress lines; UCI mode keeps them off standard output.
static bool progress_shown() { return mode != UCI_MODE; }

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

  if (failed_low) {
    if (progress_shown()) std::printf("Failed low ");
    prepare_research(*alpha + 1, INFINITE_SCORE);
  } else {
    if (progress_shown()) std::printf("Failed high ");
    prepare_research(-INFINITE_SCORE, *beta - 1);
  }
  if (progress_shown()) std::printf("(state => %d)\n", s);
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

void iterative_deepening_aspiration_search(board *b, move *root_list, int n, int max_depth) {
  // The killer records must cover the remaining depths of the first
  // iteration (0 and 1).
  if (max_depth < 2) max_depth = 2;

  // A search that may go past its first iteration uses the tables all
  // over: they move to huge pages before it starts (once per run). One
  // limited to the first iteration touches only a few small pages.
  if (max_depth > 2) use_huge_pages();

  // Values in the tables are from the point of view of the colour that was
  // to move at the root of the search that stored them. When this search
  // is for the other colour, none of them may be read: prepare_research(1, 0)
  // marks every value stale (each one is below 1 or above 0), the moves stay.
  if (previous_root_color >= 0 && previous_root_color != b->color_to_move) prepare_research(1, 0);
  previous_root_color = b->color_to_move;

  // Step 1: the working list, the searched flags, the killers, the clock
  // and the first window.
  std::vector<move> working(root_list, root_list + n);
  std::vector<int> searched(n, 0);
  std::vector<killer_entry> killer_records(max_depth, killer_entry{});
  killers = killer_records.data();
  abort_search = 0;
  watch_input(1);
  set_time_per_move(b);
  set_nbr_moves(n);
  nbr_researches_at_curr_level = 0;
  int depth = 2;
  int state = ASPIRATION_WINDOW;
  int alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
  int lo_bound = -INFINITE_SCORE, hi_bound = INFINITE_SCORE;
  int research_count = 0;
  board child;
  char text[100];

  for (;;) {
    // Step 2: one pass over the root moves.
    std::fill(searched.begin(), searched.end(), 0);
    at_move = 0;
    int stage = ROOT_STAGE_MORE_VALUABLE_CAPTURES;
    int legal = 0;
    int best = -INFINITE_SCORE;
    int tried = 0;
    while (tried < n) {
      const int i = get_next_root_move(b, working.data(), n, &stage, searched.data());
      if (i == -1) {
        std::printf("BEST == -1\n");
        std::exit(1);
      }
      makemove(b, &child, working[i], depth);
      prefetch_hash_entries(child.hash_key);
      const int v = alphabeta(&child, b->color_to_move, MIN_NODE, alpha, beta, depth - 1, depth, 1);
      working[i].value = v;
      if (v != ILLEGAL_SCORE) {
        if (v > best) best = v;
        // A later move equal to the best comes back with its exact value.
        if (best - 1 > alpha) alpha = best - 1;
        legal++;
        at_move++;
      }
      searched[i] = 1;
      tried++;
      if (best >= beta) break;
    }
    set_nbr_moves(legal);

    if (abort_search) {
      // Step 3: an aborted pass counts as a re-search.
      nbr_researches_at_curr_level++;
    } else if (next_state(best, &alpha, &beta, &lo_bound, &hi_bound, &state, &research_count) != ASPIRATION_DONE) {
      // Step 4: the same depth again with the new window.
      nbr_researches_at_curr_level++;
    } else {
      // Step 5: the iteration is complete.
      level_completed();
      nbr_researches_at_curr_level = 0;
      if (report_iteration != nullptr) {
        // The first move of the list with the best value leads the line.
        int first = 0;
        while (first < n - 1 && working[first].value != best) first++;
        report_iteration(b, depth, best, &working[first]);
      } else {
        std::printf("depth = %d\n", depth);
        if (post) {
          std::printf("%d %d 0 0 ", depth, best);
          for (int i = 0; i < n; i++) {
            if (working[i].value != best) continue;
            move2str(b->color_to_move, working[i], text);
            std::printf("%s ", text);
          }
          std::printf("\n");
        }
      }
      std::copy(working.begin(), working.end(), root_list);
      if (input_stops_search(1) || time_is_up(depth, 0)) break;
      if (b->moves_left_to_draw - depth <= 0 && best == 0) break;
      if (is_mate_score(best)) break;
      if (legal <= 1) break;
      if (depth >= max_depth) break;
      depth++;
      state = ASPIRATION_WINDOW;
    }

    // Step 6: an abort ends the search at the last completed iteration.
    if (abort_search) {
      if (progress_shown()) std::printf("Search aborted.\n");
      depth--;
      break;
    }
  }

  // Step 7: the clock, the refutation table's age, the statistics and the
  // depth credit.
  watch_input(0);
  print_elapsed_time();
  clear_hashtable();
  searches++;
  search_depth += depth;
  if (depth >= max_depth) infolog("WE REACHED MAXIMUM ITERATIONS!");
  b->depth_credit[WHITE] = 0;
  b->depth_credit[BLACK] = 0;
  abort_search = 0;
  if (progress_shown()) std::printf("Ply = %d\n", depth);
  killers = nullptr;
}
