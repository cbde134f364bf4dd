// The evaluation driver: every term, the endgame terms and the root
// preparation they depend on.
#include <gtest/gtest.h>

#include <string>

#include "eval_fixture.h"

namespace {

int sum_of(const eval_terms &t, int c) {
  return t.material[c] + t.trade[c] + t.depth_credit[c] + t.castling[c] + t.pawn_structure[c] +
         t.piece_placement[c] + t.endgame[c];
}

// Prepares root as a search would, then evaluates pos with its terms.
eval_terms terms_after(const char *root, const char *pos) {
  const board r = position(root);
  prepare_quietly(&r);
  const board b = position(pos);
  eval_terms t;
  const int v = eval_breakdown(WHITE, &b, &t);
  EXPECT_EQ(v, eval(WHITE, &b)) << pos;
  EXPECT_EQ(v, sum_of(t, WHITE) - sum_of(t, BLACK)) << pos;
  return t;
}

TEST(Eval, StartPosition) {
  const board b = position(START_FEN);
  EXPECT_EQ(prepare_quietly(&b), "");
  EXPECT_EQ(endgame, NO_ENDGAME);
  eval_terms t;
  EXPECT_EQ(eval_breakdown(WHITE, &b, &t), 0);
  for (int c = 0; c < 2; c++) {
    EXPECT_EQ(t.material[c], 13900);
    EXPECT_EQ(t.trade[c], 0);
    EXPECT_EQ(t.depth_credit[c], 0);
    EXPECT_EQ(t.castling[c], 10);
    EXPECT_EQ(t.pawn_structure[c], -20);
    EXPECT_EQ(t.piece_placement[c], 35);
    EXPECT_EQ(t.endgame[c], 0);
    EXPECT_EQ(sum_of(t, c), 13925);
  }
  EXPECT_EQ(eval(WHITE, &b), 0);
  EXPECT_EQ(eval(BLACK, &b), 0);
}

TEST(Eval, CastlingStatusAndDepthCredit) {
  board root = position(START_FEN);
  prepare_quietly(&root);
  const int expected[5] = {-50, 10, 10, 10, 50};
  for (int byte = 0; byte <= 4; byte++) {
    board b = root;
    b.castling[WHITE] = static_cast<int8_t>(byte);
    b.castling[BLACK] = static_cast<int8_t>(4 - byte);
    eval_terms t;
    eval_breakdown(WHITE, &b, &t);
    EXPECT_EQ(t.castling[WHITE], expected[byte]) << byte;
    EXPECT_EQ(t.castling[BLACK], expected[4 - byte]) << byte;
    EXPECT_EQ(eval(WHITE, &b), expected[byte] - expected[4 - byte]) << byte;
  }
  board b = root;
  b.depth_credit[WHITE] = 7;
  b.depth_credit[BLACK] = 3;
  eval_terms t;
  eval_breakdown(WHITE, &b, &t);
  EXPECT_EQ(t.depth_credit[WHITE], 7);
  EXPECT_EQ(t.depth_credit[BLACK], 3);
  EXPECT_EQ(eval(WHITE, &b), 4);
  EXPECT_EQ(eval(BLACK, &b), -4);
}

TEST(Eval, TradeTerms) {
  struct trade_case {
    const char *root, *pos;
    int white, black;
  };
  const char *root = "3qk2r/pppp4/8/8/8/8/PPPP4/3QK2R w - - 0 1";
  const trade_case cases[] = {
      // Black's pieces down from 1400 to 900: white gains 50; white has kept
      // its pawns.
      {root, "3qk3/pppp4/8/8/8/8/PPPP4/3QK2R w - - 0 1", 50, 0},
      // And once white gives up a pawn, black's sum gains 1.
      {root, "3qk3/pppp4/8/8/8/8/PPP5/3QK2R w - - 0 1", 50, 1},
      // The mirror: black ahead.
      {root, "3qk2r/ppp5/8/8/8/8/PPPP4/3QK3 w - - 0 1", 1, 50},
      // Equal pieces: nothing, whatever was traded.
      {root, "4k2r/ppp5/8/8/8/8/PP6/4K2R w - - 0 1", 0, 0},
      // Ahead in pieces with the opponent's pieces untouched: nothing.
      {"3qk3/pppp4/8/8/8/8/PPPP4/3QK2R w - - 0 1", "3qk3/pppp4/8/8/8/8/PPPP4/3QK2R w - - 0 1", 0, 0},
  };
  for (const trade_case &c : cases) {
    SCOPED_TRACE(c.pos);
    const eval_terms t = terms_after(c.root, c.pos);
    EXPECT_EQ(t.trade[WHITE], c.white);
    EXPECT_EQ(t.trade[BLACK], c.black);
  }
}

TEST(Eval, EndgameTerms) {
  struct endgame_case {
    const char *root, *pos;
    int white, black;
  };
  const char *krk = "7k/8/5K2/8/8/8/8/R7 w - - 0 1";
  const endgame_case cases[] = {
      // Rook: mate_drive(f6, h8) = 2 - 0 - 0 - 2 * (2 + 2).
      {krk, krk, -6, 0},
      // mate_drive(d3, d5) = 2 - 30 - 6 - 4.
      {"8/8/8/3k4/8/3K4/8/R7 w - - 0 1", "8/8/8/3k4/8/3K4/8/R7 w - - 0 1", -38, 0},
      // Queen, and black as the strong side.
      {"7k/8/5K2/8/8/8/8/Q7 w - - 0 1", "7k/8/5K2/8/8/8/8/Q7 w - - 0 1", -6, 0},
      {"r7/8/8/8/8/5k2/8/7K b - - 0 1", "r7/8/8/8/8/5k2/8/7K b - - 0 1", 0, -6},
      {"q7/8/8/8/8/5k2/8/7K b - - 0 1", "q7/8/8/8/8/5k2/8/7K b - - 0 1", 0, -6},
      // White has only pawns against black's rook: black holds the mating
      // term, mate_drive(h8, e1) = 0 - 0 - 3 - 2 * (7 + 3).
      {"r6k/8/8/8/8/8/P7/4K3 w - - 0 1", "r6k/8/8/8/8/8/P7/4K3 w - - 0 1", 0, -23},
      // Equal material inside a mating search: white keeps it.
      {krk, "r6k/8/5K2/8/8/8/8/R7 w - - 0 1", -6, 0},
      // No endgame class: nothing even in a bare-king position.
      {START_FEN, krk, 0, 0},
      // Unstoppable black pawn h3 against the bare king a1: -600; black's
      // sum has mate_drive(e8, a1) = -22 (white has no passed pawn).
      {"4k3/8/8/8/8/7p/8/K7 w - - 0 1", "4k3/8/8/8/8/7p/8/K7 w - - 0 1", -600, -22},
      // With the king on g2 it is stopped: mate_drive(e8, g2) = -10 - 2 - 16.
      {"4k3/8/8/8/8/7p/6K1/8 w - - 0 1", "4k3/8/8/8/8/7p/6K1/8 w - - 0 1", 0, -28},
      // The mirror: white pawn h6 against the bare king a8.
      {"k7/8/7P/8/8/8/8/4K3 w - - 0 1", "k7/8/7P/8/8/8/8/4K3 w - - 0 1", -22, -600},
      // King, bishop and knight against king: mating drive for white only,
      // mate_drive(e1, e8) = 0 - 0 - 3 - 14.
      {"4k3/8/8/8/8/8/8/2BNK3 w - - 0 1", "4k3/8/8/8/8/8/8/2BNK3 w - - 0 1", -17, 0},
      // Knight against bishop: both drives, mate_drive(d4, h8) = 3 - 16 and
      // mate_drive(h8, d4) = -30 - 6 - 16.
      {"7k/8/8/8/3K4/8/8/3Nb3 w - - 0 1", "7k/8/8/8/3K4/8/8/3Nb3 w - - 0 1", -13, -52},
      // Three pawns are too many for white's drive against black; black's
      // drive against the lone knight still applies: mate_drive(h8, d4).
      {"7k/5ppp/8/8/3K4/8/8/3N4 w - - 0 1", "7k/5ppp/8/8/3K4/8/8/3N4 w - - 0 1", 0, -52},
  };
  for (const endgame_case &c : cases) {
    SCOPED_TRACE(c.pos);
    const eval_terms t = terms_after(c.root, c.pos);
    EXPECT_EQ(t.endgame[WHITE], c.white);
    EXPECT_EQ(t.endgame[BLACK], c.black);
  }
}

TEST(Prepare, RootMaterialAndClassification) {
  struct prepare_case {
    const char *fen;
    int endgame;
    const char *printed;
    int zugswang;
  };
  const prepare_case cases[] = {
      {START_FEN, NO_ENDGAME, "", 0},
      // Pawns do not matter for the mating classes.
      {"4k3/pppp4/8/8/8/8/8/R3K3 w - - 0 1", KRK, "KRK-endgame\n", 1},
      {"4k3/8/8/8/8/8/PPPP4/3qK3 w - - 0 1", KQK, "KQK-endgame\n", 1},
      // A lone minor piece falls through to the material test.
      {"4k3/8/8/8/8/8/8/3NK3 w - - 0 1", UNKNOWN_ENDGAME, "UNKNOWN_ENDGAME\n", 1},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", UNKNOWN_ENDGAME, "UNKNOWN_ENDGAME\n", 1},
      // Queen and rook each: 2800 in pieces, 1400 a side.
      {"3qk3/3r4/8/8/8/8/3R4/3QK3 w - - 0 1", NO_ENDGAME, "", 0},
      // Two rooks against a rook: 1500 in pieces.
      {"3rk3/8/8/8/8/8/3R4/3RK3 w - - 0 1", UNKNOWN_ENDGAME, "UNKNOWN_ENDGAME\n", 1},
      // Queens only: exactly 21800 in all. A queen against two rooks: 21900.
      {"3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", UNKNOWN_ENDGAME, "UNKNOWN_ENDGAME\n", 1},
      {"2r1k2r/8/8/8/8/8/8/3QK3 w - - 0 1", NO_ENDGAME, "", 1},
      // One side's pieces worth exactly 500, then 600, against a full army.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/4K2R w Kkq - 0 1", UNKNOWN_ENDGAME, "UNKNOWN_ENDGAME\n", 1},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/2B1KN2 w kq - 0 1", NO_ENDGAME, "", 0},
      // A single bishop and pawns against a full army.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/2B1K3 w kq - 0 1", UNKNOWN_ENDGAME, "UNKNOWN_ENDGAME\n", 1},
  };
  for (const prepare_case &c : cases) {
    SCOPED_TRACE(c.fen);
    const board b = position(c.fen);
    EXPECT_EQ(prepare_quietly(&b), c.printed);
    EXPECT_EQ(endgame, c.endgame);
    EXPECT_EQ(zugswang_for(&b), c.zugswang);
    for (int col = 0; col < 2; col++) {
      EXPECT_EQ(presearch_pieceval[col], b.material[col]);
      EXPECT_EQ(presearch_pawnval[col], b.pawn_material[col]);
    }
  }
  const board start = position(START_FEN);
  prepare_quietly(&start);
  EXPECT_EQ(presearch_pieceval[WHITE], 13100);
  EXPECT_EQ(presearch_pieceval[BLACK], 13100);
  EXPECT_EQ(presearch_pawnval[WHITE], 800);
  EXPECT_EQ(presearch_pawnval[BLACK], 800);
}

}  // namespace
