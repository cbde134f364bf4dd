// Attacked squares, defender counts and the check test, against a direct
// piece-by-piece computation of every attack set and against small cases.
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board.h"
#include "movegen/movegen.h"
#include "rules/move_helpers.h"
#include "support/positions.h"

namespace {

// The squares the piece of kind on s bears on, walked from the piece.
uint64_t attack_set(const board *b, int kind, int color, int s) {
  switch (kind) {
    case PAWN: return attack.pawn[color][s];
    case KNIGHT: return attack.knight[s];
    case BISHOP: return diagNE_attacks(b, s) | diagNW_attacks(b, s);
    case ROOK: return rank_attacks(b, s) | file_attacks(b, s);
    case QUEEN: return diagNE_attacks(b, s) | diagNW_attacks(b, s) | rank_attacks(b, s) | file_attacks(b, s);
    default: return attack.king[s];
  }
}

int reference_count(const board *b, int color, uint64_t target) {
  int n = 0;
  for (int kind = PAWN; kind <= KING; ++kind)
    for (uint64_t set = b->pieces[color][kind]; set; set &= set - 1)
      n += bitcount(attack_set(b, kind, color, std::countr_zero(set)) & target);
  return n;
}

uint64_t reference_union(const board *b, int color) {
  uint64_t u = 0;
  for (int kind = PAWN; kind <= KING; ++kind)
    for (uint64_t set = b->pieces[color][kind]; set; set &= set - 1)
      u |= attack_set(b, kind, color, std::countr_zero(set));
  return u;
}

const std::vector<std::string> &sample_positions() {
  static const std::vector<std::string> fens = {
      START_FEN,
      KIWIPETE_FEN,
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
      "7k/8/8/3q4/8/1Q6/8/K7 w - - 0 1",
  };
  return fens;
}

TEST(Attacks, AgreeWithThePieceByPieceComputation) {
  for (const auto &fen : sample_positions()) {
    board b = position(fen);
    for (int color = WHITE; color <= BLACK; ++color) {
      EXPECT_EQ(names(get_defending_squares(&b, color)), names(reference_union(&b, color)))
          << fen << " colour " << color;
      for (int s = 0; s < 64; ++s) {
        const int expected = reference_count(&b, color, square[s]);
        EXPECT_EQ(get_number_of_defenders(&b, color, square[s]), expected)
            << fen << " colour " << color << " square " << s;
        EXPECT_EQ(square_attacked(&b, s, color), expected > 0 ? 1 : 0) << fen << " square " << s;
      }
      // Several squares at once: each piece adds every square of its set.
      for (int i = 0; i < 20; ++i) {
        const uint64_t target = (static_cast<uint64_t>(std::rand()) << 33) ^
                                (static_cast<uint64_t>(std::rand()) << 11) ^ std::rand();
        EXPECT_EQ(get_number_of_defenders(&b, color, target), reference_count(&b, color, target)) << fen;
      }
      // The check test, from each side's point of view.
      board t = b;
      t.color_to_move = static_cast<int8_t>(1 - color);
      const int king = std::countr_zero(t.pieces[1 - color][KING]);
      const board before = t;
      EXPECT_EQ(in_check(&t), reference_count(&b, color, square[king]) > 0 ? 1 : 0) << fen;
      EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);
    }
  }
}

struct count_case {
  const char *fen;
  int color;
  const char *target;
  int expected;
};

