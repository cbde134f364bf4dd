// Precomputed tables: bit primitives, square orders, attack tables and the
// pawn, file and distance tables.
#include <gtest/gtest.h>

#include "board/board.h"
#include "support/boards.h"

namespace {

// Square index from algebraic text, e.g. "e4".
// Set of squares from a blank-separated list, e.g. "a1 b2 c3".
uint64_t set_of(const char *names) {
  // Names must be exactly two characters long, because the pointer moves on by two after each one.
  // Blanks are skipped singly, so extra ones do no harm, and an empty list gives the empty set. A
  // square named twice still counts once, as its bit is ORed in.
  uint64_t set = 0;
  for (const char *p = names; *p;) {
    if (*p == ' ') {
      p++;
      continue;
    }
    set |= uint64_t{1} << sq(p);
    p += 2;
  }
  return set;
}

// First means the lowest set bit and last the highest, with -1 for both on the empty set. The run
// 0xffff << 15 fills bits 15 to 30, so it crosses a 16-bit boundary. The final row loses its low
// bit in the shift and keeps only bit 62.
TEST(BitPrimitives, CountAndScanTable) {
  struct Case {
    uint64_t set;
    int count, first, last;
  } cases[] = {
      {0, 0, -1, -1},
      {~uint64_t{0}, 64, 0, 63},
      {uint64_t{1} << 63, 1, 63, 63},
      {1, 1, 0, 0},
      {1 | (uint64_t{1} << 63), 2, 0, 63},
      {(uint64_t{1} << 36) | (uint64_t{1} << 63), 2, 36, 63},
      {uint64_t{1} << 16, 1, 16, 16},
      {uint64_t{0xffff} << 15, 16, 15, 30},
      {0x8000000000000001ull >> 1, 1, 62, 62},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(bitcount(c.set), c.count) << std::hex << c.set;
    EXPECT_EQ(get_first_bitpos(c.set), c.first) << std::hex << c.set;
    EXPECT_EQ(get_last_bitpos(c.set), c.last) << std::hex << c.set;
  }
}

TEST(BitPrimitives, SixteenBitTablesMatchBitLoops) {
  for (int i = 0; i < 65536; i++) {
    // The reference is counted bit by bit: first is set once, while still negative, and last is
    // overwritten by each set bit. For i = 6 this gives count 2, first 1 and last 2; i = 0 leaves
    // both positions at -1.
    int count = 0, first = -1, last = -1;
    for (int b = 0; b < 16; b++)
      if (i & (1 << b)) {
        count++;
        if (first < 0) first = b;
        last = b;
      }
    ASSERT_EQ(bits_in_16bits[i], count) << i;
    ASSERT_EQ(first_bit_in_16bits[i], first) << i;
    ASSERT_EQ(last_bit_in_16bits[i], last) << i;
  }
}

TEST(SquareMasks, LowerAndHigherPartitionTheBoard) {
  EXPECT_EQ(lower[0], 0u);
  EXPECT_EQ(higher[63], 0u);
  for (int i = 0; i < 64; i++) {
    EXPECT_EQ(square[i], uint64_t{1} << i);
    // For any square the two masks and the square itself cover the board, and the masks do not
    // overlap. As lower[i] holds exactly i squares, it is empty at 0 and has 63 squares at 63,
    // where higher is empty.
    EXPECT_EQ(lower[i] | square[i] | higher[i], ~uint64_t{0});
    EXPECT_EQ(lower[i] & higher[i], 0u);
    EXPECT_EQ(bitcount(lower[i]), i);
  }
}

TEST(RotatedOrders, MapsAreInversesAndMatchKnownSquares) {
  for (int s = 0; s < 64; s++) {
    // Getting every square back proves that no two squares share a place in a rotated order, so an
    // occupancy survives the turn without losing pieces.
    EXPECT_EQ(rotate90to0[rotate0to90[s]], s);
    EXPECT_EQ(rotateNEto0[rotate0toNE[s]], s);
    EXPECT_EQ(rotateNWto0[rotate0toNW[s]], s);
  }
  // In the r90 column a file becomes eight neighbouring bits counted from rank 1: a1 is 0, a7 is
  // 6, a8 is 7 and b1 starts the next group at 8. The ne and nw columns do the same for diagonals
  // of varying length, so a7 and b8 take bits 1 and 2 in the ne order.
  struct Case {
    const char *name;
    int ne, nw, r90;
  } cases[] = {
      {"a8", 0, 35, 7},  {"a7", 1, 42, 6}, {"b8", 2, 27, 15}, {"a1", 28, 63, 0},
      {"h8", 35, 0, 63}, {"b1", 36, 61, 8}, {"h7", 42, 1, 62}, {"h1", 63, 28, 56},
      {"g8", 27, 2, 55}, {"g1", 61, 36, 48},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(rotate0toNE[sq(c.name)], c.ne) << c.name;
    EXPECT_EQ(rotate0toNW[sq(c.name)], c.nw) << c.name;
    EXPECT_EQ(rotate0to90[sq(c.name)], c.r90) << c.name;
  }
}

TEST(RotatedOrders, DiagonalStartsAndLengths) {
  // Every square of a1-h8 starts its pattern at bit 28, every square of b1-h7 at 36.
  for (const char *name : {"a1", "b2", "c3", "d4", "e5", "f6", "g7", "h8"}) {
    EXPECT_EQ(rotate0toNE[diagNE_start[sq(name)]], 28) << name;
    EXPECT_EQ(diagNE_length[sq(name)], 8) << name;
  }
  for (const char *name : {"b1", "c2", "d3", "e4", "f5", "g6", "h7"}) {
    EXPECT_EQ(rotate0toNE[diagNE_start[sq(name)]], 36) << name;
    EXPECT_EQ(diagNE_length[sq(name)], 7) << name;
  }
  for (const char *name : {"h1", "g2", "a8"}) EXPECT_EQ(diagNW_length[sq(name)], 8) << name;
  // The start is the square with the lowest rotated bit, which is the lower end of the diagonal:
  // h1 for the one through a8. On a one-square diagonal, such as h8 here, the square is its own
  // start.
  EXPECT_EQ(diagNW_start[sq("a8")], sq("h1"));
  EXPECT_EQ(diagNW_start[sq("a7")], sq("g1"));
  EXPECT_EQ(diagNW_start[sq("h8")], sq("h8"));
  EXPECT_EQ(diagNE_start[sq("h1")], sq("h1"));
  EXPECT_EQ(diagNE_length[sq("a8")], 1);
  EXPECT_EQ(diagNW_length[sq("a1")], 1);
  // ones[n] has the n lowest bits set, from 0 for n = 0 up to 255 for a full diagonal of eight.
  for (int n = 0; n <= 8; n++) EXPECT_EQ(ones[n], (1 << n) - 1);
  // Walking each diagonal from its start in rotated order gives consecutive bits.
  for (int s = 0; s < 64; s++) {
    // Index 0 is a8 and 63 is h1, so subtracting 7 goes one rank up and one file right. From a7,
    // index 8, the step reaches b8, index 1, and the rotated bit goes from 1 to 2.
    for (int k = 0; k < diagNE_length[s]; k++)
      EXPECT_EQ(rotate0toNE[diagNE_start[s] - 7 * k], rotate0toNE[diagNE_start[s]] + k) << s;
    // Subtracting 9 goes one rank up and one file left: h7, index 15, leads to g8, index 6, again
    // from rotated bit 1 to 2.
    for (int k = 0; k < diagNW_length[s]; k++)
      EXPECT_EQ(rotate0toNW[diagNW_start[s] - 9 * k], rotate0toNW[diagNW_start[s]] + k) << s;
  }
}

// Slider lookup through a board holding only the given occupancy.
board board_with(uint64_t occupied) {
  // Everything else stays zero, Black's sets included, so the result is no playable position and
  // serves the slider lookups only.
  board b{};
  b.all_pieces[WHITE] = occupied;
  for (int s = 0; s < 64; s++)
    if (occupied & square[s]) {
      // All four sets must describe the same occupancy, each in its own order. A piece on a1,
      // index 56, becomes bit 0 in the 90 degree set, bit 28 in NE and bit 63 in NW.
      b.rot90_pieces[WHITE] |= square[rotate0to90[s]];
      b.rotNE_pieces[WHITE] |= square[rotate0toNE[s]];
      b.rotNW_pieces[WHITE] |= square[rotate0toNW[s]];
    }
  return b;
}

TEST(SliderTables, EntriesThroughTheLookups) {
  EXPECT_EQ(attack.hslider[sq("a1")][0], set_of("b1 c1 d1 e1 f1 g1 h1"));
  // Bit 0 of a rank pattern is the a-file, here the slider's own square, so patterns 0 and 1 must
  // give the same attacks. With 255 the neighbour on b1 blocks at once.
  EXPECT_EQ(attack.hslider[sq("a1")][1], set_of("b1 c1 d1 e1 f1 g1 h1"));
  EXPECT_EQ(attack.hslider[sq("a1")][255], set_of("b1"));
  // Bits of a file pattern count from rank 1: bit 0 is the rook's own e1 and bit 3 is e4, where
  // the attack stops.
  EXPECT_EQ(attack.vslider[sq("e1")][(1 << 0) | (1 << 3)], set_of("e2 e3 e4"));

  // The expected set includes the first occupied square in each direction, whatever its colour,
  // and nothing behind it. With f6 and b2 occupied, d4 reaches both but neither a1 nor g7. Pieces
  // off the line have no effect, as with b7 for the NE diagonal of a8.
  struct Case {
    const char *piece;
    const char *occupied;
    uint64_t (*lookup)(const board *, int);
    const char *expected;
  } cases[] = {
      {"d4", "f6", diagNE_attacks, "a1 b2 c3 e5 f6"},
      {"d4", "f6 b2", diagNE_attacks, "b2 c3 e5 f6"},
      {"d4", "", diagNW_attacks, "a7 b6 c5 e3 f2 g1"},
      {"d4", "c5 f2", diagNW_attacks, "c5 e3 f2"},
      {"e1", "e4", file_attacks, "e2 e3 e4"},
      {"e8", "e7", file_attacks, "e7"},
      {"d4", "b4 d4 g4", rank_attacks, "b4 c4 e4 f4 g4"},
      {"h8", "", rank_attacks, "a8 b8 c8 d8 e8 f8 g8"},
      {"a8", "b7 c6", diagNW_attacks, "b7"},
      {"a8", "b7", diagNE_attacks, ""},
      {"a8", "", diagNE_attacks, ""},
      {"h1", "", diagNE_attacks, ""},
      {"h1", "", diagNW_attacks, "g2 f3 e4 d5 c6 b7 a8"},
      {"g2", "", diagNE_attacks, "f1 h3"},
  };
  for (const Case &c : cases) {
    board b = board_with(set_of(c.occupied));
    EXPECT_EQ(c.lookup(&b, sq(c.piece)), set_of(c.expected)) << c.piece << " / " << c.occupied;
  }
}

// Attacks along one direction walked square by square.
uint64_t ray(int s, int dr, int df, uint64_t occupied) {
  uint64_t set = 0;
  // Rows count down from rank 8, so dr = -1 moves up the board. Starting one step away leaves out
  // the slider's own square, and testing row and file separately keeps a ray from wrapping round
  // from the h-file to the a-file.
  for (int r = s / 8 + dr, f = s % 8 + df; r >= 0 && r < 8 && f >= 0 && f < 8; r += dr, f += df) {
    // The square is added before the test for a blocker, so an occupied square ends the ray and
    // still belongs to it.
    set |= square[r * 8 + f];
    if (occupied & square[r * 8 + f]) break;
  }
  return set;
}

TEST(SliderTables, LookupsAgreeWithRayWalksOnScatteredOccupancies) {
  // The fixed seed makes every run check the same 400 boards. It must not be zero, since xorshift
  // would then yield nothing but zeros.
  uint64_t x = 0x9e3779b97f4a7c15ull;
  for (int round = 0; round < 400; round++) {
    // xorshift; thin the set out on alternate rounds.
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // Even rounds keep a bit only if the one three places higher is set too, which leaves fewer
    // blockers and longer rays. The generator state x itself is not thinned.
    uint64_t occupied = (round & 1) ? x : x & (x >> 3);
    board b = board_with(occupied);
    for (int s = 0; s < 64; s++) {
      ASSERT_EQ(rank_attacks(&b, s), ray(s, 0, 1, occupied) | ray(s, 0, -1, occupied)) << s;
      ASSERT_EQ(file_attacks(&b, s), ray(s, 1, 0, occupied) | ray(s, -1, 0, occupied)) << s;
      ASSERT_EQ(diagNE_attacks(&b, s), ray(s, -1, 1, occupied) | ray(s, 1, -1, occupied)) << s;
      ASSERT_EQ(diagNW_attacks(&b, s), ray(s, -1, -1, occupied) | ray(s, 1, 1, occupied)) << s;
    }
  }
}

TEST(SliderTables, OneSquareDiagonalsAndUnusedPatternsAreEmpty) {
  for (int p = 0; p < 256; p++) {
    EXPECT_EQ(attack.sliderNE[sq("a8")][p], 0u) << p;
    EXPECT_EQ(attack.sliderNE[sq("h1")][p], 0u) << p;
    EXPECT_EQ(attack.sliderNW[sq("h8")][p], 0u) << p;
    EXPECT_EQ(attack.sliderNW[sq("a1")][p], 0u) << p;
  }
  // A diagonal of n squares has 1 << n patterns, and entries above those must be zero: for length
  // 7 these are 128 to 255. For length 8 the loop has nothing to check.
  for (int s = 0; s < 64; s++)
    for (int p = 1 << diagNE_length[s]; p < 256; p++) ASSERT_EQ(attack.sliderNE[s][p], 0u) << s << " " << p;
  // The slider's own bit never matters and the own square is never attacked.
  for (int s = 0; s < 64; s++)
    for (int p = 0; p < 256; p++) {
      // The own bit is the file number, which is right for rank patterns only; a file pattern has
      // it at the rank, so the flip is tested on hslider alone.
      int own = 1 << (s & 7);
      ASSERT_EQ(attack.hslider[s][p], attack.hslider[s][p ^ own]);
      ASSERT_EQ(attack.hslider[s][p] & square[s], 0u);
      ASSERT_EQ(attack.vslider[s][p] & square[s], 0u);
    }
}

// Pawn entries hold captures only, not advances, and are empty on the last rank. defense looks the
// other way: defense[WHITE][d5] gives c4 and e4, the squares from which a white pawn attacks d5.
TEST(FixedAttacks, KnightKingPawnAndDefense) {
  struct Case {
    uint64_t got;
    const char *expected;
  } cases[] = {
      {attack.knight[sq("a1")], "b3 c2"},
      {attack.knight[sq("d4")], "c6 e6 b5 f5 b3 f3 c2 e2"},
      {attack.knight[sq("h8")], "g6 f7"},
      {attack.king[sq("a1")], "a2 b2 b1"},
      {attack.king[sq("e4")], "d5 e5 f5 d4 f4 d3 e3 f3"},
      {attack.pawn[WHITE][sq("a1")], "b2"},
      {attack.pawn[WHITE][sq("e8")], ""},
      {attack.pawn[WHITE][sq("h4")], "g5"},
      {attack.pawn[BLACK][sq("h1")], ""},
      {attack.pawn[BLACK][sq("e5")], "d4 f4"},
      {attack.pawn[BLACK][sq("a8")], "b7"},
      {defense[WHITE][sq("d5")], "c4 e4"},
      {defense[BLACK][sq("d5")], "c6 e6"},
      {defense[WHITE][sq("a3")], "b2"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, set_of(c.expected)) << c.expected;
}

// adj_cols includes the file itself, while left_col and right_col hold just the neighbour and are
// empty at the board's edge. possible_pawn_attack takes the neighbouring files all the way back to
// the pawn side's first rank, so White's entry for a3 has b1 as well as b2.
TEST(PawnAndFileTables, Entries) {
  struct Case {
    uint64_t got;
    uint64_t expected;
  } cases[] = {
      {adj_cols[0], col_bitboard[0] | col_bitboard[1]},
      {adj_cols[3], col_bitboard[2] | col_bitboard[3] | col_bitboard[4]},
      {adj_cols[7], col_bitboard[6] | col_bitboard[7]},
      {left_col[0], 0},
      {right_col[7], 0},
      {left_col[4], col_bitboard[3]},
      {right_col[4], col_bitboard[5]},
      {col_bitboard[0], set_of("a1 a2 a3 a4 a5 a6 a7 a8")},
      {pawn_start[WHITE], set_of("a2 b2 c2 d2 e2 f2 g2 h2")},
      {pawn_start[BLACK], set_of("a7 b7 c7 d7 e7 f7 g7 h7")},
      {pawn_lastrow[WHITE], set_of("a8 b8 c8 d8 e8 f8 g8 h8")},
      {pawn_lastrow[BLACK], set_of("a1 b1 c1 d1 e1 f1 g1 h1")},
      {pawn_passantrow[WHITE], set_of("a4 b4 c4 d4 e4 f4 g4 h4")},
      {pawn_passantrow[BLACK], set_of("a5 b5 c5 d5 e5 f5 g5 h5")},
      {white_squares, 0xaa55aa55aa55aa55ull},
      {black_squares, 0x55aa55aa55aa55aaull},
      {possible_pawn_attack[WHITE][sq("d5")], set_of("c4 c3 c2 c1 e4 e3 e2 e1")},
      {possible_pawn_attack[WHITE][sq("a3")], set_of("b2 b1")},
      {possible_pawn_attack[WHITE][sq("h8")], set_of("g7 g6 g5 g4 g3 g2 g1")},
      {possible_pawn_attack[BLACK][sq("h1")], set_of("g2 g3 g4 g5 g6 g7 g8")},
      {possible_pawn_attack[BLACK][sq("a6")], set_of("b7 b8")},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.expected);
  for (int f = 0; f < 8; f++) {
    // Rank 2 and 1 for white, rank 7 and 8 for black have no attackers.
    EXPECT_EQ(possible_pawn_attack[WHITE][48 + f], 0u);
    EXPECT_EQ(possible_pawn_attack[WHITE][56 + f], 0u);
    EXPECT_EQ(possible_pawn_attack[BLACK][f], 0u);
    EXPECT_EQ(possible_pawn_attack[BLACK][8 + f], 0u);
  }
  // Both corners are light squares, which ties the constants above to the a8 = 0 numbering.
  EXPECT_EQ(white_squares & square[sq("a8")], square[sq("a8")]);
  EXPECT_EQ(white_squares & square[sq("h1")], square[sq("h1")]);
}

// row_nbr counts from rank 1, opposite to s / 8. dist_to_square is the larger of the file and rank
// differences, so e4 to f6 is 2, but dist_to_corn adds them: d4 to a1 is 3 + 3 = 6. connected_bits
// counts neighbouring pairs of set bits: 7 has two, 5 none, and 0xc3 one at each end.
TEST(DistanceTables, Entries) {
  struct Case {
    int got, expected;
  } cases[] = {
      {row_nbr[sq("a1")], 0},
      {row_nbr[sq("h8")], 7},
      {row_nbr[sq("e4")], 3},
      {dist_to_square[sq("a1")][sq("h8")], 7},
      {dist_to_square[sq("e4")][sq("f6")], 2},
      {dist_to_square[sq("f6")][sq("e4")], 2},
      {dist_to_square[sq("c3")][sq("c3")], 0},
      {dist_to_corn[sq("a8")], 0},
      {dist_to_corn[sq("h8")], 0},
      {dist_to_corn[sq("a1")], 0},
      {dist_to_corn[sq("h1")], 0},
      {dist_to_corn[sq("d4")], 6},
      {dist_to_corn[sq("e5")], 6},
      {dist_to_corn[sq("b1")], 1},
      {dist_to_side[sq("d4")], 3},
      {dist_to_side[sq("b7")], 1},
      {connected_bits[7], 2},
      {connected_bits[5], 0},
      {connected_bits[255], 7},
      {connected_bits[0xc3], 2},
      {connected_bits[0], 0},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.expected);
  for (int s = 0; s < 64; s++) {
    if ((s & 7) == 0 || (s & 7) == 7 || s < 8 || s >= 56) {
      EXPECT_EQ(dist_to_side[s], 0) << s;
    }
  }
}

TEST(RecordTables, PieceValuesAndPromotionPieces) {
  const int values[6] = {100, 300, 300, 500, 900, 10000};
  for (int p = 0; p < 6; p++) EXPECT_EQ(pieceval[p], values[p]);
  for (int i = 0; i <= 128; i++) {
    // Only the four single flags name a piece. Every other index up to 128 must give 0,
    // combinations such as 48 included.
    int expected = i == 16 ? QUEEN : i == 32 ? ROOK : i == 64 ? BISHOP : i == 128 ? KNIGHT : 0;
    EXPECT_EQ(promotion_piece[i], expected) << i;
  }
}

}  // namespace
