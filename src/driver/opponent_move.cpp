// The opponent's move: read, checked, made on the game, and the game's end
// announced when it comes.
#include <cstdio>
#include <string>

#include "driver/driver.h"
#include "eval/eval.h"
#include "log/log.h"
#include "notation/notation.h"
#include "rules/rules.h"
#include "time/timectrl.h"

int parsemove(const char *text, board *b, int *game_started) {
  // Step 1: the text must be a move.
  move m{};
  if (!str2move(text, b, &m)) {
    if (mode == XBOARD_MODE)
      std::printf("Error (unknown command): %s\n", text);
    else
      std::printf("Command could not be interpreted. Press '?' for help.\n");
    return 0;
  }

  // Step 2: at the console moves need a running game; in protocol mode a
  // move without one is the force state's move, recorded and not answered.
  if (mode == CONSOLE_MODE && *game_started == 0) {
    std::printf("Illegal move (No game started): %s\n", text);
    return 0;
  }

  // Step 3: log the opponent's move.
  std::string logged = "Opponent's move: ";
  logged += text;
  infolog(logged.c_str());

  // Step 4: in both modes only a legal move is made.
  if (!legal_move(m, b)) {
    std::string refused = "Illegal move: ";
    refused += text;
    std::printf("%s\n", refused.c_str());
    infolog(refused.c_str());
    return 0;
  }

  // Steps 5 to 8: record, make, mark.
  make_game_move(b, m);

  // Step 9: the side now to move is the one the engine plays next.
  if (mode == CONSOLE_MODE) {
    showboard(b);
    showtime(b->color_to_move);
  }

  // Step 10: announce a finished game.
  int result = game_ended(b);
  if (result == REPETITION) {
    // Claimed when the side the engine plays next stands worse than a draw.
    if (eval(b->color_to_move, b) < draw_score()) {
      *game_started = 0;
      finish_game(REPETITION, b);
    }
  } else if (result != GAME_GOES_ON) {
    *game_started = 0;
    finish_game(result, b);
  }

  // Step 11: whether the game goes on.
  return *game_started;
}
