// Iterative deepening: the aspiration state machine, the stop conditions,
// the printed lines, the abort, and whole searches that must find mates and
// win material.
#include <sstream>

#include "search_helpers.h"
#include "support/positions.h"

namespace {

struct search_run {
  std::string output;          // everything printed by the three calls
  std::vector<move> values;    // the root list after iterative deepening
  move chosen{};
  std::string chosen_text;
  int last_depth_line = 0;     // the last "depth = %d" printed
  int ply = 0;                 // the "Ply = %d" printed
};

// Preparation, iterative deepening and move choice, as for a move of a game,
// with standard output captured.
search_run run_search(search_state &st, board b, int max_depth, bool start_clock_after_preparation = true) {
  search_run r;
  testing::internal::CaptureStdout();
  std::vector<move> root_list;
  preanalysis(&st, &b, root_list);
  if (start_clock_after_preparation) start_own_clock();
  iterative_deepening_aspiration_search(&st, &b, root_list, search_limits{.depth = max_depth});
  r.values = root_list;
  postanalysis(&st, &b, root_list, &r.chosen);
  stop_own_clock();
  r.output = testing::internal::GetCapturedStdout();
  r.chosen_text = move_text(b, r.chosen);
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    std::sscanf(line.c_str(), "depth = %d", &r.last_depth_line);
    std::sscanf(line.c_str(), "Ply = %d", &r.ply);
  }
  return r;
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

}  // namespace

// Each row: the state and window before, the pass's best value, and the
// expected state, window, re-search count and printed line after.
TEST_F(SearchTest, AspirationStateMachine) {
  struct {
    int state, alpha, beta, lo, hi, count, best;
    int want_state, want_alpha, want_beta, want_count;
    const char *printed;
  } cases[] = {
      // Success centres the next window on the result: (-20, 80) after 30.
      {1, 29, INFINITE_SCORE, -INFINITE_SCORE, INFINITE_SCORE, 0, 30, 0, -20, 80, 0, ""},
      {4, -INFINITE_SCORE, INFINITE_SCORE, -10, 90, 2, 30, 0, -50, 110, 2, ""},
      // First fail low at -200: window [-320, old alpha + 1].
      {1, -150, -50, -150, -50, 0, -200, 2, -320, -149, 1, "Failed low (state => 2)\n"},
      // First fail high at 200: window [old beta - 1, 200 + 100 + 20k].
      {1, 0, 100, 0, 100, 0, 200, 5, 99, 320, 1, "Failed high (state => 5)\n"},
      // A second fail low opens alpha; beta stays.
      {2, -320, -149, -150, -50, 1, -400, 3, -INFINITE_SCORE, -149, 2, "Failed low (state => 3)\n"},
      // Failing high after a fail low falls back to the union with the first window.
      {2, -320, -149, -150, -50, 1, -140, 7, -320, -50, 2, "Failed high (state => 7)\n"},
      // From state 3 only a fail high counts, and it opens the whole window.
      {3, -INFINITE_SCORE, -149, -150, -50, 2, -5000, 0, -5000 - 80, -5000 + 80, 2, ""},
      {3, -INFINITE_SCORE, -149, -150, -50, 2, -100, 4, -INFINITE_SCORE, INFINITE_SCORE, 3,
       "Failed high (state => 4)\n"},
      {5, 99, 320, 0, 100, 1, 99, 7, 0, 320, 2, "Failed low (state => 7)\n"},
      {5, 99, 320, 0, 100, 1, 400, 6, 99, INFINITE_SCORE, 2, "Failed high (state => 6)\n"},
      // From state 6 only a fail low counts.
      {6, 99, INFINITE_SCORE, 0, 100, 2, 99, 4, -INFINITE_SCORE, INFINITE_SCORE, 3, "Failed low (state => 4)\n"},
      {6, 99, INFINITE_SCORE, 0, 100, 2, 150, 0, 150 - 80, 150 + 80, 2, ""},
      {7, -320, -50, -150, -50, 2, -400, 3, -INFINITE_SCORE, -50, 3, "Failed low (state => 3)\n"},
      {7, -320, -50, -150, -50, 2, -50, 6, -320, INFINITE_SCORE, 3, "Failed high (state => 6)\n"},
  };
  for (const auto &c : cases) {
    int state = c.state, alpha = c.alpha, beta = c.beta, lo = c.lo, hi = c.hi, count = c.count;
    testing::internal::CaptureStdout();
    const int s = next_state(c.best, &alpha, &beta, &lo, &hi, &state, &count);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(s, c.want_state) << "state " << c.state << " best " << c.best;
    EXPECT_EQ(state, c.want_state);
    EXPECT_EQ(alpha, c.want_alpha) << "state " << c.state << " best " << c.best;
    EXPECT_EQ(beta, c.want_beta) << "state " << c.state << " best " << c.best;
    EXPECT_EQ(count, c.want_count);
    EXPECT_EQ(printed, c.printed);
    if (s == 0) {
      EXPECT_EQ(lo, alpha);
      EXPECT_EQ(hi, beta);
    } else {
      EXPECT_EQ(lo, c.lo);
      EXPECT_EQ(hi, c.hi);
    }
  }
}

