// The board diagram on standard output; nothing changes state.
#include <cstdio>

#include "board/board.h"

namespace {

constexpr int EMPTY_SQUARE = 7;

}  // namespace

char getPieceLetter(int code) {
  switch (code) {
    case PAWN: return 'p';
    case KNIGHT: return 'N';
    case BISHOP: return 'B';
    case ROOK: return 'R';
    case QUEEN: return 'Q';
    case KING: return 'K';
    case EMPTY_SQUARE: return ' ';
    default: return '?';
  }
}

void showboard(const board *b) {
  // Step 1: the piece kind standing on each square, 7 where it is empty.
  int kinds[64];
  for (int &k : kinds) k = EMPTY_SQUARE;
  for (int color = WHITE; color <= BLACK; color++)
    for (int kind = PAWN; kind <= KING; kind++) {
      uint64_t set = b->pieces[color][kind];
      while (set) {
        int s = get_first_bitpos(set);
        kinds[s] = kind;
        set &= ~square[s];
      }
    }

  // Steps 2-4: the frame, one line per rank from 8 down to 1, White's
  // pieces in reverse video.
  std::printf("  ---------------------------------\n");
  for (int row = 0; row < 8; row++) {
    std::printf("%d ", 8 - row);
    for (int file = 0; file < 8; file++) {
      const int s = row * 8 + file;
      std::printf("|");
      if (kinds[s] <= KING && (b->pieces[WHITE][kinds[s]] & square[s])) std::printf("\x1b[7m");
      std::printf(" %c ", getPieceLetter(kinds[s]));
      std::printf("\x1b[0m");
    }
    std::printf("|\n");
    if (row < 7) std::printf("  |---+---+---+---+---+---+---+---|\n");
  }
  std::printf("  ---------------------------------\n");
  std::printf("    A   B   C   D   E   F   G   H\n");
}

