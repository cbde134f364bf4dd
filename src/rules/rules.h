// Move execution and game rules: copy-make of moves and null moves, legality
// of a given move, mate, stalemate and the draw rules; position setup from
// FEN and the consistency check of a position record.
#pragma once

#include <cstdint>

#include "board/board.h"

// The game history, owned by the command loop and read by the opening book:
// room for hlistsize + 1 moves, the move of half-move i at historik[i]. It
// is the one record of the game's moves: takebacks replay them.
extern int hlistsize;
extern move *historik;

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
// The keys makemove and make_nullmove give the new position, computed
// without making the move, so that the search can load its table entries
// early. quiet_move_key reads m's squares and piece only and is exact for
// a move that captures nothing, promotes nothing and is no castling; for
// any other move it gives some other key.
uint64_t quiet_move_key(const board *b, const move &m);
// The same for a move given by its squares alone, as the tables store it:
// the piece and what it captures are read from the board. Exact for quiet
// moves and plain captures; for en passant, a promotion or a castling it
// gives some other key.
uint64_t move_key(const board *b, uint64_t from_square, uint64_t to_square);
uint64_t null_move_key(const board *b);

// 1 if m is legal in *b (an under-promotion is judged by its queen twin).
int legal_move(move m, const board *b);
// 1 when the side to move has at least one legal move.
int has_legal_move(const board *b);
// 1, with the move in *m, when the side to move has a legal move: the first
// in the order of the move generator.
int first_legal_move(const board *b, move *m);
// One of the game-end codes.
int game_ended(const board *b);

// The number of legal move sequences of depth plies from *b (1 at depth 0),
// each promotion counted once per piece it can become.
uint64_t perft(const board *b, int depth);

// Position setup. The keys and the check test of the set-up come from the
// hash and move-generation subsystems, so it lives above them.

// The four position fields shared by FEN and EPD (placement, side to move,
// castling rights, en-passant square) into *b, which the caller has
// cleared: pieces, occupancies, side to move, castling (rights without
// king or rook at home dropped), en passant (kept only where a pawn can just
// have passed), depth credit, keys and material. The clock fields are the
// caller's. False when a field breaks a rule or the side not to move stands
// in check; *b is then partly written.
bool set_position_fields(board *b, const char *placement, const char *side, const char *castling,
                         const char *passant);

// Position setup from a FEN text. On any error prints the error line and
// leaves the record exactly as it was; the result tells whether the text
// was taken.
bool try_set_fen_board(board *b, const char *text);
// The same, for callers that do not need to know.
void set_fen_board(board *b, const char *text);

// Full consistency check of a record (disjoint sets, unions, rotated sets,
// material, keys recomputed from scratch where they can be). Used by tests
// and asserted after each make in the checked build.
bool board_ok(const board *b);
// The first inconsistency board_ok finds, as a short text; nullptr when
// there is none.
const char *board_fault(const board *b);