// A failed pass makes the values at or beyond the failed bound unusable;
// moves stay.
TEST_F(SearchTest, FailedPassInvalidatesValuesBeyondTheBound) {
  board b = position(KIWIPETE_FEN);
  non_reversible_move();
  move m{};
  int a = -INFINITE_SCORE, be = INFINITE_SCORE, best = 0;
  probe_transposition(3, &b, &m, &a, &be, &best);
  close_transposition(3, &b, &m, 0, 40, EXACT_VALUE, 0);
  int state = 1, alpha = 40, beta = 100, lo = 40, hi = 100, count = 0;
  testing::internal::CaptureStdout();
  next_state(35, &alpha, &beta, &lo, &hi, &state, &count);  // fails low at 40
  testing::internal::GetCapturedStdout();
  a = -INFINITE_SCORE, be = INFINITE_SCORE;
  EXPECT_EQ(probe_transposition(3, &b, &m, &a, &be, &best), NO_HASH_VALUE);
}

TEST_F(SearchTest, StopConditions) {
  struct {
    const char *fen;
    int max_depth;
    int ply;
    bool max_logged;
  } cases[] = {
      // A single legal move (the king must take the rook): depth 2 only.
      {"7k/8/8/8/8/8/6r1/5r1K w - - 0 1", 10, 2, false},
      // Mate in one is found at depth 2.
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 10, 2, false},
      // The depth limit.
      {KIWIPETE_FEN, 3, 3, true},
      // A limit below 2 is raised to 2.
      {KIWIPETE_FEN, 1, 2, true},
      {KIWIPETE_FEN, 0, 2, true},
      // The fifty-move rule within the horizon and a draw score: every king
      // move draws at once.
      {"4k3/8/8/8/8/8/8/4K3 w - - 99 80", 10, 2, false},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 80", 4, 4, true},
  };
  for (const auto &c : cases) {
    reset_hashtables();
    board b = position(c.fen);
    const size_t lines_before = info_lines().size();
    search_run r = run_search(st, b, c.max_depth);
    EXPECT_EQ(r.ply, c.ply) << c.fen << " limit " << c.max_depth;
    EXPECT_EQ(r.last_depth_line, c.ply) << c.fen;
    EXPECT_FALSE(contains(r.output, "depth = " + std::to_string(c.ply + 1) + "\n"));
    std::vector<std::string> lines = info_lines();
    const bool logged = lines.size() > lines_before && lines.back() == "WE REACHED MAXIMUM ITERATIONS!";
    EXPECT_EQ(logged, c.max_logged) << c.fen << " limit " << c.max_depth;
    EXPECT_TRUE(contains(r.output, "Ply = " + std::to_string(c.ply) + "\n"));
  }
}

