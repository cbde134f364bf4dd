// Copy-make: the new position is the old one copied and edited, so taking a
// move back is dropping the copy. Every field is kept exact incrementally,
// the position and pawn keys included.
#include <cassert>
#include <cstdint>

#include "hash/hash.h"
#include "rules/rules.h"

namespace {

constexpr unsigned SQ_A8 = 0, SQ_C8 = 2, SQ_G8 = 6, SQ_H8 = 7;
constexpr unsigned SQ_A1 = 56, SQ_C1 = 58, SQ_G1 = 62, SQ_H1 = 63;

// The index of the square of a one-square set, in one instruction (63 for
// an empty set, which no move has, so no table is read out of bounds).
inline unsigned square_index(uint64_t bit) {
  return static_cast<unsigned>(__builtin_ctzll(bit | (uint64_t(1) << 63)));
}

// Moves a square to another in the plain and rotated occupancies.
inline void move_occupancy(const board *old, board *nw, unsigned color, unsigned from, unsigned to) {
  const square_bits &f = occupancy_bits[from];
  const square_bits &t = occupancy_bits[to];
  nw->all_pieces[color] = (old->all_pieces[color] & ~f.plain) | t.plain;
  nw->rot90_pieces[color] = (old->rot90_pieces[color] & ~f.rot90) | t.rot90;
  nw->rotNE_pieces[color] = (old->rotNE_pieces[color] & ~f.rotNE) | t.rotNE;
  nw->rotNW_pieces[color] = (old->rotNW_pieces[color] & ~f.rotNW) | t.rotNW;
}

// Adds the low 8 bits of depth to a credit byte, saturating instead of
// wrapping: a long line of captures deep in the tree must not turn a large
// credit into a large debit.
inline int8_t add8(int8_t a, int b) {
  int sum = a + static_cast<int8_t>(b);
  if (sum > 127) sum = 127;
  if (sum < -128) sum = -128;
  return static_cast<int8_t>(sum);
}

// The rights a colour keeps when a piece leaves, or is taken on, sq.
inline unsigned rights_after_corner(unsigned rights, unsigned color, unsigned sq) {
  if (sq == (color == WHITE ? SQ_A1 : SQ_A8)) rights &= ~static_cast<unsigned>(QUEEN_SIDE);
  if (sq == (color == WHITE ? SQ_H1 : SQ_H8)) rights &= ~static_cast<unsigned>(KING_SIDE);
  return rights;
}

// The key with the side to move passed to the opponent and the old
// en-passant square gone: where every move and null move starts.
inline uint64_t key_with_turn_passed(const board *old) {
  return old->hash_key ^ CHANGE_COLOR ^ zobrist_passant_key(static_cast<uint8_t>(old->passant));
}

// The en-passant square a pawn's move leaves: the square a double push
// passed over, otherwise 0 (whether or not a pawn could take there).
inline unsigned passant_after_pawn_move(unsigned c, uint64_t from_bit, uint64_t to_bit, unsigned from) {
  if ((from_bit & pawn_start[c]) && (to_bit & pawn_passantrow[c])) return c == WHITE ? from - 8 : from + 8;
  return 0;
}

// The mover's castling rights after its piece leaves from: a rook leaving
// its corner gives up that side, a king gives up both.
inline unsigned rights_after_leaving(unsigned rights, unsigned c, unsigned piece, unsigned from) {
  if (piece == ROOK) rights = rights_after_corner(rights, c, from);
  if (piece == KING) rights &= ~static_cast<unsigned>(QUEEN_SIDE | KING_SIDE);
  return rights;
}

// The less frequent parts of a move live in functions of their own, so the
// common path stays short. Each returns what it changes in the key.

// A capture: the piece taken on to (or beside it, en passant) and what goes
// with it.
[[gnu::noinline]] uint64_t take_piece(const board *old, board *nw, unsigned c, unsigned to, int type,
                                      int depth) {
  const unsigned o = c ^ 1;
  nw->moves_left_to_draw = 100;
  nw->depth_credit[c] = add8(old->depth_credit[c], depth);
  // The square of the piece taken: en passant it stands beside the target.
  const unsigned x = (type & PASSANT) ? (c == WHITE ? to + 8 : to - 8) : to;
  const square_bits &bits = occupancy_bits[x];
  const uint64_t xb = bits.plain;
  nw->all_pieces[o] = old->all_pieces[o] & ~xb;
  nw->rot90_pieces[o] = old->rot90_pieces[o] & ~bits.rot90;
  nw->rotNE_pieces[o] = old->rotNE_pieces[o] & ~bits.rotNE;
  nw->rotNW_pieces[o] = old->rotNW_pieces[o] & ~bits.rotNW;
  if (type & PASSANT) {
    nw->pieces[o][PAWN] = old->pieces[o][PAWN] & ~xb;
    nw->pawn_hash_key ^= zobrist_piece_key(PAWN, o, x);
    nw->pawn_material[o] = old->pawn_material[o] - PAWN_VALUE;
    return zobrist_piece_key(PAWN, o, x);
  }
  for (unsigned k = PAWN; k <= KING; ++k) {
    if (!(old->pieces[o][k] & xb)) continue;
    nw->pieces[o][k] = old->pieces[o][k] & ~xb;
    uint64_t delta = zobrist_piece_key(k, o, x);
    if (k == PAWN) {
      nw->pawn_hash_key ^= zobrist_piece_key(PAWN, o, x);
      nw->pawn_material[o] = old->pawn_material[o] - PAWN_VALUE;
    } else {
      nw->material[o] = old->material[o] - pieceval[k];
      if (k == ROOK) {
        // A rook taken on its corner takes its castling right along.
        const unsigned before = static_cast<unsigned>(old->castling[o]);
        const unsigned after = rights_after_corner(before, o, x);
        if (after != before) {
          delta ^= zobrist_castling_key(o, before) ^ zobrist_castling_key(o, after);
          nw->castling[o] = static_cast<int8_t>(after);
        }
      }
    }
    return delta;
  }
  return 0;  // nothing of the opponent's there: only the occupancy changed
}

// The landing of a promotion: the new piece instead of the pawn.
[[gnu::noinline]] uint64_t promote(const board *old, board *nw, unsigned c, const move &m, int depth) {
  const unsigned from = square_index(m.from_square);
  const unsigned to = square_index(m.to_square);
  const int p = promotion_piece[m.type & PROMOTION_MASK];
  nw->pieces[c][m.piece] = old->pieces[c][m.piece] & ~m.from_square;
  nw->pieces[c][p] |= m.to_square;
  nw->pawn_hash_key ^= zobrist_piece_key(PAWN, c, from);
  nw->pawn_material[c] = old->pawn_material[c] - PAWN_VALUE;
  nw->material[c] = old->material[c] + pieceval[p];
  if (!(m.type & CAPTURE)) nw->depth_credit[c] = add8(old->depth_credit[c], depth);
  return zobrist_piece_key(p, c, to);
}

// The mover's castling rights after a rook or king move, and the rook of a
// castling.
[[gnu::noinline]] uint64_t mover_rights(const board *old, board *nw, unsigned c, const move &m) {
  const unsigned from = square_index(m.from_square);
  const unsigned to = square_index(m.to_square);
  const unsigned before = static_cast<unsigned>(old->castling[c]);
  unsigned after = rights_after_leaving(before, c, static_cast<unsigned>(m.piece), from);
  uint64_t delta = 0;
  if (m.type & CASTLING_MOVE) {
    unsigned rook_from = 64, rook_to = 64;
    if (to == SQ_G1 || to == SQ_G8) rook_from = to + 1, rook_to = to - 1;
    if (to == SQ_C1 || to == SQ_C8) rook_from = to - 2, rook_to = to + 1;
    if (rook_from < 64) {
      nw->pieces[c][ROOK] = (nw->pieces[c][ROOK] & ~square[rook_from]) | square[rook_to];
      delta ^= zobrist_piece_key(ROOK, c, rook_from) ^ zobrist_piece_key(ROOK, c, rook_to);
      move_occupancy(nw, nw, c, rook_from, rook_to);
      after = HAS_CASTLED;
    }
  }
  if (after != before) {
    delta ^= zobrist_castling_key(c, before) ^ zobrist_castling_key(c, after);
    nw->castling[c] = static_cast<int8_t>(after);
  }
  return delta;
}

}  // namespace

