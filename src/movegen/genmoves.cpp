// Pseudo-legal move generation and move classification.
//
// Each generator returns the destinations of one piece of the side to move;
// generate_moves collects them into a list with one entry per piece. Moves
// may leave the mover's king attacked; that shows up one ply later, when the
// opponent's generation finds a piece that can capture the king.
#include <bit>
#include <cstdint>

#include "movegen/movegen.h"

namespace {

// Squares used by castling.
constexpr int SQ_A1 = 56, SQ_B1 = 57, SQ_C1 = 58, SQ_D1 = 59, SQ_E1 = 60, SQ_F1 = 61, SQ_G1 = 62,
              SQ_H1 = 63;
constexpr int SQ_E8 = 4;

inline uint64_t occupancy(const board *b) { return b->all_pieces[WHITE] | b->all_pieces[BLACK]; }

inline uint64_t pawn_destinations(const board *b, int sq, int side) {
  const uint64_t occ = occupancy(b);
  const uint64_t from = square[sq];
  uint64_t dest;
  // Steps 1 and 2: single push, then the double push from the start rank
  // when the single push was possible.
  if (side == WHITE) {
    dest = (from >> 8) & ~occ;
    if (dest && (from & pawn_start[WHITE])) dest |= (dest >> 8) & ~occ;
  } else {
    dest = (from << 8) & ~occ;
    if (dest && (from & pawn_start[BLACK])) dest |= (dest << 8) & ~occ;
  }
  // Steps 3 and 4: captures, and the en-passant square when there is one.
  uint64_t targets = b->all_pieces[1 - side];
  if (b->passant != 0) targets |= square[b->passant];
  return dest | (attack.pawn[side][sq] & targets);
}

inline uint64_t bishop_lines(const board *b, int sq) {
  return diagNE_attacks(b, sq) | diagNW_attacks(b, sq);
}

inline uint64_t rook_lines(const board *b, int sq) { return rank_attacks(b, sq) | file_attacks(b, sq); }

// Castling destinations for the king of side on its home square. The king
// must not be attacked where it stands, nor on the two squares it crosses
// and lands on; squares are tested with the king still on its home square.
// A castling bit without king and rook on their squares (possible only after
// an inconsistent setup) allows nothing, so a move generated here is always
// one that makemove can carry out.
inline uint64_t castling_destinations(const board *b, int side) {
  const int rights = b->castling[side];
  if (!(rights & (KING_SIDE | QUEEN_SIDE))) return 0;
  const int shift = side == WHITE ? 0 : SQ_E8 - SQ_E1;  // rank 8 squares are 56 lower
  const int home = SQ_E1 + shift;
  if (b->pieces[side][KING] != square[home]) return 0;
  const uint64_t occ = occupancy(b);
  const uint64_t rooks = b->pieces[side][ROOK];
  const int opponent = 1 - side;
  uint64_t dest = 0;
  int home_attacked = -1;  // computed at most once, on first need
  if ((rights & KING_SIDE) && (rooks & square[SQ_H1 + shift]) &&
      !(occ & (square[SQ_F1 + shift] | square[SQ_G1 + shift]))) {
    home_attacked = square_attacked(b, home, opponent);
    if (!home_attacked && !square_attacked(b, SQ_F1 + shift, opponent) &&
        !square_attacked(b, SQ_G1 + shift, opponent))
      dest |= square[SQ_G1 + shift];
  }
  if ((rights & QUEEN_SIDE) && (rooks & square[SQ_A1 + shift]) &&
      !(occ & (square[SQ_B1 + shift] | square[SQ_C1 + shift] | square[SQ_D1 + shift]))) {
    if (home_attacked < 0) home_attacked = square_attacked(b, home, opponent);
    if (!home_attacked && !square_attacked(b, SQ_D1 + shift, opponent) &&
        !square_attacked(b, SQ_C1 + shift, opponent))
      dest |= square[SQ_C1 + shift];
  }
  return dest;
}

// One piece of the collection: 0 when it could take the enemy king, else 1,
// with an entry added when it has somewhere to go. The
// guard on n only matters for a record with more than 16 pieces of a
// colour, which setup never produces.
inline int add_entry(piece_moves *list, int &n, int sq, uint64_t dest, int kind, uint64_t enemy_king) {
  if (dest & enemy_king) return 0;
  if (dest && n < MAX_PIECE_MOVES) {
    list[n].from_square = square[sq];
    list[n].targets = dest;
    list[n].piece = kind;
    ++n;
  }
  return 1;
}

// The pawn part of the collection for all pawns of the side at once: the
// single pushes, double pushes and the captures towards either file are
// each one set, from which every pawn takes its share by a shift. Returns 0
// when a pawn could take the enemy king; the per-pawn walk then fills the
// list up to that pawn, as the collection requires.
template <int SIDE>
inline int add_pawn_entries(const board *b, piece_moves *list, int &n, uint64_t enemy_king) {
  constexpr bool white = SIDE == WHITE;
  const uint64_t pawns = b->pieces[SIDE][PAWN];
  if (!pawns) return 1;
  const uint64_t empty = ~occupancy(b);
  uint64_t targets = b->all_pieces[1 - SIDE];
  if (b->passant != 0) targets |= square[b->passant];
  const uint64_t not_a = ~col_bitboard[0], not_h = ~col_bitboard[7];
  // Forward is towards rank 8 for white (lower indices), rank 1 for black.
  auto ahead = [](uint64_t set, int steps) { return white ? set >> steps : set << steps; };
  const uint64_t single = ahead(pawns, 8) & empty;
  const uint64_t twice = ahead(single & ahead(pawn_start[SIDE], 8), 8) & empty;
  const uint64_t to_a = ahead(pawns & not_a, white ? 9 : 7) & targets;  // towards file a
  const uint64_t to_h = ahead(pawns & not_h, white ? 7 : 9) & targets;  // towards file h
  if ((to_a | to_h) & enemy_king) {
    for (uint64_t set = pawns; set; set &= set - 1) {
      const int sq = __builtin_ctzll(set);
      if (!add_entry(list, n, sq, pawn_destinations(b, sq, SIDE), PAWN, enemy_king)) return 0;
    }
    return 1;
  }
  for (uint64_t set = pawns; set; set &= set - 1) {
    const uint64_t from = set & (0 - set);
    const uint64_t dest = (ahead(from, 8) & single) | (ahead(from, 16) & twice) |
                          (ahead(from, white ? 9 : 7) & to_a) | (ahead(from, white ? 7 : 9) & to_h);
    if (dest && n < MAX_PIECE_MOVES) {
      list[n].from_square = from;
      list[n].targets = dest;
      list[n].piece = PAWN;
      ++n;
    }
  }
  return 1;
}

}  // namespace

