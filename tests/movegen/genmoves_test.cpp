// Pseudo-legal generators, castling conditions, the move list and the move
// types.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board.h"
#include "movegen/movegen.h"
#include "rules/move_helpers.h"
#include "rules/rules.h"
#include "support/positions.h"

namespace {

struct destination_case {
  const char *fen;
  const char *from;
  const char *expected;  // square names
};

TEST(PawnMoves, PushesCapturesAndEnPassant) {
  const std::vector<destination_case> cases = {
      {START_FEN, "e2", "e3 e4"},
      // Blocked directly in front: no push at all, though e4 is empty.
      {"4k3/8/8/8/8/4p3/4P3/4K3 w - - 0 1", "e2", ""},
      // Only the square two ahead is occupied: the single push alone.
      {"4k3/8/8/8/4p3/8/4P3/4K3 w - - 0 1", "e2", "e3"},
      // Push and capture onto the last rank.
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7", "a8 b8"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "e6 d6"},
      // Without an en-passant square nothing diagonal onto an empty square.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5", "e6"},
      {"4k3/3p4/8/8/8/8/8/4K3 b - - 0 1", "d7", "d6 d5"},
      {"4k3/8/8/8/8/3p4/2P1P3/4K3 b - - 0 1", "d3", "d2 c2 e2"},
      {"4k3/8/8/4Pp2/8/8/8/4K3 b - e3 0 1", "f5", "f4"},
      {"4k3/8/8/8/5pP1/8/8/4K3 b - g3 0 1", "f4", "f3 g3"},
      // Captures do not wrap around the board's edge.
      {"4k3/8/8/8/8/p7/7P/4K3 w - - 0 1", "h2", "h3 h4"},
      {"4k3/8/8/8/8/7p/P7/4K3 w - - 0 1", "a2", "a3 a4"},
      // Own pieces are never captured.
      {"4k3/8/8/8/8/3N1N2/4P3/4K3 w - - 0 1", "e2", "e3 e4"},
  };
  for (const auto &c : cases) {
    board b = position(c.fen);
    EXPECT_EQ(names(generate_pawnmoves(&b, sq(c.from))), names(squares(c.expected)))
        << c.fen << " " << c.from;
  }
}

TEST(PieceMoves, StepsAndSlidesStopAtTheFirstBlocker) {
  // Rook d4 with own pawn d6, enemy knight g4, own king b4 (rank), enemy pawn d2.
  board b = position("4k3/8/3P4/8/1K1R2n1/8/3p4/8 w - - 0 1");
  const int d4 = sq("d4");
  EXPECT_EQ(names(generate_horizontal_moves(&b, d4)), names(squares("c4 e4 f4 g4")));
  EXPECT_EQ(names(generate_vertical_moves(&b, d4)), names(squares("d5 d3 d2")));
  // Bishop e4: NE line a8-h1 direction is h7..b1 here; NW line.
  board c = position("4k3/7p/8/8/4B3/3P4/8/1K6 w - - 0 1");
  const int e4 = sq("e4");
  EXPECT_EQ(names(generate_NEdiag_moves(&c, e4)), names(squares("f5 g6 h7")));
  EXPECT_EQ(names(generate_NWdiag_moves(&c, e4)), names(squares("d5 c6 b7 a8 f3 g2 h1")));
  board n = position("4k3/8/8/8/8/8/2P5/N3K3 w - - 0 1");
  EXPECT_EQ(names(generate_knight_moves(&n, sq("a1"))), names(squares("b3")));
  board k = position("4k3/8/8/8/8/8/3Pp3/4K3 w - - 0 1");
  EXPECT_EQ(names(generate_kingmoves(&k, sq("e1"))), names(squares("d1 f1 e2 f2")));
}

struct castling_case {
  const char *fen;
  const char *castle_to;  // the castling destinations expected among the king's moves
};

TEST(Castling, RightsEmptySquaresAndAttackedSquares) {
  const std::vector<castling_case> cases = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "g1 c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w K - 0 1", "g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Q - 0 1", "c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", ""},
      {"r3kr2/8/8/8/8/8/8/R3K2R w KQq - 0 1", "c1"},   // f1 attacked
      {"r3k1r1/8/8/8/8/8/8/R3K2R w KQq - 0 1", "c1"},  // g1 attacked
      {"r3k2r/8/8/8/4r3/8/8/R3K2R w KQ - 0 1", ""},    // in check
      {"r2rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "g1"},    // d1 attacked
      {"r1r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "g1"},   // c1 attacked
      {"rr2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "g1 c1"}, // only b1 attacked
      {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", "g1"}, // b1 occupied
      {"r3k2r/8/8/8/8/8/8/R3K1NR w KQkq - 0 1", "c1"}, // g1 occupied
      {"r3k2r/8/8/8/8/8/8/R3Kb1R w KQkq - 0 1", "c1"}, // f1 occupied by the enemy
      // Pawn attacks count on empty transit squares too.
      {"4k3/8/8/8/8/8/4p3/R3K2R w KQ - 0 1", ""},
      {"4k3/8/8/8/8/8/6p1/R3K2R w KQ - 0 1", "c1"},
      {"4k3/8/8/8/8/8/p7/R3K2R w KQ - 0 1", "g1 c1"},  // only b1 attacked
      {"4k3/8/8/8/8/8/1p6/R3K2R w KQ - 0 1", "g1"},     // c1 attacked
      {"4k3/8/8/8/8/8/3N4/R3K2R w KQ - 0 1", "g1 c1"},  // d2 is not in the way
      {"4k3/8/8/8/8/5n2/8/R3K2R w KQ - 0 1", ""},     // knight f3 gives check
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "g1 c1"},
      {"4k3/8/8/8/8/8/5n2/R3K2R w KQ - 0 1", "g1"},   // knight f2 covers d1
      {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "g8 c8"},
      {"r3k2r/4P3/8/8/8/8/8/4K3 b kq - 0 1", ""},      // pawn e7 hits d8 and f8
      {"r3k2r/8/8/8/8/8/8/5RK1 b kq - 0 1", "c8"},     // rook f1 up the open f-file
      {"r3k2r/8/8/8/8/8/8/1R4K1 b kq - 0 1", "g8 c8"}, // rook on the b-file only
      // Rights without king or rook on their squares allow nothing.
      {"4k3/8/8/8/8/8/8/4K3 w KQ - 0 1", ""},
      {"4k3/8/8/8/8/8/8/R4K1R w KQ - 0 1", ""},
  };
  for (const auto &c : cases) {
    board b = position(c.fen);
    const board before = b;
    const int side = b.color_to_move;
    const int king = std::countr_zero(b.pieces[side][KING]);
    const uint64_t corners = side == WHITE ? squares("g1 c1") : squares("g8 c8");
    const uint64_t moves = generate_kingmoves(&b, king);
    // A king that does not stand on e1/e8 may step onto c1 or g1 normally.
    const uint64_t castles = (king == sq("e1") || king == sq("e8")) ? moves & corners : 0;
    EXPECT_EQ(names(castles), names(squares(c.castle_to))) << c.fen;
    EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0) << "board changed: " << c.fen;
  }
}

TEST(Castling, KiwipeteAfterPawnTakesOnE7) {
  // 1. d6 b3 2. dxe7: the pawn on e7 covers d8 and f8, so Black may castle
  // neither way, although both squares are empty.
  board b = position(KIWIPETE_FEN);
  for (const char *text : {"d5d6", "b4b3", "d6e7"}) {
    board next;
    makemove(&b, &next, find_move(b, text), 0);
    b = next;
  }
  ASSERT_EQ(b.color_to_move, BLACK);
  EXPECT_EQ(names(generate_kingmoves(&b, sq("e8")) & squares("g8 c8")), "");
  EXPECT_EQ(perft(&b, 1), 36u);  // as Stockfish counts it
}

TEST(GenerateMoves, ListOrderAndCounts) {
  board b = position(START_FEN);
  piece_moves list[MAX_PIECE_MOVES];
  int count = -1;
  ASSERT_EQ(generate_moves(&b, list, &count), 0);
  ASSERT_EQ(count, 10);  // eight pawns, two knights
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(list[i].piece, PAWN);
    EXPECT_EQ(list[i].from_square, square[sq("a2") + i]);
    EXPECT_EQ(bitcount(list[i].targets), 2);
  }
  EXPECT_EQ(list[8].piece, KNIGHT);
  EXPECT_EQ(list[8].from_square, square[sq("b1")]);
  EXPECT_EQ(names(list[8].targets), names(squares("a3 c3")));
  EXPECT_EQ(list[9].from_square, square[sq("g1")]);