// With posting on, each completed iteration prints depth, best value, two
// zero fields and every move tied for the best value, in list order.
TEST_F(SearchTest, ThinkingLines) {
  post = 1;
  board b = position("4k3/8/8/8/8/8/8/4K3 w - - 99 80");
  search_run r = run_search(st, b, 10);
  // Every king move draws: all five are listed.
  std::string expected = "2 0 0 0 ";
  for (const move &m : r.values) {
    EXPECT_EQ(m.value, 0);
    expected += move_text(b, m) + " ";
  }
  EXPECT_TRUE(contains(r.output, "depth = 2\n" + expected + "\n")) << r.output;

  reset_hashtables();
  board k = position(KIWIPETE_FEN);
  r = run_search(st, k, 4);
  for (int depth = 2; depth <= 4; depth++)
    EXPECT_TRUE(contains(r.output, "depth = " + std::to_string(depth) + "\n" + std::to_string(depth) + " "));
  int best = -INFINITE_SCORE;
  for (const move &m : r.values)
    if (m.value != ILLEGAL_SCORE && m.value > best) best = m.value;
  std::string line = "4 " + std::to_string(best) + " 0 0 ";
  for (const move &m : r.values)
    if (m.value == best) line += move_text(k, m) + " ";
  EXPECT_TRUE(contains(r.output, line + "\n")) << r.output;
}

// The budget line comes from the reporter, only when the clocks give a
// budget; the silent reporter prints nothing of a whole search.
TEST_F(SearchTest, ReportersOfTheBudgetAndOfSilence) {
  const board krk = position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  set_clock_limits(clock_limits{.own_time = 300000,
                                  .opp_time = 300000,
                                  .control = time_control{.kind = TC_SUDDEN_DEATH},
                                  .clock_mode = CLOCK_NORMAL});
  search_run timed = run_search(st, krk, 2);
  EXPECT_TRUE(contains(timed.output, "KRK-endgame\ntime_per_move = 30000\ndepth = 2\n")) << timed.output;

  set_clock_limits(clock_limits{.clock_mode = CLOCK_FIXED_TIME, .fixed_thinking_time = INT_MAX});
  search_run fixed = run_search(st, krk, 2);
  EXPECT_FALSE(contains(fixed.output, "time_per_move")) << fixed.output;

  const search_reporter *before = set_search_reporter(&silent_reporter);
  EXPECT_EQ(before, &text_reporter);
  post = 1;
  search_run quiet = run_search(st, krk, 4);
  EXPECT_EQ(set_search_reporter(before), &silent_reporter);
  EXPECT_EQ(quiet.output, "");
  EXPECT_EQ(quiet.values.size(), fixed.values.size());
  EXPECT_TRUE(legal_move(quiet.chosen, &krk));
}

// One pass over the root moves: every legal move valued in the full
// window, the illegal ones marked, the best and the count returned; a pass
// stops at the first move that reaches beta.
TEST_F(SearchTest, RootPassValuesEveryMove) {
  board b = position("4k3/8/8/8/8/8/3r4/R3K3 w - - 0 1");  // the king may not step onto the second rank
  std::vector<move> moves;
  testing::internal::CaptureStdout();
  preanalysis(&st, &b, moves);
  int alpha = -INFINITE_SCORE;
  const root_pass_result full = search_root_moves(&st, &b, moves, &alpha, INFINITE_SCORE, 2);
  testing::internal::GetCapturedStdout();
  int legal = 0, best = -INFINITE_SCORE;
  for (const move &m : moves) {
    if (m.value == ILLEGAL_SCORE) continue;
    legal++;
    best = std::max(best, m.value);
  }
  EXPECT_LT(legal, static_cast<int>(moves.size()));
  EXPECT_EQ(full.legal, legal);
  EXPECT_EQ(full.best, best);
  EXPECT_EQ(st.progress.at_move, legal);
  EXPECT_EQ(st.progress.total_nbr_moves, legal);
  // The raised lower bound comes back: the next window is built from it.
  EXPECT_EQ(alpha, best - 1);

  for (move &m : moves) m.value = 0;
  alpha = -INFINITE_SCORE;
  const root_pass_result cut = search_root_moves(&st, &b, moves, &alpha, -INFINITE_SCORE + 1, 2);
  EXPECT_EQ(cut.legal, 1);
  EXPECT_GE(cut.best, -INFINITE_SCORE + 1);
}

