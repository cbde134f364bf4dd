// The console's views: the board diagram, the settings and the help text.
// Everything goes to standard output; nothing changes state.
#include <cstdio>

#include "driver/driver.h"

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

void showsettings(const board *b, int white_role, int black_role, int game_started) {
  std::printf("White     : %s\n", white_role == ENGINE ? "engine" : "human");
  std::printf("Black   : %s\n", black_role == ENGINE ? "engine" : "human");
  std::printf("Whose turn: %s\n", b->color_to_move == WHITE ? "white" : "black");
  if (game_started == 0) std::printf("\nGame not started.\n");
}

void showhelp() {
  // Each command is padded to 26 characters; a trailing "\n" in the meaning
  // adds the empty line after that entry.
  static const char *const entries[][2] = {
      {"show", "Draw the board"},
      {"start", "Start a new game"},
      {"hist", "Show move history"},
      {"set", "Show settings"},
      {"testsuite filename.epd", "Play a testsuite"},
      {"play [-d depth] [-t time]", "Let the engine play a move from the current position"},
      {"setboard FEN", "Set up a position according to a FEN string."},
      {"enginewhite", "Computer plays white"},
      {"humanwhite", "Human plays white (default)"},
      {"engineblack", "Computer plays black (default)"},
      {"humanblack", "Human plays black"},
      {"xboard", "Enter xboard mode\n"},
      {"?", "Show help"},
      {"help", "Show help"},
      {"quit", "Quit the program\n"},
  };
  std::printf("\nCommand:                 Meaning:\n\n");
  for (const auto &e : entries) std::printf("%-26s%s\n", e[0], e[1]);
  std::printf("If you make a move, it should be written in the form\n");
  std::printf("e2e4 for normal moves, and a7a8[q|r|b|n] for pawn promotions.\n");
}