void makemove(const board *old, board *nw, const move &m, int depth) {
  // Step 1: the copy.
  *nw = *old;
  const unsigned c = static_cast<unsigned>(old->color_to_move);
  const uint64_t from_bit = m.from_square, to_bit = m.to_square;
  const unsigned from = square_index(from_bit);
  const unsigned to = square_index(to_bit);
  const unsigned piece = static_cast<unsigned>(m.piece);
  const int type = m.type;

  // Step 2: side to move and the old en-passant square; the mover's key on
  // its origin goes out here too (step 7).
  nw->color_to_move = static_cast<int8_t>(c ^ 1);
  uint64_t key = key_with_turn_passed(old) ^ zobrist_piece_key(piece, c, from);
  unsigned passant = 0;

  // Step 3: a capture takes the piece on to, or beside it en passant.
  if (type & CAPTURE) {
    key ^= take_piece(old, nw, c, to, type, depth);
  } else if (piece == PAWN) {
    // Step 4: a pawn move resets the clock; a double push leaves the square
    // it passed over as the en-passant square.
    nw->moves_left_to_draw = 100;
    passant = passant_after_pawn_move(c, from_bit, to_bit, from);
  } else {
    // Step 5: any other move brings the fifty-move limit a move closer.
    nw->moves_left_to_draw = add8(old->moves_left_to_draw, -1);
  }

  // Step 6: the new en-passant square.
  nw->passant = static_cast<int8_t>(passant);
  key ^= zobrist_passant_key(passant);

  // Steps 7 and 8: the mover leaves its origin and lands.
  if (type & PROMOTION_MASK) {
    key ^= promote(old, nw, c, m, depth);
  } else {
    nw->pieces[c][piece] = (old->pieces[c][piece] & ~from_bit) | to_bit;
    key ^= zobrist_piece_key(piece, c, to);
    if (piece == PAWN) nw->pawn_hash_key ^= zobrist_piece_key(PAWN, c, from) ^ zobrist_piece_key(PAWN, c, to);
  }

  // Step 9: the mover's occupancies.
  move_occupancy(old, nw, c, from, to);

  // Step 10: castling rights (only a rook or king move, or a castling, can
  // change the mover's).
  if (((piece == ROOK || piece == KING) && old->castling[c] != 0) || (type & CASTLING_MOVE))
    key ^= mover_rights(old, nw, c, m);

  nw->hash_key = key;
#ifdef KORVALIS_CHECKS
  assert(board_ok(nw));
#endif
}