// With several lines the pass's lower bound rises only to the lowest of
// them: the best lines moves come back with the values a full window gives
// each of them alone, and the best is the one line's best.
TEST_F(SearchTest, RootPassKeepsSeveralLinesExact) {
  board b = position("4k3/8/8/3q4/8/8/3R4/3RK3 w - - 0 1");  // Rxd5 wins the queen
  std::vector<move> moves;
  testing::internal::CaptureStdout();
  preanalysis(&st, &b, moves);
  testing::internal::GetCapturedStdout();
  auto ranked = [](std::vector<move> list) {
    std::erase_if(list, [](const move &m) { return m.value == ILLEGAL_SCORE; });
    std::stable_sort(list.begin(), list.end(), [](const move &x, const move &y) { return x.value > y.value; });
    return list;
  };
  auto alone = [&](const move &m) {
    reset_search_memory();
    std::vector<move> one{m};
    int alpha = -INFINITE_SCORE;
    search_root_moves(&st, &b, one, &alpha, INFINITE_SCORE, 3);
    return one[0].value;
  };
  reset_search_memory();
  std::vector<move> three = moves;
  int alpha = -INFINITE_SCORE;
  search_root_moves(&st, &b, three, &alpha, INFINITE_SCORE, 3, 3);
  const std::vector<move> top = ranked(three);
  ASSERT_GE(top.size(), 3u);
  for (int k = 0; k < 3; k++) EXPECT_EQ(top[k].value, alone(top[k])) << move_text(b, top[k]);

  reset_search_memory();
  std::vector<move> one_line = moves;
  alpha = -INFINITE_SCORE;
  search_root_moves(&st, &b, one_line, &alpha, INFINITE_SCORE, 3);
  const std::vector<move> first = ranked(one_line);
  EXPECT_EQ(move_text(b, first[0]), move_text(b, top[0]));
  EXPECT_EQ(first[0].value, top[0].value);
}

// A node limit stops the search as a request to move now does: at the
// first clock check after it is reached, once the first iteration (depth 2)
// is complete.
TEST_F(SearchTest, NodeLimitStopsTheSearch) {
  NODES_TO_SEARCH_BETWEEN_TIME_CHECKS = 100;
  board b = position(KIWIPETE_FEN);
  testing::internal::CaptureStdout();
  std::vector<move> root_list;
  preanalysis(&st, &b, root_list);
  iterative_deepening_aspiration_search(&st, &b, root_list, search_limits{.nodes = 20000});
  const std::string out = testing::internal::GetCapturedStdout();
  NODES_TO_SEARCH_BETWEEN_TIME_CHECKS = 1000;
  EXPECT_GE(st.visited_nodes, 20000);
  EXPECT_TRUE(contains(out, "depth = 2\n")) << out;
  EXPECT_LT(st.visited_nodes, 25000);  // checked every 100 alpha-beta nodes
  EXPECT_TRUE(contains(out, "Search aborted.\n"));
  EXPECT_EQ(st.search_abandoned, 0);
}

namespace {

// A clock that runs with the search of clocked: one millisecond per hundred
// nodes.
const search_state *clocked = nullptr;
int node_clock(uint32_t *ms) {
  *ms = static_cast<uint32_t>(clocked->visited_nodes / 100);
  return 0;
}

}  // namespace

