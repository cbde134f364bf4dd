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
static inline bool unstoppable_pawn(const board *b, const pawn_entry &pawn_struct, int c, int k) {
  uint64_t pawns = b->pieces[c][PAWN] & pawn_struct.passed_files[c];
  while (pawns) {
    const int p = get_first_bitpos(pawns);
    const int q = get_first_bitpos(col_bitboard[p % 8] & pawn_lastrow[c]);
    if (dist_to_square[k][q] > dist_to_square[p][q]) return true;
    pawns &= pawns - 1;
  }
  return false;
}

// Endgame terms; reads the pawn record, so runs after the pawn evaluation.
static inline void add_endgame(const board *b, const pawn_entry &pawn_struct, int *w, int *bl) {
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
    if (mw == BARE_KING_MATERIAL && pw == 0 && pawn_struct.passed_files[BLACK] && unstoppable_pawn(b, pawn_struct, BLACK, kw))
      *w -= 600;
    if (mb == BARE_KING_MATERIAL && pb == 0 && pawn_struct.passed_files[WHITE] && unstoppable_pawn(b, pawn_struct, WHITE, kb))
      *bl -= 600;
    // 3, 4: mating drive against a weak side without passed pawns.
    if (mb <= WEAK_SIDE_MATERIAL && pb <= WEAK_SIDE_PAWN_MATERIAL && pawn_struct.passed_files[BLACK] == 0)
      *w += mate_drive(kw, kb);
    if (mw <= WEAK_SIDE_MATERIAL && pw <= WEAK_SIDE_PAWN_MATERIAL && pawn_struct.passed_files[WHITE] == 0)
      *bl += mate_drive(kb, kw);
  }
}

// The terms of eval, in its order: each goes to term(field, add), where
// add(&white, &black) adds the term to the two sums and field is its place
// in eval_terms. eval adds every term straight into its sums; the
// breakdown adds each into sums of its own and keeps them.
template <typename Term>
static inline void for_each_term(const board *b, pawn_scratch *pawns, Term term) {
  // Step 1: material.
  term(&eval_terms::material, [b](int *ws, int *bs) {
    *ws += b->material[WHITE] + b->pawn_material[WHITE];
    *bs += b->material[BLACK] + b->pawn_material[BLACK];
  });
  // Step 2: trades since the root.
  term(&eval_terms::trade, [b](int *ws, int *bs) { add_trade(b, ws, bs); });
  // Step 3: capture credit of the search line.
  term(&eval_terms::depth_credit, [b](int *ws, int *bs) {
    *ws += b->depth_credit[WHITE];
    *bs += b->depth_credit[BLACK];
  });
  // Step 4: castling status.
  term(&eval_terms::castling, [b](int *ws, int *bs) {
    *ws += castling_term(b->castling[WHITE]);
    *bs += castling_term(b->castling[BLACK]);
  });
  // Step 5: pawn structure, then piece placement.
  term(&eval_terms::pawn_structure, [b, pawns](int *ws, int *bs) { eval_pawn_structure(b, pawns, ws, bs); });
  term(&eval_terms::piece_placement, [b, pawns](int *ws, int *bs) { eval_piece_placement(b, pawns, ws, bs); });
  // Step 6: endgame terms.
  term(&eval_terms::endgame, [b, pawns](int *ws, int *bs) {
    if (endgame != NO_ENDGAME) add_endgame(b, pawns->record, ws, bs);
  });
}

int eval(int color, const board *b, pawn_scratch *pawns) {
  int w = 0;
  int bl = 0;
  for_each_term(b, pawns, [&w, &bl](auto, auto add) { add(&w, &bl); });
  // Step 7: the difference, for the colour asked.
  return color == WHITE ? w - bl : bl - w;
}

int eval_breakdown(int color, const board *b, eval_terms *t) {
  pawn_scratch pawns;
  int sum[2] = {0, 0};
  for_each_term(b, &pawns, [t, &sum](int (eval_terms::*field)[2], auto add) {
    int w = 0;
    int bl = 0;
    add(&w, &bl);
    (t->*field)[WHITE] = w;
    (t->*field)[BLACK] = bl;
    sum[WHITE] += w;
    sum[BLACK] += bl;
  });
  return color == WHITE ? sum[WHITE] - sum[BLACK] : sum[BLACK] - sum[WHITE];
}