TEST(Attacks, DefenderCounts) {
  const std::vector<count_case> cases = {
      // The rook behind the queen on the d-file does not count.
      {"4k3/8/8/8/8/8/3Q4/3RK3 w - - 0 1", WHITE, "d5", 1},
      {"4k3/8/8/8/8/8/3Q4/3RK3 w - - 0 1", WHITE, "d3", 1},
      {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", BLACK, "d4", 1},
      {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", BLACK, "f4", 1},
      {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", BLACK, "e4", 0},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, "d2", 1},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, "e3", 0},
      // Knight, bishop and rook on one square; queen on a line.
      {"4k3/8/8/3q4/8/2N5/6B1/3R3K w - - 0 1", WHITE, "d5", 3},
      {"4k3/8/8/3q4/8/2N5/6B1/3R3K w - - 0 1", BLACK, "d1", 1},
  };
  for (const auto &c : cases) {
    board b = position(c.fen);
    EXPECT_EQ(get_number_of_defenders(&b, c.color, square[sq(c.target)]), c.expected)
        << c.fen << " " << c.target;
  }
  // Own protected pieces and the first enemy piece on each open line.
  board b = position("4k3/8/8/8/8/8/3n4/R2NK3 w - - 0 1");
  const uint64_t covered = get_defending_squares(&b, WHITE);
  EXPECT_TRUE(covered & square[sq("d1")]);   // knight protected by rook and king
  EXPECT_TRUE(covered & square[sq("a8")]);   // rook up the a-file
  EXPECT_TRUE(covered & square[sq("d2")]);   // enemy knight, by the king
  EXPECT_FALSE(covered & square[sq("e1")]);  // nothing covers its own king square
}

struct check_case {
  const char *fen;
  int expected;
};

TEST(Attacks, InCheck) {
  const std::vector<check_case> cases = {
      {START_FEN, 0},
      {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", 1},   // pawn d2
      {"4k3/8/8/8/8/8/4p3/4K3 w - - 0 1", 0},   // a pawn straight ahead does not attack
      {"4k3/8/8/8/8/5n2/8/4K3 w - - 0 1", 1},
      {"4k3/8/8/b7/8/8/8/4K3 w - - 0 1", 1},
      {"4k3/8/8/b7/8/8/3P4/4K3 w - - 0 1", 0},  // blocked
      {"4k3/4r3/8/8/8/8/8/4K3 w - - 0 1", 1},
      {"4k3/8/8/8/8/8/8/r2BK3 w - - 0 1", 0},   // blocked by its own bishop
      {"1k6/8/8/8/8/8/8/1R2K3 b - - 0 1", 1},
      {"4k3/8/8/8/8/8/8/3qK3 w - - 0 1", 1},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 1},
  };
  for (const auto &c : cases) {
    board b = position(c.fen);
    const board before = b;
    EXPECT_EQ(in_check(&b), c.expected) << c.fen;
    EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0) << c.fen;
  }
  // A knight pinned to its own king by the rook still gives check.
  board pinned = position("8/8/8/8/8/3k4/3n4/3R1K2 w - - 0 1");
  EXPECT_EQ(in_check(&pinned), 1);
}

// The one attack test that tells an illegal position (the side to move can
// take the king) gives generate_moves's answer: over every child, legal or
// not, of the real-game positions.
TEST(Attacks, KingCapturableAgreesWithGeneration) {
  int illegal = 0;
  for (const std::string &fen : lichess_fens()) {
    board b = position(fen.c_str());
    piece_moves list[MAX_PIECE_MOVES];
    int count = 0;
    ASSERT_EQ(generate_moves(&b, list, &count), 0) << fen;
    EXPECT_EQ(king_capturable(&b), 0) << fen;
    for (int i = 0; i < count; i++) {
      for (uint64_t rest = list[i].targets; rest; rest &= rest - 1) {
        const uint64_t to = rest & (0 - rest);
        const move m{list[i].from_square, to, list[i].piece,
                     get_movetype(&b, get_first_bitpos(list[i].from_square), list[i].piece, to), 0};
        board child;
        makemove(&b, &child, m, 0);
        piece_moves replies[MAX_PIECE_MOVES];
        int n = 0;
        const int generated = generate_moves(&child, replies, &n) != 0;
        EXPECT_EQ(king_capturable(&child), generated) << fen << " after " << names(m.from_square) << names(to);
        illegal += generated;
      }
    }
  }
  EXPECT_GT(illegal, 1000);
}

}  // namespace
