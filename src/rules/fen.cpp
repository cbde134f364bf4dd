// Position setup from a FEN text. The new position is built in a scratch
// record and copied over the caller's only when every check has passed, so
// a refused text leaves the old position (and the game's repetition marks)
// exactly as they were.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "hash/hash.h"
#include "log/log.h"
#include "movegen/movegen.h"
#include "rules/rules.h"

namespace {

// A text of this length or more is refused; so is a field of more than
// MAX_FIELD_LENGTH characters.
constexpr size_t FEN_LENGTH_LIMIT = 96;
constexpr size_t MAX_FIELD_LENGTH = 94;
constexpr int FIELD_COUNT = 6;

// Highest full-move number accepted: the game history is sized from it.
constexpr long MAX_FULL_MOVE_NUMBER = 10000;
// A move list holds one entry per piece.
constexpr int MAX_PIECES_PER_COLOR = 16;

// In UCI mode the caller names the refused text in its own reply.
void report_illegal_position() {
  if (mode == XBOARD_MODE)
    std::printf("tellusererror Illegal position\n");
  else if (mode == CONSOLE_MODE)
    std::printf("Illegal position.\n");
}

// Colour and kind of a placement letter; false for anything else.
bool piece_of_letter(char c, int *color, int *kind) {
  static const char letters[] = "PNBRQKpnbrqk";
  const char *at = c != '\0' ? std::strchr(letters, c) : nullptr;
  if (at == nullptr) return false;
  const int index = static_cast<int>(at - letters);
  *color = index / 6 == 0 ? WHITE : BLACK;
  *kind = index % 6;
  return true;
}

// Decimal number by the standard conversion (leading digits, the rest
// ignored); false when the text starts with no number.
bool read_number(const char *text, long *value, const char **end) {
  char *stop = nullptr;
  long v = std::strtol(text, &stop, 10);
  if (stop == text) return false;
  *value = v;
  if (end) *end = stop;
  return true;
}

// Cuts the text (already copied into buf) into its six fields at single
// spaces. Each of the first five fields must be followed by a space and at
// least one more character; anything after the sixth field is ignored.
bool split_fields(char *buf, size_t length, const char *fields[FIELD_COUNT]) {
  size_t pos = 0;
  for (int i = 0; i < FIELD_COUNT; i++) {
    size_t end = pos;
    while (end < length && buf[end] != ' ') end++;
    if (end - pos > MAX_FIELD_LENGTH) return false;
    fields[i] = buf + pos;
    if (i < FIELD_COUNT - 1) {
      if (end >= length || end + 1 >= length) return false;
      buf[end] = '\0';
      pos = end + 1;
    } else {
      buf[end] = '\0';
    }
  }
  return true;
}

// Piece placement: squares in reading order from a8; '/' is skipped and a
// number skips that many squares. Done once the counter reaches 64.
bool read_placement(const char *field, board *b) {
  int counter = 0;
  const char *p = field;
  while (counter < 64) {
    int color, kind;
    if (*p == '\0') return false;
    if (piece_of_letter(*p, &color, &kind)) {
      b->pieces[color][kind] |= square[counter];
      counter++;
      p++;
    } else if (*p == '/') {
      p++;
    } else {
      long skip;
      const char *after;
      if (!read_number(p, &skip, &after) || skip < 1 || skip > 8) return false;
      counter += static_cast<int>(skip);
      p = after;
    }
  }
  return true;
}

bool piece_counts_ok(const board *b) {
  static const int most[6] = {8, 10, 10, 10, 10, 1};
  for (int c = WHITE; c <= BLACK; c++) {
    int total = 0;
    for (int kind = PAWN; kind <= KING; kind++) {
      int n = bitcount(b->pieces[c][kind]);
      if (n > most[kind]) return false;
      total += n;
    }
    if (bitcount(b->pieces[c][KING]) != 1) return false;
    if (total > MAX_PIECES_PER_COLOR) return false;
  }
  return true;
}

void build_occupancies(board *b) {
  for (int c = WHITE; c <= BLACK; c++) {
    b->all_pieces[c] = 0;
    for (int kind = PAWN; kind <= KING; kind++) b->all_pieces[c] |= b->pieces[c][kind];
    b->rot90_pieces[c] = 0;
    b->rotNE_pieces[c] = 0;
    b->rotNW_pieces[c] = 0;
    for (int i = 0; i < 64; i++) {
      if (b->all_pieces[c] & square[rotate90to0[i]]) b->rot90_pieces[c] |= square[i];
      if (b->all_pieces[c] & square[rotateNEto0[i]]) b->rotNE_pieces[c] |= square[i];
      if (b->all_pieces[c] & square[rotateNWto0[i]]) b->rotNW_pieces[c] |= square[i];
    }
  }
}

// Castling letters anywhere in the field; a right whose king or rook is not
// on its home square is dropped.
void read_castling(const char *field, board *b) {
  struct Home {
    int color;
    char king_side, queen_side;
    int king, king_rook, queen_rook;
  };
  static const Home homes[2] = {{WHITE, 'K', 'Q', 60, 63, 56}, {BLACK, 'k', 'q', 4, 7, 0}};
  for (const Home &h : homes) {
    int rights = 0;
    if (std::strchr(field, h.king_side)) rights = KING_SIDE;
    if (std::strchr(field, h.queen_side)) rights |= QUEEN_SIDE;
    const uint64_t king = b->pieces[h.color][KING];
    const uint64_t rooks = b->pieces[h.color][ROOK];
    if (!(king & square[h.king])) rights = 0;
    if (!(rooks & square[h.king_rook])) rights &= ~KING_SIDE;
    if (!(rooks & square[h.queen_rook])) rights &= ~QUEEN_SIDE;
    b->castling[h.color] = static_cast<int8_t>(rights);
  }
}

// The square in the field, computed in 8 bits: false when it lands above 63.
bool read_passant(const char *field, int *passant) {
  if (field[0] == '-') {
    *passant = 0;
    return true;
  }
  const char rank = field[0] != '\0' ? field[1] : '\0';
  const uint8_t value = static_cast<uint8_t>((field[0] - 'a') + ('8' - rank) * 8);
  if (value > 63) return false;
  *passant = value;
  return true;
}

// An en-passant square is kept only when a pawn of the side not to move can
// just have passed over it: on rank 6 with white to move (rank 3 with black),
// the square and the one the pawn came from empty, the pawn in front of it.
int trusted_passant(const board *b, int passant) {
  if (passant == 0) return 0;
  const uint64_t occupied = b->all_pieces[WHITE] | b->all_pieces[BLACK];
  const int mover = b->color_to_move;
  const int pawn_row = mover == WHITE ? 2 : 5;
  const int origin = mover == WHITE ? passant - 8 : passant + 8;
  const int pawn_square = mover == WHITE ? passant + 8 : passant - 8;
  if (passant / 8 != pawn_row) return 0;
  if (occupied & (square[passant] | square[origin])) return 0;
  if (!(b->pieces[1 - mover][PAWN] & square[pawn_square])) return 0;
  return passant;
}

void count_material(board *b) {
  for (int c = WHITE; c <= BLACK; c++) {
    b->material[c] = count_piece_material(b, c);
    b->pawn_material[c] = count_pawn_material(b, c);
  }
}

// Builds the whole record from the text; false on the first failed check.
bool build_position(const char *text, board *nb) {
  if (text == nullptr) return false;
  const size_t length = strnlen(text, FEN_LENGTH_LIMIT);
  if (length >= FEN_LENGTH_LIMIT) return false;

  char buf[FEN_LENGTH_LIMIT];
  std::memcpy(buf, text, length);
  buf[length] = '\0';
  const char *fields[FIELD_COUNT];
  if (!split_fields(buf, length, fields)) return false;

  *nb = board{};
  if (!set_position_fields(nb, fields[0], fields[1], fields[2], fields[3])) return false;

  long halfmoves;
  if (!read_number(fields[4], &halfmoves, nullptr) || halfmoves < 0) return false;
  // A clock past the fifty-move limit is kept as "draw may be claimed now".
  nb->moves_left_to_draw = static_cast<int8_t>(halfmoves >= 100 ? 0 : 100 - halfmoves);

  long fullmoves;
  if (!read_number(fields[5], &fullmoves, nullptr) || fullmoves < 1 || fullmoves > MAX_FULL_MOVE_NUMBER)
    return false;
  nb->move_number = static_cast<int32_t>(nb->color_to_move == WHITE ? 2 * fullmoves - 2 : 2 * fullmoves - 1);
  return true;
}

}  // namespace

