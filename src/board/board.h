// Board representation: the position and move records, their codes, the
// score scale, the precomputed square, rotation, attack and mask tables
// with the start-up driver that fills them, the bit primitives, and the
// texts of moves and positions (coordinate text, the diagram, FEN text
// out). Position setup from FEN needs the keys and the check test, so it
// lives in rules/.
#pragma once

#include <cstdint>

// Colours.
constexpr int WHITE = 0;
constexpr int BLACK = 1;

// Piece kinds.
constexpr int PAWN = 0;
constexpr int KNIGHT = 1;
constexpr int BISHOP = 2;
constexpr int ROOK = 3;
constexpr int QUEEN = 4;
constexpr int KING = 5;

// Castling byte bits.
constexpr int QUEEN_SIDE = 1;
constexpr int KING_SIDE = 2;
constexpr int HAS_CASTLED = 4;

// Move type bits.
constexpr int NORMAL_MOVE = 1;
constexpr int CAPTURE = 2;
constexpr int CASTLING_MOVE = 4;
constexpr int PASSANT = 8;
constexpr int QUEEN_PROMOTION = 16;
constexpr int ROOK_PROMOTION = 32;
constexpr int BISHOP_PROMOTION = 64;
constexpr int KNIGHT_PROMOTION = 128;
constexpr int PROMOTION_MASK = 0xF0;

// The position record. Flat and pointer-free: the search copies it at every
// node, so nothing beyond these fields belongs here.
struct board {
  uint64_t pieces[2][6];
  uint64_t all_pieces[2];
  uint64_t rot90_pieces[2];
  uint64_t rotNE_pieces[2];
  uint64_t rotNW_pieces[2];
  int8_t castling[2];
  int8_t passant;
  int8_t depth_credit[2];
  int8_t moves_left_to_draw;
  int32_t move_number;
  int8_t color_to_move;
  uint64_t hash_key;
  uint64_t pawn_hash_key;
  int32_t material[2];
  int32_t pawn_material[2];
};

// The move record.
struct move {
  uint64_t from_square;
  uint64_t to_square;
  int32_t piece;
  int32_t type;
  int32_t value;
};

// Piece values: the source of pieceval and of every sum of material.
constexpr int PAWN_VALUE = 100;
constexpr int KNIGHT_VALUE = 300;
constexpr int BISHOP_VALUE = 300;
constexpr int ROOK_VALUE = 500;
constexpr int QUEEN_VALUE = 900;
constexpr int KING_VALUE = 10000;

extern int pieceval[6];           // the piece values by kind, PAWN to KING
extern int promotion_piece[129];  // the kind a promotion bit of a move type creates

// The score scale, shared by the game rules, the tables, the search and
// the reports, so it lies below them all. Every value is from the point of
// view of the colour to move at the root of the search.

// The score of a draw, used by the game rules, the draw decisions, the hash
// probes and the search.
constexpr int draw_score() { return 0; }
// The bound of every search value: a full window is (-INFINITE_SCORE,
// INFINITE_SCORE).
constexpr int INFINITE_SCORE = 1000000;
// The side to move mated at remaining depth d: the mating side's value is
// mate_value(d), the mated side's -mate_value(d). A mate nearer the root,
// with more depth remaining, lies further from zero, so the quickest mate
// and the longest resistance are preferred.
constexpr int MATE_SCORE = INFINITE_SCORE - 101;
constexpr int mate_value(int depth) { return MATE_SCORE + depth; }
// Values beyond +-MATE_LIMIT are mate scores; the tables keep them as
// bounds at +-(MATE_LIMIT + 1).
constexpr int MATE_LIMIT = 999849;
static_assert(mate_value(1) > MATE_LIMIT, "every mate lies beyond MATE_LIMIT");
constexpr bool is_mate_score(int value) { return value > MATE_LIMIT || value < -MATE_LIMIT; }
// The plies from the root to the mate that a value from an iteration of
// depth iteration_depth announces: the iteration depth less the remaining
// depth the value carries. A table's mate bound carries none: the
// iteration depth.
constexpr int plies_to_mate(int value, int iteration_depth) {
  const int remaining = (value < 0 ? -value : value) - MATE_SCORE;
  return remaining >= 0 ? iteration_depth - remaining : iteration_depth;
}

