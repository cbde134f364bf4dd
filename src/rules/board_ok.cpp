// Consistency check of a position record: everything that can be derived
// from the piece sets must agree with them.
#include "board/board.h"
#include "hash/hash.h"
#include "rules/rules.h"

// Rebuilds each derived field of a position from its piece sets and compares it with the stored
// value, returning a text for the first mismatch or nullptr when all agree. Each colour is checked
// on its own first, then what involves both colours or the whole record; board_ok reduces the
// result to a bool.
const char *board_fault(const board *b) {
  for (int c = WHITE; c <= BLACK; c++) {
    uint64_t all = 0;
    int total = 0;
    for (int kind = PAWN; kind <= KING; kind++) {
      // Tested before the set is merged, since the union alone would hide a square claimed by two
      // kinds.
      if (all & b->pieces[c][kind]) return "piece sets of one colour overlap";
      all |= b->pieces[c][kind];
      total += bitcount(b->pieces[c][kind]);
    }
    if (bitcount(b->pieces[c][KING]) != 1) return "not exactly one king";
    if (total > 16) return "more than 16 pieces of one colour";
    if (all != b->all_pieces[c]) return "all_pieces is not the union of the piece sets";

    uint64_t r90 = 0, rne = 0, rnw = 0;
    for (int s = 0; s < 64; s++)
      if (all & square[s]) {
        // Maps normal squares to rotated ones, whereas build_occupancies in fen.cpp fills the same
        // sets through the opposite tables, so the two directions must be inverses.
        r90 |= square[rotate0to90[s]];
        rne |= square[rotate0toNE[s]];
        rnw |= square[rotate0toNW[s]];
      }
    if (r90 != b->rot90_pieces[c]) return "rot90_pieces does not match all_pieces";
    if (rne != b->rotNE_pieces[c]) return "rotNE_pieces does not match all_pieces";
    if (rnw != b->rotNW_pieces[c]) return "rotNW_pieces does not match all_pieces";

    if (b->material[c] != count_piece_material(b, c)) return "material does not match the pieces";
    if (b->pawn_material[c] != count_pawn_material(b, c)) return "pawn_material does not match the pawns";

    // A remaining right needs its king and rook at home: every move that
    // leaves or captures on those squares clears it.
    const int rights = b->castling[c];
    if (rights < 0 || rights > HAS_CASTLED) return "castling byte out of range";
    const int king_home = c == WHITE ? 60 : 4;
    if ((rights & (KING_SIDE | QUEEN_SIDE)) && !(b->pieces[c][KING] & square[king_home]))
      return "castling right without the king at home";
    // With the king home on 60 or 4, the king-side rook belongs on 63 or 7, and the queen-side
    // rook, four below, on 56 or 0.
    if ((rights & KING_SIDE) && !(b->pieces[c][ROOK] & square[king_home + 3]))
      return "king-side right without the rook at home";
    if ((rights & QUEEN_SIDE) && !(b->pieces[c][ROOK] & square[king_home - 4]))
      return "queen-side right without the rook at home";
  }
  if (b->all_pieces[WHITE] & b->all_pieces[BLACK]) return "white and black pieces overlap";
  if (b->color_to_move != WHITE && b->color_to_move != BLACK) return "color_to_move out of range";
  // Zero passes because it stands for no en-passant square.
  if (b->passant < 0 || b->passant > 63) return "passant out of range";
  if (b->moves_left_to_draw > 100) return "moves_left_to_draw above 100";
  if (b->move_number < 0) return "negative move_number";
  // Both keys are recomputed in full by the functions set_position_fields uses to store them.
  if (b->pawn_hash_key != get_zobrist_pawn_key_for_board(b)) return "pawn_hash_key differs from the pawns";
  if (b->hash_key != get_zobrist_key_for_board(b)) return "hash_key differs from the position";
  return nullptr;
}

bool board_ok(const board *b) { return board_fault(b) == nullptr; }