bool set_position_fields(board *b, const char *placement, const char *side, const char *castling,
                         const char *passant_field) {
  if (!read_placement(placement, b)) return false;
  if (!piece_counts_ok(b)) return false;
  build_occupancies(b);
  b->color_to_move = static_cast<int8_t>(std::strcmp(side, "w") == 0 ? WHITE : BLACK);
  read_castling(castling, b);

  int passant;
  if (!read_passant(passant_field, &passant)) return false;
  b->passant = static_cast<int8_t>(trusted_passant(b, passant));

  b->depth_credit[WHITE] = 0;
  b->depth_credit[BLACK] = 0;

  // The side that just moved may not have left its king attacked.
  board other_side = *b;
  other_side.color_to_move = static_cast<int8_t>(1 - b->color_to_move);
  if (in_check(&other_side)) return false;

  b->hash_key = get_zobrist_key_for_board(b);
  b->pawn_hash_key = get_zobrist_pawn_key_for_board(b);
  count_material(b);
  return true;
}

bool try_set_fen_board(board *b, const char *text) {
  board nb;
  if (!build_position(text, &nb)) {
    report_illegal_position();
    return false;
  }
  *b = nb;
  non_reversible_move();
  new_position_on_board(b);
  return true;
}

void set_fen_board(board *b, const char *text) { try_set_fen_board(b, text); }