// Square masks and 16-bit lookup tables.
extern uint64_t square[64];             // square i alone
extern uint64_t lower[64];              // the squares with an index below i
extern uint64_t higher[64];             // the squares with an index above i
extern int bits_in_16bits[65536];       // set bits of a 16-bit value
extern int first_bit_in_16bits[65536];  // lowest set bit of a 16-bit value, -1 for 0
extern int last_bit_in_16bits[65536];   // highest set bit of a 16-bit value, -1 for 0

// Rotated square orders and diagonal tables.
extern int rotate0to90[64];    // a square's bit in the file-by-file order
extern int rotate90to0[64];    // the square of a bit of the file-by-file order
extern int rotate0toNE[64];    // a square's bit in the order of the NE diagonals
extern int rotateNEto0[64];    // the square of a bit of the NE-diagonal order
extern int rotate0toNW[64];    // a square's bit in the order of the NW diagonals
extern int rotateNWto0[64];    // the square of a bit of the NW-diagonal order
extern int diagNE_length[64];  // squares on the NE diagonal through a square
extern int diagNE_start[64];   // the lower-left end of that diagonal
extern int diagNW_length[64];  // squares on the NW diagonal through a square
extern int diagNW_start[64];   // the lower-right end of that diagonal
extern int ones[9];            // ones[n]: the n lowest bits

// Derived from the tables above for the hot paths, one read instead of two
// or three dependent ones. occupancy_bits[s] holds square s's bit in the
// plain order and in the three rotated orders: square[s],
// square[rotate0to90[s]], square[rotate0toNE[s]], square[rotate0toNW[s]].
struct square_bits {
  uint64_t plain;
  uint64_t rot90;
  uint64_t rotNE;
  uint64_t rotNW;
};
extern square_bits occupancy_bits[64];  // by square
// diagonal_index[s]: the shift and mask that take the pattern of s's NE and
// NW diagonals out of the rotated occupancies: rotate0toNE[diagNE_start[s]],
// ones[diagNE_length[s]], and the same for NW.
struct diagonal_pattern {
  uint8_t ne_shift;
  uint8_t ne_mask;
  uint8_t nw_shift;
  uint8_t nw_mask;
};
extern diagonal_pattern diagonal_index[64];  // by square

// Attack tables: sliding attacks by occupancy pattern and the fixed attacks.
struct attack_tables {
  uint64_t pawn[2][64];
  uint64_t hslider[64][256];
  uint64_t vslider[64][256];
  uint64_t sliderNE[64][256];
  uint64_t sliderNW[64][256];
  uint64_t knight[64];
  uint64_t king[64];
};
extern attack_tables attack;  // filled once at start-up
// defense[c][s]: the squares from which a pawn of colour c attacks s.
extern uint64_t defense[2][64];

// Pawn, file and distance tables.
extern uint64_t col_bitboard[8];              // the squares of a file
extern uint64_t adj_cols[8];                  // a file and its neighbours
extern uint64_t left_col[8];                  // the file to the left, empty for file a
extern uint64_t right_col[8];                 // the file to the right, empty for file h
extern int row_nbr[64];                       // rank - 1 of a square
extern uint64_t pawn_start[2];                // the pawns' start rank by colour
extern uint64_t pawn_lastrow[2];              // the promotion rank by colour
extern uint64_t pawn_passantrow[2];           // the rank a double step ends on, by colour
extern uint64_t white_squares;                // the light squares
extern uint64_t black_squares;                // the dark squares
extern int dist_to_square[64][64];            // king distance between two squares
extern int dist_to_corn[64];                  // rank and file steps to the nearest corner
extern int dist_to_side[64];                  // distance to the nearest edge
extern int connected_bits[256];               // pairs of neighbouring files in a file mask
extern uint64_t possible_pawn_attack[2][64];  // where a pawn could advance from to attack a square

