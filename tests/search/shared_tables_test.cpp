// Searches with helper threads over the shared tables: repetitions found
// as at one thread, and the re-search windows' count starting again while
// helpers store.
#include "perpetual_cases.h"
#include "search_helpers.h"
#include "support/positions.h"

// With helper threads searching beside the main one the same positions
// are draws, as at one thread, once the search is deep enough for the
// threads' shared results to agree; the game's marks are as before the
// search.
TEST_F(SearchTest, RepetitionDrawsWithHelperThreads) {
  for (int threads : {1, 4}) {
    const search_threads pool(threads);
    for (const perpetual_case &c : perpetual_cases) {
      board b = perpetual_position(c);
      const int before = get_repetitions(&b);
      st = search_state{};
      EXPECT_EQ(best_root_value(st, b, 9, threads), draw_score()) << described(c) << ", threads " << threads;
      EXPECT_EQ(hashing.open_search_marks, 0);
      EXPECT_EQ(get_repetitions(&b), before) << described(c);
    }
  }
}

namespace {

int windows_failed = 0;
void count_failed_window(bool, int) { windows_failed++; }
const search_reporter window_counter{.window_failed = count_failed_window};

}  // namespace

// The re-search windows' count starts again (the windows written into the
// tables) only while no helper thread stores into them: a helper storing
// meanwhile would leave an entry with a count from before, which no later
// window reaches, and its value would be read as good after a failed pass.
// Here every window the count had room for is given when searches with
// helpers start that fail at least once.
TEST_F(SearchTest, WindowCountStartsAgainWithHelpersSearching) {
  const search_threads pool(4);
  const search_reporter *saved = set_search_reporter(&window_counter);
  windows_failed = 0;
  for (const char *fen : {"r4rk1/pp3pbp/1qp3p1/2B5/2BP2b1/Q1n2N2/P4PPP/3RK2R b K - 0 18",
                          "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"}) {
    reset_search_memory();
    board b = position(fen);
    while (hashing.windows_count < WINDOWS_MAX) prepare_research(-INFINITE_SCORE, INFINITE_SCORE);
    std::vector<move> root_list;
    st = search_state{};
    preanalysis(&st, &b, root_list);
    iterative_deepening_aspiration_search(&st, &b, root_list, search_limits{.depth = 7, .threads = 4});
    EXPECT_LT(hashing.windows_count, WINDOWS_MAX) << fen;
    int64_t ahead = 0, keyed = 0;
    for (const hash_entry *table : {hashing.transp_table, hashing.ref_table}) {
      const uint64_t n = table == hashing.transp_table ? hashing.transp_entries : hashing.ref_entries;
      for (uint64_t i = 0; i < n; i++) {
        keyed += table[i].key != 0;
        ahead += table[i].windows_seen > hashing.windows_count;
      }
    }
    EXPECT_GT(keyed, 10000) << fen;
    EXPECT_EQ(ahead, 0) << fen << ": entries with a count from before the new start";
  }
  set_search_reporter(saved);
  EXPECT_GT(windows_failed, 0);
}
