// Copy-make: the new position is the old one copied and edited, so taking a
// move back is dropping the copy. Every field is kept exact incrementally,
// the position and pawn keys included.
#include <bit>
#include <cassert>
#include <cstdint>

#include "hash/hash.h"
#include "rules/rules.h"

namespace {

constexpr int SQ_A8 = 0, SQ_H8 = 7, SQ_A1 = 56, SQ_H1 = 63;
constexpr int SQ_G8 = 6, SQ_G1 = 62;

inline uint64_t piece_key(int kind, int color, int sq) { return zobrist[(kind * 2 + color) * 64 + sq]; }

inline uint64_t castling_key(int color, int rights) { return zobrist_castling[color * 5 + rights]; }

// Bits of one square in the plain and the three rotated occupancies.
struct occupancy_bits {
  uint64_t plain, r90, ne, nw;
};

inline occupancy_bits bits_of(int sq) {
  return {square[sq], square[rotate0to90[sq]], square[rotate0toNE[sq]], square[rotate0toNW[sq]]};
}

inline void clear_occupancy(board *b, int color, int sq) {
  b->all_pieces[color] &= ~square[sq];
  b->rot90_pieces[color] &= ~square[rotate0to90[sq]];
  b->rotNE_pieces[color] &= ~square[rotate0toNE[sq]];
  b->rotNW_pieces[color] &= ~square[rotate0toNW[sq]];
}

inline void move_occupancy(board *b, int color, int from, int to) {
  const occupancy_bits f = bits_of(from), t = bits_of(to);
  b->all_pieces[color] = (b->all_pieces[color] & ~f.plain) | t.plain;
  b->rot90_pieces[color] = (b->rot90_pieces[color] & ~f.r90) | t.r90;
  b->rotNE_pieces[color] = (b->rotNE_pieces[color] & ~f.ne) | t.ne;
  b->rotNW_pieces[color] = (b->rotNW_pieces[color] & ~f.nw) | t.nw;
}

inline int8_t add8(int8_t a, int b) { return static_cast<int8_t>(a + static_cast<int8_t>(b)); }

}  // namespace

