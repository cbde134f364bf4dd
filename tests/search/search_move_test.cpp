// The work around a search: counters, root material, null-move safety and
// endgame class before it; statistics and the move choice after it.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hash/hash.h"
#include "search_helpers.h"
#include "support/positions.h"

namespace {

struct prepared {
  std::string output;
  std::vector<move> moves;
};

prepared prepare(search_state &st, board *b) {
  prepared p;
  testing::internal::CaptureStdout();
  preanalysis(&st, b, p.moves);
  p.output = testing::internal::GetCapturedStdout();
  return p;
}

// Hands a root list with the given values to postanalysis.
std::string choose(search_state &st, board *b, const std::vector<move> &moves, move *chosen) {
  testing::internal::CaptureStdout();
  postanalysis(&st, b, moves, chosen);
  return testing::internal::GetCapturedStdout();
}

// A clock that shows fake_now.
uint32_t fake_now = 0;
int read_fake_clock(uint32_t *ms) {
  *ms = fake_now;
  return 0;
}

}  // namespace

TEST_F(SearchTest, PreanalysisOfTheStartPosition) {
  board b = position(START_FEN);
  st.probes = st.sc_hits = st.m_hits = st.b_hits = st.misses = 7;
  st.pawns.probes = st.pawns.hits = st.pawns.misses = 7;
  st.visited_nodes = st.quiescence_nodes = st.node_count_at_last_check = 7;
  zugswang = 1;
  prepared p = prepare(st, &b);
  EXPECT_EQ(p.output, "");
  EXPECT_EQ(zugswang, 0);
  EXPECT_EQ(endgame, NO_ENDGAME);
  EXPECT_EQ(presearch_pieceval[WHITE], 13100);
  EXPECT_EQ(presearch_pieceval[BLACK], 13100);
  EXPECT_EQ(presearch_pawnval[WHITE], 800);
  for (int c : {st.probes, st.sc_hits, st.m_hits, st.b_hits, st.misses, st.pawns.probes, st.pawns.hits, st.pawns.misses}) EXPECT_EQ(c, 0);
  EXPECT_EQ(st.visited_nodes, 0);
  EXPECT_EQ(st.quiescence_nodes, 0);
  EXPECT_EQ(st.node_count_at_last_check, 0);

  // Every pseudo-legal move, in list order, typed, with value 0.
  std::vector<move> expected = all_moves(&b);
  ASSERT_EQ(p.moves.size(), 20u);
  for (size_t i = 0; i < expected.size(); i++) {
    EXPECT_EQ(p.moves[i].from_square, expected[i].from_square);
    EXPECT_EQ(p.moves[i].to_square, expected[i].to_square);
    EXPECT_EQ(p.moves[i].piece, expected[i].piece);
    EXPECT_EQ(p.moves[i].type, expected[i].type);
    EXPECT_EQ(p.moves[i].value, 0);
  }
}

TEST_F(SearchTest, PreanalysisClassifiesAndDecidesNullMoves) {
  struct {
    const char *fen;
    const char *printed;
    int endgame_class, zugswang_flag;
  } cases[] = {
      {"4k3/pppp4/8/8/8/8/8/R3K3 w - - 0 1", "KRK-endgame\n", KRK, 1},
      {"4k3/8/8/8/8/8/8/3QK3 b - - 0 1", "KQK-endgame\n", KQK, 1},
      {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "UNKNOWN_ENDGAME\n", UNKNOWN_ENDGAME, 1},
      {"r2qk3/8/8/8/8/8/8/R2QK3 w - - 0 1", "", NO_ENDGAME, 0},
      {"r3k2r/8/8/8/8/8/8/R3K3 w - - 0 1", "UNKNOWN_ENDGAME\n", UNKNOWN_ENDGAME, 1},
      {"rn1qkbnr/pppppppp/8/8/8/8/PPPPPPPP/2B1K3 w kq - 0 1", "UNKNOWN_ENDGAME\n", UNKNOWN_ENDGAME, 1},
  };
  for (const auto &c : cases) {
    board b = position(c.fen);
    prepared p = prepare(st, &b);
    EXPECT_EQ(p.output, c.printed) << c.fen;
    EXPECT_EQ(endgame, c.endgame_class) << c.fen;
    EXPECT_EQ(zugswang, c.zugswang_flag) << c.fen;
    EXPECT_EQ(p.moves.size(), all_moves(&b).size());
  }
}

