// The principal variation: the line the search collects for each root move,
// whole and legal, and the line shown, which goes on from the
// transposition table where the collected one stops: it follows the stored
// moves while they are legal, ends before a position of the line or of the
// game comes back, and ends where the fifty-move rule ends the game.
#include <algorithm>
#include <string>
#include <vector>

#include "search/search_helpers.h"

namespace {

bool same_move(const move &a, const move &b) {
  return a.from_square == b.from_square && a.to_square == b.to_square && a.type == b.type;
}

class PrincipalVariation : public SearchTest {
 protected:
  // Stores text as the move of position p, as a finished node does: the
  // probe opens it, the close stores the move (legal or not: only its
  // squares are kept).
  static void store(board p, const char *text) {
    move out{};
    int alpha = -INFINITE_SCORE, beta = INFINITE_SCORE, best = -INFINITE_SCORE;
    probe_transposition(127, &p, &out, &alpha, &beta, &best);
    move m{};
    m.from_square = uint64_t{1} << sq(text);
    m.to_square = uint64_t{1} << sq(text + 2);
    close_transposition(5, &p, &m, 1, 0, EXACT_VALUE, 0);
  }

  // Stores each move of the line for the position it is played in.
  static void store_line(board p, const std::vector<const char *> &line) {
    for (const char *text : line) {
      store(p, text);
      const move m = find_move(&p, text);
      board next;
      makemove(&p, &next, m, 0);
      p = next;
    }
  }

  static std::string line_text(const board &root, const char *first, int max = 64) {
    board b = root;
    return text_of(root, {find_move(&b, first)}, max);
  }

  // The line shown for a collected line.
  static std::string text_of(const board &root, const std::vector<move> &collected, int max = 64) {
    move pv[64];
    const int n = principal_variation(&root, collected.data(), static_cast<int>(collected.size()), pv, max);
    std::string text;
    int color = root.color_to_move;
    char buffer[8];
    for (int i = 0; i < n; i++) {
      move2str(color, pv[i], buffer);
      text += (i ? " " : "") + std::string(buffer);
      color = 1 - color;
    }
    return text;
  }
};

TEST_F(PrincipalVariation, FollowsStoredMovesUntilThereIsNone) {
  board root = position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  store_line(root, {"f1b5", "a7a6", "b5a4", "g8f6", "e1g1"});
  EXPECT_EQ(line_text(root, "f1b5"), "f1b5 a7a6 b5a4 g8f6 e1g1");
  // The limit cuts the line.
  EXPECT_EQ(line_text(root, "f1b5", 3), "f1b5 a7a6 b5a4");
  // Another first move: its position has no stored move.
  EXPECT_EQ(line_text(root, "d2d4"), "d2d4");
}

TEST_F(PrincipalVariation, EndsBeforeARepeatedPosition) {
  board root = position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  // Knights out and back: the fourth move would bring the root back.
  store_line(root, {"f3g1", "c6b8", "g1f3", "b8c6"});
  EXPECT_EQ(line_text(root, "f3g1"), "f3g1 c6b8 g1f3");
}

TEST_F(PrincipalVariation, EndsAtAPositionTheGameHasHad) {
  board root = position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  store_line(root, {"f1b5", "a7a6", "b5a4"});
  // The position after 3. Bb5 occurred in the game already.
  board b = root;
  board after;
  makemove(&b, &after, find_move(&b, "f1b5"), 0);
  new_position_on_board(&after);
  EXPECT_EQ(line_text(root, "f1b5"), "f1b5");
}

TEST_F(PrincipalVariation, EndsAtAStoredMoveThatIsNotLegal) {
  board root = position("4k3/8/8/8/8/8/7r/R3K3 w - - 0 1");
  board b = root;
  board after_check;
  makemove(&root, &after_check, find_move(&b, "a1a8"), 0);
  // A move from an empty square, a move of the side not to move, a king
  // move into the rook's rank.
  for (const char *stored : {"d7d5", "a8a1", "e8f8"}) {
    SCOPED_TRACE(stored);
    store(after_check, stored);
    EXPECT_EQ(line_text(root, "a1a8"), "a1a8");
  }
  // A legal reply continues the line.
  store(after_check, "e8d7");
  EXPECT_EQ(line_text(root, "a1a8"), "a1a8 e8d7");
}

TEST_F(PrincipalVariation, NothingForAnIllegalFirstMove) {
  // The king may not step into the rook's rank.
  board root = position("4k3/8/8/8/8/8/7r/R3K3 w - - 0 1");
  board b = root;
  move pv[8];
  const move king_move = find_move(&b, "e1f2");
  EXPECT_EQ(principal_variation(&root, &king_move, 1, pv, 8), 0);
}

}  // namespace

