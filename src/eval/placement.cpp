// Piece placement: square tables, rook files and ranks, minor pieces on
// holes, and the king's square. Reads the pawn record that the pawn
// structure evaluation has just left in the scratch.
#include "board/board.h"
#include "eval/eval.h"
#include "hash/hash.h"

// Square tables, a8 first. Every table is symmetric left-right and
// top-bottom, so both colours read them unmirrored.
const int knight_reach[64] = {
    2, 3, 4, 4, 4, 4, 3, 2,
    3, 4, 6, 6, 6, 6, 4, 3,
    4, 6, 8, 8, 8, 8, 6, 4,
    4, 6, 8, 8, 8, 8, 6, 4,
    4, 6, 8, 8, 8, 8, 6, 4,
    4, 6, 8, 8, 8, 8, 6, 4,
    3, 4, 6, 6, 6, 6, 4, 3,
    2, 3, 4, 4, 4, 4, 3, 2,
};

const int bishop_reach[64] = {
    7, 7, 7,  7,  7,  7,  7, 7,
    7, 9, 9,  9,  9,  9,  9, 7,
    7, 9, 11, 11, 11, 11, 9, 7,
    7, 9, 11, 13, 13, 11, 9, 7,
    7, 9, 11, 13, 13, 11, 9, 7,
    7, 9, 11, 11, 11, 11, 9, 7,
    7, 9, 9,  9,  9,  9,  9, 7,
    7, 7, 7,  7,  7,  7,  7, 7,
};

const int queen_reach[64] = {
    21, 21, 21, 21, 21, 21, 21, 21,
    21, 23, 23, 23, 23, 23, 23, 21,
    21, 23, 25, 25, 25, 25, 23, 21,
    21, 23, 25, 27, 27, 25, 23, 21,
    21, 23, 25, 27, 27, 25, 23, 21,
    21, 23, 25, 25, 25, 25, 23, 21,
    21, 23, 23, 23, 23, 23, 23, 21,
    21, 21, 21, 21, 21, 21, 21, 21,
};

const int king_reach_early[64] = {
    5,   6,   -2,  -6,  -6,  -2,  6,   5,
    -8,  -10, -14, -16, -16, -14, -10, -8,
    -10, -15, -18, -20, -20, -18, -15, -10,
    -14, -20, -25, -30, -30, -25, -20, -14,
    -14, -20, -25, -30, -30, -25, -20, -14,
    -10, -15, -18, -20, -20, -18, -15, -10,
    -8,  -10, -14, -16, -16, -14, -10, -8,
    5,   6,   -2,  -6,  -6,  -2,  6,   5,
};

const int king_reach_late[64] = {
    3, 5, 5, 5, 5, 5, 5, 3,
    5, 8, 8, 8, 8, 8, 8, 5,
    5, 8, 8, 8, 8, 8, 8, 5,
    5, 8, 8, 8, 8, 8, 8, 5,
    5, 8, 8, 8, 8, 8, 8, 5,
    5, 8, 8, 8, 8, 8, 8, 5,
    5, 8, 8, 8, 8, 8, 8, 5,
    3, 5, 5, 5, 5, 5, 5, 3,
};

// Sum of a square table over the squares of a set, lowest square first.
static inline int table_sum(const int *table, uint64_t set) {
  int sum = 0;
  for (; set; set &= set - 1) sum += table[get_first_bitpos(set)];
  return sum;
}

// The squares of a set that seldom holds more than one: the count without
// the table reads of a full one.
static inline int count_few(uint64_t set) { return (set & (set - 1)) ? bitcount(set) : set != 0; }

static inline int placement_of(const board *b, const pawn_entry &pawn_struct, int c) {
  const int o = 1 - c;
  const uint64_t rooks = b->pieces[c][ROOK];
  int score = 0;
  // 1: minor pieces on the opponent's holes (there are seldom any).
  if (pawn_struct.holes[o])
    score += 8 * count_few((b->pieces[c][KNIGHT] | b->pieces[c][BISHOP]) & pawn_struct.holes[o]);
  // 2, 3, 4 and 6: rooks on files of passed pawns of either colour, against
  // weak pawns, on open files, on the opponent's pawn start rank.
  if (rooks) {
    const uint64_t passed = pawn_struct.passed_files[WHITE] | pawn_struct.passed_files[BLACK];
    score += 5 * count_few(rooks & passed) + 5 * count_few(rooks & pawn_struct.weak_files[o]) +
             3 * count_few(rooks & pawn_struct.open_files) + 5 * count_few(rooks & pawn_start[o]);
  }
  // 5: square tables.
  score += table_sum(knight_reach, b->pieces[c][KNIGHT]);
  score += table_sum(bishop_reach, b->pieces[c][BISHOP]);
  score += table_sum(queen_reach, b->pieces[c][QUEEN]);
  // 7: the king shelters while the opponent has much material.
  const int k = get_first_bitpos(b->pieces[c][KING]);
  if (k >= 0) score += b->material[o] >= KING_EARLY_MATERIAL ? king_reach_early[k] : king_reach_late[k];
  return score;
}

void eval_piece_placement(const board *b, const pawn_scratch *pawns, int *white_score, int *black_score) {
  *white_score += placement_of(b, pawns->record, WHITE);
  *black_score += placement_of(b, pawns->record, BLACK);
}