// A time-out during an iteration throws that iteration away: the root list
// keeps the values of the last completed one.
TEST_F(SearchTest, AbortKeepsThePreviousIteration) {
  const char *fen = "r2q1rk1/pp2bppp/2n1bn2/2pp4/3P4/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 9";
  clocked = &st;
  set_fake_clock(node_clock);

  reset_hashtables();
  search_run six = run_search(st, position(fen), 6);
  ASSERT_EQ(six.ply, 6);
  const int64_t nodes_at_six = st.visited_nodes;
  reset_hashtables();
  search_run seven = run_search(st, position(fen), 7);
  ASSERT_EQ(seven.ply, 7);

  // Stop after about half of the seventh iteration.
  const int64_t nodes_at_seven = st.visited_nodes;
  ASSERT_GT(nodes_at_seven - nodes_at_six, 4 * NODES_TO_SEARCH_BETWEEN_TIME_CHECKS);
  set_fixed_thinking_time(static_cast<int>((nodes_at_six + nodes_at_seven) / 2 / 100));
  reset_hashtables();
  const int64_t vain_before = vain_thinking;
  search_run aborted = run_search(st, position(fen), 40);
  set_fake_clock(nullptr);

  EXPECT_TRUE(contains(aborted.output, "depth = 6\n"));
  EXPECT_FALSE(contains(aborted.output, "depth = 7\n"));
  EXPECT_TRUE(contains(aborted.output, "Search aborted.\nElapsed time = "));
  EXPECT_EQ(aborted.ply, 6);
  ASSERT_EQ(aborted.values.size(), six.values.size());
  for (size_t i = 0; i < six.values.size(); i++) EXPECT_EQ(aborted.values[i].value, six.values[i].value) << i;
  EXPECT_EQ(abort_search, 0);
  EXPECT_GT(vain_thinking, vain_before);
}

