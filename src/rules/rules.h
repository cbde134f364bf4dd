// Move execution and game rules: copy-make of moves and null moves, legality
// of a given move, mate, stalemate and the draw rules.
#pragma once

#include <cstdint>

#include "board/board.h"

// Game-end codes.
constexpr int GAME_GOES_ON = 0;
constexpr int STALEMATE = 1;
constexpr int CHECKMATE = 2;
constexpr int FIFTY_MOVE_RULE = 3;
constexpr int INSUFFICIENT_MATERIAL = 4;
constexpr int REPETITION = 5;

// Copies *old into *nw and applies m there; only the low 8 bits of depth are
// used (capture and promotion credit). The move is only read, so it is
// taken by reference: a copy would have to wait for the caller's stores of
// its fields.
void makemove(const board *old, board *nw, const move &m, int depth);
void make_nullmove(const board *old, board *nw);

// The score of a draw.
constexpr int draw_score() { return 0; }

// 1 if m is legal in *b (an under-promotion is judged by its queen twin).
int legal_move(move m, const board *b);
// 1 when the side to move has at least one legal move.
int has_legal_move(const board *b);
// One of the game-end codes.
int game_ended(const board *b);

// The number of legal move sequences of depth plies from *b (1 at depth 0),
// each promotion counted once per piece it can become. The board is
// returned unchanged.
uint64_t perft(board *b, int depth);
