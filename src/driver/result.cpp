// The result log: one line per finished game.
#include <cstdio>

#include "driver/driver.h"
#include "log/log.h"
#include "rules/rules.h"

// Turns the result code of a finished game into a short text and appends it to log.result; the two
// roles count only for a checkmate, to tell which side the engine had.
void resultlog(int result, int color_to_move, int white_role, int black_role) {
  char line[100];
  switch (result) {
    case CHECKMATE: {
      // The side to move is the mated side.
      bool engine_mated = (color_to_move == WHITE && white_role == ENGINE) ||
                          (color_to_move == BLACK && black_role == ENGINE);
      // White mated with white_role ENGINE gives "Korvalis lost."; any other role there gives
      // "Korvalis won."
      std::snprintf(line, sizeof line, engine_mated ? "%s lost." : "%s won.", "Korvalis");
      break;
    }
    case STALEMATE:
      std::snprintf(line, sizeof line, "1/2-1/2 {Stalemate}");
      break;
    case FIFTY_MOVE_RULE:
      std::snprintf(line, sizeof line, "1/2-1/2 {50 move rule}");
      break;
    case INSUFFICIENT_MATERIAL:
      std::snprintf(line, sizeof line, "1/2-1/2 {Insufficient material}");
      break;
    case REPETITION:
      std::snprintf(line, sizeof line, "1/2-1/2 {Draw by repetition}\n");
      break;
    default:
      // Leaves before the append, since line is still uninitialised here.
      return;
  }
  append_log("log.result", "%s\n", line);
}