// The lines the search collects as it goes, each root move's with it.
namespace {

// What the reporter hands over for each completed iteration.
struct iteration_lines {
  int depth;
  int best;
  std::vector<move> values;
  std::vector<pv_line> lines;
  int seldepth;
  report_figures figures;
};
std::vector<iteration_lines> iterations_seen;

void keep_iteration(const board *, int depth, int best, const std::vector<move> &values,
                    const std::vector<pv_line> &lines, int seldepth, const report_figures &figures) {
  iterations_seen.push_back({depth, best, values, lines, seldepth, figures});
}

const search_reporter line_reporter{.iteration_complete = keep_iteration};

// Real-game middlegames (Lichess puzzles 00S6j, 00Tdk, 00V4d of
// tests/data/lichess_positions.csv).
const char *const middlegames[] = {
    "3rr1k1/pp1q1pp1/1n1P1b1p/1Np5/8/1Q3N1P/PP3PP1/3R1RK1 b - - 2 20",
    "r6r/4kppp/2pNpnq1/p1P1n3/8/B3P3/PP2QPPP/3R1RK1 w - - 7 20",
    "b2r2k1/p2rqpp1/n2Npb1p/2Q1N3/1P6/P5P1/3RPPBP/3R2K1 w - - 3 23",
};

class CollectedLine : public SearchTest {
 protected:
  // Iterative deepening of fen to depth with MultiPV lines, the hash
  // tables on or off; the completed iterations as reported.
  std::vector<iteration_lines> search_lines(const char *fen, int depth, int lines, bool hashing) {
    iterations_seen.clear();
    root = position(fen);
    const search_reporter *before = set_search_reporter(&line_reporter);
    std::vector<move> root_list;
    preanalysis(&st, &root, root_list);
    if (!hashing) turn_off_hash();
    start_own_clock();
    iterative_deepening_aspiration_search(&st, &root, root_list, search_limits{.depth = depth, .lines = lines});
    stop_own_clock();
    turn_on_hash();
    set_search_reporter(before);
    return iterations_seen;
  }

  // Plays line from the root as the search did (each node's remaining depth
  // as the capture credit, one more below a node in check) and returns the
  // value the search must have found at its end: the quiescence value in
  // the full window where the line reached quiescence, with the end
  // position in *end and its remaining depth in *remaining. Fails on a move
  // that is not legal where it is played.
  int replay(const pv_line &line, int depth, board *end, int *remaining) {
    board p = root;
    int d = depth;
    int node_type = MAX_NODE;
    for (int k = 0; k < line.length; k++) {
      const move m = move_of(line.moves[k]);
      EXPECT_TRUE(legal_move(m, &p)) << "move " << k + 1 << " " << move_text(p, m);
      if (!legal_move(m, &p)) break;
      // A line stops at a quiescence node: nothing follows remaining depth 0.
      EXPECT_GT(d, 0) << "move " << k + 1 << " below the horizon";
      const int next = k == 0 ? d - 1 : d - 1 + in_check(&p);
      board child;
      makemove(&p, &child, m, d);
      p = child;
      d = next;
      node_type = node_type == MAX_NODE ? MIN_NODE : MAX_NODE;
    }
    *end = p;
    *remaining = d;
    return d == 0 ? quiescence(&st, &p, root.color_to_move, node_type, -INFINITE_SCORE, INFINITE_SCORE) : 0;
  }

