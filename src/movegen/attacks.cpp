// Attack analysis: the squares a colour attacks, the number of pieces of a
// colour bearing on a square, and the check test.
//
// A piece's attack set is every square it bears on whatever stands there:
// pawns their two diagonal squares (never pushes), sliders up to and
// including the first blocker of either colour (no x-ray through it).
#include <bit>
#include <cstdint>

#include "movegen/movegen.h"

namespace {

inline uint64_t bishop_lines(const board *b, int sq) {
  return diagNE_attacks(b, sq) | diagNW_attacks(b, sq);
}

inline uint64_t rook_lines(const board *b, int sq) { return rank_attacks(b, sq) | file_attacks(b, sq); }

// Attack sets are symmetric: a piece of kind k on p bears on s exactly when
// a piece of kind k on s would bear on p (for pawns, one of the other
// colour), since both see the same empty squares in between. So the
// attackers of one square are found with one table read per kind instead of
// a walk over the attacking side's pieces.
inline bool attacked(const board *b, int sq, int by) {
  const uint64_t *p = b->pieces[by];
  if ((attack.pawn[by ^ 1][sq] & p[PAWN]) | (attack.knight[sq] & p[KNIGHT]) | (attack.king[sq] & p[KING]))
    return true;
  // A line is looked up only when a slider stands somewhere on it: the
  // rank and file masks, and for diagonals the entry for an empty line
  // (pattern 0), which is the whole line.
  const uint64_t straight = p[ROOK] | p[QUEEN];
  if (straight) {
    if ((straight & (uint64_t(0xff) << (sq & ~7))) && (rank_attacks(b, sq) & straight)) return true;
    if ((straight & col_bitboard[sq & 7]) && (file_attacks(b, sq) & straight)) return true;
  }
  const uint64_t diagonal = p[BISHOP] | p[QUEEN];
  if (diagonal) {
    if ((attack.sliderNE[sq][0] & diagonal) && (diagNE_attacks(b, sq) & diagonal)) return true;
    if ((attack.sliderNW[sq][0] & diagonal) && (diagNW_attacks(b, sq) & diagonal)) return true;
  }
  return false;
}

}  // namespace

int square_attacked(const board *b, int sq, int by) { return attacked(b, sq, by) ? 1 : 0; }

uint64_t get_defending_squares(const board *b, int color) {
  const uint64_t *p = b->pieces[color];
  // All pawns at once: a shift per capture direction, masking the file the
  // shift would wrap from.
  const uint64_t not_a = ~col_bitboard[0], not_h = ~col_bitboard[7];
  uint64_t result;
  if (color == WHITE)
    result = ((p[PAWN] & not_a) >> 9) | ((p[PAWN] & not_h) >> 7);
  else
    result = ((p[PAWN] & not_a) << 7) | ((p[PAWN] & not_h) << 9);
  for (uint64_t set = p[KNIGHT]; set; set &= set - 1) result |= attack.knight[std::countr_zero(set)];
  for (uint64_t set = p[BISHOP]; set; set &= set - 1) result |= bishop_lines(b, std::countr_zero(set));
  for (uint64_t set = p[ROOK]; set; set &= set - 1) result |= rook_lines(b, std::countr_zero(set));
  for (uint64_t set = p[QUEEN]; set; set &= set - 1) {
    const int sq = std::countr_zero(set);
    result |= rook_lines(b, sq) | bishop_lines(b, sq);
  }
  for (uint64_t set = p[KING]; set; set &= set - 1) result |= attack.king[std::countr_zero(set)];
  return result;
}

int get_number_of_defenders(const board *b, int color, uint64_t target) {
  const uint64_t *p = b->pieces[color];
  if (target && !(target & (target - 1))) {
    // One square: count the pieces on the lines leading to it. A queen sits
    // on at most one of them, so it counts once, as it would from its side.
    // The five sets hold different squares, so one count of their union is
    // their sum.
    const int t = std::countr_zero(target);
    return bitcount((attack.pawn[1 - color][t] & p[PAWN]) | (attack.knight[t] & p[KNIGHT]) |
                    (bishop_lines(b, t) & (p[BISHOP] | p[QUEEN])) | (rook_lines(b, t) & (p[ROOK] | p[QUEEN])) |
                    (attack.king[t] & p[KING]));
  }
  // Any other target: each piece adds the squares of its attack set in it,
  // a queen line by line.
  int n = 0;
  for (uint64_t set = p[PAWN]; set; set &= set - 1)
    n += bitcount(attack.pawn[color][std::countr_zero(set)] & target);
  for (uint64_t set = p[KNIGHT]; set; set &= set - 1)
    n += bitcount(attack.knight[std::countr_zero(set)] & target);
  for (uint64_t set = p[BISHOP]; set; set &= set - 1)
    n += bitcount(bishop_lines(b, std::countr_zero(set)) & target);
  for (uint64_t set = p[ROOK]; set; set &= set - 1)
    n += bitcount(rook_lines(b, std::countr_zero(set)) & target);
  for (uint64_t set = p[QUEEN]; set; set &= set - 1) {
    const int sq = std::countr_zero(set);
    n += bitcount(rank_attacks(b, sq) & target) + bitcount(file_attacks(b, sq) & target) +
         bitcount(diagNE_attacks(b, sq) & target) + bitcount(diagNW_attacks(b, sq) & target);
  }
  for (uint64_t set = p[KING]; set; set &= set - 1)
    n += bitcount(attack.king[std::countr_zero(set)] & target);
  return n;
}

// The king of the side to move is looked up from its own square.
int in_check(const board *b) {
  const int side = b->color_to_move;
  const uint64_t king = b->pieces[side][KING];
  if (!king) return 0;
  return attacked(b, __builtin_ctzll(king), side ^ 1) ? 1 : 0;
}

int king_capturable(const board *b) {
  const int side = b->color_to_move;
  for (uint64_t kings = b->pieces[side ^ 1][KING]; kings; kings &= kings - 1)
    if (attacked(b, __builtin_ctzll(kings), side)) return 1;
  return 0;
}
