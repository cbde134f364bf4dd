// The result log: one line per finished game.
#include <cstdio>

#include "driver/driver.h"
#include "log/log.h"
#include "rules/rules.h"

void resultlog(int result, int color_to_move, int white_role, int black_role) {
  char line[100];
  switch (result) {
    case CHECKMATE: {
      // The side to move is the mated side.
      bool engine_mated = (color_to_move == WHITE && white_role == ENGINE) ||
                          (color_to_move == BLACK && black_role == ENGINE);
      std::snprintf(line, sizeof line, engine_mated ? "%s lost." : "%s won.", "Korvalis");
      break;
    }
    case REPETITION:
      // This line ends with an empty one.
      std::snprintf(line, sizeof line, "%s\n", draw_text(result));
      break;
    case STALEMATE:
    case FIFTY_MOVE_RULE:
    case INSUFFICIENT_MATERIAL:
      std::snprintf(line, sizeof line, "%s", draw_text(result));
      break;
    default:
      return;
  }
  append_log("log.result", "%s\n", line);
}