  // The line ends where the search ended: in quiescence, with the value of
  // the root move, or at a position where the game is over.
  void expect_whole(const pv_line &line, int depth, int value) {
    board end;
    int remaining = 0;
    const int reached = replay(line, depth, &end, &remaining);
    if (remaining == 0)
      EXPECT_EQ(reached, value);
    else
      EXPECT_TRUE(!has_legal_move(&end) || end.moves_left_to_draw <= 0) << "ends at remaining depth " << remaining;
  }

  board root{};
};

// The moves of v with the best values, best first, in list order among equals.
std::vector<size_t> ranked(const std::vector<move> &v) {
  std::vector<size_t> order;
  for (size_t i = 0; i < v.size(); i++)
    if (v[i].value != ILLEGAL_SCORE) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&v](size_t a, size_t b) { return v[a].value > v[b].value; });
  return order;
}

}  // namespace

// Without the tables nothing cuts a line short: every iteration's line is
// whole down to the quiescence node whose value it is.
TEST_F(CollectedLine, IsWholeAndLeadsToTheValueOfEachIteration) {
  for (const char *fen : middlegames) {
    SCOPED_TRACE(fen);
    const std::vector<iteration_lines> seen = search_lines(fen, 5, 1, false);
    ASSERT_EQ(seen.size(), 4u);
    for (const iteration_lines &it : seen) {
      SCOPED_TRACE(it.depth);
      const size_t first = ranked(it.values)[0];
      ASSERT_EQ(it.values[first].value, it.best);
      const pv_line &line = it.lines[first];
      ASSERT_GE(line.length, 1);
      EXPECT_TRUE(same_move(move_of(line.moves[0]), it.values[first]));
      EXPECT_GE(line.length, it.depth);
      EXPECT_GE(it.seldepth, line.length);
      expect_whole(line, it.depth, it.best);
    }
  }
}

// MultiPV: each of the best three moves has its own whole line, of its value.
TEST_F(CollectedLine, EveryLineOfAMultiPvSearchIsWhole) {
  for (const char *fen : middlegames) {
    SCOPED_TRACE(fen);
    const std::vector<iteration_lines> seen = search_lines(fen, 4, 3, false);
    ASSERT_FALSE(seen.empty());
    const iteration_lines &last = seen.back();
    const std::vector<size_t> order = ranked(last.values);
    ASSERT_GE(order.size(), 3u);
    for (size_t k = 0; k < 3; k++) {
      SCOPED_TRACE(k + 1);
      const pv_line &line = last.lines[order[k]];
      EXPECT_TRUE(same_move(move_of(line.moves[0]), last.values[order[k]]));
      EXPECT_GE(line.length, last.depth);
      expect_whole(line, last.depth, last.values[order[k]].value);
    }
  }
}

// With the tables a line may stop at a value taken from them, never at an
// illegal move; the line shown keeps the collected moves and goes on from
// the table where they stop. The second search of a position finds its
// values in the tables from the start.
TEST_F(CollectedLine, WithTheTablesIsLegalAndShownWhole) {
  for (const char *fen : middlegames) {
    SCOPED_TRACE(fen);
    std::vector<iteration_lines> seen = search_lines(fen, 6, 1, true);
    ASSERT_EQ(seen.size(), 5u);
    const std::vector<iteration_lines> again = search_lines(fen, 6, 1, true);
    ASSERT_EQ(again.size(), 5u);
    seen.insert(seen.end(), again.begin(), again.end());
    for (const iteration_lines &it : seen) {
      SCOPED_TRACE(it.depth);
      const size_t first = ranked(it.values)[0];
      const pv_line &line = it.lines[first];
      board end;
      int remaining = 0;
      replay(line, it.depth, &end, &remaining);
      move collected[MAX_PLY];
      for (int k = 0; k < line.length; k++) collected[k] = move_of(line.moves[k]);
      move shown[MAX_PLY];
      const int n = principal_variation(&root, collected, line.length, shown, MAX_PLY);
      ASSERT_GE(n, line.length);
      for (int k = 0; k < line.length; k++) EXPECT_TRUE(same_move(shown[k], collected[k])) << k;
    }
  }
}