uint64_t quiet_move_key(const board *b, const move &m) {
  const unsigned c = static_cast<unsigned>(b->color_to_move);
  const unsigned from = square_index(m.from_square);
  const unsigned to = square_index(m.to_square);
  const unsigned piece = static_cast<unsigned>(m.piece);
  const unsigned passant = piece == PAWN ? passant_after_pawn_move(c, m.from_square, m.to_square, from) : 0;
  uint64_t key = key_with_turn_passed(b) ^ zobrist_passant_key(passant) ^ zobrist_piece_key(piece, c, from) ^
                 zobrist_piece_key(piece, c, to);
  const unsigned before = static_cast<unsigned>(b->castling[c]);
  const unsigned after = rights_after_leaving(before, c, piece, from);
  if (after != before) key ^= zobrist_castling_key(c, before) ^ zobrist_castling_key(c, after);
  return key;
}

uint64_t move_key(const board *b, uint64_t from_square, uint64_t to_square) {
  const unsigned c = static_cast<unsigned>(b->color_to_move);
  const unsigned o = c ^ 1;
  move m{from_square, to_square, PAWN, 0, 0};
  while (m.piece <= KING && !(b->pieces[c][m.piece] & from_square)) m.piece++;
  if (m.piece > KING) return b->hash_key;  // nothing of the mover's there: no such move
  uint64_t key = quiet_move_key(b, m);
  const unsigned to = square_index(to_square);
  for (unsigned k = PAWN; k <= KING; ++k) {
    if (!(b->pieces[o][k] & to_square)) continue;
    key ^= zobrist_piece_key(k, o, to);
    if (k == ROOK) {
      const unsigned before = static_cast<unsigned>(b->castling[o]);
      const unsigned after = rights_after_corner(before, o, to);
      if (after != before) key ^= zobrist_castling_key(o, before) ^ zobrist_castling_key(o, after);
    }
    break;
  }
  return key;
}

uint64_t null_move_key(const board *b) { return key_with_turn_passed(b) ^ zobrist_passant_key(0); }

void make_nullmove(const board *old, board *nw) {
  *nw = *old;
  nw->color_to_move = static_cast<int8_t>(1 - old->color_to_move);
  nw->passant = 0;
  nw->hash_key = null_move_key(old);
  nw->moves_left_to_draw = add8(nw->moves_left_to_draw, -1);
}
