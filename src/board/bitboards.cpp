// The precomputed tables of the board representation and the start-up
// driver that fills them. Every table is filled once by its own set_
// function; set_bitboards runs them in dependency order. Nothing here is
// computed at search time.
#include <cstdlib>

#include "board/board.h"

int pieceval[6];
int promotion_piece[129];

uint64_t square[64];
uint64_t lower[64];
uint64_t higher[64];
int bits_in_16bits[65536];
int first_bit_in_16bits[65536];
int last_bit_in_16bits[65536];

int rotate0to90[64];
int rotate90to0[64];
int rotate0toNE[64];
int rotateNEto0[64];
int rotate0toNW[64];
int rotateNWto0[64];
int diagNE_length[64];
int diagNE_start[64];
int diagNW_length[64];
int diagNW_start[64];
int ones[9];
alignas(64) square_bits occupancy_bits[64];
alignas(64) diagonal_pattern diagonal_index[64];

attack_tables attack;
uint64_t defense[2][64];

uint64_t col_bitboard[8];
uint64_t adj_cols[8];
uint64_t left_col[8];
uint64_t right_col[8];
int row_nbr[64];
uint64_t pawn_start[2];
uint64_t pawn_lastrow[2];
uint64_t pawn_passantrow[2];
uint64_t white_squares;
uint64_t black_squares;
int dist_to_square[64][64];
int dist_to_corn[64];
int dist_to_side[64];
int connected_bits[256];
uint64_t possible_pawn_attack[2][64];

