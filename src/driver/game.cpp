// The moves of a game: the game history, the opponent's moves and the
// engine's moves, with the game-end announcements that follow them.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "eval/eval.h"
#include "hash/hash.h"
#include "log/log.h"
#include "movegen/movegen.h"
#include "notation/book.h"
#include "notation/notation.h"
#include "rules/rules.h"
#include "search/search.h"
#include "time/timectrl.h"

int hlistsize = 100;
move *historik = nullptr;
// 1 once the current game's end has been announced and logged.
int game_end_announced = 0;

namespace {

// One position of the game, whether the repetition marks were cleared on
// reaching it (a set-up, an irreversible move or a change of side), and
// whether the game's end had been announced once it was reached.
struct game_position {
  board position;
  bool marks_cleared;
  bool end_announced;
};

// The positions of the game from its last set-up on, the current one last:
// takebacks return to them and the repetition marks are rebuilt from them.
std::vector<game_position> game_line;
// Set by a change of side and cleared by every move, set-up or takeback:
// switching the side back while it is set restores side_change_from.
bool side_change_pending = false;
// The current position as it was before the last change of side.
game_position side_change_from;
// The position that change of side produced.
board side_change_to;

// True when the line ends in the position *b, so that it describes the game
// that led there.
bool line_reaches(const board *b) {
  return !game_line.empty() && same_position(game_line.back().position, *b);
}

// The repetition marks as the moves of the line set them: cleared at the
// last position that cleared them, then every position from there on
// marked once, in the order of the game.
void rebuild_marks() {
  size_t first = game_line.size() - 1;
  while (first > 0 && !game_line[first].marks_cleared) first--;
  non_reversible_move();
  for (size_t i = first; i < game_line.size(); i++) new_position_on_board(&game_line[i].position);
}

// The game's end has been announced in the position *b; a takeback to an
// earlier position makes it unannounced again.
void note_game_end(const board *b) {
  game_end_announced = 1;
  if (line_reaches(b)) game_line.back().end_announced = true;
}

}  // namespace

bool same_position(const board &a, const board &b) {
  for (int c = 0; c < 2; c++) {
    for (int p = PAWN; p <= KING; p++)
      if (a.pieces[c][p] != b.pieces[c][p]) return false;
    if (a.castling[c] != b.castling[c]) return false;
  }
  return a.passant == b.passant && a.moves_left_to_draw == b.moves_left_to_draw &&
         a.move_number == b.move_number && a.color_to_move == b.color_to_move &&
         a.hash_key == b.hash_key;
}

void start_game_line(const board *b) {
  game_line.assign(1, game_position{*b, true, game_end_announced != 0});
  side_change_pending = false;
}

int take_back(board *b, int plies) {
  // Only a line that leads to the current position can be walked back, and
  // never past its first position.
  if (plies < 1 || !line_reaches(b) || game_line.size() <= static_cast<size_t>(plies)) return 0;
  game_line.resize(game_line.size() - static_cast<size_t>(plies));
  *b = game_line.back().position;
  game_end_announced = game_line.back().end_announced;
  side_change_pending = false;
  rebuild_marks();
  return 1;
}

int change_list_size(move **holder, int new_size) {
  void *grown = std::realloc(*holder, sizeof(move) * (static_cast<size_t>(new_size) + 1));
  if (grown == nullptr) {
    std::perror("Realloc failed");
    std::exit(1);
  }
  *holder = static_cast<move *>(grown);
  return new_size;
}

void move2history(board *b, const move *m) {
  // Step 1: keep at least 49 entries beyond the one written. After a set-up
  // with a large full-move number the history may have to grow several
  // steps before the entry at move_number exists.
  while (b->move_number >= hlistsize - 49) {
    infolog("Increasing size of game history.\n");
    hlistsize = change_list_size(&historik, hlistsize + 100);
  }
  // Step 2: write the move and count it.
  historik[b->move_number] = *m;
  b->move_number++;
}

// Keeps the repetition marks after a move of the game from *before to *b:
// an irreversible move forgets every earlier position, then the new one is
// marked. The new position joins the game line (which starts over at
// *before when it did not lead there).
static void mark_position_after(const board *before, const board *b, const move *m) {
  bool irreversible = !(m->type & NORMAL_MOVE) || m->piece == PAWN;
  if (irreversible) non_reversible_move();
  new_position_on_board(b);
  if (!line_reaches(before)) start_game_line(before);
  game_line.push_back(game_position{*b, irreversible, game_end_announced != 0});
  side_change_pending = false;
}

