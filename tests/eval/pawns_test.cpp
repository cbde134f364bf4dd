// Pawn structure scores, the derived sets, and the pawn table.
#include <gtest/gtest.h>

#include "eval_fixture.h"
#include "hash/hash.h"

namespace {

// The evaluation's scratch, as a search thread has it.
pawn_scratch scratch;

uint64_t files(const char *names) {
  uint64_t set = 0;
  for (const char *p = names; *p; p++) set |= col_bitboard[*p - 'a'];
  return set;
}

struct pawn_case {
  const char *fen;
  int white, black;
  const char *passed_w, *passed_b, *weak_w, *weak_b;
  const char *open;
  uint64_t holes_w, holes_b;
};

TEST(PawnStructure, ScoresAndSets) {
  const uint64_t d4 = square[sq("d4")];
  const uint64_t d5 = square[sq("d5")];
  const pawn_case cases[] = {
      // Every file holds a pawn of each colour.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", -20, -20, "", "", "", "", "", 0, 0},
      // Doubled 8, passed 46, weak 8, five empty inner files 40, undefended 4.
      {"4k3/8/8/8/3P4/3P4/8/4K3 w - - 0 1", -14, 0, "d", "", "d", "", "abcefgh", 0, 0},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", 28, 0, "a", "", "a", "", "bcdefgh", 0, 0},
      // d3 is weak with both neighbours ahead: d4 is a hole.
      {"4k3/8/8/2P1P3/8/3P4/8/4K3 w - - 0 1", 122, 0, "cde", "", "d", "", "abfgh", d4, 0},
      {"4k3/5p2/4p3/8/8/8/8/4K3 w - - 0 1", 0, 26, "", "ef", "", "f", "abcdgh", 0, 0},
      // The mirror of the hole case.
      {"4k3/8/3p4/8/2p1p3/8/8/4K3 w - - 0 1", 0, 122, "", "cde", "", "d", "abfgh", 0, d5},
      // A black pawn right in front does not stop a passed pawn: d5 58 and
      // d6 34, both weak, five empty inner files each.
      {"4k3/8/3p4/3P4/8/8/8/4K3 w - - 0 1", 58 - 8 - 40, 34 - 8 - 40, "d", "d", "d", "d", "abcefgh", 0, 0},
      // A black pawn beside it ahead does; each front pawn on a half-open
      // file is neither defended nor defensible.
      {"4k3/8/2p5/3P4/8/8/8/4K3 w - - 0 1", -8 - 40 - 4, -8 - 40 - 4, "", "", "d", "c", "abefgh", 0, 0},
      // A pawn on its last rank has no square in front: no weak-pawn test.
      {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", 100 - 48 - 4, 0, "a", "", "", "", "bcdefgh", 0, 0},
      {"4k3/8/8/8/8/8/8/4K2p w - - 0 1", 0, 100 - 48 - 4, "", "h", "", "", "abcdefg", 0, 0},
      // No pawns at all: every file open, nothing else.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, "", "", "", "", "abcdefgh", 0, 0},
  };
  for (const pawn_case &c : cases) {
    SCOPED_TRACE(c.fen);
    const board b = position(c.fen);
    pawn_entry r;
    analyse_pawn_structure(b.pieces[WHITE][PAWN], b.pieces[BLACK][PAWN], &r);
    EXPECT_EQ(r.value[WHITE], c.white);
    EXPECT_EQ(r.value[BLACK], c.black);
    EXPECT_EQ(r.passed_files[WHITE], files(c.passed_w));
    EXPECT_EQ(r.passed_files[BLACK], files(c.passed_b));
    EXPECT_EQ(r.weak_files[WHITE], files(c.weak_w));
    EXPECT_EQ(r.weak_files[BLACK], files(c.weak_b));
    EXPECT_EQ(r.open_files, files(c.open));
    EXPECT_EQ(r.holes[WHITE], c.holes_w);
    EXPECT_EQ(r.holes[BLACK], c.holes_b);

    // Through the table: the same values are added to the running sums.
    int w = 1000, bl = 2000;
    eval_pawn_structure(&b, &scratch, &w, &bl);
    EXPECT_EQ(w, 1000 + c.white);
    EXPECT_EQ(bl, 2000 + c.black);
  }
}

// Terms with both sides' pawns interacting: connected passed pawns, the
// defended/defensible half-open front pawns, and the full-file penalty.
TEST(PawnStructure, MixedTerms) {
  struct mixed {
    const char *fen;
    int white, black;
  };
  const mixed cases[] = {
      // White a5 64 and b5 62 passed, a neighbouring pair +8, neither weak,
      // files c to g empty -40, both front pawns on half-open files neither
      // defended nor defensible -8. Black h7 passed 28 and weak -8, files b to
      // g empty -48, undefended on the half-open h-file -4.
      {"4k3/7p/8/PP6/8/8/8/4K3 w - - 0 1", 64 + 62 + 8 - 40 - 8, 28 - 8 - 48 - 4},
      // White b3 38 (weak -8) and c4 48 passed, a pair +8, files d to g empty
      // -32; on half-open files b3 is neither defended nor defensible -4 and
      // c4 is defended by b3 +4.
      {"4k3/8/8/8/2P5/1P6/8/4K3 w - - 0 1", 38 - 8 + 48 + 8 - 32 - 4 + 4, 0},
      // Eight passed pawns on rank 2: 8 x 28 less 2 x 12 for the file
      // distances, a pawn on every file -20, none defended or defensible
      // -32, seven neighbouring pairs +56.
      {"4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 200 - 20 - 32 + 56, 0},
  };
  for (const mixed &c : cases) {
    SCOPED_TRACE(c.fen);
    const board b = position(c.fen);
    pawn_entry r;
    analyse_pawn_structure(b.pieces[WHITE][PAWN], b.pieces[BLACK][PAWN], &r);
    EXPECT_EQ(r.value[WHITE], c.white);
    EXPECT_EQ(r.value[BLACK], c.black);
  }
}

TEST(PawnTable, SecondEvaluationHitsWithSameRecord) {
  // A structure no other test uses, so the first probe misses.
  const board a = position("4k3/1p3p1p/p7/2p5/1P6/P5PP/8/4K3 w - - 0 1");
  const board same_pawns = position("r3k3/1p3p1p/p7/2p5/1P6/P5PP/8/1N2K2R b - - 0 1");
  pawn_entry fresh;
  analyse_pawn_structure(a.pieces[WHITE][PAWN], a.pieces[BLACK][PAWN], &fresh);

  const int probes0 = scratch.probes, hits0 = scratch.hits, misses0 = scratch.misses;
  int w1 = 0, b1 = 0;
  eval_pawn_structure(&a, &scratch, &w1, &b1);
  EXPECT_EQ(scratch.misses, misses0 + 1);
  EXPECT_EQ(scratch.hits, hits0);

  int w2 = 0, b2 = 0;
  eval_pawn_structure(&a, &scratch, &w2, &b2);
  int w3 = 0, b3 = 0;
  eval_pawn_structure(&same_pawns, &scratch, &w3, &b3);
  EXPECT_EQ(scratch.hits, hits0 + 2);
  EXPECT_EQ(scratch.misses, misses0 + 1);
  EXPECT_EQ(scratch.probes, probes0 + 3);

  EXPECT_EQ(w1, fresh.value[WHITE]);
  EXPECT_EQ(b1, fresh.value[BLACK]);
  EXPECT_EQ(w2, w1);
  EXPECT_EQ(b2, b1);
  EXPECT_EQ(w3, w1);
  EXPECT_EQ(b3, b1);
  // The hit leaves the whole record in scratch.record, key included.
  EXPECT_EQ(scratch.record.key, a.pawn_hash_key);
  EXPECT_EQ(scratch.record.passed_files[WHITE], fresh.passed_files[WHITE]);
  EXPECT_EQ(scratch.record.passed_files[BLACK], fresh.passed_files[BLACK]);
  EXPECT_EQ(scratch.record.weak_files[WHITE], fresh.weak_files[WHITE]);
  EXPECT_EQ(scratch.record.weak_files[BLACK], fresh.weak_files[BLACK]);
  EXPECT_EQ(scratch.record.holes[WHITE], fresh.holes[WHITE]);
  EXPECT_EQ(scratch.record.holes[BLACK], fresh.holes[BLACK]);
  EXPECT_EQ(scratch.record.open_files, fresh.open_files);
}

// A pawnless position finds the record of a position without pawns, with
// every file open, whatever the table held before.
TEST(PawnTable, PawnlessPositionHasEveryFileOpen) {
  const board b = position("4k3/8/8/3r4/8/8/8/R3K3 w - - 0 1");
  // Freshly emptied tables answer it at once, with the analysis' record.
  reset_hashtables();
  const int hits0 = scratch.hits;
  int w = 0, bl = 0;
  eval_pawn_structure(&b, &scratch, &w, &bl);
  EXPECT_EQ(scratch.hits, hits0 + 1);
  pawn_entry none;
  analyse_pawn_structure(0, 0, &none);
  EXPECT_EQ(none.open_files, ~0ULL);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(bl, 0);
  EXPECT_EQ(scratch.record.open_files, ~0ULL);
  EXPECT_EQ(scratch.record.passed_files[WHITE] | scratch.record.passed_files[BLACK], 0u);
  EXPECT_EQ(scratch.record.weak_files[WHITE] | scratch.record.weak_files[BLACK], 0u);
  EXPECT_EQ(scratch.record.holes[WHITE] | scratch.record.holes[BLACK], 0u);
}

}  // namespace