  // Every kind in its place: pawns, knights, bishops, rooks, queens, king.
  board k = position(KIWIPETE_FEN);
  ASSERT_EQ(generate_moves(&k, list, &count), 0);
  int last_kind = PAWN;
  uint64_t last_from = 0;
  for (int i = 0; i < count; ++i) {
    EXPECT_GE(list[i].piece, last_kind);
    if (list[i].piece == last_kind) {
      EXPECT_GT(list[i].from_square, last_from);
    }
    EXPECT_NE(list[i].targets, 0u);
    last_kind = list[i].piece;
    last_from = list[i].from_square;
  }
  EXPECT_EQ(list[count - 1].piece, KING);
}

TEST(GenerateMoves, NoMovesAndKingCaptureReport) {
  // White's king is walled in by its own pawns, which cannot move.
  board none = position("KP6/PP6/8/8/8/8/8/7k w - - 0 1");
  piece_moves list[MAX_PIECE_MOVES];
  int count = -1;
  EXPECT_EQ(generate_moves(&none, list, &count), 0);
  EXPECT_EQ(count, 0);

  // Black is in check from the queen; with White to move instead, the
  // queen (after the pawn's entry) could take the king.
  board b = position("4k3/8/8/8/8/8/P7/4QK2 b - - 0 1");
  b.color_to_move = WHITE;
  EXPECT_EQ(generate_moves(&b, list, &count), -1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(list[0].piece, PAWN);

  // Found even when the king itself is the attacker, last in the order:
  // Black's king has just stepped next to White's.
  board kings = position("8/8/8/8/8/3k4/8/3K4 b - - 0 1");
  board after;
  makemove(&kings, &after, find_move(kings, "d3d2"), 0);
  EXPECT_EQ(generate_moves(&after, list, &count), -1);
}

struct type_case {
  const char *fen;
  const char *from;
  int piece;
  const char *to;
  int expected;
};

TEST(MoveTypes, Classification) {
  const char *promo = "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1";
  const char *ep = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";
  const char *castle = "r3k2r/8/8/8/8/8/3p4/R3K2R w KQkq - 0 1";
  const std::vector<type_case> cases = {
      {promo, "a7", PAWN, "a8", NORMAL_MOVE | QUEEN_PROMOTION},
      {promo, "a7", PAWN, "b8", CAPTURE | QUEEN_PROMOTION},
      {ep, "e5", PAWN, "d6", CAPTURE | PASSANT},
      {ep, "e5", PAWN, "e6", NORMAL_MOVE},
      {START_FEN, "e2", PAWN, "e4", NORMAL_MOVE},
      {START_FEN, "g1", KNIGHT, "f3", NORMAL_MOVE},
      {castle, "e1", KING, "g1", CASTLING_MOVE},
      {castle, "e1", KING, "c1", CASTLING_MOVE},
      {castle, "e1", KING, "d2", CAPTURE},
      {castle, "e1", KING, "f1", NORMAL_MOVE},
      {castle, "a1", ROOK, "a8", CAPTURE},
      {"4k3/8/8/8/8/8/8/5K2 w - - 0 1", "f1", KING, "g1", NORMAL_MOVE},
      {"4k3/8/8/8/8/8/8/3K4 w - - 0 1", "d1", KING, "c1", NORMAL_MOVE},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8", KING, "c8", CASTLING_MOVE},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8", KING, "g8", CASTLING_MOVE},
      {"4k3/8/8/8/8/8/6p1/4K2R b - - 0 1", "g2", PAWN, "g1", NORMAL_MOVE | QUEEN_PROMOTION},
      {"4k3/8/8/8/8/8/6p1/4K2R b - - 0 1", "g2", PAWN, "h1", CAPTURE | QUEEN_PROMOTION},
      {"4k3/8/8/8/5pP1/8/8/4K3 b - g3 0 1", "f4", PAWN, "g3", CAPTURE | PASSANT},
  };
  for (const auto &c : cases) {
    board b = position(c.fen);
    EXPECT_EQ(get_movetype(&b, sq(c.from), c.piece, square[sq(c.to)]), c.expected)
        << c.fen << " " << c.from << c.to;
  }
}

}  // namespace
