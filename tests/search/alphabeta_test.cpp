// Alpha-beta and quiescence nodes: values, mate and draw scores, illegal
// positions, the st.probes and stores, null-move conditions, check extension,
// cutoff statistics and the abort.
#include <atomic>

#include "perpetual_cases.h"
#include "search_helpers.h"
#include "support/positions.h"

namespace {

const char *const BACK_RANK_MATED = "3R2k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";
const char *const STALEMATED = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
// Black's pinned rook leaves the file: White to move can take the king.
board king_en_prise() {
  board b = position("4k3/4r3/8/8/8/8/4R3/4K3 b - - 0 1");
  board after;
  makemove(&b, &after, find_move(&b, "e7a7"), 0);
  return after;
}
const char *const HANGING_QUEEN = "4k3/8/8/3q4/8/2N5/8/4K3 w - - 0 1";

const hash_entry &transp_entry(const board &b) { return *transp_slot(b.hash_key); }

}  // namespace

TEST_F(SearchTest, MateAndStalemateScores) {
  struct {
    const char *fen;
    int color, node_type, depth, expected;
  } cases[] = {
      {BACK_RANK_MATED, WHITE, MIN_NODE, 3, 999902},
      {BACK_RANK_MATED, BLACK, MAX_NODE, 3, -999902},
      {BACK_RANK_MATED, WHITE, MIN_NODE, 1, 999900},
      {BACK_RANK_MATED, BLACK, MAX_NODE, 5, -999904},
      {STALEMATED, WHITE, MIN_NODE, 3, 0},
      {STALEMATED, BLACK, MAX_NODE, 3, 0},
      {STALEMATED, BLACK, MAX_NODE, 1, 0},
  };
  for (const auto &c : cases) {
    reset_hashtables();
    board b = position(c.fen);
    EXPECT_EQ(alphabeta(&st, &b, c.color, c.node_type, -INFINITE_SCORE, INFINITE_SCORE, c.depth, c.depth + 1, 1),
              c.expected)
        << c.fen << " depth " << c.depth;
  }
}

// A position whose side to move can take the king is illegal: 500000, stored
// as an exact value, and not counted by quiescence.
TEST_F(SearchTest, IllegalPositionScores) {
  reset_hashtables();
  board b = king_en_prise();
  EXPECT_EQ(alphabeta(&st, &b, WHITE, MAX_NODE, -INFINITE_SCORE, INFINITE_SCORE, 3, 4, 1), ILLEGAL_SCORE);
  const hash_entry &e = transp_entry(b);
  EXPECT_EQ(e.key, b.hash_key);
  EXPECT_EQ(e.value, ILLEGAL_SCORE);
  EXPECT_EQ(e.status, EXACT_VALUE);
  EXPECT_EQ(e.depth, 3);
  EXPECT_EQ(e.mark, 0);

  const int64_t v = st.visited_nodes, q = st.quiescence_nodes;
  EXPECT_EQ(quiescence(&st, &b, WHITE, MAX_NODE, -INFINITE_SCORE, INFINITE_SCORE), ILLEGAL_SCORE);
  EXPECT_EQ(quiescence(&st, &b, BLACK, MIN_NODE, -INFINITE_SCORE, INFINITE_SCORE), ILLEGAL_SCORE);
  EXPECT_EQ(st.visited_nodes, v);
  EXPECT_EQ(st.quiescence_nodes, q);
}

// The parent skips moves that leave its own king attacked.
TEST_F(SearchTest, IllegalMovesAreSkipped) {
  // The black rook on e7 is pinned by the white rook on e1 (which the king
  // guards); Black can take the queen on a7 only with the pinned rook,
  // which is illegal. Without that capture Black stays a queen down.
  board b = position("4k3/Q3r3/8/8/8/8/8/4RK2 b - - 0 1");
  const int v = alphabeta(&st, &b, BLACK, MAX_NODE, -INFINITE_SCORE, INFINITE_SCORE, 2, 3, 1);
  EXPECT_LT(v, -500);
  EXPECT_GT(v, -MATE_LIMIT);
}

TEST_F(SearchTest, FiftyMoveRuleDrawsEvenWhenMovesWouldWin) {
  board b = position("4k3/8/8/3q4/8/2N5/8/4K3 w - - 100 80");
  ASSERT_EQ(b.moves_left_to_draw, 0);
  EXPECT_EQ(alphabeta(&st, &b, WHITE, MAX_NODE, -INFINITE_SCORE, INFINITE_SCORE, 3, 4, 1), 0);
  board w = position(HANGING_QUEEN);
  EXPECT_GT(alphabeta(&st, &w, WHITE, MAX_NODE, -INFINITE_SCORE, INFINITE_SCORE, 3, 4, 1), 200);
}

