// Helpers shared by the move generation and rules tests: moves looked up by
// their squares among the generated moves, and sets of squares by name.
#pragma once

#include <bit>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "board/board.h"
#include "movegen/movegen.h"
#include "rules/rules.h"
#include "support/boards.h"

// The generated move from text[0..1] to text[2..3]; a fifth letter q, r, b
// or n picks the promotion piece. Fails the test when no such move exists.
inline move find_move(const board &pos, const char *text) {
  board b = pos;
  piece_moves list[MAX_PIECE_MOVES];
  int count = 0;
  generate_moves(&b, list, &count);
  const uint64_t from = square[sq(text)], to = square[sq(text + 2)];
  for (int i = 0; i < count; ++i) {
    if (list[i].from_square != from || !(list[i].targets & to)) continue;
    move m{from, to, list[i].piece, get_movetype(&b, sq(text), list[i].piece, to), 0};
    if (m.type & PROMOTION_MASK) {
      const char p = std::strlen(text) > 4 ? text[4] : 'q';
      const int bit = p == 'r'   ? ROOK_PROMOTION
                      : p == 'b' ? BISHOP_PROMOTION
                      : p == 'n' ? KNIGHT_PROMOTION
                                 : QUEEN_PROMOTION;
      m.type = (m.type & ~PROMOTION_MASK) | bit;
    }
    return m;
  }
  ADD_FAILURE() << "no generated move " << text;
  return move{from, to, PAWN, NORMAL_MOVE, 0};
}

// Bitboard of a list of square names separated by spaces.
inline uint64_t squares(const std::string &names) {
  uint64_t set = 0;
  for (size_t i = 0; i + 1 < names.size(); ++i)
    if (names[i] >= 'a' && names[i] <= 'h' && names[i + 1] >= '1' && names[i + 1] <= '8')
      set |= square[sq(names.c_str() + i)], ++i;
  return set;
}

// Square names of a bitboard, for readable failures.
inline std::string names(uint64_t set) {
  std::string out;
  for (; set; set &= set - 1) {
    const int s = std::countr_zero(set);
    if (!out.empty()) out += ' ';
    out += square_name(s);
  }
  return out;
}