// Bit primitives. Counting adds the 16-bit table entries of the four
// pieces of the set (or is one instruction where the build targets a
// processor with popcount; the portable build would otherwise call a
// library routine). The scans give what the 16-bit tables give, through
// the bit-scan instructions that every x86-64 processor has.
inline int bitcount(uint64_t b) {
#ifdef __POPCNT__
  return __builtin_popcountll(b);
#else
  return bits_in_16bits[b & 0xffff] + bits_in_16bits[(b >> 16) & 0xffff] +
         bits_in_16bits[(b >> 32) & 0xffff] + bits_in_16bits[b >> 48];
#endif
}

inline int get_first_bitpos(uint64_t b) { return b ? __builtin_ctzll(b) : -1; }

inline int get_last_bitpos(uint64_t b) { return b ? 63 - __builtin_clzll(b) : -1; }

// The material of colour c counted from its pieces: what the record keeps
// in material[c] (knights, bishops, rooks, queens and the king) and in
// pawn_material[c].
inline int32_t count_piece_material(const board *b, int c) {
  const uint64_t *p = b->pieces[c];
  return KNIGHT_VALUE * bitcount(p[KNIGHT]) + BISHOP_VALUE * bitcount(p[BISHOP]) + ROOK_VALUE * bitcount(p[ROOK]) +
         QUEEN_VALUE * bitcount(p[QUEEN]) + KING_VALUE * bitcount(p[KING]);
}

inline int32_t count_pawn_material(const board *b, int c) { return PAWN_VALUE * bitcount(b->pieces[c][PAWN]); }

// Sliding attacks of a piece on sq: one shift, one mask and one table read
// per line, first blocker of either colour included, own pieces not removed.
// The rank's byte starts at bit 8 × row, the file's byte in the rotated
// order at bit 8 × file (rotate0to90[sq] with its low three bits cleared).
inline uint64_t rank_attacks(const board *b, int sq) {
  uint64_t occ = b->all_pieces[WHITE] | b->all_pieces[BLACK];
  return attack.hslider[sq][(occ >> (sq & 56)) & 255];
}

inline uint64_t file_attacks(const board *b, int sq) {
  uint64_t occ = b->rot90_pieces[WHITE] | b->rot90_pieces[BLACK];
  return attack.vslider[sq][(occ >> ((sq & 7) << 3)) & 255];
}

inline uint64_t diagNE_attacks(const board *b, int sq) {
  uint64_t occ = b->rotNE_pieces[WHITE] | b->rotNE_pieces[BLACK];
  const diagonal_pattern d = diagonal_index[sq];
  return attack.sliderNE[sq][(occ >> d.ne_shift) & d.ne_mask];
}

inline uint64_t diagNW_attacks(const board *b, int sq) {
  uint64_t occ = b->rotNW_pieces[WHITE] | b->rotNW_pieces[BLACK];
  const diagonal_pattern d = diagonal_index[sq];
  return attack.sliderNW[sq][(occ >> d.nw_shift) & d.nw_mask];
}

// Fills every precomputed table above, once at start-up, each table by its
// own set_ function in the order their dependencies need.
void set_bitboards();


// Writes the coordinate text of m for the side color into out (room for
// six characters): "e2e4", "e1g1", "a7a8q"; empty for a record without
// squares.
void move2str(int color, move m, char *out);

// The display letter of a piece kind ('p' for a pawn, ' ' for code 7, an
// empty square).
char getPieceLetter(int code);
// Prints the board diagram: White's pieces in reverse video.
void showboard(const board *b);

// Room for any FEN text board2fen writes, its closing zero included.
constexpr int FEN_TEXT_SIZE = 100;
// The position as a FEN text of six fields, which set_fen_board reads back
// into the same position. FEN has no room for the HAS_CASTLED mark and the
// depth credits; they are not written.
void board2fen(const board *b, char out[FEN_TEXT_SIZE]);