// A stored exact value of sufficient depth settles the node before any
// move is generated; the open mark stays as it was.
TEST_F(SearchTest, StoredExactValueSettlesTheNode) {
  board b = position(HANGING_QUEEN);
  non_reversible_move();  // a game position would be searched once more
  move m{};
  int a = -INFINITE_SCORE, be = INFINITE_SCORE, best = 0;
  ASSERT_EQ(probe_transposition(5, &b, &m, &a, &be, &best), NO_HASH_VALUE);
  close_transposition(5, &b, &m, 0, 123, EXACT_VALUE, 0);
  ASSERT_EQ(transp_entry(b).mark, 0);

  const int sc = st.sc_hits, p = st.probes;
  const int64_t nodes = st.visited_nodes, q = st.quiescence_nodes;
  EXPECT_EQ(alphabeta(&st, &b, WHITE, MAX_NODE, -INFINITE_SCORE, INFINITE_SCORE, 4, 5, 1), 123);
  EXPECT_EQ(st.sc_hits, sc + 1);
  EXPECT_EQ(st.probes, p + 1);
  EXPECT_EQ(st.visited_nodes, nodes + 1);
  EXPECT_EQ(st.quiescence_nodes, q);
  EXPECT_EQ(transp_entry(b).mark, 0);
  // A deeper search does not take it.
  EXPECT_NE(alphabeta(&st, &b, WHITE, MAX_NODE, -INFINITE_SCORE, INFINITE_SCORE, 6, 7, 1), 123);
}

// Every node closes its entry: after a search no mark is left open, and a
// position that occurred once in the game keeps exactly its one mark.
TEST_F(SearchTest, OpenMarksBalance) {
  board b = position(KIWIPETE_FEN);
  ASSERT_EQ(get_repetitions(&b), 1);
  alphabeta(&st, &b, WHITE, MAX_NODE, -INFINITE_SCORE, INFINITE_SCORE, 4, 5, 1);
  EXPECT_EQ(get_repetitions(&b), 1);
  int open = 0;
  for (uint64_t i = 0; i < hashing.transp_entries; i++) open += hashing.transp_table[i].mark != 0;
  EXPECT_EQ(open, 1);
}

// The null move is tried only when the node is not in check, null moves are
// safe (zugswang 0), the parent was not a null move, and, at a MIN_NODE,
// not directly below the root. The null child's position appears in the
// transposition table exactly when it was searched.
TEST_F(SearchTest, NullMoveConditions) {
  const char *quiet = "r3k3/ppp5/8/8/8/8/PPP5/R3K3 w - - 0 1";
  const char *in_check = "r3k3/ppp5/8/8/8/8/PPP5/R3K2r w - - 0 1";
  struct {
    const char *fen;
    int node_type, depth, iteration_depth, null_allowed, zugswang_flag;
    bool tried;
  } cases[] = {
      {quiet, MAX_NODE, 3, 5, 1, 0, true},
      {quiet, MAX_NODE, 3, 5, 0, 0, false},
      {quiet, MAX_NODE, 3, 5, 1, 1, false},
      {in_check, MAX_NODE, 3, 5, 1, 0, false},
      {quiet, MIN_NODE, 3, 5, 1, 0, true},
      {quiet, MIN_NODE, 4, 5, 1, 0, false},
      {quiet, MAX_NODE, 4, 5, 1, 0, true},
  };
  for (const auto &c : cases) {
    reset_hashtables();
    board b = position(c.fen);
    zugswang = c.zugswang_flag;
    board null_child;
    make_nullmove(&b, &null_child);
    alphabeta(&st, &b, WHITE, c.node_type, -INFINITE_SCORE, INFINITE_SCORE, c.depth, c.iteration_depth,
              c.null_allowed);
    EXPECT_EQ(transp_entry(null_child).key == null_child.hash_key, c.tried)
        << c.fen << " type " << c.node_type << " depth " << c.depth << " null " << c.null_allowed << " zugswang "
        << c.zugswang_flag;
  }
}

// At remaining depth 1 the children are quiescence nodes; in check they are
// full-width nodes of depth 1 (one extra alpha-beta node per move tried).
TEST_F(SearchTest, CheckExtendsByOnePly) {
  zugswang = 1;  // no null moves to count
  struct {
    const char *fen;
    int64_t full_width_nodes;
  } cases[] = {
      {"3r3k/8/8/8/8/8/8/4K3 w - - 0 1", 1},
      // In check from the rook: five king moves, each a depth-1 node.
      {"4r2k/8/8/8/8/8/8/4K3 w - - 0 1", 1 + 5},
  };
  for (const auto &c : cases) {
    reset_hashtables();
    board b = position(c.fen);
    st.visited_nodes = st.quiescence_nodes = 0;
    alphabeta(&st, &b, WHITE, MAX_NODE, -INFINITE_SCORE, INFINITE_SCORE, 1, 2, 1);
    EXPECT_EQ(st.visited_nodes - st.quiescence_nodes, c.full_width_nodes) << c.fen;
  }
}

