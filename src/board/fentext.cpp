// The FEN text of a position, the inverse of the setup: what tools print and
// tests compare.
#include <cstdio>

#include "board/board.h"

void board2fen(const board *b, char out[FEN_TEXT_SIZE]) {
  static const char letters[2][7] = {"PNBRQK", "pnbrqk"};
  char *text = out;
  int n = 0;
  // Placement, rank 8 first; a run of empty squares is one digit.
  for (int row = 0; row < 8; row++) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      const uint64_t at = square[row * 8 + file];
      char letter = 0;
      for (int c = WHITE; c <= BLACK && !letter; c++)
        for (int kind = PAWN; kind <= KING && !letter; kind++)
          if (b->pieces[c][kind] & at) letter = letters[c][kind];
      if (!letter) {
        empty++;
        continue;
      }
      if (empty) text[n++] = static_cast<char>('0' + empty);
      empty = 0;
      text[n++] = letter;
    }
    if (empty) text[n++] = static_cast<char>('0' + empty);
    if (row < 7) text[n++] = '/';
  }
  text[n++] = ' ';
  text[n++] = b->color_to_move == WHITE ? 'w' : 'b';
  text[n++] = ' ';
  const int rights = n;
  if (b->castling[WHITE] & KING_SIDE) text[n++] = 'K';
  if (b->castling[WHITE] & QUEEN_SIDE) text[n++] = 'Q';
  if (b->castling[BLACK] & KING_SIDE) text[n++] = 'k';
  if (b->castling[BLACK] & QUEEN_SIDE) text[n++] = 'q';
  if (n == rights) text[n++] = '-';
  text[n++] = ' ';
  if (b->passant == 0) {
    text[n++] = '-';
  } else {
    text[n++] = static_cast<char>('a' + b->passant % 8);
    text[n++] = static_cast<char>('8' - b->passant / 8);
  }
  // The clocks: the half-move clock counts up to the fifty-move limit, and
  // move_number counts plies from 0 (white's first move of move 1). The
  // fields above take at most 81 characters.
  const int halfmoves = 100 - b->moves_left_to_draw;
  std::snprintf(text + n, static_cast<size_t>(FEN_TEXT_SIZE - n), " %d %ld", halfmoves < 0 ? 0 : halfmoves,
                static_cast<long>(b->move_number) / 2 + 1);
}
