// The console's views: the settings and the help text (the board diagram
// is the board's own, in board/display.cpp).
// Everything goes to standard output; nothing changes state.
#include <cstdio>

#include "driver/driver.h"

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
