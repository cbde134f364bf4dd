// Board helpers shared by the tests: square names and positions set up
// from FEN.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "board/board.h"
#include "rules/rules.h"

// Square index of a name such as "e4": a8 is 0, h8 is 7, h1 is 63.
inline int sq(const char *name) { return ('8' - name[1]) * 8 + (name[0] - 'a'); }

// Name of a square index, the inverse of sq.
inline std::string square_name(int s) {
  return {static_cast<char>('a' + s % 8), static_cast<char>('8' - s / 8)};
}

// The squares of a bitboard by name, for readable failures.
inline std::string square_names(uint64_t set) {
  std::string out;
  for (; set; set &= set - 1) {
    if (!out.empty()) out += ' ';
    out += square_name(__builtin_ctzll(set));
  }
  return out;
}

// The pieces of two board records agree: every bitboard, the rotated ones
// too, and the material of both colours. The other fields each test
// compares as it needs.
inline void expect_same_pieces(const board &a, const board &b) {
  for (int c = WHITE; c <= BLACK; c++) {
    for (int p = PAWN; p <= KING; p++)
      EXPECT_EQ(a.pieces[c][p], b.pieces[c][p])
          << "colour " << c << " piece " << p << ": " << square_names(a.pieces[c][p]) << " | "
          << square_names(b.pieces[c][p]);
    EXPECT_EQ(a.all_pieces[c], b.all_pieces[c]) << "colour " << c;
    EXPECT_EQ(a.rot90_pieces[c], b.rot90_pieces[c]) << "colour " << c;
    EXPECT_EQ(a.rotNE_pieces[c], b.rotNE_pieces[c]) << "colour " << c;
    EXPECT_EQ(a.rotNW_pieces[c], b.rotNW_pieces[c]) << "colour " << c;
    EXPECT_EQ(a.material[c], b.material[c]) << "colour " << c;
    EXPECT_EQ(a.pawn_material[c], b.pawn_material[c]) << "colour " << c;
  }
}

// The position of fen in a fresh record; fails the test when the setup
// refuses the text.
inline board position(const std::string &fen) {
  board b{};
  EXPECT_TRUE(try_set_fen_board(&b, fen.c_str())) << "refused FEN: " << fen;
  return b;
}
