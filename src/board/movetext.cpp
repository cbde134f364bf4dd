// The coordinate text of a move ("e2e4", "e1g1", "a7a8q"): what the game,
// the protocol and the search reports print.
#include <cstdio>
#include <cstdlib>

#include "board/board.h"
#include "log/log.h"

void move2str(int color, move m, char *out) {
  // Step 1: the two squares.
  int from = get_first_bitpos(m.from_square);
  int to = get_first_bitpos(m.to_square);
  if (from < 0 || to < 0) {
    // A record without squares has no text; never index with -1.
    out[0] = '\0';
    return;
  }
  out[0] = static_cast<char>('a' + from % 8);
  out[1] = static_cast<char>('8' - from / 8);
  out[2] = static_cast<char>('a' + to % 8);
  out[3] = static_cast<char>('8' - to / 8);
  out[4] = '\0';

  // Step 2: the promotion letter.
  if (m.piece == PAWN && color >= WHITE && color <= BLACK && (pawn_lastrow[color] & m.to_square)) {
    if (m.type & QUEEN_PROMOTION)
      out[4] = 'q';
    else if (m.type & ROOK_PROMOTION)
      out[4] = 'r';
    else if (m.type & KNIGHT_PROMOTION)
      out[4] = 'n';
    else if (m.type & BISHOP_PROMOTION)
      out[4] = 'b';
    else {
      std::printf("ERROR, wrong kind of promotion!!!\n");
      infolog("ERROR, wrong kind of promotion!!!");
      std::exit(1);
    }
    out[5] = '\0';
  }
}
