// generate_captures against generate_moves: the same entries in the same
// order with the targets cut down to the opponent's pieces, entries without
// any dropped, the same result, and the same partial list when a piece can
// take the king. Checked on puzzle positions and on every position one move
// away from them, where pieces stand en prise and kings in check.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board.h"
#include "movegen/movegen.h"
#include "rules/rules.h"
#include "support/positions.h"

namespace {

void expect_same_captures(board *b, const char *where) {
  piece_moves all[MAX_PIECE_MOVES], caps[MAX_PIECE_MOVES];
  int n_all = -1, n_caps = -1;
  std::memset(caps, 0, sizeof caps);
  const int r_all = generate_moves(b, all, &n_all);
  const int r_caps = generate_captures(b, caps, &n_caps);
  ASSERT_EQ(r_caps, r_all) << where;
  const uint64_t enemy = b->all_pieces[1 - b->color_to_move];
  int j = 0;
  for (int i = 0; i < n_all; ++i) {
    const uint64_t t = all[i].targets & enemy;
    if (!t) continue;
    ASSERT_LT(j, n_caps) << where;
    EXPECT_EQ(caps[j].from_square, all[i].from_square) << where;
    EXPECT_EQ(caps[j].piece, all[i].piece) << where;
    EXPECT_EQ(caps[j].targets, t) << where;
    ++j;
  }
  EXPECT_EQ(j, n_caps) << where;
}

TEST(GenerateCaptures, SameCapturesAsTheFullList) {
  const auto fens = lichess_fens();
  ASSERT_GE(fens.size(), 1000u);
  // Every tenth puzzle and all its children, legal or not (a child where the
  // mover left its king en prise exercises the king test).
  for (size_t i = 0; i < fens.size(); i += 10) {
    board b{};
    ASSERT_TRUE(try_set_fen_board(&b, fens[i].c_str())) << fens[i];
    expect_same_captures(&b, fens[i].c_str());
    piece_moves list[MAX_PIECE_MOVES];
    int count = 0;
    generate_moves(&b, list, &count);
    move moves[MAX_MOVES];
    const int n = expand_moves(&b, list, count, moves);
    for (int k = 0; k < n; ++k) {
      board child;
      makemove(&b, &child, moves[k], 0);
      expect_same_captures(&child, fens[i].c_str());
    }
  }
}

}  // namespace
