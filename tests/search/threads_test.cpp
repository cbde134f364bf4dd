// The helper threads of a search: a pool the system gives fewer threads
// than asked for, the processors a search wakes helpers for, and searches
// that stop with their helpers while the pool changes size between them.
#include <sched.h>

#include <algorithm>

#include "search_helpers.h"
#include "support/positions.h"

namespace {

constexpr const char *MIDDLEGAME = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

class HelperThreads : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    ASSERT_EQ(sched_getaffinity(0, sizeof processors, &processors), 0);
  }
  void TearDown() override {
    refuse_helper_threads(-1, REFUSE_THREAD);
    set_search_threads(1);
    sched_setaffinity(0, sizeof processors, &processors);
    SearchTest::TearDown();
  }

  // A search of the main thread with threads threads (the pool as it is);
  // the move it chose, which must be legal.
  move search(const char *fen, int threads, int depth, int64_t nodes = 0) {
    board b = position(fen);
    main_search = search_state{};
    search_limits limits{.clock = no_clock(), .depth = depth, .nodes = nodes, .threads = threads};
    move chosen{};
    testing::internal::CaptureStdout();
    const bool answered = search_move(&main_search, &b, limits, &chosen);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(legal_move(chosen, &b)) << move_text(b, chosen);
    EXPECT_EQ(abort_search, 0);
    return chosen;
  }

  // Keeps the first n processors of the test's own.
  void run_on(int n) {
    cpu_set_t few;
    CPU_ZERO(&few);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&few) < n; cpu++)
      if (CPU_ISSET(cpu, &processors)) CPU_SET(cpu, &few);
    ASSERT_EQ(sched_setaffinity(0, sizeof few, &few), 0);
  }

  int processor_count() const { return CPU_COUNT(&processors); }

  cpu_set_t processors;
};

TEST_F(HelperThreads, ARefusedThreadLeavesAPoolThatSearches) {
  struct refusal {
    int before;    // threads before the request
    int asked;
    int after;     // helpers the system gives at most
    refusal_kind kind;
    int expected;  // threads after it
  };
  const refusal cases[] = {
      {1, 8, 3, REFUSE_THREAD, 4},    // some of them
      {1, 64, 0, REFUSE_MEMORY, 1},   // none at all
      {3, 256, 7, REFUSE_MEMORY, 8},  // from a pool that had some
      {5, 12, 3, REFUSE_THREAD, 5},   // the pool has more than the limit: it keeps them
      {6, 3, 0, REFUSE_THREAD, 3},    // fewer threads are always given
  };
  for (const refusal &c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " -> " << c.asked << ", at most " << c.after << " helpers");
    refuse_helper_threads(-1, REFUSE_THREAD);
    ASSERT_EQ(set_search_threads(c.before), c.before);
    refuse_helper_threads(c.after, c.kind);
    EXPECT_EQ(set_search_threads(c.asked), c.expected);
    // The same request again changes nothing.
    EXPECT_EQ(set_search_threads(c.asked), c.expected);
    search(MIDDLEGAME, c.expected, 5);
    EXPECT_EQ(search_helpers(), std::min(c.expected, processor_count()) - 1);
  }
}

TEST_F(HelperThreads, ASearchWakesNoMoreHelpersThanThereAreProcessors) {
  ASSERT_EQ(set_search_threads(8), 8);
  // One processor: the helpers would only take turns with the main thread,
  // whose search is then the one of a single thread.
  run_on(1);
  search(MIDDLEGAME, 8, 6);
  EXPECT_EQ(search_helpers(), 0);
  EXPECT_EQ(searched_nodes(main_search), main_search.visited_nodes);
  const int64_t alone = main_search.visited_nodes;
  set_search_threads(1);
  reset_search_memory();
  search(MIDDLEGAME, 1, 6);
  EXPECT_EQ(main_search.visited_nodes, alone);
  if (processor_count() < 2) GTEST_SKIP() << "one processor: no helper can search";
  run_on(2);
  ASSERT_EQ(set_search_threads(8), 8);
  search(MIDDLEGAME, 8, 6);
  EXPECT_EQ(search_helpers(), 1);
  // Fewer threads than processors: each searches.
  run_on(processor_count());
  search(MIDDLEGAME, 3, 6);
  EXPECT_EQ(search_helpers(), std::min(3, processor_count()) - 1);
}

TEST_F(HelperThreads, SearchesStopWithTheirHelpersAsThePoolChanges) {
  // Node limits stop the main thread in the middle of an iteration, with
  // every helper busy; the pool grows and shrinks between the searches.
  const char *fens[] = {MIDDLEGAME, KIWIPETE_FEN, START_FEN};
  int k = 0;
  for (int threads : {4, 2, 8, 1, 3}) {
    ASSERT_EQ(set_search_threads(threads), threads);
    for (int64_t nodes : {3000, 40000}) search(fens[k++ % 3], threads, 60, nodes);
    search(fens[k++ % 3], threads, 5);
  }
}

}  // namespace
