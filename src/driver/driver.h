// Engine driver and command interface: start-up, the command loop in
// console and protocol mode, the opponent's and the engine's moves, the
// board and settings display, and the log files.
#pragma once

#include "board/board.h"

constexpr int CONSOLE_MODE = 0;
constexpr int XBOARD_MODE = 1;
constexpr int HUMAN = 1;
constexpr int ENGINE = 2;

extern int mode;
extern int white;
extern int black;
extern int post;
extern int hlistsize;
// The game history: room for hlistsize + 1 moves.
extern move *historik;

// Log files, each line appended and the file closed again.
void infolog(const char *text);
void resultlog(int result, int color_to_move, int white, int black);
void testsuitelog(const char *text);
int change_list_size(move **holder, int new_size);

// Display.
char getPieceLetter(int code);
void showboard(const board *b);
void showsettings(const board *b, int white, int black, int game_started);
void showhelp();

// Game history and moves.
void move2history(board *b, const move *m);
int parsemove(const char *text, board *b, int *game_started);
void computer_make_move(board *b, int *game_started, int depth, int *use_book);
// Makes color the side to move, keeping the key, the en-passant square and
// the repetition marks consistent; refused (0) when nothing changes or the
// new side to move could capture the king, 1 when the side was changed.
int set_side_to_move(board *b, int color);
// Prints the moves of the history from index first up to the board's
// move_number in coordinate notation ("1. e2e4 e7e5 2. g1f3"), then a line
// end; nothing at all when there is no move.
void print_history(const board *b, int first);

// The command loop.
void parse();
