// The principal variation read back from the transposition table: the line
// follows the stored moves while they are legal, and ends before a position
// of the line or of the game comes back.
#include <string>
#include <vector>

#include "search/search_helpers.h"

namespace {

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
    const move m = find_move(&b, first);
    move pv[64];
    const int n = principal_variation(&root, m, pv, max);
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
  EXPECT_EQ(principal_variation(&root, find_move(&b, "e1f2"), pv, 8), 0);
}

}  // namespace