TEST_F(SearchTest, StatisticsLines) {
  board b = position(START_FEN);
  std::vector<move> moves = prepare(st, &b).moves;
  moves[3].value = 12;
  st.visited_nodes = 5000000000LL;
  st.probes = 40;
  st.sc_hits = 4;
  st.m_hits = 3;
  st.b_hits = 3;
  st.misses = 30;
  tot_probes = 60;
  tot_hits = 5;
  st.quiescence_nodes = 3000000000LL;
  st.pawns.probes = 0;
  st.pawns.hits = 0;
  st.pawns.misses = 0;
  st.cutoffs = 8;
  st.cutoffs_first = 6;
  searches = 4;
  search_depth = 26;
  vain_thinking = 1500;
  move chosen{};
  const std::string out = choose(st, &b, moves, &chosen);
  EXPECT_EQ(out,
            "\n"
            "Visited nodes tot = 5000000000\n"
            "Hash tot: probes = 40, sc_hits = 4, m_hits = 3, b_hits = 3, misses = 30, rate = 0.250000\n"
            "Total hashrate = 0.150000\n"
            "Visited nodes quies = 3000000000\n"
            "Pawn hash: probes = 0, hits = 0, misses = 0, rate = 0.000000\n"
            "Cutoff rate: 0.750000 (6/8)\n"
            "Avg. depth: 6.500000\n"
            "Vain thinking (sec): 1.500000\n"
            "Value = 12\n");
  EXPECT_EQ(tot_probes, 100);
  EXPECT_EQ(tot_hits, 15);
  EXPECT_EQ(move_text(b, chosen), move_text(b, moves[3]));
  EXPECT_EQ(chosen.value, 12);
  EXPECT_EQ(hashing.hash_probing, 1);

  // Zero denominators print 0.
  st.probes = 0;
  st.sc_hits = st.m_hits = st.b_hits = 0;
  tot_probes = tot_hits = 0;
  st.cutoffs = st.cutoffs_first = 0;
  searches = 0;
  search_depth = 0;
  const std::string zero = choose(st, &b, moves, &chosen);
  EXPECT_NE(zero.find("rate = 0.000000\nTotal hashrate = 0.000000\n"), std::string::npos) << zero;
  EXPECT_NE(zero.find("Cutoff rate: 0.000000 (0/0)\nAvg. depth: 0.000000\n"), std::string::npos) << zero;
}

// One best move: no re-search, no random number. Tied moves: a depth-1
// re-search, then a random pick among those still tied; the printed value is
// the re-search's.
TEST_F(SearchTest, MoveChoiceAndTieBreak) {
  // With one half-move left before the fifty-move rule, every king move
  // draws at once in the re-search.
  board b = position("4k3/8/8/8/8/8/8/4K3 w - - 99 80");
  std::vector<move> moves = prepare(st, &b).moves;
  ASSERT_EQ(moves.size(), 5u);  // d2 e2 f2 d1 f1
  moves[0].value = 5;
  moves[1].value = 10;
  moves[2].value = 10;
  moves[3].value = 10;
  moves[4].value = ILLEGAL_SCORE;

  seed_random(77);
  const int pick = get_random_number(2);
  const int after_pick = next_random();
  seed_random(77);
  move chosen{};
  const std::string out = choose(st, &b, moves, &chosen);
  EXPECT_EQ(move_text(b, chosen), move_text(b, moves[1 + pick]));
  EXPECT_EQ(chosen.value, 0);
  EXPECT_NE(out.find("Value = 0\n"), std::string::npos);
  EXPECT_EQ(next_random(), after_pick);

  // A single best move draws no random number.
  moves[2].value = 11;
  seed_random(78);
  const int first = next_random();
  seed_random(78);
  const std::string single = choose(st, &b, moves, &chosen);
  EXPECT_EQ(move_text(b, chosen), move_text(b, moves[2]));
  EXPECT_NE(single.find("Value = 11\n"), std::string::npos);
  EXPECT_EQ(next_random(), first);
}

