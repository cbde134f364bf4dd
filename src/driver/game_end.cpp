// The end of a game: the result line on standard output and its log lines,
// announced once per game.
#include <cstdio>

#include "driver/driver.h"
#include "log/log.h"
#include "rules/rules.h"

// 1 once the current game's end has been announced and logged.
int game_end_announced = 0;

const char *draw_text(int result) {
  switch (result) {
    case STALEMATE:
      return "1/2-1/2 {Stalemate}";
    case FIFTY_MOVE_RULE:
      return "1/2-1/2 {50 move rule}";
    case REPETITION:
      return "1/2-1/2 {Draw by repetition}";
    case INSUFFICIENT_MATERIAL:
      return "1/2-1/2 {Insufficient material}";
    default:
      return nullptr;
  }
}

// The result line of a finished game, printed on standard output, with the
// log lines that go with it. The draw by repetition is only announced here;
// whether to claim it is the caller's decision.
void announce_result(int result, const board *b) {
  const char *line = result == CHECKMATE ? (b->color_to_move == BLACK ? "1-0 {White mates}" : "0-1 {Black mates}")
                                         : draw_text(result);
  if (line == nullptr) return;
  std::printf("%s\n", line);
  switch (result) {
    case CHECKMATE:
    case STALEMATE:
      if (mode == XBOARD_MODE) {
        char sent[120];
        std::snprintf(sent, sizeof sent, "output sent = %s", line);
        infolog(sent);
        if (result == STALEMATE) infolog("Stalemate");
      }
      break;
    case FIFTY_MOVE_RULE:
      infolog("Draw according to the 50 move rule claimed");
      break;
    case REPETITION:
      infolog("Draw according to the draw by repetition rule claimed");
      break;
    case INSUFFICIENT_MATERIAL:
      infolog("Draw because of insufficient material.");
      break;
    default:
      break;
  }
}

// The end of the game, announced and written to "log.result" the first time
// it is reached; moves made after the end repeat neither.
void finish_game(int result, const board *b) {
  if (game_end_announced) return;
  note_game_end(b);
  announce_result(result, b);
  resultlog(result, b->color_to_move, white, black);
}