// A cutoff by the first move counts in both counters and becomes the
// killer of its depth; one by a later move only in st.cutoffs.
TEST_F(SearchTest, CutoffStatisticsAndKiller) {
  struct {
    const char *fen;
    int64_t first;
    const char *killer;
  } cases[] = {
      // The queen capture comes first and refutes at once.
      {HANGING_QUEEN, 1, "c3d5"},
      // The first move (the pinned rook's capture of the queen) is illegal;
      // the rook's capture of the other rook refutes.
      {"4r2k/8/8/8/8/8/q3R3/4K3 w - - 0 1", 0, nullptr},
  };
  for (const auto &c : cases) {
    reset_hashtables();
    st.killers.assign(64, killer_entry{});
    board b = position(c.fen);
    const int64_t cuts = st.cutoffs, firsts = st.cutoffs_first;
    const int v = alphabeta(&st, &b, WHITE, MAX_NODE, -INFINITE_SCORE, -INFINITE_SCORE + 1, 1, 2, 0);
    EXPECT_GE(v, -INFINITE_SCORE + 1);
    EXPECT_EQ(st.cutoffs, cuts + 1) << c.fen;
    EXPECT_EQ(st.cutoffs_first, firsts + c.first) << c.fen;
    EXPECT_EQ(st.killers[1].value, v);
    if (c.killer != nullptr) {
      move k{st.killers[1].from_square, st.killers[1].to_square, KNIGHT, 0, 0};
      EXPECT_EQ(move_text(b, k), c.killer);
    }
  }
}

TEST_F(SearchTest, AbortedSearchOnlyCountsTheNode) {
  board b = position(KIWIPETE_FEN);
  abort_search = 1;
  const int p = st.probes;
  const int64_t nodes = st.visited_nodes;
  EXPECT_EQ(alphabeta(&st, &b, WHITE, MAX_NODE, -INFINITE_SCORE, INFINITE_SCORE, 5, 6, 1), 0);
  EXPECT_EQ(st.visited_nodes, nodes + 1);
  EXPECT_EQ(st.probes, p);
  EXPECT_EQ(get_repetitions(&b), 1);
}

// The clock is asked every NODES_TO_SEARCH_BETWEEN_TIME_CHECKS nodes; when
// it says stop, the search unwinds with 0 and stores nothing usable.
TEST_F(SearchTest, ClockStopsTheSearch) {
  board b = position(KIWIPETE_FEN);
  set_fixed_thinking_time(-1);  // any elapsed time is too much
  start_own_clock();
  st.node_count_at_last_check = 0;
  st.visited_nodes = NODES_TO_SEARCH_BETWEEN_TIME_CHECKS - 1;
  EXPECT_EQ(alphabeta(&st, &b, WHITE, MAX_NODE, -INFINITE_SCORE, INFINITE_SCORE, 4, 5, 1), 0);
  EXPECT_EQ(abort_search, 1);
  EXPECT_EQ(st.node_count_at_last_check, NODES_TO_SEARCH_BETWEEN_TIME_CHECKS);
  // The first two iterations are never broken off.
  abort_search = 0;
  st.node_count_at_last_check = 0;
  st.visited_nodes = NODES_TO_SEARCH_BETWEEN_TIME_CHECKS - 1;
  alphabeta(&st, &b, WHITE, MAX_NODE, -INFINITE_SCORE, INFINITE_SCORE, 1, 2, 1);
  EXPECT_EQ(abort_search, 0);
  stop_own_clock();
}

