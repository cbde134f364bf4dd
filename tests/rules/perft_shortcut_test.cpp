// perft skips making (or testing) the moves that cannot uncover the mover's
// king. Its counts must equal those of the plain method, which makes every
// generated move and asks the check test, in positions full of pins,
// checks, en passant and promotions.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board.h"
#include "movegen/movegen.h"
#include "rules/move_helpers.h"
#include "rules/rules.h"
#include "support/positions.h"

namespace {

// Every move made, every result tested; a promotion once per piece.
uint64_t plain_perft(board *b, int depth) {
  if (depth == 0) return 1;
  piece_moves list[MAX_PIECE_MOVES];
  int count = 0;
  if (generate_moves(b, list, &count) != 0) return 0;
  move moves[MAX_MOVES];
  const int n = expand_moves(b, list, count, moves);
  uint64_t nodes = 0;
  for (int i = 0; i < n; ++i) {
    const int base = moves[i].type & ~PROMOTION_MASK;
    const bool promotion = (moves[i].type & PROMOTION_MASK) != 0;
    for (int promo = QUEEN_PROMOTION; promo <= KNIGHT_PROMOTION; promo <<= 1) {
      move m = moves[i];
      if (promotion) m.type = base | promo;
      board child;
      makemove(b, &child, m, 0);
      child.color_to_move = b->color_to_move;
      const bool legal = !in_check(&child);
      child.color_to_move = static_cast<int8_t>(1 - b->color_to_move);
      if (legal) nodes += plain_perft(&child, depth - 1);
      if (!promotion) break;
    }
  }
  return nodes;
}

TEST(PerftShortcut, SameCountsAsMakingEveryMove) {
  const std::vector<std::pair<const char *, int>> cases = {
      // Pinned pieces on ranks, files and both diagonals, with and without
      // a way to move along the pin.
      {"4k3/8/8/8/q2RK3/8/8/8 w - - 0 1", 3},
      {"4k3/4r3/8/4B3/8/8/4K3/8 w - - 0 1", 3},
      {"4k3/8/8/8/1b6/8/3N4/4K3 w - - 0 1", 3},
      {"4k3/8/8/7b/8/5Q2/8/3K4 w - - 0 1", 3},
      // En passant: legal, pinned on the diagonal, uncovering a diagonal or
      // the rank,
      // taking the checker, and with the king in check from elsewhere.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 3},
      {"4k3/8/8/2bpP3/8/8/7K/8 w - d6 0 1", 3},
      {"4k3/5b2/8/3pP3/8/1K6/8/8 w - d6 0 1", 2},
      {"8/k7/8/8/3Pp3/8/8/4K1Q1 b - d3 0 1", 2},
      {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", 3},
      {"8/8/8/5k2/3pP3/8/8/4K3 b - e3 0 1", 3},
      {"4k3/8/8/3pP3/8/8/8/r3K3 w - d6 0 1", 3},
      {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 3},
      // Promotions, pinned and free, with captures.
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", 3},
      {"r3k3/1P6/8/8/8/8/8/4K2q w - - 0 1", 3},
      {"4k3/8/8/8/8/8/p7/1N2K2B b - - 0 1", 3},
      // Castling with attacked squares, and a double check.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 3},
      {"4k3/8/8/8/8/5n2/8/r3K2R w K - 0 1", 3},
      {"4k3/8/8/1b6/8/8/4r3/R3K2R w KQ - 0 1", 3},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
  };
  for (const auto &[fen, depth] : cases) {
    board b = position(fen);
    const uint64_t want = plain_perft(&b, depth);
    for (int d = 1; d <= depth; ++d) {
      board c = position(fen);
      if (d == depth) EXPECT_EQ(perft(&c, d), want) << fen << " depth " << d;
      else EXPECT_EQ(perft(&c, d), plain_perft(&c, d)) << fen << " depth " << d;
    }
  }
}

TEST(PerftShortcut, SameCountsOnPuzzlePositions) {
  const auto fens = lichess_fens();
  ASSERT_GE(fens.size(), 1000u);
  // Every fifth position at depth 1; every 40th at depth 2, which tries the
  // shortcut on all the positions one move away. (Each setup clears the
  // marks of the whole transposition table, which is slow in the checked
  // build, so not all thousand are set up.)
  for (size_t i = 0; i < fens.size(); i += 5) {
    const int depth = i % 40 == 0 ? 2 : 1;
    board b = position(fens[i]);
    ASSERT_EQ(perft(&b, depth), plain_perft(&b, depth)) << fens[i];
  }
}

}  // namespace