// Values stored by a search for one colour are never read by a search for
// the other colour; for the same colour they stay usable.
TEST_F(SearchTest, RootColourChangeMakesStoredValuesStale) {
  // An unrelated position with a stored exact value.
  board stored = position("4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1");
  non_reversible_move();
  move m{};
  int a = -INFINITE_SCORE, be = INFINITE_SCORE, best = 0;
  for (int colour_switch = 0; colour_switch < 2; colour_switch++) {
    reset_hashtables();
    run_search(st, position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"), 2);  // root colour White
    non_reversible_move();
    a = -INFINITE_SCORE, be = INFINITE_SCORE;
    probe_transposition(9, &stored, &m, &a, &be, &best);
    close_transposition(9, &stored, &m, 0, 77, EXACT_VALUE, 0);
    run_search(st, position(colour_switch ? "4k3/8/8/8/8/8/r7/4K3 b - - 0 1" : "4k3/8/8/8/8/8/r7/4K3 w - - 0 1"), 2);
    non_reversible_move();
    a = -INFINITE_SCORE, be = INFINITE_SCORE;
    const int probe = probe_transposition(9, &stored, &m, &a, &be, &best);
    EXPECT_EQ(probe == 77, colour_switch == 0) << "switch " << colour_switch;
    if (probe == NO_HASH_VALUE || probe == HASH_MOVE_FOUND) close_transposition(9, &stored, &m, 0, 0, 0, 0);
  }
}

// Resetting the search's memory forgets the root colour with the tables: a
// value stored afterwards stays usable for a search of either colour.
TEST_F(SearchTest, ResetSearchMemoryForgetsTheRootColour) {
  board stored = position("4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1");
  run_search(st, position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"), 2);
  EXPECT_EQ(previous_root_color, WHITE);
  reset_search_memory();
  EXPECT_EQ(previous_root_color, -1);
  non_reversible_move();
  move m{};
  int a = -INFINITE_SCORE, be = INFINITE_SCORE, best = 0;
  probe_transposition(9, &stored, &m, &a, &be, &best);
  close_transposition(9, &stored, &m, 0, 77, EXACT_VALUE, 0);
  run_search(st, position("4k3/8/8/8/8/8/r7/4K3 b - - 0 1"), 2);
  EXPECT_EQ(previous_root_color, BLACK);
  non_reversible_move();
  a = -INFINITE_SCORE, be = INFINITE_SCORE;
  EXPECT_EQ(probe_transposition(9, &stored, &m, &a, &be, &best), 77);
  close_transposition(9, &stored, &m, 0, 0, 0, 0);
}

// One placement with either side to move is two positions: a search with
// Black to move after one with White to move finds none of White's entries,
// so every move the tables offer it is one of its own.
TEST_F(SearchTest, TheOtherSideToMoveFindsNoneOfTheEntries) {
  const char *placement = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R";
  const std::string white_fen = std::string(placement) + " w KQkq - 0 1";
  const std::string black_fen = std::string(placement) + " b KQkq - 0 1";
  run_search(st, position(white_fen.c_str()), 6);
  run_search(st, position(black_fen.c_str()), 6);
  for (const std::string &line : info_lines()) EXPECT_EQ(line.find("HASHMOVE NOT FOUND"), std::string::npos) << line;
}

// Whole searches: forced mates are found and announced with a mate score,
// and simple tactics win material.
TEST_F(SearchTest, FindsMatesAndWinsMaterial) {
  struct {
    const char *fen;
    int max_depth;
    const char *best;
    bool mate;
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 6, "d1d8", true},
      {"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 6, "f3f7", true},
      // Mate in two: Nf6+ gxf6, Bxf7#.
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 6, "d5f6", true},
      // Mate in three for Black: Bc5+ Kxc5, Qb6+ Kd5, Qd6#.
      {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 7, "f8c5", true},
      // A free queen, and a knight fork of king and queen.
      {"4k3/8/8/3q4/8/2N5/8/4K3 w - - 0 1", 4, "c3d5", false},
      {"4k3/pp6/q7/1N6/8/8/PPP5/4K3 w - - 0 1", 5, "b5c7", false},
  };
  for (const auto &c : cases) {
    reset_hashtables();
    board b = position(c.fen);
    search_run r = run_search(st, b, c.max_depth);
    EXPECT_EQ(r.chosen_text, c.best) << c.fen << "\n" << r.output;
    if (c.mate) {
      EXPECT_GT(r.chosen.value, MATE_LIMIT) << c.fen;
      // A mate ends the search at once.
      EXPECT_LT(r.ply, c.max_depth) << c.fen;
    } else {
      // About a queen against a knight better than the position stands.
      EXPECT_GT(r.chosen.value, eval(b.color_to_move, &b) + 500) << c.fen;
    }
    EXPECT_TRUE(contains(r.output, "Value = " + std::to_string(r.chosen.value) + "\n"));
  }
}

namespace {

// A scripted input check: what it answers at its n-th call (counted from
// 1), INPUT_NONE at every other call; calls made after the scripted answer
// are counted too.
int scripted_call = 0;
int scripted_at = 0;
int scripted_answer = INPUT_NONE;
int calls_after_answer = 0;
int scripted_check() {
  ++scripted_call;
  if (scripted_call > scripted_at && scripted_at > 0) calls_after_answer++;
  return scripted_call == scripted_at ? scripted_answer : INPUT_NONE;
}

// Input checks for one test: scripted, at every node, taken away after.
class InputSearchTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    saved_interval = NODES_TO_SEARCH_BETWEEN_TIME_CHECKS;
    script(0, INPUT_NONE);
    set_input_check(scripted_check);
  }
  void TearDown() override {
    set_input_check(nullptr);
    NODES_TO_SEARCH_BETWEEN_TIME_CHECKS = saved_interval;
    st.search_abandoned = 0;
    SearchTest::TearDown();
  }
  static void script(int at, int answer) {
    scripted_call = calls_after_answer = 0;
    scripted_at = at;
    scripted_answer = answer;
  }
  int saved_interval = 0;
};

}  // namespace