// Below the deepest ply with a line the search keeps none and writes
// nothing past the table, and the bookkeeping changes no value and no
// node count.
TEST_F(CollectedLine, NodesBelowTheDeepestKeptPlyKeepNothing) {
  board b = position(middlegames[1]);
  std::vector<move> root_list;
  preanalysis(&st, &b, root_list);
  // The same search from ply 0 and from two plies above the deepest line.
  int value[2], lengths[2];
  int64_t nodes[2];
  const int start[2] = {0, MAX_PLY - 2};
  for (int k = 0; k < 2; k++) {
    reset_search_memory();
    search_state fresh;
    fresh.killers.assign(64, killer_entry{});
    fresh.ply = start[k];
    value[k] = alphabeta(&fresh, &b, b.color_to_move, MAX_NODE, -INFINITE_SCORE, INFINITE_SCORE, 4, 5, 1);
    nodes[k] = fresh.visited_nodes;
    lengths[k] = fresh.lines[start[k] + 1].length;
    EXPECT_EQ(fresh.ply, start[k]);
  }
  EXPECT_EQ(value[1], value[0]);
  EXPECT_EQ(nodes[1], nodes[0]);
  EXPECT_GE(lengths[0], 4);
  EXPECT_EQ(lengths[1], 1);
}

// The line shown: the collected moves first, then the table's.
TEST_F(PrincipalVariation, TheCollectedLineComesFirstThenTheTable) {
  board root = position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  // The table holds another reply; the collected one counts.
  store_line(root, {"f1b5", "g8f6"});
  board b = root;
  std::vector<move> line{find_move(&b, "f1b5")};
  board after;
  makemove(&b, &after, line[0], 0);
  line.push_back(find_move(&after, "a7a6"));
  board after_reply;
  makemove(&after, &after_reply, line[1], 0);
  // Where the collected line stops, the stored move follows.
  store(after_reply, "b5a4");
  EXPECT_EQ(text_of(root, line), "f1b5 a7a6 b5a4");
  // A collected move that is not legal ends the line before it.
  line[1] = find_move(&b, "d2d4");
  EXPECT_EQ(text_of(root, line), "f1b5");
}

// The fifty-move rule ends the game: nothing follows the move that ends
// it, neither collected nor stored.
TEST_F(PrincipalVariation, EndsWhereTheFiftyMoveRuleEndsTheGame) {
  // Ninety-nine half-moves without a capture or a pawn move.
  board root = position("4k3/8/8/8/8/8/4P3/R3K3 w - - 99 80");
  store_line(root, {"a1a2", "e8d7", "a2a3"});
  EXPECT_EQ(line_text(root, "a1a2"), "a1a2");
  board b = root;
  board after;
  const move rook = find_move(&b, "a1a2");
  makemove(&b, &after, rook, 0);
  EXPECT_EQ(text_of(root, {rook, find_move(&after, "e8d7")}), "a1a2");
  // A pawn move starts the count again.
  store_line(root, {"e2e4", "e8d7", "a1a2"});
  EXPECT_EQ(line_text(root, "e2e4"), "e2e4 e8d7 a1a2");
}

namespace {

// The line of the tables as the search follows it from a stored value.
std::string stored_text(const board &from, const std::vector<uint64_t> &path, int max = 64) {
  line_move line[MAX_PLY];
  const int n = stored_line(&from, path.data(), static_cast<int>(path.size()), line, max);
  std::string text;
  int color = from.color_to_move;
  char buffer[8];
  for (int i = 0; i < n; i++) {
    move2str(color, move_of(line[i]), buffer);
    text += (i ? " " : "") + std::string(buffer);
    color = 1 - color;
  }
  return text;
}

}  // namespace

