// Move generation: pseudo-legal generators, move types, the staged move
// selectors of the search, and attack, defender and check tests.
#pragma once

#include <cstdint>

#include "board/board.h"

// One move-list entry: a piece's square and the destinations not yet handed
// out. Position setup refuses more than 16 pieces of a colour, so a list of
// 16 entries always has room.
struct piece_moves {
  uint64_t from_square;
  uint64_t targets;
  int piece;
};
constexpr int MAX_PIECE_MOVES = 16;

// The move and value of the last cutoff at one remaining depth.
struct killer_entry {
  uint64_t from_square;
  uint64_t to_square;
  int32_t value;
};

// Generators: destinations of one piece of the side to move on sq.
uint64_t generate_pawnmoves(const board *b, int sq);
uint64_t generate_knight_moves(const board *b, int sq);
uint64_t generate_horizontal_moves(const board *b, int sq);
uint64_t generate_vertical_moves(const board *b, int sq);
uint64_t generate_NEdiag_moves(const board *b, int sq);
uint64_t generate_NWdiag_moves(const board *b, int sq);
// Includes the castling destinations.
uint64_t generate_kingmoves(const board *b, int sq);

// Fills list (room for MAX_PIECE_MOVES) and *count; returns -1 when a piece
// of the side to move can capture the opponent's king, else 0.
int generate_moves(const board *b, piece_moves *list, int *count);
// The captures of generate_moves only: the same entries in the same order,
// each with its targets cut down to the opponent's pieces, and entries left
// without targets dropped; the same result. Enough wherever only captures
// are handed out (the quiescence selector).
int generate_captures(const board *b, piece_moves *list, int *count);

// Every move of a list as a record with its type (value 0), in list order
// and by ascending destination within an entry; promotions once, as queen
// promotions. Returns the number written; out needs room for MAX_MOVES.
int expand_moves(const board *b, const piece_moves *list, int count, move *out);
// More than any side can have: 15 queens of 27 destinations and a king.
constexpr int MAX_MOVES = 15 * 27 + 10;

// Move types of one (origin, piece, destination) triple; to is one bit.
int get_movetype(const board *b, int from, int piece, uint64_t to);
int get_pawnmove_movetype(const board *b, int from, uint64_t to);
int get_kingmove_movetype(const board *b, uint64_t to);
int get_othermove_movetype(const board *b, uint64_t to);

// Attack analysis.
uint64_t get_defending_squares(const board *b, int color);
int get_number_of_defenders(const board *b, int color, uint64_t target);
// 1 when the king of the side to move is attacked.
int in_check(const board *b);
// 1 when a piece of the side to move attacks the opponent's king: the
// position is illegal. The same answer as generate_moves's -1, for a node
// that needs to know before (or without) generating.
int king_capturable(const board *b);
// 1 when a piece of colour by attacks square sq with the occupancy as it
// stands (the square's own content does not matter).
int square_attacked(const board *b, int sq, int by);

// Staged selectors. Each keeps its progress in a stage counter owned by the
// caller, set to the first stage before the first call for a node (for the
// root: before each iteration); the counter only grows.

// The progress of a node selector (get_next_move, get_next_quiet_move):
// the stage counter, and where the stage's scan stands, at which the next
// call resumes. Zeroed before the first call for a node; only the
// selectors change it.
struct move_selection {
  int stage;  // a node_stage or quiescence_stage
  int entry;  // the list entry the scan resumes at
  int kind;   // in the capture stages, the victim kind it resumes at
};

// Stages of get_next_move, in the order they run.
enum node_stage : int {
  STAGE_REFUTATION_MOVE = 0,         // the refutation table's move
  STAGE_TRANSPOSITION_MOVE = 1,      // the transposition table's move
  STAGE_MORE_VALUABLE_CAPTURES = 2,  // captures of a more valuable piece
  STAGE_EQUAL_CAPTURES = 3,          // equal captures that the count favours
  STAGE_LESS_VALUABLE_CAPTURES = 4,  // captures of a less valuable piece that the count favours
  STAGE_THREATENED_PIECE = 5,        // one move for a piece attacked and not defended
  STAGE_KILLER_MOVE = 6,             // the killer of the remaining depth
  STAGE_REMAINING_EQUAL = 7,         // equal captures the count did not favour
  STAGE_QUIET_MOVES = 8,             // moves onto squares the opponent does not occupy
  STAGE_REMAINING_MOVES = 9,         // the rest, dropped near the leaves of deep iterations
  STAGE_NODE_DONE = 10,              // nothing left
};

// Stages of get_next_quiet_move, the quiescence search's selector (it
// hands out the captures that lead to a quiet position): the three capture
// stages of a node.
enum quiescence_stage : int {
  QUIESCENCE_STAGE_MORE_VALUABLE_CAPTURES = 0,
  QUIESCENCE_STAGE_EQUAL_CAPTURES = 1,
  QUIESCENCE_STAGE_LESS_VALUABLE_CAPTURES = 2,
  QUIESCENCE_STAGE_DONE = 3,
};

// Stages of get_next_root_move.
enum root_stage : int {
  ROOT_STAGE_MORE_VALUABLE_CAPTURES = 0,  // captures of a more valuable piece
  ROOT_STAGE_EQUAL_CAPTURES = 1,          // equal captures that the count favours
  ROOT_STAGE_LESS_VALUABLE_CAPTURES = 2,  // captures of a less valuable piece that the count favours
  ROOT_STAGE_THREATENED_PIECE = 3,        // a threatened piece to a square the opponent does not attack
  ROOT_STAGE_REMAINING_EQUAL = 4,         // equal captures without counting
  ROOT_STAGE_BEST_QUIET = 5,              // the best non-capture of the previous iteration
  ROOT_STAGE_BEST_REMAINING = 6,          // the best of everything left
  ROOT_STAGE_DONE = 7,                    // every move handed out
};

int get_next_move(const board *b, piece_moves *list, int count, int *ref_result, move *ref_move,
                  int *tt_result, move *tt_move, killer_entry *killer, move *out, move_selection *sel,
                  int iteration_depth, int depth);
// The move get_next_move would hand out next if called now with list, sel
// and killer, where that is known without counting attackers or reading
// the node's depths: within the stage of the more valuable captures, from
// the killer stage on through the quiet moves, and within the last stage.
// Fills out's squares and piece (not its type) and returns 1; 0 elsewhere
// or when no move is left there. Changes nothing: the search loads that
// child's table entries while the current child is searched.
int peek_next_move(const board *b, const piece_moves *list, int count, const move_selection *sel,
                   const killer_entry *killer, move *out);
int get_next_quiet_move(const board *b, piece_moves *list, int count, move *out, move_selection *sel);
int get_next_root_move(const board *b, move *root_list, int count, int *stage, int *searched);
