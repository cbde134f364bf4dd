// Engine driver and command interface: start-up, the command loop in
// console, protocol (xboard) and UCI mode, the opponent's and the engine's
// moves, the board and settings display, and the log files.
#pragma once

#include "board/board.h"
#include "log/log.h"
#include "rules/rules.h"

constexpr int HUMAN = 1;
constexpr int ENGINE = 2;

// The roles of the two colours, HUMAN or ENGINE; set by the commands.
extern int white;
extern int black;

// The game history (history.cpp): historik and hlistsize.
// Grows the game history *holder to room for new_size + 1 moves; returns
// new_size. A failed enlargement ends the program.
int change_list_size(move **holder, int new_size);
void move2history(board *b, const move *m);
// Prints the moves of the history from index first up to the board's
// move_number in coordinate notation ("1. e2e4 e7e5 2. g1f3"), then a line
// end; nothing at all when there is no move.
void print_history(const board *b, int first);

// The game line (game_line.cpp): the positions of the game since its last
// set-up, with takebacks and changes of side.
// Plays m as a move of the game: records it in the history, makes it on *b
// and keeps the repetition marks and the game's positions.
void make_game_move(board *b, const move &m);
// Makes color the side to move, keeping the key, the en-passant square and
// the repetition marks consistent; refused (0) when nothing changes or the
// new side to move could capture the king, 1 when the side was changed.
// Changing the side back before any move or set-up restores the position
// exactly as it was before the first change.
int set_side_to_move(board *b, int color);
// True when the two records hold the same position: pieces, castling,
// en-passant square, fifty-move count, move number, side to move and key.
bool same_position(const board &a, const board &b);
// The game's positions start over at *b (after a set-up): takebacks stop
// there. Every move of the game adds its position to them.
void start_game_line(const board *b);
// Takes back the last plies half-moves of the game: the position, the
// length of the history, the fifty-move count and the repetition marks
// return to what they were. Returns 0 and changes nothing when the game has
// fewer moves since its set-up (or *b is not the game's position).
int take_back(board *b, int plies);
// Sets game_end_announced and keeps it with the line's position *b, so that
// a takeback to an earlier position makes the game's end unannounced again.
void note_game_end(const board *b);

// The end of a game (game_end.cpp, result.cpp).
// 1 once the end of the current game has been announced and logged; the
// moves and engine moves that follow in the same game announce nothing
// more. Cleared when a game begins ("new", a set-up, "start").
extern int game_end_announced;
// The result line of a drawn game's end ("1/2-1/2 {Stalemate}" and the
// like), nullptr for a result that is no draw.
const char *draw_text(int result);
// Prints the result line of a game that ended with result (a game-end code)
// in the position *b, with its log lines; announces without claiming.
void announce_result(int result, const board *b);
// Announces and logs the game's end the first time it is reached.
void finish_game(int result, const board *b);
// Appends the line of a finished game to "log.result".
void resultlog(int result, int color_to_move, int white, int black);

// The moves of the game (opponent_move.cpp, engine_move.cpp).
int parsemove(const char *text, board *b, int *game_started);
void computer_make_move(board *b, int *game_started, int depth, int *use_book);

// Display (display.cpp).
void showsettings(const board *b, int white, int black, int game_started);
void showhelp();

// The command loop, until "quit", the end of input or a failed write of
// standard output.
void parse();