// The line of the tables: the transposition table's move of each position,
// or the refutation table's where the other has none, while it is legal;
// it ends at the limit and before a position of the path or of itself
// comes back.
TEST_F(PrincipalVariation, TheLineOfTheTables) {
  const board root = position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  store_line(root, {"f1b5", "a7a6", "b5a4", "g8f6"});
  EXPECT_EQ(stored_text(root, {root.hash_key}), "f1b5 a7a6 b5a4 g8f6");
  EXPECT_EQ(stored_text(root, {root.hash_key}, 2), "f1b5 a7a6");

  // After 4. O-O only the refutation table knows a move (5... Be7).
  board b = root;
  board p;
  for (const char *text : {"f1b5", "a7a6", "b5a4", "g8f6"}) {
    makemove(&b, &p, find_move(&b, text), 0);
    b = p;
  }
  store(b, "e1g1");
  makemove(&b, &p, find_move(&b, "e1g1"), 0);
  const move bishop = find_move(&p, "f8e7");
  record_refutation(4, &p, &bishop, 0, LOWER_BOUND);
  EXPECT_EQ(stored_text(root, {root.hash_key}), "f1b5 a7a6 b5a4 g8f6 e1g1 f8e7");

  // Knights out and back: the fourth move would bring back the line's first
  // position, the second one a position of the path the search came by,
  // the first one a position the game has had.
  const board other = position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  store_line(other, {"f3g1", "c6b8", "g1f3", "b8c6"});
  EXPECT_EQ(stored_text(other, {}), "f3g1 c6b8 g1f3");
  board after;
  b = other;
  makemove(&b, &after, find_move(&b, "f3g1"), 0);
  board after2;
  makemove(&after, &after2, find_move(&after, "c6b8"), 0);
  EXPECT_EQ(stored_text(other, {after2.hash_key}), "f3g1");
  new_position_on_board(&after);
  EXPECT_EQ(stored_text(other, {}), "");

  // A stored move that is not legal ends it.
  const board rook = position("4k3/8/8/8/8/8/7r/R3K3 w - - 0 1");
  store(rook, "e1f2");
  EXPECT_EQ(stored_text(rook, {}), "");
}

// A node whose value comes from the tables keeps no line, and while helper
// threads search the main thread takes many values that a helper stored:
// the line goes on with the tables' moves from there. Here the first
// search fills the tables and the second one, on its own or sharing them
// as with helpers, finds its values there from the root's children on: its
// lines, which would be the root move alone, are legal and go on (down to
// the iteration's depth, unless a position's stored move is gone).
TEST_F(CollectedLine, GoesOnFromTheStoredValues) {
  for (const bool shared : {false, true}) {
    for (const char *fen : middlegames) {
      SCOPED_TRACE(fen);
      SCOPED_TRACE(shared ? "shared tables" : "one thread");
      search_lines(fen, 6, 1, true);
      if (shared) {
        check_entries(1);
        share_tables(1);
        st.game = game_positions();
        st.path_keys[0] = root.hash_key;
      }
      const std::vector<iteration_lines> seen = search_lines(fen, 6, 1, true);
      share_tables(0);
      check_entries(0);
      st.game.clear();
      ASSERT_EQ(seen.size(), 5u);
      for (const iteration_lines &it : seen) {
        SCOPED_TRACE(it.depth);
        const pv_line &line = it.lines[ranked(it.values)[0]];
        board end;
        int remaining = 0;
        replay(line, it.depth, &end, &remaining);
        EXPECT_GE(line.length, it.depth / 2 + 1);
      }
    }
  }
}

// Each completed iteration hands its reporter the figures of the search
// that ran it, whatever record that is: its nodes so far (not the engine's
// own search's), rising from one iteration to the next, and the table's
// fill.
TEST_F(CollectedLine, IterationsCarryTheFiguresOfTheirSearch) {
  const int64_t engine_nodes = main_search.visited_nodes;
  main_search.visited_nodes = int64_t{1} << 40;
  const std::vector<iteration_lines> seen = search_lines(middlegames[0], 5, 1, true);
  main_search.visited_nodes = engine_nodes;
  ASSERT_EQ(seen.size(), 4u);
  int64_t before = 0;
  for (const iteration_lines &it : seen) {
    EXPECT_GT(it.figures.nodes, before) << "depth " << it.depth;
    before = it.figures.nodes;
    EXPECT_GE(it.figures.hashfull, 0);
    EXPECT_LE(it.figures.hashfull, 1000);
    EXPECT_GE(it.figures.elapsed, 0);
  }
  EXPECT_EQ(seen.back().figures.nodes, st.visited_nodes);
  EXPECT_GT(seen.back().figures.hashfull, 0);
}
