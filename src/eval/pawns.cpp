// Pawn structure: doubled, passed, weak and isolated pawns, holes, open
// and half-open files. The result depends on the pawns alone, so it is kept
// in the pawn table and computed only when the pawn key is not found there.
#include <algorithm>

#include "board/board.h"
#include "eval/eval.h"
#include "hash/hash.h"

void analyse_pawn_structure(uint64_t W, uint64_t B, pawn_entry *r) {
  // Step 1: clear the record.
  r->value[WHITE] = 0;
  r->value[BLACK] = 0;
  r->passed_files[WHITE] = 0;
  r->passed_files[BLACK] = 0;
  r->weak_files[WHITE] = 0;
  r->weak_files[BLACK] = 0;
  r->holes[WHITE] = 0;
  r->holes[BLACK] = 0;
  r->open_files = 0;
  int empty_w = 0;
  int empty_b = 0;
  unsigned passed_w = 0;
  unsigned passed_b = 0;

  // Step 2: white pass. White's most advanced pawn on a file has the
  // lowest square index.
  for (int f = 0; f < 8; f++) {
    const uint64_t Wf = W & col_bitboard[f];
    const uint64_t Bf = B & col_bitboard[f];
    if (Wf) {
      r->value[WHITE] += 8 * (1 - bitcount(Wf));
      // Wf is not empty; the mask tells the compiler the index is a square.
      const int s = get_first_bitpos(Wf) & 63;
      if ((B & possible_pawn_attack[BLACK][s]) == 0) {
        r->passed_files[WHITE] |= col_bitboard[f];
        passed_w |= 1u << f;
        r->value[WHITE] += 12 * row_nbr[s] - 2 * std::min(f, 7 - f) + 16;
      }
      // A pawn on rank 8 has no square in front of it: no weak-pawn test.
      if (s >= 8 && (W & possible_pawn_attack[WHITE][s - 8]) == 0) {
        r->weak_files[WHITE] |= col_bitboard[f];
        r->value[WHITE] -= 8;
        if ((W & left_col[f]) && (W & right_col[f])) {
          r->value[WHITE] -= 16;
          r->holes[WHITE] |= square[s - 8];
        }
      }
    } else {
      empty_w++;
      if (f >= 1 && f <= 6 && W) r->value[WHITE] -= 8;
      if (Bf == 0) {
        r->open_files |= col_bitboard[f];
      } else {
        const int t = get_last_bitpos(Bf);
        if (B & defense[BLACK][t])
          r->value[BLACK] += 4;
        else if (B & possible_pawn_attack[BLACK][t])
          r->value[BLACK] += 3;
        else
          r->value[BLACK] -= 4;
      }
    }
  }
  if (empty_w == 0) r->value[WHITE] -= 20;

  // Step 3: black pass, the mirror image. Black's most advanced pawn has
  // the highest square index.
  for (int f = 0; f < 8; f++) {
    const uint64_t Wf = W & col_bitboard[f];
    const uint64_t Bf = B & col_bitboard[f];
    if (Bf) {
      r->value[BLACK] += 8 * (1 - bitcount(Bf));
      const int s = get_last_bitpos(Bf) & 63;
      if ((W & possible_pawn_attack[WHITE][s]) == 0) {
        r->passed_files[BLACK] |= col_bitboard[f];
        passed_b |= 1u << f;
        r->value[BLACK] += 12 * (7 - row_nbr[s]) - 2 * std::min(f, 7 - f) + 16;
      }
      // A pawn on rank 1 has no square in front of it: no weak-pawn test.
      if (s < 56 && (B & possible_pawn_attack[BLACK][s + 8]) == 0) {
        r->weak_files[BLACK] |= col_bitboard[f];
        r->value[BLACK] -= 8;
        if ((B & left_col[f]) && (B & right_col[f])) {
          r->value[BLACK] -= 16;
          r->holes[BLACK] |= square[s + 8];
        }
      }
    } else {
      empty_b++;
      if (f >= 1 && f <= 6 && B) r->value[BLACK] -= 8;
      if (Wf) {
        const int t = get_first_bitpos(Wf);
        if (W & defense[WHITE][t])
          r->value[WHITE] += 4;
        else if (W & possible_pawn_attack[WHITE][t])
          r->value[WHITE] += 3;
        else
          r->value[WHITE] -= 4;
      }
    }
  }
  if (empty_b == 0) r->value[BLACK] -= 20;

  // Step 4: pairs of passed pawns on neighbouring files.
  r->value[WHITE] += 8 * connected_bits[passed_w];
  r->value[BLACK] += 8 * connected_bits[passed_b];
}

void eval_pawn_structure(const board *b, pawn_scratch *pawns, int *white_score, int *black_score) {
  // Step 1: the pawn table first.
  pawn_entry &pawn_struct = pawns->record;
  if (probe_pawn_hash(b, pawns) != 0) {
    analyse_pawn_structure(b->pieces[WHITE][PAWN], b->pieces[BLACK][PAWN], &pawn_struct);
    record_pawn_hash(b, pawns);
  }
  // Step 2: add the two scores.
  *white_score += pawn_struct.value[WHITE];
  *black_score += pawn_struct.value[BLACK];
}
