// Piece placement: the square tables and every placement term.
#include <gtest/gtest.h>

#include <cstdlib>

#include "eval_fixture.h"

namespace {

// The evaluation's scratch, as a search thread has it.
pawn_scratch scratch;

// Moves of a leaper with the given steps from (row, file) on an empty board.
int leaper_moves(int row, int file, const int (*steps)[2], int n) {
  int count = 0;
  for (int i = 0; i < n; i++) {
    const int r = row + steps[i][0], f = file + steps[i][1];
    if (r >= 0 && r < 8 && f >= 0 && f < 8) count++;
  }
  return count;
}

TEST(SquareTables, MatchReachOnEmptyBoard) {
  const int knight_steps[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};
  const int king_steps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
  for (int s = 0; s < 64; s++) {
    SCOPED_TRACE(s);
    const int row = s / 8, file = s % 8;
    int diagonal = 0;
    for (int dr = -1; dr <= 1; dr += 2)
      for (int df = -1; df <= 1; df += 2)
        for (int r = row + dr, f = file + df; r >= 0 && r < 8 && f >= 0 && f < 8; r += dr, f += df) diagonal++;
    EXPECT_EQ(knight_reach[s], leaper_moves(row, file, knight_steps, 8));
    EXPECT_EQ(bishop_reach[s], diagonal);
    EXPECT_EQ(queen_reach[s], 14 + diagonal);
    EXPECT_EQ(king_reach_late[s], leaper_moves(row, file, king_steps, 8));
    // Both colours read the tables unmirrored: symmetric both ways.
    const int across = row * 8 + (7 - file), flipped = (7 - row) * 8 + file;
    EXPECT_EQ(king_reach_early[s], king_reach_early[across]);
    EXPECT_EQ(king_reach_early[s], king_reach_early[flipped]);
  }
  // The shelter table: back-rank corners good, the centre bad.
  const int early[][2] = {{sq("a1"), 5}, {sq("b1"), 6}, {sq("c1"), -2},
                          {sq("e1"), -6}, {sq("g8"), 6}, {sq("a7"), -8},
                          {sq("b6"), -15}, {sq("c5"), -25}, {sq("d4"), -30},
                          {sq("f2"), -14}, {sq("h3"), -10}, {sq("e7"), -16}};
  for (const auto &e : early) EXPECT_EQ(king_reach_early[e[0]], e[1]) << e[0];
}

struct placement_case {
  const char *fen;
  int white, black;
};

TEST(PiecePlacement, Terms) {
  const placement_case cases[] = {
      // Knights 3 + 3, bishops 7 + 7, queen 21, king e1 on the early table -6.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 35, 35},
      // Rooks on a7 and a2: seventh rank 5, open a-file 3; kings e1/e8 on the
      // late table 5.
      {"4k3/R7/8/8/8/8/r7/4K3 w - - 0 1", 13, 13},
      // A rook on an open file without passed pawns: 3.
      {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", 3 + 5, 5},
      // Black pawns d5 and e6 are both passed; e6 is weak, d5 is not.
      // A rook on d1: passed-pawn file 5, not open.
      {"4k3/8/4p3/3p4/8/8/8/3RK3 w - - 0 1", 5 + 5, 5},
      // A rook on e1: passed-pawn file 5 and weak-pawn file 5; king g1 5.
      {"4k3/8/4p3/3p4/8/8/8/4R1K1 w - - 0 1", 5 + 5 + 5, 5},
      // Black's d6 is weak with c5 and e5 ahead of it: d5 is a hole. A knight
      // there: 8, plus its square 8; king e1 5. Black's king e8 5.
      {"4k3/8/3p4/2pNp3/8/8/8/4K3 w - - 0 1", 8 + 8 + 5, 5},
      // A bishop on the hole: 8 and its square 13.
      {"4k3/8/3p4/2pBp3/8/8/8/4K3 w - - 0 1", 8 + 13 + 5, 5},
      // Black's queen and rook (11400): white's king on e4 uses the late
      // table, 8. The black rook b1 is on an open file, the queen a1 scores
      // 21, black's king e8 faces 10000: late, 5.
      {"4k3/8/8/8/4K3/8/8/qr6 w - - 0 1", 8, 21 + 3 + 5},
      // Opponent's pieces worth 1900 (11900): early table, -30.
      {"4k3/8/8/8/4K3/8/8/rrnnb3 w - - 0 1", -30, 3 + 3 + 4 + 4 + 7 + 5},
      // 1800: late table again.
      {"4k3/8/8/8/4K3/8/8/qnnn4 w - - 0 1", 8, 21 + 3 + 4 + 4 + 5},
  };
  for (const placement_case &c : cases) {
    SCOPED_TRACE(c.fen);
    const board b = position(c.fen);
    int w = 0, bl = 0;
    eval_pawn_structure(&b, &scratch, &w, &bl);
    w = bl = 0;
    eval_piece_placement(&b, &scratch, &w, &bl);
    EXPECT_EQ(w, c.white);
    EXPECT_EQ(bl, c.black);
  }
}

// The placement terms of colour c added up square by square, each square's
// piece scored on its own: what the sums over the piece sets must give.
int placement_by_squares(const board &b, const pawn_entry &p, int c) {
  const int o = 1 - c;
  int score = 0;
  for (int s = 0; s < 64; s++) {
    const uint64_t bit = uint64_t{1} << s;
    if (b.pieces[c][KNIGHT] & bit) score += knight_reach[s] + ((p.holes[o] & bit) ? 8 : 0);
    if (b.pieces[c][BISHOP] & bit) score += bishop_reach[s] + ((p.holes[o] & bit) ? 8 : 0);
    if (b.pieces[c][QUEEN] & bit) score += queen_reach[s];
    if (b.pieces[c][ROOK] & bit) {
      if ((p.passed_files[WHITE] | p.passed_files[BLACK]) & bit) score += 5;
      if (p.weak_files[o] & bit) score += 5;
      if (p.open_files & bit) score += 3;
      if (pawn_start[o] & bit) score += 5;
    }
    if (b.pieces[c][KING] & bit) score += b.material[o] > 11899 ? king_reach_early[s] : king_reach_late[s];
  }
  return score;
}

// Real positions, and a few with more rooks and minor pieces on one line
// or on holes than games usually have, against the square-by-square sum.
TEST(PiecePlacement, SumsOverRealPositionsMatchSquareBySquare) {
  std::vector<std::string> fens = lichess_fens();
  ASSERT_GE(fens.size(), 1000u);
  fens.push_back("4k3/R7/R7/8/8/8/r7/R3K3 w - - 0 1");
  fens.push_back("4k3/1R1R1R2/8/8/8/8/2r1r1r1/4K3 w - - 0 1");
  fens.push_back("4k3/8/p1p1p1p1/NpBpNpBp/8/8/8/4K3 w - - 0 1");
  fens.push_back("4k3/8/8/8/8/nPbPnPbP/P1P1P1P1/7K b - - 0 1");
  for (const std::string &fen : fens) {
    SCOPED_TRACE(fen);
    const board b = position(fen);
    int w = 0, bl = 0;
    eval_pawn_structure(&b, &scratch, &w, &bl);
    w = bl = 0;
    eval_piece_placement(&b, &scratch, &w, &bl);
    EXPECT_EQ(w, placement_by_squares(b, scratch.record, WHITE));
    EXPECT_EQ(bl, placement_by_squares(b, scratch.record, BLACK));
  }
}

}  // namespace