// A helper thread looks, where the main thread looks at the clock, at the
// main thread's last completed iteration: once that reaches the helper's,
// the helper gives the iteration up, its nodes unwinding with 0 and
// storing nothing; an iteration beyond it is searched and stored.
TEST_F(SearchTest, HelperGivesUpAnIterationTheMainThreadCompleted) {
  const board b = position(KIWIPETE_FEN);
  check_entries(1);
  std::atomic<int64_t> published{0};
  std::atomic<int> completed{0};
  int64_t searched = 0;  // the nodes of the iteration searched to its end
  for (const int main_done : {5, 6}) {
    SCOPED_TRACE(main_done);
    reset_search_memory();
    share_tables(1);
    search_state s;
    s.killers.assign(64, killer_entry{});
    s.helper = 1;
    s.published_nodes = &published;
    s.main_completed = &completed;
    completed = main_done;
    // The first look comes some nodes into the tree.
    const int64_t start = NODES_TO_SEARCH_BETWEEN_TIME_CHECKS - 200;
    s.visited_nodes = start;
    const int v = alphabeta(&s, &b, WHITE, MAX_NODE, -INFINITE_SCORE, INFINITE_SCORE, 5, 6, 1);
    board probe = b;
    move out{};
    int alpha = -INFINITE_SCORE, beta = INFINITE_SCORE, best = -INFINITE_SCORE;
    const int stored = probe_shared_transposition(1, &probe, &out, &alpha, &beta, &best, 0);
    share_tables(0);
    EXPECT_GE(published, NODES_TO_SEARCH_BETWEEN_TIME_CHECKS);
    if (main_done < 6) {
      searched = s.visited_nodes - start;
      EXPECT_EQ(s.abandoned, 0);
      EXPECT_NE(stored, NO_HASH_VALUE);
    } else {
      EXPECT_EQ(s.abandoned, 1);
      EXPECT_EQ(v, 0);
      EXPECT_LT((s.visited_nodes - start) * 10, searched);
      EXPECT_EQ(stored, NO_HASH_VALUE);
      // Until the helper starts another iteration, every node returns at once.
      const int64_t nodes = s.visited_nodes;
      EXPECT_EQ(alphabeta(&s, &b, WHITE, MAX_NODE, -INFINITE_SCORE, INFINITE_SCORE, 5, 6, 1), 0);
      EXPECT_EQ(s.visited_nodes, nodes + 1);
    }
  }
  check_entries(0);
}

TEST_F(SearchTest, QuiescenceStandsPatAndResolvesCaptures) {
  struct {
    const char *fen;
    int color, node_type, alpha, beta;
    bool static_value;  // the result is the position's own evaluation
  } cases[] = {
      // No captures: the static value at either node type.
      {START_FEN, WHITE, MAX_NODE, -INFINITE_SCORE, INFINITE_SCORE, true},
      {START_FEN, BLACK, MIN_NODE, -INFINITE_SCORE, INFINITE_SCORE, true},
      // Checkmated, still the static value.
      {BACK_RANK_MATED, WHITE, MIN_NODE, -INFINITE_SCORE, INFINITE_SCORE, true},
      // Stand pat at or above beta: no capture is tried.
      {HANGING_QUEEN, WHITE, MAX_NODE, -INFINITE_SCORE, -INFINITE_SCORE + 1, true},
      // A free queen is taken.
      {HANGING_QUEEN, WHITE, MAX_NODE, -INFINITE_SCORE, INFINITE_SCORE, false},
      {HANGING_QUEEN, BLACK, MIN_NODE, -INFINITE_SCORE, INFINITE_SCORE, false},
  };
  for (const auto &c : cases) {
    board b = position(c.fen);
    const int64_t v0 = st.visited_nodes, q0 = st.quiescence_nodes;
    const int value = quiescence(&st, &b, c.color, c.node_type, c.alpha, c.beta);
    const int stand = eval(c.color, &b);
    if (c.static_value) {
      EXPECT_EQ(value, stand) << c.fen;
      EXPECT_EQ(st.quiescence_nodes - q0, 1) << c.fen;
    } else {
      // The capture gains about a queen for the side that takes it.
      if (c.node_type == MAX_NODE)
        EXPECT_GT(value, stand + 700) << c.fen;
      else
        EXPECT_LT(value, stand - 700) << c.fen;
      EXPECT_GT(st.quiescence_nodes - q0, 1) << c.fen;
    }
    EXPECT_EQ(st.visited_nodes - v0, st.quiescence_nodes - q0);
  }
}


// One repetition rule, two ways of counting: the table's open marks, and
// (as while helper threads search) the thread's path with a copy of the
// game's marks. At one thread both search exactly the same tree, node for
// node, before and after the depth at which the perpetual check shows.
TEST_F(SearchTest, RepetitionsCountedByPathOrByMarksAlike) {
  for (const perpetual_case &c : perpetual_cases) {
    for (int depth : {c.lost, c.drawn, c.drawn + 2}) {
      if (depth == 0) continue;
      int value[2];
      int64_t nodes[2];
      for (int by_path : {0, 1}) {
        board b = perpetual_position(c);
        st = search_state{};
        if (by_path) {
          check_entries(1);
          share_tables(1);
          st.game = game_positions();
          st.path_keys[0] = b.hash_key;
        }
        value[by_path] = best_root_value(st, b, depth, 1);
        nodes[by_path] = st.visited_nodes;
        share_tables(0);
        check_entries(0);
        EXPECT_EQ(hashing.open_search_marks, 0);
      }
      const std::string where = described(c) + " at depth " + std::to_string(depth);
      EXPECT_EQ(value[1], value[0]) << where;
      EXPECT_EQ(nodes[1], nodes[0]) << where;
      if (depth == c.lost)
        EXPECT_LT(value[0], -500) << where;
      else
        EXPECT_EQ(value[0], draw_score()) << where;
    }
  }
}