uint64_t generate_pawnmoves(const board *b, int sq) { return pawn_destinations(b, sq, b->color_to_move); }

uint64_t generate_knight_moves(const board *b, int sq) {
  return attack.knight[sq] & ~b->all_pieces[b->color_to_move];
}

uint64_t generate_horizontal_moves(const board *b, int sq) {
  return rank_attacks(b, sq) & ~b->all_pieces[b->color_to_move];
}

uint64_t generate_vertical_moves(const board *b, int sq) {
  return file_attacks(b, sq) & ~b->all_pieces[b->color_to_move];
}

uint64_t generate_NEdiag_moves(const board *b, int sq) {
  return diagNE_attacks(b, sq) & ~b->all_pieces[b->color_to_move];
}

uint64_t generate_NWdiag_moves(const board *b, int sq) {
  return diagNW_attacks(b, sq) & ~b->all_pieces[b->color_to_move];
}

// The attack tests look at the crossed squares directly instead of moving
// the king bitboard there, so the board is never written.
uint64_t generate_kingmoves(const board *b, int sq) {
  const int side = b->color_to_move;
  return (attack.king[sq] & ~b->all_pieces[side]) | castling_destinations(b, side);
}

int generate_moves(const board *b, piece_moves *list, int *count) {
  const int side = b->color_to_move;
  const uint64_t own = b->all_pieces[side];
  const uint64_t enemy_king = b->pieces[1 - side][KING];
  const uint64_t *pieces = b->pieces[side];
  int n = 0;

  if (!(side == WHITE ? add_pawn_entries<WHITE>(b, list, n, enemy_king)
                      : add_pawn_entries<BLACK>(b, list, n, enemy_king)))
    goto king_capture;
  for (uint64_t set = pieces[KNIGHT]; set; set &= set - 1) {
    const int sq = __builtin_ctzll(set);
    if (!add_entry(list, n, sq, attack.knight[sq] & ~own, KNIGHT, enemy_king)) goto king_capture;
  }
  for (uint64_t set = pieces[BISHOP]; set; set &= set - 1) {
    const int sq = __builtin_ctzll(set);
    if (!add_entry(list, n, sq, bishop_lines(b, sq) & ~own, BISHOP, enemy_king)) goto king_capture;
  }
  for (uint64_t set = pieces[ROOK]; set; set &= set - 1) {
    const int sq = __builtin_ctzll(set);
    if (!add_entry(list, n, sq, rook_lines(b, sq) & ~own, ROOK, enemy_king)) goto king_capture;
  }
  for (uint64_t set = pieces[QUEEN]; set; set &= set - 1) {
    const int sq = __builtin_ctzll(set);
    const uint64_t dest = (rook_lines(b, sq) | bishop_lines(b, sq)) & ~own;
    if (!add_entry(list, n, sq, dest, QUEEN, enemy_king)) goto king_capture;
  }
  for (uint64_t set = pieces[KING]; set; set &= set - 1) {
    const int sq = __builtin_ctzll(set);
    const uint64_t dest = (attack.king[sq] & ~own) | castling_destinations(b, side);
    if (!add_entry(list, n, sq, dest, KING, enemy_king)) goto king_capture;
  }
  *count = n;
  return 0;

king_capture:
  *count = n;
  return -1;
}

