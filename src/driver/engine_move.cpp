// The engine's move: from the book or the search, made on the game,
// printed and logged, and the game's end announced when it comes.
#include <cstdio>

#include "driver/driver.h"
#include "log/log.h"
#include "movegen/movegen.h"
#include "notation/book.h"
#include "notation/notation.h"
#include "rules/rules.h"
#include "search/search.h"
#include "time/timectrl.h"

void computer_make_move(board *b, int *game_started, int depth, int *use_book) {
  // Step 1: no move to play (mate or stalemate on the board): instead of
  // searching a position without moves, say so unless the game's end has
  // been announced already. Nothing is logged: the game was logged when it
  // ended, or was set up already finished.
  if (!has_legal_move(b)) {
    int result = in_check(b) ? CHECKMATE : STALEMATE;
    if (mode == CONSOLE_MODE) *game_started = 0;
    if (!game_end_announced) announce_result(result, b);
    note_game_end(b);
    return;
  }

  // Steps 2 and 3: the book while it has moves, otherwise the search.
  move m{};
  int from_book = 0;
  if (*use_book) from_book = bookmove(use_book, b, &m);
  // A command that came while thinking abandons the search: no move is
  // made; the command is handled next.
  if (!from_book && !search_move(&main_search, b, search_limits{.depth = depth}, &m)) return;

  // Steps 4 to 8: record, make, mark.
  char text[8];
  move2str(b->color_to_move, m, text);
  const int engine_color = b->color_to_move;
  make_game_move(b, m);

  // Step 9: announce in the form of the mode.
  if (mode == XBOARD_MODE) {
    std::printf("move %s\n", text);
  } else {
    showboard(b);
    showtime(engine_color);
  }

  // Step 10: log the engine's move.
  char line[100];
  std::snprintf(line, sizeof line, "engine's move: move %s", text);
  infolog(line);

  // Step 11: after its own move the engine claims every draw.
  int result = game_ended(b);
  if (result != GAME_GOES_ON) {
    if (mode == CONSOLE_MODE) *game_started = 0;
    finish_game(result, b);
  }
}
