// Preparation of the evaluation at the root of a search: the root material
// that the trade terms measure against, and the endgame classification.
#include "board/board.h"
#include "eval/eval.h"

// Knights, bishops, rooks and queens of colour c.
static int officers(const board *b, int c) {
  return bitcount(b->pieces[c][KNIGHT] | b->pieces[c][BISHOP] | b->pieces[c][ROOK] | b->pieces[c][QUEEN]);
}

int zugswang_for(const board *b) {
  return officers(b, WHITE) <= 1 || officers(b, BLACK) <= 1 ? 1 : 0;
}

const char *prepare_evaluation(const board *b) {
  // Step 1: the root material, counted afresh.
  for (int c = 0; c < 2; c++) {
    presearch_pawnval[c] = count_pawn_material(b, c);
    presearch_pieceval[c] = count_piece_material(b, c);
  }

  // Step 2: classify the endgame. A lone rook or queen against a side
  // without pieces (pawns not counted) is a mating endgame; a lone minor
  // piece falls through to the material test.
  const int pw = officers(b, WHITE);
  const int pb = officers(b, BLACK);
  if ((pw == 0 && pb == 1) || (pb == 0 && pw == 1)) {
    const int c = pw == 1 ? WHITE : BLACK;
    if (b->pieces[c][ROOK]) {
      endgame = KRK;
      return "KRK-endgame";
    }
    if (b->pieces[c][QUEEN]) {
      endgame = KQK;
      return "KQK-endgame";
    }
  }
  const int mw = b->material[WHITE];
  const int mb = b->material[BLACK];
  if (mw + mb <= ENDGAME_MATERIAL_BOTH || mw <= ENDGAME_MATERIAL_ONE || mb <= ENDGAME_MATERIAL_ONE) {
    endgame = UNKNOWN_ENDGAME;
    return "UNKNOWN_ENDGAME";
  }
  endgame = NO_ENDGAME;
  return nullptr;
}

void reset_root_evaluation() {
  endgame = NO_ENDGAME;
  for (int c = 0; c < 2; c++) {
    presearch_pieceval[c] = 0;
    presearch_pawnval[c] = 0;
  }
}
