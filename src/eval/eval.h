// Evaluation: the static value of a position.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "hash/hash.h"

// Endgame classes set by the search preparation.
constexpr int NO_ENDGAME = 0;
constexpr int KRK = 1;
constexpr int KQK = 2;
constexpr int UNKNOWN_ENDGAME = 3;

// Material bounds of the evaluation, as sums of piece values; a side's
// material counts its king.
// An endgame: both sides' pieces together worth at most two queens ...
constexpr int ENDGAME_MATERIAL_BOTH = 2 * KING_VALUE + 2 * QUEEN_VALUE;
// ... or one side's worth at most a rook.
constexpr int ENDGAME_MATERIAL_ONE = KING_VALUE + ROOK_VALUE;
// A side with nothing but its king.
constexpr int BARE_KING_MATERIAL = KING_VALUE;
// A side open to the mating drive: at most one minor piece ...
constexpr int WEAK_SIDE_MATERIAL = KING_VALUE + KNIGHT_VALUE;
// ... and at most two pawns.
constexpr int WEAK_SIDE_PAWN_MATERIAL = 2 * PAWN_VALUE;
// While the opponent keeps pieces worth two rooks and three minor pieces,
// the king keeps to its early table.
constexpr int KING_EARLY_MATERIAL = KING_VALUE + 2 * ROOK_VALUE + 3 * KNIGHT_VALUE;

// Set by the search preparation from the root of the last search.
extern int endgame;                // the endgame class
extern int presearch_pieceval[2];  // each colour's material at the root
extern int presearch_pawnval[2];   // each colour's pawn material at the root

// Square tables of the piece placement.
extern const int knight_reach[64];      // knight moves from a square on an empty board
extern const int bishop_reach[64];      // squares a bishop attacks from a square on an empty board
extern const int queen_reach[64];       // squares a queen attacks from a square on an empty board
extern const int king_reach_early[64];  // the king's shelter while the opponent has much material
extern const int king_reach_late[64];   // king moves from a square on an empty board

// Value of *b for color: that colour's sum minus the other's. The pawn
// structure is looked up and left in the scratch of the calling search
// thread; the second form, for a single evaluation outside a search, uses a
// fresh scratch of its own.
int eval(int color, const board *b, pawn_scratch *pawns);
inline int eval(int color, const board *b) {
  pawn_scratch pawns;
  return eval(color, b, &pawns);
}
void eval_pawn_structure(const board *b, pawn_scratch *pawns, int *white_score, int *black_score);
void eval_piece_placement(const board *b, const pawn_scratch *pawns, int *white_score, int *black_score);

// The pawn analysis itself, without the pawn table: fills every field of
// *record but the key from the two pawn sets.
void analyse_pawn_structure(uint64_t white_pawns, uint64_t black_pawns, pawn_entry *record);

// Root preparation the evaluation depends on: the root material
// (presearch_pieceval, presearch_pawnval) and the endgame classification.
// Returns the class's line ("KRK-endgame", "KQK-endgame",
// "UNKNOWN_ENDGAME"), nullptr for NO_ENDGAME. Run by the search before
// every search, which reports the line.
const char *prepare_evaluation(const board *b);
// Gives the evaluation the root values of a fresh start (no endgame class,
// no root material, so no trade terms), as a new game begins: an
// evaluation outside a search then never reads another game's last search.
void reset_root_evaluation();
// 1 when either side has at most one knight, bishop, rook or queen: null
// moves are then unsafe.
int zugswang_for(const board *b);

// The terms of eval, per colour, for the developer tool.
struct eval_terms {
  int material[2];
  int trade[2];
  int depth_credit[2];
  int castling[2];
  int pawn_structure[2];
  int piece_placement[2];
  int endgame[2];
};
// Fills *t and returns the same value as eval(color, b).
int eval_breakdown(int color, const board *b, eval_terms *t);