// A request to move now that comes before any iteration is complete waits
// for the first one (depth 2), so the move played is a searched, legal one;
// the pseudo-legal root moves of a king in check are mostly illegal.
TEST_F(InputSearchTest, MoveNowBeforeTheFirstIterationWaitsForIt) {
  NODES_TO_SEARCH_BETWEEN_TIME_CHECKS = 1;
  script(1, INPUT_MOVE_NOW);
  board b = position("4k3/8/8/8/8/8/3r4/R2K4 w - - 0 1");
  search_run r = run_search(st, b, 40);
  EXPECT_EQ(r.ply, 2);
  EXPECT_TRUE(contains(r.output, "depth = 2\n"));
  EXPECT_FALSE(contains(r.output, "depth = 3\n"));
  EXPECT_TRUE(legal_move(r.chosen, &b)) << r.chosen_text;
  EXPECT_GT(calls_after_answer, 0) << "depth 2 went on reading";
  EXPECT_EQ(st.search_abandoned, 0);
}

// Later, the request stops the search at that check, like a time-out: the
// last completed iteration gives the move and nothing more is read.
TEST_F(InputSearchTest, MoveNowStopsTheSearchAtOnce) {
  script(60, INPUT_MOVE_NOW);
  board b = position(KIWIPETE_FEN);
  search_run r = run_search(st, b, 40);
  ASSERT_EQ(scripted_call, 60) << "the search ended before the request";
  EXPECT_GE(r.ply, 3);
  EXPECT_LT(r.ply, 40);
  EXPECT_EQ(calls_after_answer, 0);
  EXPECT_TRUE(contains(r.output, "Search aborted.\n"));
  EXPECT_TRUE(legal_move(r.chosen, &b));
  EXPECT_EQ(st.search_abandoned, 0);
}

// A command that abandons the search stops it even during the first
// iteration, and says so in st.search_abandoned; the next search clears it.
TEST_F(InputSearchTest, AbandonStopsEveryIteration) {
  NODES_TO_SEARCH_BETWEEN_TIME_CHECKS = 1;
  for (int at : {1, 200}) {
    script(at, INPUT_ABANDON);
    board b = position(KIWIPETE_FEN);
    testing::internal::CaptureStdout();
    std::vector<move> root_list;
    preanalysis(&st, &b, root_list);
    start_own_clock();
    iterative_deepening_aspiration_search(&st, &b, root_list, search_limits{});
    stop_own_clock();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(st.search_abandoned, 1) << at;
    EXPECT_EQ(calls_after_answer, 0) << at;
    EXPECT_TRUE(contains(out, "Search aborted.\n")) << at;
    EXPECT_EQ(abort_search, 0);
  }
  script(0, INPUT_NONE);
  search_run r = run_search(st, position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"), 3);
  EXPECT_EQ(st.search_abandoned, 0);
  EXPECT_EQ(r.ply, 3);
}

// Only iterative deepening reads the input: the tie-break re-search of the
// move choice does not, so it cannot be stopped halfway.
TEST_F(InputSearchTest, TieBreakReadsNothing) {
  NODES_TO_SEARCH_BETWEEN_TIME_CHECKS = 1;
  board b = position("4k3/8/8/8/8/8/8/4K3 w - - 99 80");  // every king move draws
  testing::internal::CaptureStdout();
  std::vector<move> root_list;
  preanalysis(&st, &b, root_list);
  iterative_deepening_aspiration_search(&st, &b, root_list, search_limits{});
  EXPECT_GT(scripted_call, 0);
  script(1, INPUT_ABANDON);
  move chosen{};
  postanalysis(&st, &b, root_list, &chosen);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(scripted_call, 0);
  EXPECT_TRUE(legal_move(chosen, &b));
}