void makemove(const board *old, board *nw, move m, int depth) {
  // Step 1: the copy.
  *nw = *old;
  const int c = old->color_to_move, o = 1 - c;
  const int from = std::countr_zero(m.from_square);
  const int to = std::countr_zero(m.to_square);
  const int type = m.type;
  uint64_t key = old->hash_key;
  uint64_t pawn_key = old->pawn_hash_key;

  // Step 2: side to move and the old en-passant square.
  nw->passant = 0;
  nw->color_to_move = static_cast<int8_t>(o);
  key ^= CHANGE_COLOR ^ zobrist_passant[old->passant];

  if (type & CAPTURE) {
    // Step 3: the captured piece.
    nw->moves_left_to_draw = 100;
    nw->depth_credit[c] = add8(nw->depth_credit[c], depth);
    if (type & PASSANT) {
      const int x = c == WHITE ? to + 8 : to - 8;
      nw->pieces[o][PAWN] &= ~square[x];
      clear_occupancy(nw, o, x);
      key ^= piece_key(PAWN, o, x);
      pawn_key ^= piece_key(PAWN, o, x);
      nw->pawn_material[o] -= 100;
    } else {
      clear_occupancy(nw, o, to);
      for (int k = PAWN; k <= KING; ++k) {
        if (!(nw->pieces[o][k] & m.to_square)) continue;
        nw->pieces[o][k] &= ~m.to_square;
        key ^= piece_key(k, o, to);
        if (k == PAWN) {
          pawn_key ^= piece_key(PAWN, o, to);
          nw->pawn_material[o] -= 100;
        } else {
          nw->material[o] -= pieceval[k];
          if (k == ROOK) {
            // A rook taken on its corner takes its castling right along.
            int rights = nw->castling[o];
            if (to == (o == WHITE ? SQ_A1 : SQ_A8)) rights &= ~QUEEN_SIDE;
            if (to == (o == WHITE ? SQ_H1 : SQ_H8)) rights &= ~KING_SIDE;
            if (rights != nw->castling[o]) {
              key ^= castling_key(o, nw->castling[o]) ^ castling_key(o, rights);
              nw->castling[o] = static_cast<int8_t>(rights);
            }
          }
        }
        break;
      }
    }
  } else if (m.piece == PAWN) {
    // Step 4: a pawn move resets the clock; a double push leaves the square
    // it passed over as the en-passant square.
    nw->moves_left_to_draw = 100;
    if ((m.from_square & pawn_start[c]) && (m.to_square & pawn_passantrow[c]))
      nw->passant = static_cast<int8_t>(c == WHITE ? from - 8 : from + 8);
  } else {
    // Step 5.
    nw->moves_left_to_draw = add8(nw->moves_left_to_draw, -1);
  }

  // Step 6: the new en-passant square.
  key ^= zobrist_passant[nw->passant];

  // Steps 7 and 8: lift the mover and put it (or what it becomes) down.
  const int piece = m.piece;
  nw->pieces[c][piece] &= ~m.from_square;
  key ^= piece_key(piece, c, from);
  if (type & PROMOTION_MASK) {
    const int p = promotion_piece[type & PROMOTION_MASK];
    nw->pieces[c][p] |= m.to_square;
    key ^= piece_key(p, c, to);
    pawn_key ^= piece_key(PAWN, c, from);
    nw->pawn_material[c] -= 100;
    nw->material[c] += pieceval[p];
    if (!(type & CAPTURE)) nw->depth_credit[c] = add8(nw->depth_credit[c], depth);
  } else {
    nw->pieces[c][piece] |= m.to_square;
    key ^= piece_key(piece, c, to);
    if (piece == PAWN) pawn_key ^= piece_key(PAWN, c, from) ^ piece_key(PAWN, c, to);
  }

  // Step 9: the mover's occupancies.
  move_occupancy(nw, c, from, to);

  // Step 10: the mover's castling rights, and the rook of a castling.
  const int rights_before = nw->castling[c];
  {
    int rights = rights_before;
    if (piece == ROOK) {
      if (from == (c == WHITE ? SQ_A1 : SQ_A8)) rights &= ~QUEEN_SIDE;
      if (from == (c == WHITE ? SQ_H1 : SQ_H8)) rights &= ~KING_SIDE;
    } else if (piece == KING) {
      rights &= ~(QUEEN_SIDE | KING_SIDE);
      if (type & CASTLING_MOVE) {
        const bool king_side = to == SQ_G1 || to == SQ_G8;
        const int rook_from = king_side ? to + 1 : to - 2;
        const int rook_to = king_side ? to - 1 : to + 1;
        nw->pieces[c][ROOK] = (nw->pieces[c][ROOK] & ~square[rook_from]) | square[rook_to];
        key ^= piece_key(ROOK, c, rook_from) ^ piece_key(ROOK, c, rook_to);
        move_occupancy(nw, c, rook_from, rook_to);
        rights = HAS_CASTLED;
      }
    }
    if (rights != rights_before) {
      key ^= castling_key(c, rights_before) ^ castling_key(c, rights);
      nw->castling[c] = static_cast<int8_t>(rights);
    }
  }

  nw->hash_key = key;
  nw->pawn_hash_key = pawn_key;
#ifdef KORVALIS_CHECKS
  assert(board_ok(nw));
#endif
}

void make_nullmove(const board *old, board *nw) {
  *nw = *old;
  nw->color_to_move = static_cast<int8_t>(1 - old->color_to_move);
  nw->passant = 0;
  nw->hash_key ^= CHANGE_COLOR ^ zobrist_passant[old->passant] ^ zobrist_passant[0];
  nw->moves_left_to_draw = add8(nw->moves_left_to_draw, -1);
}
