// SAN moves as test suites write them: Nf3, exd5, O-O, e8=Q+, Nbd2, R1xe2.
// The text names a piece, a destination and perhaps an origin file or rank;
// the move is the first legal one of the position's generated moves that
// fits.
#include <cstring>

#include "movegen/movegen.h"
#include "notation/notation.h"
#include "rules/rules.h"

namespace {

// What the text says about the move.
struct san_items {
  int piece = PAWN;
  int to_file = 0;
  int to_row = 0;
  int from_file = -1;
  int from_row = -1;
  bool capture = false;
  int promotion = 0;
};

int file_of(char c) { return c - 'a'; }
int row_of(char c) { return '8' - c; }

// A disambiguation character: a file if it is a to h, otherwise a rank.
void read_disambiguation(char c, san_items *s) {
  if (c >= 'a' && c <= 'h')
    s->from_file = file_of(c);
  else
    s->from_row = row_of(c);
}

int piece_of_letter(char c) {
  switch (c) {
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'R': return ROOK;
    case 'Q': return QUEEN;
    case 'K': return KING;
    default: return -1;
  }
}

// The items of a piece move (first character N, B, R, Q or K). Every form
// reads only characters its length guarantees.
bool read_piece_move(const char *t, size_t len, san_items *s) {
  if (len >= 2 && t[1] == 'x') {  // Nxe5
    if (len < 4) return false;
    s->capture = true;
    s->to_file = file_of(t[2]);
    s->to_row = row_of(t[3]);
    return true;
  }
  if (len >= 3 && t[2] == 'x') {  // Nbxd2, N1xd2
    if (len < 5) return false;
    s->capture = true;
    read_disambiguation(t[1], s);
    s->to_file = file_of(t[3]);
    s->to_row = row_of(t[4]);
    return true;
  }
  if (len >= 4 && t[3] == 'x') {  // Nb1xd2
    if (len < 6) return false;
    s->capture = true;
    s->from_file = file_of(t[1]);
    s->from_row = row_of(t[2]);
    s->to_file = file_of(t[4]);
    s->to_row = row_of(t[5]);
    return true;
  }
  if (std::strchr(t, 'x') != nullptr) return false;
  switch (len) {
    case 3:  // Nf3
      s->to_file = file_of(t[1]);
      s->to_row = row_of(t[2]);
      return true;
    case 4:  // Nbd2, R1e2
      read_disambiguation(t[1], s);
      s->to_file = file_of(t[2]);
      s->to_row = row_of(t[3]);
      return true;
    case 5:  // Nb1d2
      s->from_file = file_of(t[1]);
      s->from_row = row_of(t[2]);
      s->to_file = file_of(t[3]);
      s->to_row = row_of(t[4]);
      return true;
    default:
      return false;
  }
}

// The items of a pawn move, its promotion included.
bool read_pawn_move(const char *t, size_t len, san_items *s) {
  s->piece = PAWN;
  const char *x = std::strchr(t, 'x');
  if (x == nullptr) {  // e4
    if (len < 2) return false;
    s->to_file = file_of(t[0]);
    s->to_row = row_of(t[1]);
  } else if (x == t) {  // xd5
    if (len < 3) return false;
    s->capture = true;
    s->to_file = file_of(t[1]);
    s->to_row = row_of(t[2]);
  } else {  // exd5
    if (len < 4) return false;
    s->capture = true;
    s->from_file = file_of(t[0]);
    s->to_file = file_of(t[2]);
    s->to_row = row_of(t[3]);
  }
  const char *eq = std::strchr(t, '=');
  if (eq != nullptr) {
    switch (eq[1]) {
      case 'N': s->promotion = KNIGHT_PROMOTION; break;
      case 'B': s->promotion = BISHOP_PROMOTION; break;
      case 'R': s->promotion = ROOK_PROMOTION; break;
      case 'Q': s->promotion = QUEEN_PROMOTION; break;
      default: return false;
    }
  }
  return true;
}

bool read_san(const char *t, int color, san_items *s) {
  size_t len = std::strlen(t);
  if (len == 0) return false;
  if (t[0] == 'O') {
    bool king_side = std::strcmp(t, "O-O") == 0;
    if (!king_side && std::strcmp(t, "O-O-O") != 0) return false;
    s->piece = KING;
    s->from_file = 4;
    s->from_row = color == WHITE ? 7 : 0;
    s->to_file = king_side ? 6 : 2;
    s->to_row = s->from_row;
    return true;
  }
  if (t[0] >= 'A' && t[0] <= 'Z') {
    s->piece = piece_of_letter(t[0]);
    if (s->piece < 0) return false;
    return read_piece_move(t, len, s);
  }
  return read_pawn_move(t, len, s);
}

}  // namespace

int san2move(char *text, const board *b, move *m) {
  // Step 1: the length before cutting.
  size_t len = std::strlen(text);
  if (len < 2 || len > 7) return 0;

  // Step 2: cut at the first check or annotation mark.
  text[std::strcspn(text, "+!?#")] = '\0';

  // Steps 3 and 4: what the text says about the move.
  san_items s;
  if (!read_san(text, b->color_to_move, &s)) return 0;

  // Step 5: the squares named lie on the board.
  if (s.to_file < 0 || s.to_file > 7 || s.to_row < 0 || s.to_row > 7) return 0;
  if (s.from_file < -1 || s.from_file > 7 || s.from_row < -1 || s.from_row > 7) return 0;

  // Step 6: the moves of the position.
  piece_moves list[MAX_PIECE_MOVES];
  int count = 0;
  generate_moves(b, list, &count);
  if (count == 0) return 0;

  // Step 7: the first fitting legal candidate in generator order.
  int to = s.to_row * 8 + s.to_file;
  for (int i = 0; i < count; i++) {
    if (list[i].piece != s.piece) continue;
    int from = get_first_bitpos(list[i].from_square);
    if (s.from_file != -1 && from % 8 != s.from_file) continue;
    if (s.from_row != -1 && from / 8 != s.from_row) continue;
    for (uint64_t targets = list[i].targets; targets != 0; targets &= targets - 1) {
      int t = get_first_bitpos(targets);
      m->from_square = list[i].from_square;
      m->to_square = square[t];
      m->piece = list[i].piece;
      m->type = get_movetype(b, from, m->piece, m->to_square);
      if (t != to) continue;
      if (s.promotion != 0 && (m->type & QUEEN_PROMOTION))
        m->type = (m->type & ~QUEEN_PROMOTION) | s.promotion;
      if (((m->type & CAPTURE) != 0) != s.capture) continue;
      if (legal_move(*m, b)) return 1;
    }
  }
  return 0;
}
