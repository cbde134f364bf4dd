// The search trace: real-game positions searched to a fixed depth with the
// benchmark's fixed keys, whose every pass outside its aspiration window is
// pinned with its state, together with each iteration's value and the
// nodes. The bench signature counts nodes only; this sees the path, and
// together the positions take every transition of the aspiration states.
// A change meant to alter the search updates the table; a speed-up must
// leave it alone. The total of the nodes is the figure commits quote
// beside the bench ("Trace: N").
#include <set>
#include <string>

#include "search_helpers.h"

namespace {

// The trace of the running search: for each pass, "<state>L<new state>" or
// "<state>H<new state>" when it fails low or high, and for each completed
// iteration "<state>>0 d<depth>=<best>".
std::string trace;
int trace_state = ASPIRATION_WINDOW;

void trace_window_failed(bool failed_low, int new_state) {
  trace += std::to_string(trace_state) + (failed_low ? "L" : "H") + std::to_string(new_state) + " ";
  trace_state = new_state;
}

void trace_iteration_complete(const board *, int depth, int best, const std::vector<move> &,
                              const std::vector<pv_line> &, int, const report_figures &) {
  trace += std::to_string(trace_state) + ">0 d" + std::to_string(depth) + "=" + std::to_string(best) + " ";
  trace_state = ASPIRATION_WINDOW;
}

const search_reporter trace_reporter{.iteration_complete = trace_iteration_complete,
                                     .window_failed = trace_window_failed};

struct trace_case {
  const char *source;    // the Lichess puzzle the position comes from (tests/data/lichess_positions.csv)
  const char *fen;
  const char *expected;  // the trace at TRACE_DEPTH
  int64_t nodes;
};

constexpr int TRACE_DEPTH = 6;

// Which position takes which transition (state, L or H for a fail low or
// high, new state; >0 for a completed iteration):
const trace_case trace_cases[] = {
    // 1>0 1L2 2>0: a mate found after one fail low.
    {"puzzle 007fJ", "8/1P3ppp/8/8/8/2pk3P/3p2P1/3K4 w - - 0 52", "1>0 d2=425 1L2 2>0 d3=-999900 ", 294},
    // 1H5 5>0.
    {"puzzle 00H2L", "8/8/2p2p2/p4P1p/Pk5P/4K1P1/8/8 w - - 1 39",
     "1>0 d2=-62 1>0 d3=-39 1H5 5>0 d4=52 1>0 d5=52 1>0 d6=40 ", 1872},
    // 5H6 6>0, 2L3 3>0.
    {"puzzle 00FND", "8/1P6/8/7p/3P4/3k1p1P/4p3/3K4 w - - 0 49",
     "1>0 d2=-204 1H5 5H6 6>0 d3=123 1>0 d4=123 1L2 2L3 3>0 d5=-1099 1>0 d6=-1099 ", 2989},
    // 3H4 4>0.
    {"puzzle 00Ru6", "3r1r2/p5kp/1p4pP/2p5/2PbBQ2/2q5/P1P1K3/5R2 b - - 0 34",
     "1>0 d2=738 1>0 d3=734 1>0 d4=719 1L2 2L3 3H4 4>0 d5=87 1>0 d6=87 ", 5552},
    // 2H7 7H6.
    {"puzzle 00NUS", "4rk2/pbp2pp1/1p1b4/3P1q2/QPBPN3/1KP2P2/P5r1/R3R3 w - - 0 25",
     "1>0 d2=378 1L2 2H7 7H6 6>0 d3=1038 1>0 d4=1038 1H5 5>0 d5=999901 ", 14053},
    // 2H7 7L3, 5L7 7>0: the second window is built from the alpha the
    // first pass raised.
    {"puzzle 00KSB", "r7/4kpRp/2p2p1P/p1P1n3/Pp6/1B6/5PP1/6K1 b - - 2 35",
     "1>0 d2=40 1L2 2H7 7L3 3>0 d3=-57 1H5 5L7 7>0 d4=-58 1>0 d5=-59 1>0 d6=-58 ", 15955},
    // 6L4.
    {"puzzle 00AhO", "r1b2rk1/2q2p1p/1p2pbp1/pP6/2P1Q3/P2B1N2/5PPP/3R1RK1 w - - 0 20",
     "1>0 d2=577 1>0 d3=584 1>0 d4=573 1L2 2H7 7L3 3>0 d5=218 1H5 5H6 6L4 4>0 d6=226 ", 35816},
};

constexpr int64_t TRACE_TOTAL_NODES = 76531;

}  // namespace

TEST_F(SearchTest, SearchTrace) {
  bench_prepare();
  const search_reporter *saved = set_search_reporter(&trace_reporter);
  int64_t total = 0;
  std::set<std::string> transitions;
  for (const trace_case &c : trace_cases) {
    reset_search_memory();
    board b{};
    ASSERT_TRUE(try_set_fen_board(&b, c.fen)) << c.fen;
    trace.clear();
    trace_state = ASPIRATION_WINDOW;
    move chosen{};
    ASSERT_TRUE(search_move(&st, &b, search_limits{.depth = TRACE_DEPTH}, &chosen));
    EXPECT_EQ(trace, c.expected) << c.source;
    EXPECT_EQ(st.visited_nodes, c.nodes) << c.source;
    total += st.visited_nodes;
    for (size_t at = 0; at + 2 < trace.size(); at++)
      if ((trace[at + 1] == 'L' || trace[at + 1] == 'H' || trace[at + 1] == '>') && (at == 0 || trace[at - 1] == ' '))
        transitions.insert(trace.substr(at, 3));
  }
  set_search_reporter(saved);
  EXPECT_EQ(total, TRACE_TOTAL_NODES);
  std::printf("Trace: %lld\n", static_cast<long long>(total));

  // Every transition of the aspiration states, success from each state
  // included.
  const std::set<std::string> all{"1>0", "1L2", "1H5", "2>0", "2L3", "2H7", "3>0", "3H4", "4>0",
                                  "5>0", "5L7", "5H6", "6>0", "6L4", "7>0", "7L3", "7H6"};
  EXPECT_EQ(transitions, all);
}
