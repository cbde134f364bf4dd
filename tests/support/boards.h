// Board helpers shared by the tests: square names and positions set up
// from FEN.
#pragma once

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

// The position of fen in a fresh record; fails the test when the setup
// refuses the text.
inline board position(const std::string &fen) {
  board b{};
  EXPECT_TRUE(try_set_fen_board(&b, fen.c_str())) << "refused FEN: " << fen;
  return b;
}