// The result line of a finished game, printed on standard output, with the
// log lines that go with it. The draw by repetition is only announced here;
// whether to claim it is the caller's decision.
static void announce_result(int result, const board *b) {
  char line[100];
  switch (result) {
    case CHECKMATE:
      std::snprintf(line, sizeof line, "%s",
                    b->color_to_move == BLACK ? "1-0 {White mates}" : "0-1 {Black mates}");
      std::printf("%s\n", line);
      if (mode == XBOARD_MODE) {
        char sent[120];
        std::snprintf(sent, sizeof sent, "output sent = %s", line);
        infolog(sent);
      }
      break;
    case STALEMATE:
      std::printf("1/2-1/2 {Stalemate}\n");
      if (mode == XBOARD_MODE) {
        infolog("output sent = 1/2-1/2 {Stalemate}");
        infolog("Stalemate");
      }
      break;
    case FIFTY_MOVE_RULE:
      std::printf("1/2-1/2 {50 move rule}\n");
      infolog("Draw according to the 50 move rule claimed");
      break;
    case REPETITION:
      std::printf("1/2-1/2 {Draw by repetition}\n");
      infolog("Draw according to the draw by repetition rule claimed");
      break;
    case INSUFFICIENT_MATERIAL:
      std::printf("1/2-1/2 {Insufficient material}\n");
      infolog("Draw because of insufficient material.");
      break;
    default:
      break;
  }
}

void make_game_move(board *b, const move &m) {
  const board before = *b;
  move2history(b, &m);
  board next;
  makemove(b, &next, m, 0);
  *b = next;
  mark_position_after(&before, b, &m);
}

// The end of the game, announced and written to "log.result" the first time
// it is reached; moves made after the end repeat neither.
static void finish_game(int result, const board *b) {
  if (game_end_announced) return;
  note_game_end(b);
  announce_result(result, b);
  resultlog(result, b->color_to_move, white, black);
}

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
  if (!from_book && !search_move(b, search_limits{.depth = depth}, &m)) return;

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

int set_side_to_move(board *b, int color) {
  if (b->color_to_move == color) return 0;
  // Step 1. Back to the side of the position before the last change, with
  // nothing played or set up since: that position returns exactly as it
  // was, its en-passant square, key and repetition marks included.
  if (side_change_pending && side_change_from.position.color_to_move == color &&
      same_position(*b, side_change_to) && line_reaches(b)) {
    *b = side_change_from.position;
    game_line.back() = side_change_from;
    side_change_pending = false;
    rebuild_marks();
    return 1;
  }
  // Step 2. A real change of side: a new position from which the game goes
  // on, without en-passant square and with the marks started over.
  board turned = *b;
  turned.color_to_move = static_cast<int8_t>(color);
  turned.hash_key ^= CHANGE_COLOR;
  // No pawn of the new side to move has just made a double step.
  turned.hash_key ^= zobrist_passant_key(turned.passant) ^ zobrist_passant_key(0);
  turned.passant = 0;
  piece_moves list[MAX_PIECE_MOVES];
  int count = 0;
  if (generate_moves(&turned, list, &count) == -1) return 0;
  if (!line_reaches(b)) start_game_line(b);
  side_change_from = game_line.back();
  side_change_to = turned;
  side_change_pending = true;
  game_line.back() = game_position{turned, true, game_end_announced != 0};
  *b = turned;
  non_reversible_move();
  new_position_on_board(b);
  return 1;
}

void print_history(const board *b, int first) {
  if (first < 0) first = 0;
  if (first >= b->move_number) return;
  char text[8];
  for (int i = first; i < b->move_number; i++) {
    const move &m = historik[i];
    if (i % 2 == 0)
      std::printf(i == first ? "%d. " : " %d. ", i / 2 + 1);
    else if (i == first)
      std::printf("%d... ", i / 2 + 1);
    else
      std::printf(" ");
    // A pawn's colour shows in its direction (a promotion needs it); for
    // other pieces the colour does not change the text.
    int color = (m.piece == PAWN && m.to_square > m.from_square) ? BLACK : WHITE;
    move2str(color, m, text);
    std::printf("%s", text);
  }
  std::printf("\n");
}