// The same walk with every destination set cut down to the opponent's
// pieces: pushes, castling and the en-passant square (all onto empty
// squares) drop out, and so do the pieces left with nothing to take. The
// king test is unchanged, since the king is one of the opponent's pieces.
int generate_captures(const board *b, piece_moves *list, int *count) {
  const int side = b->color_to_move;
  const uint64_t enemy = b->all_pieces[1 - side];
  const uint64_t enemy_king = b->pieces[1 - side][KING];
  const uint64_t *pieces = b->pieces[side];
  int n = 0;

  // All pawn captures at once first: usually there are none.
  const uint64_t pawns = pieces[PAWN];
  const uint64_t not_a = ~col_bitboard[0], not_h = ~col_bitboard[7];
  const uint64_t pawn_hits = side == WHITE ? ((pawns & not_a) >> 9) | ((pawns & not_h) >> 7)
                                           : ((pawns & not_a) << 7) | ((pawns & not_h) << 9);
  if (pawn_hits & enemy) {
    for (uint64_t set = pawns; set; set &= set - 1) {
      const int sq = __builtin_ctzll(set);
      if (!add_entry(list, n, sq, attack.pawn[side][sq] & enemy, PAWN, enemy_king)) goto king_capture;
    }
  }
  for (uint64_t set = pieces[KNIGHT]; set; set &= set - 1) {
    const int sq = __builtin_ctzll(set);
    if (!add_entry(list, n, sq, attack.knight[sq] & enemy, KNIGHT, enemy_king)) goto king_capture;
  }
  for (uint64_t set = pieces[BISHOP]; set; set &= set - 1) {
    const int sq = __builtin_ctzll(set);
    if (!add_entry(list, n, sq, bishop_lines(b, sq) & enemy, BISHOP, enemy_king)) goto king_capture;
  }
  for (uint64_t set = pieces[ROOK]; set; set &= set - 1) {
    const int sq = __builtin_ctzll(set);
    if (!add_entry(list, n, sq, rook_lines(b, sq) & enemy, ROOK, enemy_king)) goto king_capture;
  }
  for (uint64_t set = pieces[QUEEN]; set; set &= set - 1) {
    const int sq = __builtin_ctzll(set);
    const uint64_t dest = (rook_lines(b, sq) | bishop_lines(b, sq)) & enemy;
    if (!add_entry(list, n, sq, dest, QUEEN, enemy_king)) goto king_capture;
  }
  for (uint64_t set = pieces[KING]; set; set &= set - 1) {
    const int sq = __builtin_ctzll(set);
    if (!add_entry(list, n, sq, attack.king[sq] & enemy, KING, enemy_king)) goto king_capture;
  }
  *count = n;
  return 0;

king_capture:
  *count = n;
  return -1;
}