TEST_F(SearchTest, NoLegalMoveEndsTheProgram) {
  board b = position(START_FEN);
  std::vector<move> moves = prepare(st, &b).moves;
  for (move &m : moves) m.value = ILLEGAL_SCORE;
  move chosen{};
  EXPECT_EXIT(choose(st, &b, moves, &chosen), testing::ExitedWithCode(1), "");
}

// The fixed benchmark at a small depth: its total node count is the
// signature of the search. A change to the search that is meant to change
// it updates the number here; a speed-up must leave it alone. The
// benchmark runs in testing frameworks' folders: it writes no file there.
TEST_F(SearchTest, BenchSignature) {
  own_directory scratch;
  bench_prepare();
  int64_t total = 0;
  for (int i = 0; i < bench_position_count; i++) {
    const int64_t nodes = bench_search(bench_positions[i], 4);
    EXPECT_GT(nodes, 0) << bench_positions[i];
    total += nodes;
  }
  EXPECT_EQ(total, 159878);
  // The same again: nothing carries over from one run to the next.
  int64_t again = 0;
  for (int i = 0; i < bench_position_count; i++) again += bench_search(bench_positions[i], 4);
  EXPECT_EQ(again, total);
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
}

// "go ponder": no clock while pondering, however long; "ponderhit" sets
// the record's clocks, starts the engine's clock at that moment and
// computes the budget, leaving the start of the iteration under way.
TEST_F(SearchTest, PonderSearchRunsWithoutClockUntilPonderhit) {
  fake_now = 5000000;
  set_fake_clock(read_fake_clock);
  reset_time_state();
  root_progress progress{};
  board b;
  std::memset(&b, 0, sizeof b);
  own_time = 777;
  const search_limits limits{.clock = {.own_time = 60000,
                                       .opp_time = 60000,
                                       .control = time_control{.kind = TC_SUDDEN_DEATH},
                                       .clock_mode = CLOCK_NORMAL,
                                       .move_overhead = 10},
                             .ponder = true};
  set_search_limits(limits);
  EXPECT_EQ(get_clock_mode(), CLOCK_FIXED_TIME);
  EXPECT_EQ(fixed_thinking_time, INT_MAX);
  EXPECT_EQ(own_time, 777);

  start_own_clock();
  const int search_start = own_checkpoint_time;
  set_nbr_moves(&progress, 30);
  progress.at_move = 10;
  fake_now += 20000;  // a third of the clock's time, pondering
  level_completed();
  const int iteration_start = new_level_checkpoint;
  fake_now += 20000;
  EXPECT_EQ(time_is_up(&progress, 9, 1), 0);
  EXPECT_EQ(time_is_up(&progress, 9, 0), 0);

  EXPECT_TRUE(ponderhit(&b));
  EXPECT_EQ(get_clock_mode(), CLOCK_NORMAL);
  EXPECT_EQ(own_time, 60000);
  EXPECT_EQ(opp_time, 60000);
  EXPECT_EQ(timectrl, TC_SUDDEN_DEATH);
  EXPECT_EQ(time_per_move, 3999 + 1999);  // 59990 / 15 + 59990 / 30
  EXPECT_EQ(own_checkpoint_time, static_cast<int>(fake_now));
  EXPECT_NE(own_checkpoint_time, search_start);
  EXPECT_EQ(new_level_checkpoint, iteration_start);
  // A second one has nothing to turn into a timed search.
  EXPECT_FALSE(ponderhit(&b));

  // The budget runs from the ponderhit: 40 s of pondering were not spent.
  fake_now += 1000;
  EXPECT_EQ(time_is_up(&progress, 9, 1), 0);
  fake_now += 3 * 5998;  // past three budgets since the ponderhit
  EXPECT_EQ(time_is_up(&progress, 9, 1), 1);
  stop_own_clock();
  EXPECT_EQ(own_time, 60000 - 1000 - 3 * 5998);

  // A search that is not a ponder search leaves nothing for a ponderhit;
  // neither does forgetting it.
  set_search_limits(limits);
  set_search_limits(search_limits{.clock = {.own_time = 5000}});
  EXPECT_FALSE(ponderhit(&b));
  EXPECT_EQ(own_time, 5000);
  set_search_limits(limits);
  forget_ponder_search();
  EXPECT_FALSE(ponderhit(&b));
  set_fake_clock(nullptr);
  reset_time_state();
}
