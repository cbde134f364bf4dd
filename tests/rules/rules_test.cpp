// Legality of given moves and the end of the game.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board.h"
#include "hash/hash.h"
#include "notation/notation.h"
#include "rules/move_helpers.h"
#include "rules/rules.h"
#include "support/positions.h"

namespace {

// One hand-built move and the verdict expected from legal_move, 1 or 0. The squares are names that
// sq turns into indexes. Piece and type are stated in each row, not derived from the board, so a
// row can claim the wrong piece or a type that does not fit the squares.
struct legal_case {
  const char *fen;
  const char *from;
  const char *to;
  int piece;
  int type;
  int expected;
};

TEST(LegalMove, Table) {
  const char *promo = "1k6/4P3/8/8/8/8/8/4K3 w - - 0 1";
  // The pawn on e7 shields the king on h4 from the bishop on d8, along d8-e7-f6-g5-h4. Any push to
  // e8 opens that diagonal, while taking on d8 removes the bishop itself, so the pin forbids the
  // first and allows the second whatever the promotion piece.
  const char *pinned_pawn = "3b3k/4P3/8/8/7K/8/8/8 w - - 0 1";
  // Both white castlings are open here, which leaves the type as the only reason to refuse e1 to
  // g1 as a NORMAL_MOVE.
  const char *castle = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  // Capturing on d6 takes the pawns from both d5 and e5 at once, leaving nothing on the fifth rank
  // between the rook on h5 and the king on a5. Pushing e5 to e6 leaves the d5 pawn as a blocker,
  // so that stays legal.
  const char *ep = "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1";
  const std::vector<legal_case> cases = {
      // Every promotion piece is judged like the queen.
      {promo, "e7", "e8", PAWN, NORMAL_MOVE | QUEEN_PROMOTION, 1},
      {promo, "e7", "e8", PAWN, NORMAL_MOVE | ROOK_PROMOTION, 1},
      {promo, "e7", "e8", PAWN, NORMAL_MOVE | BISHOP_PROMOTION, 1},
      {promo, "e7", "e8", PAWN, NORMAL_MOVE | KNIGHT_PROMOTION, 1},
      {promo, "e7", "e8", PAWN, NORMAL_MOVE, 0},  // a push onto the last rank must promote
      {promo, "e7", "d8", PAWN, CAPTURE | QUEEN_PROMOTION, 0},  // nothing to take on d8
      {pinned_pawn, "e7", "e8", PAWN, NORMAL_MOVE | QUEEN_PROMOTION, 0},
      {pinned_pawn, "e7", "e8", PAWN, NORMAL_MOVE | KNIGHT_PROMOTION, 0},
      {pinned_pawn, "e7", "d8", PAWN, CAPTURE | ROOK_PROMOTION, 1},
      {pinned_pawn, "e7", "d8", PAWN, CAPTURE | KNIGHT_PROMOTION, 1},
      {pinned_pawn, "e7", "d8", PAWN, NORMAL_MOVE | QUEEN_PROMOTION, 0},  // a capture typed quiet
      {START_FEN, "e2", "e4", PAWN, NORMAL_MOVE, 1},
      {START_FEN, "e2", "e4", PAWN, NORMAL_MOVE | QUEEN_PROMOTION, 0},
      {START_FEN, "e2", "e5", PAWN, NORMAL_MOVE, 0},
      {START_FEN, "g1", "f3", KNIGHT, NORMAL_MOVE, 1},
      {START_FEN, "g1", "f3", BISHOP, NORMAL_MOVE, 0},  // wrong piece
      {START_FEN, "e4", "e5", PAWN, NORMAL_MOVE, 0},    // nothing on the origin
      {START_FEN, "e7", "e5", PAWN, NORMAL_MOVE, 0},    // the opponent's pawn
      {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2", "c3", KNIGHT, NORMAL_MOVE, 0},  // pinned
      {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e1", "d1", KING, NORMAL_MOVE, 1},
      {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e1", "f2", KING, NORMAL_MOVE, 1},
      {"4k3/4r3/8/8/8/8/8/4K3 w - - 0 1", "e1", "e2", KING, NORMAL_MOVE, 0},  // into check
      {castle, "e1", "g1", KING, CASTLING_MOVE, 1},
      {castle, "e1", "c1", KING, CASTLING_MOVE, 1},
      {castle, "e1", "g1", KING, NORMAL_MOVE, 0},
      {"r3k2r/8/8/8/8/8/5p2/R3K2R w KQkq - 0 1", "e1", "g1", KING, CASTLING_MOVE, 0},  // in check
      {ep, "e5", "d6", PAWN, CAPTURE | PASSANT, 0},  // would open the rank to the rook
      {ep, "e5", "e6", PAWN, NORMAL_MOVE, 1},
      {"8/8/8/K2pP3/8/8/8/7k w - d6 0 1", "e5", "d6", PAWN, CAPTURE | PASSANT, 1},
      {"8/8/8/K2pP3/8/8/8/7k w - d6 0 1", "e5", "d6", PAWN, CAPTURE, 0},
  };
  for (const auto &c : cases) {
    board b = position(c.fen);
    const board before = b;
    // The record is built directly because find_move returns only generated moves and works out
    // the type itself, which would rule out the illegal rows.
    const move m{square[sq(c.from)], square[sq(c.to)], c.piece, c.type, 0};
    EXPECT_EQ(legal_move(m, &b), c.expected) << c.fen << " " << c.from << c.to << " type " << c.type;
    EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0);
  }
  // Records that no generator produces.
  board b = position(START_FEN);
  EXPECT_EQ(legal_move(move{0, square[sq("e4")], PAWN, NORMAL_MOVE, 0}, &b), 0);
  // Either target alone is a legal push from e2, so the refusal has to come from the target
  // holding two bits instead of one.
  EXPECT_EQ(legal_move(move{square[sq("e2")], squares("e3 e4"), PAWN, NORMAL_MOVE, 0}, &b), 0);
  EXPECT_EQ(legal_move(move{square[sq("e2")], 0, PAWN, NORMAL_MOVE, 0}, &b), 0);
}

// Here the piece and type come from str2move instead of the table. The reader must return 1 for
// the illegal rows too, such as a1a3 through the pawn on a2, so that the refusal is legal_move's
// own.
TEST(LegalMove, TypedMovesThroughTheReader) {
  struct text_case {
    const char *fen;
    const char *text;
    int expected;
  };
  const std::vector<text_case> cases = {
      {"1k6/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", 1},
      {"1k6/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", 1},
      {"3b3k/4P3/8/8/7K/8/8/8 w - - 0 1", "e7e8r", 0},
      {"3b3k/4P3/8/8/7K/8/8/8 w - - 0 1", "e7d8b", 1},
      {KIWIPETE_FEN, "e1g1", 1},
      {KIWIPETE_FEN, "e1c1", 1},
      {KIWIPETE_FEN, "d5e6", 1},
      {KIWIPETE_FEN, "a1a3", 0},
      {KIWIPETE_FEN, "e2e1", 0},
  };
  for (const auto &c : cases) {
    board b = position(c.fen);
    move m;
    // An assertion, since the next line reads m and has no use for it when the text was not
    // understood.
    ASSERT_EQ(str2move(c.text, &b, &m), 1) << c.text;
    EXPECT_EQ(legal_move(m, &b), c.expected) << c.fen << " " << c.text;
  }
}

struct end_case {
  const char *fen;
  int expected;
};

// Bishops count as insufficient only while all of them, of either side, stand on one square
// colour. Adding file and rank numbers gives the colour: c1 is 4 and f8 is 14, both even and dark,
// but g8 is 15 and light, so c1 against g8 plays on. One knight on each side also plays on.
TEST(GameEnded, InsufficientMaterial) {
  const std::vector<end_case> cases = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", INSUFFICIENT_MATERIAL},
      {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", INSUFFICIENT_MATERIAL},
      {"4k3/8/8/8/8/8/8/4KB2 b - - 0 1", INSUFFICIENT_MATERIAL},
      {"4kn2/8/8/8/8/8/8/4K3 w - - 0 1", INSUFFICIENT_MATERIAL},
      // Bishops only, all on dark squares (c1, f8, a1) or all on light ones.
      {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", INSUFFICIENT_MATERIAL},
      {"4kb2/8/8/8/8/8/8/B1B1K3 w - - 0 1", INSUFFICIENT_MATERIAL},
      {"2b1k3/8/8/8/8/8/8/3BK3 w - - 0 1", INSUFFICIENT_MATERIAL},
      // Mate can be forced or helped: the game goes on.
      {"4k1b1/8/8/8/8/8/8/2B1K3 w - - 0 1", GAME_GOES_ON},  // bishops on both colours
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", GAME_GOES_ON},
      {"4k3/8/8/8/8/8/8/2BNK3 w - - 0 1", GAME_GOES_ON},
      {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", GAME_GOES_ON},
      {"4kn2/8/8/8/8/8/8/4KN2 w - - 0 1", GAME_GOES_ON},
      {"4kn2/8/8/8/8/8/8/2B1K3 w - - 0 1", GAME_GOES_ON},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", GAME_GOES_ON},
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", GAME_GOES_ON},
      {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", GAME_GOES_ON},
      // Decided before the stalemate is looked at.
      {"k7/8/1K6/8/8/8/7B/8 b - - 0 1", INSUFFICIENT_MATERIAL},
  };
  for (const auto &c : cases) {
    board b = position(c.fen);
    EXPECT_EQ(game_ended(&b), c.expected) << c.fen;
  }
}

// The order checked is mate or stalemate first, then the move clock, then repetition. The open
// position with 0 moves left and three marks shows the last step: it must report FIFTY_MOVE_RULE.
TEST(GameEnded, Precedence) {
  const char *mate = "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1";
  const char *stalemate = "k7/P7/1K6/8/8/8/8/8 b - - 0 1";
  const char *open = "4k3/8/8/8/8/8/8/4K2R b - - 0 1";
  struct precedence_case {
    const char *fen;
    int moves_left;  // moves_left_to_draw set before the test
    int marks;       // times the position is marked as having occurred
    int expected;
  };
  const std::vector<precedence_case> cases = {
      {mate, 100, 1, CHECKMATE},
      {mate, 0, 3, CHECKMATE},
      {stalemate, 100, 1, STALEMATE},
      {stalemate, 0, 3, STALEMATE},
      {open, 100, 1, GAME_GOES_ON},
      {open, 1, 2, GAME_GOES_ON},
      {open, 0, 1, FIFTY_MOVE_RULE},
      {open, -3, 1, FIFTY_MOVE_RULE},
      {open, 0, 3, FIFTY_MOVE_RULE},
      {open, 100, 3, REPETITION},
      {open, 100, 4, REPETITION},
  };
  for (const auto &c : cases) {
    board b = position(c.fen);  // marks the position once
    // Several rows share a position, so marks left over from an earlier row would spoil the count.
    // Each row has to start from exactly one.
    ASSERT_EQ(get_repetitions(&b), 1) << c.fen;
    // Starts at 1 because the setup has already marked the position: marks of 3 means two more
    // calls here.
    for (int i = 1; i < c.marks; ++i) new_position_on_board(&b);
    // The field counts down and is signed, so -3 survives the cast; zero and anything below it
    // must end the game alike.
    b.moves_left_to_draw = static_cast<int8_t>(c.moves_left);
    const board before = b;
    EXPECT_EQ(game_ended(&b), c.expected) << c.fen << " left " << c.moves_left << " marks " << c.marks;
    EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0);
  }
  // A clock of 99 and one quiet move.
  board b = position("4k3/8/8/8/8/8/8/4K2R w - - 99 80");
  // The field holds what is left of 100, so a FEN clock of 99 gives 1. The rook move h1h2 neither
  // captures nor moves a pawn, so it uses up that last one.
  EXPECT_EQ(b.moves_left_to_draw, 1);
  board next;
  makemove(&b, &next, find_move(b, "h1h2"), 0);
  EXPECT_EQ(next.moves_left_to_draw, 0);
  EXPECT_EQ(game_ended(&next), FIFTY_MOVE_RULE);
  EXPECT_EQ(draw_score(), 0);
}

// Black is merely in check as set up; handing the move to White makes the position impossible, and
// game_ended must then end the process with code 1. EXPECT_EXIT runs the call in a child process,
// so the test program itself carries on.
TEST(GameEndedDeathTest, PositionWithTheKingEnPrise) {
  board b = position("4k3/8/8/8/8/8/8/4QK2 b - - 0 1");
  b.color_to_move = WHITE;  // White could now take the king
  EXPECT_EXIT(game_ended(&b), ::testing::ExitedWithCode(1), "");
}

}  // namespace