namespace {

// The classification, on values read once from the board.
inline int pawn_type(int side, uint64_t enemy, int from, uint64_t to) {
  int type;
  if (to & enemy)
    type = CAPTURE;
  else if (to & attack.pawn[side][from])
    type = CAPTURE | PASSANT;  // a diagonal step onto an empty square
  else
    type = NORMAL_MOVE;
  if (to & pawn_lastrow[side]) type |= QUEEN_PROMOTION;
  return type;
}

inline int king_type(int side, uint64_t enemy, uint64_t king, uint64_t to) {
  if (to & enemy) return CAPTURE;
  const int shift = side == WHITE ? 0 : SQ_E8 - SQ_E1;
  if ((king & square[SQ_E1 + shift]) && (to & (square[SQ_G1 + shift] | square[SQ_C1 + shift])))
    return CASTLING_MOVE;
  return NORMAL_MOVE;
}

inline int other_type(uint64_t enemy, uint64_t to) { return (to & enemy) ? CAPTURE : NORMAL_MOVE; }

}  // namespace

int get_pawnmove_movetype(const board *b, int from, uint64_t to) {
  const int side = b->color_to_move;
  return pawn_type(side, b->all_pieces[1 - side], from, to);
}

int get_kingmove_movetype(const board *b, uint64_t to) {
  const int side = b->color_to_move;
  return king_type(side, b->all_pieces[1 - side], b->pieces[side][KING], to);
}

int get_othermove_movetype(const board *b, uint64_t to) {
  return other_type(b->all_pieces[1 - b->color_to_move], to);
}

int get_movetype(const board *b, int from, int piece, uint64_t to) {
  if (piece == PAWN) return get_pawnmove_movetype(b, from, to);
  if (piece == KING) return get_kingmove_movetype(b, to);
  return get_othermove_movetype(b, to);
}

// The same types as get_movetype gives, with the board read once.
int expand_moves(const board *b, const piece_moves *list, int count, move *out) {
  const int side = b->color_to_move;
  const uint64_t enemy = b->all_pieces[1 - side];
  const uint64_t king = b->pieces[side][KING];
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const uint64_t from_square = list[i].from_square;
    const int piece = list[i].piece;
    uint64_t t = list[i].targets;
    if (piece == PAWN) {
      const int from = std::countr_zero(from_square);
      for (; t; t &= t - 1) {
        const uint64_t to = t & (~t + 1);
        out[n++] = move{from_square, to, PAWN, pawn_type(side, enemy, from, to), 0};
      }
    } else if (piece == KING) {
      for (; t; t &= t - 1) {
        const uint64_t to = t & (~t + 1);
        out[n++] = move{from_square, to, KING, king_type(side, enemy, king, to), 0};
      }
    } else {
      for (; t; t &= t - 1) {
        const uint64_t to = t & (~t + 1);
        out[n++] = move{from_square, to, piece, other_type(enemy, to), 0};
      }
    }
  }
  return n;
}
