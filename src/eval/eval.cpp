// The evaluation driver: material, trades since the root, capture credit,
// castling status, pawn structure, piece placement and the endgame terms
// chosen by the classification made before the search.
#include <cstdlib>

#include "board/board.h"
#include "eval/eval.h"
#include "hash/hash.h"

int endgame = NO_ENDGAME;
int presearch_pieceval[2] = {0, 0};
int presearch_pawnval[2] = {0, 0};

// The side ahead in pieces gains a tenth of the piece material its
// opponent has lost since the root, and loses a point relative to the
// opponent once it has given up any of its own pawns.
static inline void add_trade(const board *b, int *w, int *bl) {
  const int mw = b->material[WHITE];
  const int mb = b->material[BLACK];
  if (mw > mb) {
    if (mb < presearch_pieceval[BLACK]) *w += (presearch_pieceval[BLACK] - mb) / 10;
    if (b->pawn_material[WHITE] < presearch_pawnval[WHITE]) *bl += 1;
  } else if (mw < mb) {
    if (mw < presearch_pieceval[WHITE]) *bl += (presearch_pieceval[WHITE] - mw) / 10;
    if (b->pawn_material[BLACK] < presearch_pawnval[BLACK]) *w += 1;
  }
}

static inline int castling_term(int castling) {
  if (castling & HAS_CASTLED) return 50;
  if (castling & (QUEEN_SIDE | KING_SIDE)) return 10;
  return -50;
}

// Rewards driving the weak king on x to the edge and into a corner,
// bringing the strong king on s close, and keeping it off the edge.
static inline int mate_drive(int s, int x) {
  return dist_to_side[s] - 10 * dist_to_side[x] - dist_to_corn[x] -
         2 * (std::abs(s / 8 - x / 8) + std::abs(s % 8 - x % 8));
}

// A pawn of colour c on the passed files that the bare enemy king on k
// cannot catch before it promotes (first found, lowest index first).
static inline bool unstoppable_pawn(const board *b, int c, int k) {
  uint64_t pawns = b->pieces[c][PAWN] & pawn_struct.passed_files[c];
  while (pawns) {
    const int p = get_first_bitpos(pawns);
    const int q = get_first_bitpos(col_bitboard[p % 8] & pawn_lastrow[c]);
    if (dist_to_square[k][q] > dist_to_square[p][q]) return true;
    pawns &= pawns - 1;
  }
  return false;
}

// Endgame terms; reads pawn_struct, so runs after the pawn evaluation.
static inline void add_endgame(const board *b, int *w, int *bl) {
  const int kw = get_first_bitpos(b->pieces[WHITE][KING]);
  const int kb = get_first_bitpos(b->pieces[BLACK][KING]);
  if (kw < 0 || kb < 0) return;
  const int mw = b->material[WHITE];
  const int mb = b->material[BLACK];
  if (endgame == KRK || endgame == KQK) {
    // The strong side holds the rook or queen: more material; when the
    // material is level, white unless white has nothing but its king.
    int strong;
    if (mw != mb)
      strong = mw > mb ? WHITE : BLACK;
    else
      strong = bitcount(b->all_pieces[WHITE]) < 2 ? BLACK : WHITE;
    if (strong == WHITE)
      *w += mate_drive(kw, kb);
    else
      *bl += mate_drive(kb, kw);
  } else if (endgame == UNKNOWN_ENDGAME) {
    const int pw = b->pawn_material[WHITE];
    const int pb = b->pawn_material[BLACK];
    // 1, 2: an unstoppable pawn against a bare king.
    if (mw == BARE_KING_MATERIAL && pw == 0 && pawn_struct.passed_files[BLACK] && unstoppable_pawn(b, BLACK, kw))
      *w -= 600;
    if (mb == BARE_KING_MATERIAL && pb == 0 && pawn_struct.passed_files[WHITE] && unstoppable_pawn(b, WHITE, kb))
      *bl -= 600;
    // 3, 4: mating drive against a weak side without passed pawns.
    if (mb <= WEAK_SIDE_MATERIAL && pb <= WEAK_SIDE_PAWN_MATERIAL && pawn_struct.passed_files[BLACK] == 0)
      *w += mate_drive(kw, kb);
    if (mw <= WEAK_SIDE_MATERIAL && pw <= WEAK_SIDE_PAWN_MATERIAL && pawn_struct.passed_files[WHITE] == 0)
      *bl += mate_drive(kb, kw);
  }
}

int eval(int color, const board *b) {
  // Step 1: material.
  int w = b->material[WHITE] + b->pawn_material[WHITE];
  int bl = b->material[BLACK] + b->pawn_material[BLACK];
  // Step 2: trades since the root.
  add_trade(b, &w, &bl);
  // Step 3: capture credit of the search line.
  w += b->depth_credit[WHITE];
  bl += b->depth_credit[BLACK];
  // Step 4: castling status.
  w += castling_term(b->castling[WHITE]);
  bl += castling_term(b->castling[BLACK]);
  // Step 5: pawn structure, then piece placement.
  eval_pawn_structure(b, &w, &bl);
  eval_piece_placement(b, &w, &bl);
  // Step 6: endgame terms.
  if (endgame != NO_ENDGAME) add_endgame(b, &w, &bl);
  // Step 7: the difference, for the colour asked.
  return color == WHITE ? w - bl : bl - w;
}

int eval_breakdown(int color, const board *b, eval_terms *t) {
  int w, bl;
  t->material[WHITE] = b->material[WHITE] + b->pawn_material[WHITE];
  t->material[BLACK] = b->material[BLACK] + b->pawn_material[BLACK];
  w = bl = 0;
  add_trade(b, &w, &bl);
  t->trade[WHITE] = w;
  t->trade[BLACK] = bl;
  t->depth_credit[WHITE] = b->depth_credit[WHITE];
  t->depth_credit[BLACK] = b->depth_credit[BLACK];
  t->castling[WHITE] = castling_term(b->castling[WHITE]);
  t->castling[BLACK] = castling_term(b->castling[BLACK]);
  w = bl = 0;
  eval_pawn_structure(b, &w, &bl);
  t->pawn_structure[WHITE] = w;
  t->pawn_structure[BLACK] = bl;
  w = bl = 0;
  eval_piece_placement(b, &w, &bl);
  t->piece_placement[WHITE] = w;
  t->piece_placement[BLACK] = bl;
  w = bl = 0;
  if (endgame != NO_ENDGAME) add_endgame(b, &w, &bl);
  t->endgame[WHITE] = w;
  t->endgame[BLACK] = bl;
  int sum[2];
  for (int c = 0; c < 2; c++)
    sum[c] = t->material[c] + t->trade[c] + t->depth_credit[c] + t->castling[c] +
             t->pawn_structure[c] + t->piece_placement[c] + t->endgame[c];
  return color == WHITE ? sum[WHITE] - sum[BLACK] : sum[BLACK] - sum[WHITE];
}
