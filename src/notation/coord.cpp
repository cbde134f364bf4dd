// Coordinate move notation: "e2e4", "e1g1", "a7a8q".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "log/log.h"
#include "notation/notation.h"

int move_errors_printed = 1;

// Writes a reader error to the info log and, unless the caller names the
// refused move in its own reply, to standard output.
static void report_move_error(const char *format, const char *text) {
  char line[64];
  std::snprintf(line, sizeof line, format, text);
  if (move_errors_printed) std::printf("%s\n", line);
  infolog(line);
}

int str2move(const char *text, const board *b, move *m) {
  // Steps 1 and 2: form only.
  size_t len = std::strlen(text);
  if (len != 4 && len != 5) return 0;
  for (int i = 0; i < 4; i += 2) {
    if (text[i] < 'a' || text[i] > 'h') return 0;
    if (text[i + 1] < '1' || text[i + 1] > '8') return 0;
  }

  // Step 3: the squares.
  int from = ('8' - text[1]) * 8 + (text[0] - 'a');
  int to = ('8' - text[3]) * 8 + (text[2] - 'a');
  m->from_square = square[from];
  m->to_square = square[to];

  // Step 4: the piece of the side to move on the origin. With none there the
  // piece stays -1, a code no generated move carries, so the legality test
  // refuses the move; nothing indexes a table with it.
  int color = b->color_to_move;
  int opponent = 1 - color;
  m->piece = -1;
  for (int kind = PAWN; kind <= KING; kind++) {
    if (b->pieces[color][kind] & m->from_square) {
      m->piece = kind;
      break;
    }
  }

  // Step 5: the type.
  m->type = (b->all_pieces[opponent] & m->to_square) ? CAPTURE : NORMAL_MOVE;
  if (m->piece == PAWN) {
    uint64_t occupied = b->all_pieces[WHITE] | b->all_pieces[BLACK];
    if ((attack.pawn[color][from] & m->to_square) && !(occupied & m->to_square))
      m->type = PASSANT | CAPTURE;
  } else if (m->piece == KING) {
    if ((color == WHITE && from == 60 && (to == 58 || to == 62)) ||
        (color == BLACK && from == 4 && (to == 2 || to == 6)))
      m->type = CASTLING_MOVE;
  }

  // Step 6: any move but a pawn's is complete.
  if (m->piece != PAWN) return 1;

  // Step 7: a pawn reaching the last rank needs its promotion letter.
  if (pawn_lastrow[color] & m->to_square) {
    if (len == 5) {
      switch (text[4]) {
        case 'q': m->type |= QUEEN_PROMOTION; return 1;
        case 'r': m->type |= ROOK_PROMOTION; return 1;
        case 'b': m->type |= BISHOP_PROMOTION; return 1;
        case 'n': m->type |= KNIGHT_PROMOTION; return 1;
        default:
          report_move_error("Error (invalid piece): %s", text);
          return 0;
      }
    }
    report_move_error("Error (invalid move format): %s", text);
    return 0;
  }

  // Step 8: any other pawn move; a fifth character is ignored.
  return 1;
}