namespace {

inline int row_of(int sq) { return sq >> 3; }
inline int file_of(int sq) { return sq & 7; }
inline int square_at(int row, int file) { return row * 8 + file; }
inline bool on_board(int row, int file) { return row >= 0 && row < 8 && file >= 0 && file < 8; }
inline int min2(int a, int b) { return a < b ? a : b; }
inline int max2(int a, int b) { return a > b ? a : b; }

// First bit of diagonal number n (0..14) in the rotated diagonal orders:
// the diagonals have 1, 2, ... 8, 7, ... 1 squares laid end to end.
inline int diagonal_base(int n) { return n <= 7 ? n * (n + 1) / 2 : 64 - (15 - n) * (16 - n) / 2; }

// Number of a square's NE diagonal (row + file) and NW diagonal (7 + row - file).
inline int ne_number(int sq) { return row_of(sq) + file_of(sq); }
inline int nw_number(int sq) { return 7 + row_of(sq) - file_of(sq); }

// Rank-of-the-board row (rank 8 is row 0) as a full 8-square set.
inline uint64_t row_set(int row) { return uint64_t{0xff} << (8 * row); }

// Sliding attacks along a line of n squares (line[0..n-1] in pattern-bit
// order) for the piece at position k and occupancy pattern p: walk away
// from k in both directions, stopping after the first occupied square.
uint64_t line_attacks(const int *line, int n, int k, int p) {
  uint64_t set = 0;
  for (int j = k + 1; j < n; j++) {
    set |= square[line[j]];
    if (p & (1 << j)) break;
  }
  for (int j = k - 1; j >= 0; j--) {
    set |= square[line[j]];
    if (p & (1 << j)) break;
  }
  return set;
}

// Fixed attacks from a list of (row, file) steps, clipped at the edges.
uint64_t step_targets(int sq, const int (*steps)[2], int count) {
  uint64_t set = 0;
  for (int i = 0; i < count; i++) {
    int r = row_of(sq) + steps[i][0];
    int f = file_of(sq) + steps[i][1];
    if (on_board(r, f)) set |= square[square_at(r, f)];
  }
  return set;
}

// ---- single squares and the 16-bit lookups ----

void set_square() {
  for (int i = 0; i < 64; i++) square[i] = uint64_t{1} << i;
}

void set_lower() {
  for (int i = 0; i < 64; i++) lower[i] = square[i] - 1;
}

void set_higher() {
  for (int i = 0; i < 64; i++) higher[i] = ~lower[i] & ~square[i];
}

// The three 16-bit tables are built from the entry of i >> 1, so each
// costs one pass over 65536 entries.
void set_bits_in_16bits() {
  bits_in_16bits[0] = 0;
  for (int i = 1; i < 65536; i++) bits_in_16bits[i] = bits_in_16bits[i >> 1] + (i & 1);
}

void set_first_bit_in_16bits() {
  first_bit_in_16bits[0] = -1;
  for (int i = 1; i < 65536; i++) first_bit_in_16bits[i] = (i & 1) ? 0 : first_bit_in_16bits[i >> 1] + 1;
}

void set_last_bit_in_16bits() {
  last_bit_in_16bits[0] = -1;
  for (int i = 1; i < 65536; i++) last_bit_in_16bits[i] = last_bit_in_16bits[i >> 1] + 1;
}

// ---- files ----

void set_col_bitboard() {
  for (int f = 0; f < 8; f++) {
    col_bitboard[f] = 0;
    for (int r = 0; r < 8; r++) col_bitboard[f] |= square[square_at(r, f)];
  }
}

void set_right_col() {
  for (int f = 0; f < 8; f++) right_col[f] = f < 7 ? col_bitboard[f + 1] : 0;
}

void set_left_col() {
  for (int f = 0; f < 8; f++) left_col[f] = f > 0 ? col_bitboard[f - 1] : 0;
}

// ---- rotated square orders ----

// Bit i of the file-major order is rank (i mod 8) + 1 of file i / 8.
void set_rotate90to0() {
  for (int i = 0; i < 64; i++) rotate90to0[i] = square_at(7 - (i & 7), i >> 3);
}

void set_rotate0to90() {
  for (int s = 0; s < 64; s++) rotate0to90[s] = file_of(s) * 8 + 7 - row_of(s);
}

void set_rotate0toNE() {
  for (int s = 0; s < 64; s++) {
    int d = ne_number(s);
    int pos = d <= 7 ? file_of(s) : 7 - row_of(s);
    rotate0toNE[s] = diagonal_base(d) + pos;
  }
}

void set_rotateNEto0() {
  for (int s = 0; s < 64; s++) rotateNEto0[rotate0toNE[s]] = s;
}

void set_rotate0toNW() {
  for (int s = 0; s < 64; s++) {
    int e = nw_number(s);
    int pos = e <= 7 ? 7 - file_of(s) : 7 - row_of(s);
    rotate0toNW[s] = diagonal_base(e) + pos;
  }
}

void set_rotateNWto0() {
  for (int s = 0; s < 64; s++) rotateNWto0[rotate0toNW[s]] = s;
}

// ---- ranks and distances ----

void set_row_nbr() {
  for (int s = 0; s < 64; s++) row_nbr[s] = 7 - row_of(s);
}

void set_dist_to_side() {
  for (int s = 0; s < 64; s++) {
    int r = row_of(s), f = file_of(s);
    dist_to_side[s] = min2(min2(r, 7 - r), min2(f, 7 - f));
  }
}

void set_dist_to_corn() {
  for (int s = 0; s < 64; s++) {
    int r = row_of(s), f = file_of(s);
    dist_to_corn[s] = min2(r, 7 - r) + min2(f, 7 - f);
  }
}

void set_dist_to_square() {
  for (int a = 0; a < 64; a++)
    for (int b = 0; b < 64; b++)
      dist_to_square[a][b] = max2(std::abs(row_of(a) - row_of(b)), std::abs(file_of(a) - file_of(b)));
}

void set_adjacent_columns() {
  for (int f = 0; f < 8; f++) adj_cols[f] = left_col[f] | col_bitboard[f] | right_col[f];
}

void set_ones() {
  for (int n = 0; n <= 8; n++) ones[n] = (1 << n) - 1;
}

void set_pieceval() {
  pieceval[PAWN] = PAWN_VALUE;
  pieceval[KNIGHT] = KNIGHT_VALUE;
  pieceval[BISHOP] = BISHOP_VALUE;
  pieceval[ROOK] = ROOK_VALUE;
  pieceval[QUEEN] = QUEEN_VALUE;
  pieceval[KING] = KING_VALUE;
}

// ---- pawn ranks ----

void set_pawn_start() {
  pawn_start[WHITE] = row_set(6);  // rank 2
  pawn_start[BLACK] = row_set(1);  // rank 7
}

void set_pawn_lastrow() {
  pawn_lastrow[WHITE] = row_set(0);  // rank 8
  pawn_lastrow[BLACK] = row_set(7);  // rank 1
}

void set_pawn_passantrow() {
  pawn_passantrow[WHITE] = row_set(4);  // rank 4
  pawn_passantrow[BLACK] = row_set(3);  // rank 5
}

// ---- diagonals ----

void set_diagNE_length() {
  for (int s = 0; s < 64; s++) {
    int d = ne_number(s);
    diagNE_length[s] = d <= 7 ? d + 1 : 15 - d;
  }
}

void set_diagNE_start() {
  for (int s = 0; s < 64; s++) {
    int d = ne_number(s);
    diagNE_start[s] = d <= 7 ? 8 * d : 49 + d;
  }
}

void set_diagNW_length() {
  for (int s = 0; s < 64; s++) diagNW_length[s] = 8 - std::abs(row_of(s) - file_of(s));
}

void set_diagNW_start() {
  for (int s = 0; s < 64; s++) {
    int e = nw_number(s);
    diagNW_start[s] = e <= 7 ? 8 * e + 7 : 70 - e;
  }
}

// ---- attack tables ----

void set_attack_knight() {
  static const int steps[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};
  for (int s = 0; s < 64; s++) attack.knight[s] = step_targets(s, steps, 8);
}

void set_attack_king() {
  static const int steps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
  for (int s = 0; s < 64; s++) attack.king[s] = step_targets(s, steps, 8);
}

// Pattern bit f is file f of the square's rank.
void set_attack_hslider() {
  for (int s = 0; s < 64; s++) {
    int line[8];
    for (int f = 0; f < 8; f++) line[f] = square_at(row_of(s), f);
    for (int p = 0; p < 256; p++) attack.hslider[s][p] = line_attacks(line, 8, file_of(s), p);
  }
}

// Pattern bit k is rank k + 1 of the square's file.
void set_attack_vslider() {
  for (int s = 0; s < 64; s++) {
    int line[8];
    for (int k = 0; k < 8; k++) line[k] = square_at(7 - k, file_of(s));
    for (int p = 0; p < 256; p++) attack.vslider[s][p] = line_attacks(line, 8, 7 - row_of(s), p);
  }
}

// Pattern bit k is the k-th square up the diagonal from its start; only
// the patterns that fit the diagonal's length are filled.
void set_attack_sliderNE() {
  for (int s = 0; s < 64; s++) {
    int n = diagNE_length[s];
    int line[8], k = 0;
    for (int j = 0; j < n; j++) {
      line[j] = diagNE_start[s] - 7 * j;
      if (line[j] == s) k = j;
    }
    for (int p = 0; p < 256; p++) attack.sliderNE[s][p] = p < (1 << n) ? line_attacks(line, n, k, p) : 0;
  }
}

void set_attack_sliderNW() {
  for (int s = 0; s < 64; s++) {
    int n = diagNW_length[s];
    int line[8], k = 0;
    for (int j = 0; j < n; j++) {
      line[j] = diagNW_start[s] - 9 * j;
      if (line[j] == s) k = j;
    }
    for (int p = 0; p < 256; p++) attack.sliderNW[s][p] = p < (1 << n) ? line_attacks(line, n, k, p) : 0;
  }
}

void set_attack_pawn() {
  static const int white_steps[2][2] = {{-1, -1}, {-1, 1}};
  static const int black_steps[2][2] = {{1, -1}, {1, 1}};
  for (int s = 0; s < 64; s++) {
    attack.pawn[WHITE][s] = step_targets(s, white_steps, 2);
    attack.pawn[BLACK][s] = step_targets(s, black_steps, 2);
  }
}

// A pawn of colour c attacks s from exactly the squares a pawn of the other
// colour on s would attack.
void set_defense_pawn() {
  for (int s = 0; s < 64; s++) {
    defense[WHITE][s] = attack.pawn[BLACK][s];
    defense[BLACK][s] = attack.pawn[WHITE][s];
  }
}

// From each of the (at most two) defending squares, the rest of its file
// towards the colour's own side is also a square a pawn could advance from.
void set_possible_pawn_attack() {
  for (int s = 0; s < 64; s++) {
    int r = row_of(s);
    possible_pawn_attack[WHITE][s] = 0;
    possible_pawn_attack[BLACK][s] = 0;
    if (r <= 5) {
      int first = get_first_bitpos(defense[WHITE][s]);
      int last = get_last_bitpos(defense[WHITE][s]);
      possible_pawn_attack[WHITE][s] = square[first] | (col_bitboard[file_of(first)] & higher[first]) |
                                       square[last] | (col_bitboard[file_of(last)] & higher[last]);
    }
    if (r >= 2) {
      int first = get_first_bitpos(defense[BLACK][s]);
      int last = get_last_bitpos(defense[BLACK][s]);
      possible_pawn_attack[BLACK][s] = square[first] | (col_bitboard[file_of(first)] & lower[first]) |
                                       square[last] | (col_bitboard[file_of(last)] & lower[last]);
    }
  }
}

// Pairs of neighbouring set bits in an 8-bit file mask.
void set_connected_bits() {
  for (int m = 0; m < 256; m++) connected_bits[m] = bits_in_16bits[m & (m >> 1)];
}

void set_black_and_white_squares() {
  white_squares = 0;
  black_squares = 0;
  for (int s = 0; s < 64; s++) {
    if (((row_of(s) + file_of(s)) & 1) == 0)
      white_squares |= square[s];
    else
      black_squares |= square[s];
  }
}

void set_promotion_piece() {
  for (int i = 0; i <= 128; i++) promotion_piece[i] = 0;
  promotion_piece[QUEEN_PROMOTION] = QUEEN;
  promotion_piece[ROOK_PROMOTION] = ROOK;
  promotion_piece[BISHOP_PROMOTION] = BISHOP;
  promotion_piece[KNIGHT_PROMOTION] = KNIGHT;
}

// ---- derived lookups for the hot paths ----

void set_occupancy_bits() {
  for (int s = 0; s < 64; s++)
    occupancy_bits[s] = square_bits{square[s], square[rotate0to90[s]], square[rotate0toNE[s]], square[rotate0toNW[s]]};
}

void set_diagonal_index() {
  for (int s = 0; s < 64; s++)
    diagonal_index[s] = diagonal_pattern{static_cast<uint8_t>(rotate0toNE[diagNE_start[s]]),
                                         static_cast<uint8_t>(ones[diagNE_length[s]]),
                                         static_cast<uint8_t>(rotate0toNW[diagNW_start[s]]),
                                         static_cast<uint8_t>(ones[diagNW_length[s]])};
}

}  // namespace

// Fills every table once, each after the tables it is built from.
void set_bitboards() {
  set_square();
  set_lower();
  set_higher();
  set_bits_in_16bits();
  set_first_bit_in_16bits();
  set_last_bit_in_16bits();
  set_col_bitboard();
  set_right_col();
  set_left_col();
  set_rotate90to0();
  set_rotate0to90();
  set_rotate0toNE();
  set_rotateNEto0();
  set_rotate0toNW();
  set_rotateNWto0();
  set_row_nbr();
  set_dist_to_side();
  set_dist_to_corn();
  set_dist_to_square();
  set_adjacent_columns();
  set_ones();
  set_pieceval();
  set_pawn_start();
  set_pawn_lastrow();
  set_pawn_passantrow();
  set_diagNE_length();
  set_diagNE_start();
  set_diagNW_length();
  set_diagNW_start();
  set_attack_knight();
  set_attack_king();
  set_attack_hslider();
  set_attack_vslider();
  set_attack_sliderNE();
  set_attack_sliderNW();
  set_attack_pawn();
  set_defense_pawn();
  set_possible_pawn_attack();
  set_connected_bits();
  set_black_and_white_squares();
  set_promotion_piece();
  set_occupancy_bits();
  set_diagonal_index();
}
