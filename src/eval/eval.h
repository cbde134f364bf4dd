// Evaluation: the static value of a position.
#pragma once

#include "board/board.h"

// Endgame classes set by the search preparation.
constexpr int NO_ENDGAME = 0;
constexpr int KRK = 1;
constexpr int KQK = 2;
constexpr int UNKNOWN_ENDGAME = 3;

extern int endgame;
extern int presearch_pieceval[2];
extern int presearch_pawnval[2];

// Square tables.
extern const int knight_reach[64];
extern const int bishop_reach[64];
extern const int queen_reach[64];
extern const int king_reach_early[64];
extern const int king_reach_late[64];

// Value of *b for color: that colour's sum minus the other's.
int eval(int color, const board *b);
void eval_pawn_structure(const board *b, int *white_score, int *black_score);
void eval_piece_placement(const board *b, int *white_score, int *black_score);
