// The search's reports: the lines of the console and the engine protocol,
// the silent reporter, and the one in use.
#include <cstdio>
#include <vector>

#include "hash/hash.h"
#include "search/search.h"
#include "time/timectrl.h"

namespace {

// A ratio of two counters; 0 when the denominator is 0.
double ratio(double num, double den) { return den == 0 ? 0.0 : num / den; }

void print_endgame_class(const char *line) { std::puts(line); }

void print_time_budget(int ms) { std::printf("time_per_move = %d\n", ms); }

// "depth = D", then with posting on "D best 0 0 " and every root move with
// the best value, in list order, each followed by a space.
void print_iteration(const board *root, int depth, int best, const std::vector<move> &root_moves,
                     const std::vector<pv_line> &, int, const report_figures &) {
  // This line comes out whether or not posting is on; only the move line below depends on post.
  std::printf("depth = %d\n", depth);
  if (!post) return;
  std::printf("%d %d 0 0 ", depth, best);
  char text[100];
  for (const move &m : root_moves) {
    // Ties all pass: with values 30, 12, 30 and best 30, the first and third moves are printed.
    if (m.value != best) continue;
    move2str(root->color_to_move, m, text);
    std::printf("%s ", text);
  }
  std::printf("\n");
}

void print_window_failed(bool failed_low, int new_state) {
  // Leaves the line open; the next call adds the state and the newline.
  std::printf(failed_low ? "Failed low " : "Failed high ");
  std::printf("(state => %d)\n", new_state);
}

void print_search_aborted() { std::printf("Search aborted.\n"); }

void print_search_finished(int depth) {
  print_elapsed_time();
  std::printf("Ply = %d\n", depth);
}

void print_statistics(const search_state &s) {
  // The three kinds of hit are summed for the rate below: 50 + 30 + 20 hits in 200 probes print
  // 0.500000.
  const int hits = s.sc_hits + s.m_hits + s.b_hits;
  std::printf("\n");
  std::printf("Visited nodes tot = %lld\n", static_cast<long long>(s.visited_nodes));
  std::printf("Hash tot: probes = %d, sc_hits = %d, m_hits = %d, b_hits = %d, ", s.probes, s.sc_hits, s.m_hits, s.b_hits);
  std::printf("misses = %d, rate = %f\n", s.misses, ratio(hits, s.probes));
  // Run totals, to which postanalysis has already added this search's counters when it calls here.
  std::printf("Total hashrate = %f\n", ratio(static_cast<double>(tot_hits), static_cast<double>(tot_probes)));
  std::printf("Visited nodes quies = %lld\n", static_cast<long long>(s.quiescence_nodes));
  std::printf("Pawn hash: probes = %d, hits = %d, misses = %d, rate = %f\n", s.pawns.probes, s.pawns.hits,
              s.pawns.misses, ratio(s.pawns.hits, s.pawns.probes));
  // Unlike the node and hash counters above, preanalysis does not reset these two, so the rate
  // covers the run so far.
  std::printf("Cutoff rate: %f (%lld/%lld)\n", ratio(static_cast<double>(s.cutoffs_first), static_cast<double>(s.cutoffs)),
              static_cast<long long>(s.cutoffs_first), static_cast<long long>(s.cutoffs));
  std::printf("Avg. depth: %f\n", ratio(static_cast<double>(search_depth), searches));
  std::printf("Vain thinking (sec): %f\n", static_cast<double>(vain_thinking) * 0.001);
}

// After a tie this is the value of the depth-1 re-search. At a limited level search_move calls
// pick_at_strength only afterwards, so the value belongs to the search's own choice.
void print_move_chosen(const move &chosen) { std::printf("Value = %d\n", chosen.value); }

// The reporter of the searches to come.
const search_reporter *installed_reporter = &text_reporter;

}  // namespace

// The callbacks not named here, root_move_started and search_progress, keep their no_report
// defaults, so callers need no null check.
const search_reporter text_reporter = {
    .endgame_class = print_endgame_class,
    .time_budget = print_time_budget,
    .iteration_complete = print_iteration,
    .window_failed = print_window_failed,
    .search_aborted = print_search_aborted,
    .search_finished = print_search_finished,
    .statistics = print_statistics,
    .move_chosen = print_move_chosen,
};

const search_reporter silent_reporter = {};

report_figures figures_of(const search_state &s) {
  // The elapsed time counts from search_started, so it means something only once iterative
  // deepening has set that.
  return report_figures{
      .nodes = searched_nodes(s), .elapsed = time_elapsed(s.search_started), .hashfull = hashfull()};
}

const search_reporter *set_search_reporter(const search_reporter *reporter) {
  const search_reporter *previous = installed_reporter;
  // Only the pointer is kept, so the reporter must outlive its use. Null selects the silent one,
  // which lets search_report dereference without a test.
  installed_reporter = reporter != nullptr ? reporter : &silent_reporter;
  return previous;
}

const search_reporter &search_report() { return *installed_reporter; }
