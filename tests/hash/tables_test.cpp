// Transposition and refutation tables: open marks and repetitions, stores
// and probes, re-search invalidation, the switch, and refutation aging.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hash/hash.h"
#include "hash_helpers.h"
#include "search/search.h"
#include "support/files.h"

using namespace hash_test;

namespace {

// The four base keys land in different slots of both tables: A, B, C and D index 0xa7c15, 0xbcdef,
// 0xdbeef and 0x45678 in the transposition table, and 0x27c15, 0x3cdef, 0x1beef and 0x05678 in the
// refutation table. Tests that store under several of them rely on this, so a changed key has to
// be checked against the others.
constexpr uint64_t A = 0x9e3779b97f4a7c15ull;
// Same transposition slot as A (equal low 20 bits).
constexpr uint64_t A_TRANSP_TWIN = A + (uint64_t{1} << 20);
// Same refutation slot as A (equal low 18 bits), other transposition slot.
constexpr uint64_t A_REF_TWIN = A ^ (uint64_t{1} << 18);
// Same slot in both tables: differs from A only above bit 31.
constexpr uint64_t A_HIGH_TWIN = A ^ (uint64_t{1} << 40);
constexpr uint64_t B = 0x0123456789abcdefull;
constexpr uint64_t C = 0x00000000deadbeefull;
constexpr uint64_t D = 0x7777777712345678ull;

constexpr int INF = 1000000;

hash_entry &tslot(uint64_t key) { return hashing.transp_table[key & 0xfffff]; }
hash_entry &rslot(uint64_t key) { return hashing.ref_table[key & 0x3ffff]; }

class HashTables : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_hashtables();
    turn_on_hash();
  }
  void TearDown() override { turn_on_hash(); }

  // A searched node: the probe opens it (no stored depth reaches 127, so
  // nothing settles it), the close stores the result.
  static void store(uint64_t key, int depth, int value, int status, const move *m = nullptr, int stopping = 0) {
    board b = keyed(key);
    move out{};
    int alpha = -INF, beta = INF, best = -INF;
    probe_transposition(127, &b, &out, &alpha, &beta, &best);
    move none{};
    close_transposition(static_cast<int8_t>(depth), &b, m ? m : &none, m != nullptr, value, status, stopping);
  }

  // A refutation needs no probe before it and no close after it. Whether the entry is really
  // written depends on what the slot already holds, so a call can leave the table unchanged.
  static void refute(uint64_t key, int depth, int value, int status, const move &m) {
    board b = keyed(key);
    record_refutation(static_cast<int8_t>(depth), &b, &m, value, status);
  }
};

// The state start-up leaves and a reset restores.
void expect_fresh_tables() {
  EXPECT_EQ(hashing.sequence, 1);
  EXPECT_EQ(hashing.hash_probing, 1);
  int marked = 0, ref_used = 0;
  for (uint64_t i = 0; i < hashing.transp_entries; i++) marked += hashing.transp_table[i].mark != 0;
  for (uint64_t i = 0; i < hashing.ref_entries; i++)
    ref_used += hashing.ref_table[i].key != 0 || hashing.ref_table[i].mark != 0;
  EXPECT_EQ(marked, 0);
  EXPECT_EQ(ref_used, 0);
  const pawn_entry &p = hashing.pawn_table[0];
  EXPECT_EQ(p.key, 0u);
  EXPECT_EQ(p.value[WHITE], 0);
  EXPECT_EQ(p.value[BLACK], 0);
  for (int c = WHITE; c <= BLACK; c++) {
    EXPECT_EQ(p.passed_files[c], 0u);
    EXPECT_EQ(p.weak_files[c], 0u);
    EXPECT_EQ(p.holes[c], 0u);
  }
  EXPECT_EQ(p.open_files, ~uint64_t{0});
}

TEST_F(HashTables, StartUpPrintsSizesAndLeavesTablesFresh) {
  SavedKeys keys;  // the fill draws new keys; the tests' keys come back
  hashing.sequence = 77;
  turn_off_hash();
  testing::internal::CaptureStdout();
  init_hashtables();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "size of refutation table = 6144 kb\n"
            "size of transposition table = 24576 kb\n"
            "size of pawn hashtable = 1152 kb\n");
  expect_fresh_tables();
}

TEST_F(HashTables, ResetRestoresTheStartUpState) {
  move m = mv("e2", "e4");
  // Clearing here only advances the sequence, from 1 to 6. The refutation below is therefore
  // stored with age 6, and the reset has to remove that age as well as bring the sequence back.
  for (int i = 0; i < 5; i++) clear_hashtable();
  store(A, 4, 10, EXACT_VALUE, &m);
  refute(B, 3, 50, LOWER_BOUND, m);
  board g = keyed(C);
  new_position_on_board(&g);
  // Both fields are given values that differ from the fresh entry, 0 for open_files and 9 for
  // White's value, so a reset that skipped the pawn table would be noticed.
  pawn_entry junk{};
  junk.open_files = 0;
  junk.value[WHITE] = 9;
  board p = keyed(0);
  record_pawn_hash(&p, &junk);
  reset_hashtables();
  expect_fresh_tables();
  // The helper above looks only at the marks of the transposition table, so the stored key and
  // status are checked separately.
  EXPECT_EQ(tslot(A).key, 0u);
  EXPECT_EQ(tslot(A).status, 0);
}

TEST_F(HashTables, IndexUsesLowKeyBitsAndComparesAllOfIt) {
  store(A, 3, 42, EXACT_VALUE);
  refute(A, 3, 42, LOWER_BOUND, mv("g1", "f3"));
  EXPECT_EQ(hashing.transp_table[static_cast<uint32_t>(A) & 0xfffff].key, A);
  EXPECT_EQ(hashing.ref_table[static_cast<uint32_t>(A) & 0x3ffff].key, A);
  board twin = keyed(A_HIGH_TWIN);
  move out{};
  int alpha = -INF, beta = INF, best = -INF;
  EXPECT_EQ(probe_refutation(0, &twin, &out, &alpha, &beta, &best), NO_HASH_VALUE);
  EXPECT_EQ(probe_transposition(0, &twin, &out, &alpha, &beta, &best), NO_HASH_VALUE);
  EXPECT_EQ(out.from_square, 0u);
  EXPECT_EQ(alpha, -INF);
  // The unmarked slot passed to the twin.
  EXPECT_EQ(tslot(A).key, A_HIGH_TWIN);
  EXPECT_EQ(tslot(A).mark, 1);
}

TEST_F(HashTables, GamePositionsOpenTwiceAreDrawn) {
  move m = mv("d2", "d4");
  store(A, 3, 77, EXACT_VALUE, &m);
  board pos = keyed(A);
  new_position_on_board(&pos);
  new_position_on_board(&pos);
  EXPECT_EQ(get_repetitions(&pos), 2);

  move out{};
  int alpha = -50, beta = 50, best = -INF;
  EXPECT_EQ(probe_transposition(1, &pos, &out, &alpha, &beta, &best), 0);
  EXPECT_EQ(tslot(A).mark, 2);
  EXPECT_EQ(alpha, -50);
  EXPECT_EQ(beta, 50);
  EXPECT_EQ(best, -INF);

  // Once in the game: searched again without its stored value or move.
  non_reversible_move();
  EXPECT_EQ(get_repetitions(&pos), 0);
  new_position_on_board(&pos);
  EXPECT_EQ(get_repetitions(&pos), 1);
  EXPECT_EQ(probe_transposition(1, &pos, &out, &alpha, &beta, &best), NO_HASH_VALUE);
  EXPECT_EQ(out.from_square, 0u);
  EXPECT_EQ(tslot(A).mark, 2);
  // Met again below it: a draw, and no close for that probe.
  EXPECT_EQ(probe_transposition(0, &pos, &out, &alpha, &beta, &best), 0);
  close_transposition(4, &pos, &m, 1, 10, EXACT_VALUE, 0);
  EXPECT_EQ(get_repetitions(&pos), 1);

  // Clearing the marks keeps what was stored.
  non_reversible_move();
  EXPECT_EQ(get_repetitions(&pos), 0);
  alpha = -INF, beta = INF;
  EXPECT_EQ(probe_transposition(4, &pos, &out, &alpha, &beta, &best), 10);
  EXPECT_EQ(tslot(A).mark, 0);
}

TEST_F(HashTables, SearchPathRepetitionsBalanceTheirMarks) {
  board pos = keyed(B);
  move out{}, m = mv("b1", "c3");
  int alpha = -INF, beta = INF, best = -INF;
  EXPECT_EQ(probe_transposition(5, &pos, &out, &alpha, &beta, &best), NO_HASH_VALUE);
  EXPECT_EQ(get_repetitions(&pos), 1);
  EXPECT_EQ(probe_transposition(3, &pos, &out, &alpha, &beta, &best), NO_HASH_VALUE);
  EXPECT_EQ(get_repetitions(&pos), 2);
  EXPECT_EQ(probe_transposition(1, &pos, &out, &alpha, &beta, &best), 0);
  close_transposition(3, &pos, &m, 1, 5, EXACT_VALUE, 0);
  EXPECT_EQ(get_repetitions(&pos), 1);
  close_transposition(5, &pos, &m, 1, 7, LOWER_BOUND, 0);
  EXPECT_EQ(get_repetitions(&pos), 0);
  EXPECT_EQ(tslot(B).depth, 5);
  EXPECT_EQ(tslot(B).value, 7);
  EXPECT_EQ(tslot(B).status, LOWER_BOUND | HAS_MOVE);
}

TEST_F(HashTables, OpenSlotIsNeverTakenOver) {
  own_directory directory;  // reads its own log.info
  board held = keyed(A), other = keyed(A_TRANSP_TWIN);
  new_position_on_board(&held);
  new_position_on_board(&other);
  EXPECT_TRUE(ends_with(read_file("log.info"), "Already open position in game tree.\n"));
  EXPECT_EQ(get_repetitions(&other), 0);
  EXPECT_EQ(get_repetitions(&held), 1);

  hash_entry before = tslot(A);
  move out{}, m = mv("a2", "a3");
  int alpha = -INF, beta = INF, best = -INF;
  EXPECT_EQ(probe_transposition(2, &other, &out, &alpha, &beta, &best), NO_HASH_VALUE);
  close_transposition(2, &other, &m, 1, 99, EXACT_VALUE, 0);
  EXPECT_EQ(std::memcmp(&before, &tslot(A), sizeof before), 0);
}

TEST_F(HashTables, GamePositionTakingOverASlotForgetsItsContent) {
  move m = mv("c2", "c4");
  store(A, 9, 55, EXACT_VALUE, &m);
  board newcomer = keyed(A_TRANSP_TWIN);
  new_position_on_board(&newcomer);
  EXPECT_EQ(tslot(A).key, A_TRANSP_TWIN);
  EXPECT_EQ(tslot(A).status, 0);
  // The mark has to go before the probe, because a position marked by the game is searched without
  // its stored value anyway. Only an unmarked one shows that the old 55 and its move cannot come
  // back under the new key.
  non_reversible_move();
  move out{};
  int alpha = -INF, beta = INF, best = -INF;
  EXPECT_EQ(probe_transposition(0, &newcomer, &out, &alpha, &beta, &best), NO_HASH_VALUE);
  EXPECT_EQ(out.from_square, 0u);
  EXPECT_EQ(out.to_square, 0u);
}

TEST_F(HashTables, MateScoresAreStoredAsBounds) {
  const int M = HAS_MOVE;
  struct Case {
    int value, status, has_move;
    int stored_value, stored_status;  // 123 is the value stored before
  } cases[] = {
      {-999900, EXACT_VALUE, 0, -999850, UPPER_BOUND},
      {-999900, EXACT_VALUE, 1, -999850, UPPER_BOUND | M},
      {-999900, UPPER_BOUND, 0, -999850, UPPER_BOUND},
      {-999900, LOWER_BOUND, 1, 123, 0},
      {-999850, LOWER_BOUND, 0, 123, 0},
      {999900, UPPER_BOUND, 0, 123, 0},
      {999900, UPPER_BOUND, 1, 123, 0},
      {999900, EXACT_VALUE, 0, 999850, LOWER_BOUND},
      {999900, LOWER_BOUND, 1, 999850, LOWER_BOUND | M},
      {999850, EXACT_VALUE, 0, 999850, LOWER_BOUND},
      {999849, EXACT_VALUE, 1, 999849, EXACT_VALUE | M},
      {-999849, UPPER_BOUND, 0, -999849, UPPER_BOUND},
      {-999849, LOWER_BOUND, 1, -999849, LOWER_BOUND | M},
      {500, 0, 1, 500, 0},
  };
  move m = mv("h7", "h8");
  for (const auto &c : cases) {
    reset_hashtables();
    store(C, 1, 123, EXACT_VALUE);
    store(C, 6, c.value, c.status, c.has_move ? &m : nullptr);
    const hash_entry &e = tslot(C);
    EXPECT_EQ(e.value, c.stored_value) << c.value << "/" << c.status;
    EXPECT_EQ(e.status, c.stored_status) << c.value << "/" << c.status;
    EXPECT_EQ(e.depth, 6);
    EXPECT_EQ(e.mark, 0);
    if (c.stored_status & M) {
      EXPECT_EQ(e.move_from, sq("h7"));
      EXPECT_EQ(e.move_to, sq("h8"));
    }

    // The refutation store applies the same rule; its entry always holds
    // its move, so HAS_MOVE is never added.
    if (c.status == 0) continue;
    reset_hashtables();
    refute(C, 0, 123, LOWER_BOUND, m);
    refute(C, 6, c.value, c.status, m);
    const hash_entry &r = rslot(C);
    EXPECT_EQ(r.value, c.stored_value) << "ref " << c.value << "/" << c.status;
    EXPECT_EQ(r.status, c.stored_status & ~M) << "ref " << c.value << "/" << c.status;
    EXPECT_EQ(r.key, C);
    EXPECT_EQ(r.depth, 6);
    EXPECT_EQ(r.mark, hashing.sequence);
    EXPECT_EQ(r.move_from, sq("h7"));
    EXPECT_EQ(r.move_to, sq("h8"));
  }
}

TEST_F(HashTables, ProbesAnswerByDepthAndBound) {
  struct Case {
    int stored_depth, value, status;
    int depth, alpha, beta, best;
    // transposition: result and window after; refutation: result and best
    int t_result, t_alpha, t_beta, t_best;
    int r_result, r_best;
  } cases[] = {
      // A lower bound of 120 at depth 5 against beta 100: settled at depth
      // 5 (and less); at depth 6 only its move.
      {5, 120, LOWER_BOUND, 5, -INF, 100, -INF, 120, -INF, 100, -INF, 120, -INF},
      {5, 120, LOWER_BOUND, 4, -INF, 100, -INF, 120, -INF, 100, -INF, 120, -INF},
      {5, 120, LOWER_BOUND, 6, -INF, 100, -INF, HASH_MOVE_FOUND, -INF, 100, -INF, HASH_MOVE_FOUND, -INF},
      // Below beta the bound raises alpha and best.
      {5, 120, LOWER_BOUND, 5, 0, 200, -INF, HASH_MOVE_FOUND, 120, 200, 120, HASH_MOVE_FOUND, 120},
      {5, 120, LOWER_BOUND, 5, 150, 200, 160, HASH_MOVE_FOUND, 150, 200, 160, HASH_MOVE_FOUND, 120},
      // An upper bound at or below alpha settles; above it lowers beta.
      {3, -40, UPPER_BOUND, 3, -40, 100, -INF, -40, -40, 100, -INF, -40, -INF},
      {3, -40, UPPER_BOUND, 2, -100, 100, 0, HASH_MOVE_FOUND, -100, -40, -40, HASH_MOVE_FOUND, -40},
      {3, -40, UPPER_BOUND, 2, -100, -60, -INF, HASH_MOVE_FOUND, -100, -60, -INF, HASH_MOVE_FOUND, -40},
      {3, -40, UPPER_BOUND, 4, -100, 100, 0, HASH_MOVE_FOUND, -100, 100, 0, HASH_MOVE_FOUND, 0},
      // Exact values; depths compare as signed numbers.
      {0, 33, EXACT_VALUE, 0, -INF, INF, -INF, 33, -INF, INF, -INF, 33, -INF},
      {0, 33, EXACT_VALUE, 1, -INF, INF, -INF, HASH_MOVE_FOUND, -INF, INF, -INF, HASH_MOVE_FOUND, -INF},
      {-1, 7, EXACT_VALUE, -2, -INF, INF, -INF, 7, -INF, INF, -INF, 7, -INF},
      {-1, 7, EXACT_VALUE, 0, -INF, INF, -INF, HASH_MOVE_FOUND, -INF, INF, -INF, HASH_MOVE_FOUND, -INF},
      {100, 8, EXACT_VALUE, -100, -INF, INF, -INF, 8, -INF, INF, -INF, 8, -INF},
  };
  const move m = mv("e2", "e4");
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "stored d" << c.stored_depth << " " << c.value << "/"
                                    << c.status << ", probe d" << c.depth << " [" << c.alpha
                                    << ", " << c.beta << "] best " << c.best);
    reset_hashtables();
    store(D, c.stored_depth, c.value, c.status, &m);
    refute(D, c.stored_depth, c.value, c.status, m);
    board pos = keyed(D);

    move out{};
    int alpha = c.alpha, beta = c.beta, best = c.best;
    EXPECT_EQ(probe_transposition(static_cast<int8_t>(c.depth), &pos, &out, &alpha, &beta, &best),
              c.t_result);
    EXPECT_EQ(alpha, c.t_alpha);
    EXPECT_EQ(beta, c.t_beta);
    EXPECT_EQ(best, c.t_best);
    // Settling leaves the entry closed; otherwise the node is now open.
    EXPECT_EQ(tslot(D).mark, c.t_result == HASH_MOVE_FOUND ? 1 : 0);
    if (c.t_result == HASH_MOVE_FOUND) {
      EXPECT_EQ(out.from_square, uint64_t{1} << sq("e2"));
      EXPECT_EQ(out.to_square, uint64_t{1} << sq("e4"));
    }

    move rout{};
    alpha = c.alpha, beta = c.beta, best = c.best;
    EXPECT_EQ(probe_refutation(static_cast<int8_t>(c.depth), &pos, &rout, &alpha, &beta, &best),
              c.r_result);
    EXPECT_EQ(alpha, c.t_alpha);
    EXPECT_EQ(beta, c.t_beta);
    EXPECT_EQ(best, c.r_best);
    if (c.r_result == HASH_MOVE_FOUND) {
      EXPECT_EQ(rout.from_square, uint64_t{1} << sq("e2"));
      EXPECT_EQ(rout.to_square, uint64_t{1} << sq("e4"));
    }
    EXPECT_EQ(rslot(D).mark, hashing.sequence);
  }
}

TEST_F(HashTables, EntriesWithoutAMoveGiveNothingBeyondTheirValue) {
  store(A, 2, 10, LOWER_BOUND);
  board pos = keyed(A);
  move out{};
  int alpha = -INF, beta = INF, best = -INF;
  EXPECT_EQ(probe_transposition(3, &pos, &out, &alpha, &beta, &best), NO_HASH_VALUE);
  EXPECT_EQ(out.from_square, 0u);
  close_transposition(3, &pos, &out, 0, 0, EXACT_VALUE, 0);
  // A move without squares is no move: never stored.
  move empty{};
  alpha = -INF, beta = INF;
  EXPECT_EQ(probe_transposition(9, &pos, &out, &alpha, &beta, &best), NO_HASH_VALUE);
  close_transposition(9, &pos, &empty, 1, 5, EXACT_VALUE, 0);
  EXPECT_EQ(tslot(A).status, EXACT_VALUE);
  refute(B, 4, 60, LOWER_BOUND, empty);
  EXPECT_EQ(rslot(B).key, 0u);
  EXPECT_EQ(rslot(B).status, 0);
}

TEST_F(HashTables, ReSearchMakesValuesOutsideTheWindowStale) {
  const move m = mv("f1", "c4");
  struct Stored {
    uint64_t key;
    int value;
    bool with_move;
  } stored[] = {{A, 50, true}, {B, 51, true}, {C, -30, false}, {D, 200, true}};
  for (const auto &s : stored) {
    store(s.key, 4, s.value, EXACT_VALUE, s.with_move ? &m : nullptr);
    refute(s.key, 4, s.value, LOWER_BOUND, m);
  }
  // After a fail low at 50: values of 50 and less lose their use.
  prepare_research(51, INF);
  struct Expect {
    uint64_t key;
    int stale, transp_result, ref_result;
  } expect[] = {
      {A, 1, HASH_MOVE_FOUND, HASH_MOVE_FOUND},
      {B, 0, 51, 51},
      {C, 1, NO_HASH_VALUE, HASH_MOVE_FOUND},
      {D, 0, 200, 200},
  };
  for (const auto &e : expect) {
    // The status is read through entry_status because invalidation takes effect when an entry is
    // read; the raw field may not show it yet.
    EXPECT_EQ((entry_status(&tslot(e.key)) & STALE_VALUE) != 0, e.stale != 0) << std::hex << e.key;
    EXPECT_EQ((entry_status(&rslot(e.key)) & STALE_VALUE) != 0, e.stale != 0) << std::hex << e.key;
    board pos = keyed(e.key);
    move out{};
    int alpha = -INF, beta = -INF + 1, best = -INF;
    // A lower bound at or above any beta settles unless stale.
    EXPECT_EQ(probe_refutation(4, &pos, &out, &alpha, &beta, &best), e.ref_result) << std::hex << e.key;
    alpha = -INF, beta = INF;
    EXPECT_EQ(probe_transposition(4, &pos, &out, &alpha, &beta, &best), e.transp_result)
        << std::hex << e.key;
    // A stale entry keeps its value and loses only the right to settle a node. C gives nothing
    // from the transposition table because it was stored without a move.
    EXPECT_EQ(tslot(e.key).value, e.key == A ? 50 : e.key == B ? 51 : e.key == C ? -30 : 200);
  }
  // After a fail high at 100: values of 100 and more.
  prepare_research(-INF, 99);
  EXPECT_NE(entry_status(&tslot(D)) & STALE_VALUE, 0);
  EXPECT_NE(entry_status(&rslot(D)) & STALE_VALUE, 0);
  EXPECT_EQ(entry_status(&tslot(B)) & STALE_VALUE, 0);
}

// The invalidation writes only to entries that hold something: an entry
// never written stays all zero, and so can lend no position a move.
TEST_F(HashTables, ReSearchLeavesUnusedEntriesAlone) {
  const move m = mv("b1", "c3");
  store(A, 4, 10, EXACT_VALUE, &m);
  refute(A, 4, 10, LOWER_BOUND, m);
  // The lower end lies above the upper one, so no value can fall inside the window and every
  // stored entry becomes stale.
  prepare_research(1, 0);  // every stored value
  EXPECT_NE(entry_status(&tslot(A)) & STALE_VALUE, 0);
  EXPECT_NE(entry_status(&rslot(A)) & STALE_VALUE, 0);
  for (uint64_t unused : {B, C, D, uint64_t{0}}) {
    // The raw status is read on purpose here: it must still be 0, which shows that nothing was
    // written to these slots.
    EXPECT_EQ(tslot(unused).status, 0) << std::hex << unused;
    EXPECT_EQ(rslot(unused).status, 0) << std::hex << unused;
  }
  // An unused refutation slot has key 0, so a position whose key is 0 matches it. Only the zero
  // status keeps the probe from offering a move out of the empty entry.
  board zero = keyed(0);
  move out{};
  int alpha = -INF, beta = INF, best = -INF;
  EXPECT_EQ(probe_refutation(0, &zero, &out, &alpha, &beta, &best), NO_HASH_VALUE);
  EXPECT_EQ(out.from_square, 0u);
}

// Clearing the marks reaches every mark: the game's, one the search still
// holds open, and the game's beyond any fixed number of them; a position
// that shares its block with a marked one included.
TEST_F(HashTables, ClearingTheMarksReachesEveryMark) {
  board game = keyed(A), open = keyed(B), neighbour = keyed(A + 1);
  new_position_on_board(&game);
  new_position_on_board(&neighbour);
  move out{};
  int alpha = -INF, beta = INF, best = -INF;
  ASSERT_EQ(probe_transposition(3, &open, &out, &alpha, &beta, &best), NO_HASH_VALUE);
  ASSERT_EQ(get_repetitions(&open), 1);
  non_reversible_move();
  EXPECT_EQ(get_repetitions(&game), 0);
  EXPECT_EQ(get_repetitions(&neighbour), 0);
  EXPECT_EQ(get_repetitions(&open), 0);

  // A long quiet stretch of a game: a thousand positions, some twice.
  std::vector<board> played;
  for (uint64_t i = 0; i < 1000; i++) played.push_back(keyed(C + i * 0x10001));
  for (const board &b : played) new_position_on_board(&b);
  for (size_t i = 0; i < played.size(); i += 7) new_position_on_board(&played[i]);
  EXPECT_EQ(get_repetitions(&played[7]), 2);
  non_reversible_move();
  int left = 0;
  for (uint64_t i = 0; i < hashing.transp_entries; i++) left += hashing.transp_table[i].mark != 0;
  EXPECT_EQ(left, 0);

  // A balanced search between game moves keeps the game's marks, and the
  // clearing after it still finds them.
  new_position_on_board(&game);
  store(D, 2, 5, EXACT_VALUE);
  store(A, 2, 5, EXACT_VALUE);
  EXPECT_EQ(get_repetitions(&game), 1);
  non_reversible_move();
  EXPECT_EQ(get_repetitions(&game), 0);
}

TEST_F(HashTables, SwitchedOffTablesDoNothing) {
  move m = mv("e7", "e5");
  store(A, 4, 20, EXACT_VALUE, &m);
  refute(A, 4, 20, LOWER_BOUND, m);
  board game = keyed(B);
  new_position_on_board(&game);
  hash_entry t_before = tslot(A), r_before = rslot(A), c_slot = tslot(C), c_ref = rslot(C);

  turn_off_hash();
  EXPECT_EQ(hashing.hash_probing, 0);
  for (uint64_t key : {A, C}) {
    board pos = keyed(key);
    move out{};
    int alpha = -INF, beta = -INF + 1, best = -INF;
    EXPECT_EQ(probe_transposition(0, &pos, &out, &alpha, &beta, &best), NO_HASH_VALUE);
    EXPECT_EQ(probe_refutation(0, &pos, &out, &alpha, &beta, &best), NO_HASH_VALUE);
    EXPECT_EQ(out.from_square, 0u);
    EXPECT_EQ(alpha, -INF);
    EXPECT_EQ(best, -INF);
    close_transposition(9, &pos, &m, 1, 1, EXACT_VALUE, 0);
    record_refutation(9, &pos, &m, 1, UPPER_BOUND);
    EXPECT_EQ(get_refutation_depth(&pos), 0);
    EXPECT_EQ(get_refutation_status(&pos), 0);
  }
  EXPECT_EQ(std::memcmp(&t_before, &tslot(A), sizeof t_before), 0);
  EXPECT_EQ(std::memcmp(&r_before, &rslot(A), sizeof r_before), 0);
  EXPECT_EQ(std::memcmp(&c_slot, &tslot(C), sizeof c_slot), 0);
  EXPECT_EQ(std::memcmp(&c_ref, &rslot(C), sizeof c_ref), 0);
  // The game's marks are still counted.
  EXPECT_EQ(get_repetitions(&game), 1);

  turn_on_hash();
  EXPECT_EQ(hashing.hash_probing, 1);
  board pos = keyed(A);
  EXPECT_EQ(get_refutation_depth(&pos), 4);
}

TEST_F(HashTables, DeeperCurrentRefutationKeepsItsSlot) {
  struct Case {
    const char *what;
    int first_depth, first_value, first_status;
    uint64_t second_key;
    int second_depth;
    int clears_between;
    bool replaced;
  } cases[] = {
      {"shallower, other position", 6, 10, LOWER_BOUND, A_REF_TWIN, 4, 0, false},
      {"shallower, same position", 6, 10, LOWER_BOUND, A, 4, 0, false},
      {"same depth", 6, 10, LOWER_BOUND, A_REF_TWIN, 6, 0, true},
      {"deeper", 6, 10, LOWER_BOUND, A_REF_TWIN, 7, 0, true},
      {"earlier search", 6, 10, LOWER_BOUND, A_REF_TWIN, 4, 1, true},
      {"nothing usable kept", 6, 999900, UPPER_BOUND, A_REF_TWIN, 4, 0, true},
      {"signed depths, 0 over -1", 0, 10, LOWER_BOUND, A_REF_TWIN, -1, 0, false},
      {"signed depths, -1 under 0", -1, 10, LOWER_BOUND, A_REF_TWIN, 0, 0, true},
  };
  const move first = mv("d1", "h5"), second = mv("g8", "f6");
  for (const auto &c : cases) {
    reset_hashtables();
    refute(A, c.first_depth, c.first_value, c.first_status, first);
    for (int i = 0; i < c.clears_between; i++) clear_hashtable();
    refute(c.second_key, c.second_depth, -5, UPPER_BOUND, second);
    const hash_entry &e = rslot(A);
    if (c.replaced) {
      EXPECT_EQ(e.key, c.second_key) << c.what;
      EXPECT_EQ(e.depth, c.second_depth) << c.what;
      EXPECT_EQ(e.move_from, sq("g8")) << c.what;
      EXPECT_EQ(e.mark, hashing.sequence) << c.what;
    } else {
      EXPECT_EQ(e.key, A) << c.what;
      EXPECT_EQ(e.depth, c.first_depth) << c.what;
      EXPECT_EQ(e.move_from, sq("d1")) << c.what;
      EXPECT_EQ(e.value, c.first_value) << c.what;
    }
  }
}

TEST_F(HashTables, RefutationsAgeAndAreWipedEvery255thSearch) {
  EXPECT_EQ(hashing.sequence, 1);
  clear_hashtable();
  EXPECT_EQ(hashing.sequence, 2);
  hashing.sequence = 254;
  const move m = mv("c1", "g5");
  refute(A, 6, 30, LOWER_BOUND, m);
  store(B, 5, 40, EXACT_VALUE, &m);
  hash_entry transp_before = tslot(B);
  clear_hashtable();
  EXPECT_EQ(hashing.sequence, 255);
  refute(C, 2, 31, UPPER_BOUND, m);
  hash_entry c_before = rslot(C);
  EXPECT_EQ(rslot(C).mark, 255);

  // The 255th: every refutation key and age goes, the rest stays.
  clear_hashtable();
  EXPECT_EQ(hashing.sequence, 1);
  for (uint64_t i = 0; i < hashing.ref_entries; i++) {
    ASSERT_EQ(hashing.ref_table[i].key, 0u) << i;
    ASSERT_EQ(hashing.ref_table[i].mark, 0) << i;
  }
  EXPECT_EQ(rslot(C).depth, c_before.depth);
  EXPECT_EQ(rslot(C).value, c_before.value);
  EXPECT_EQ(rslot(C).status, c_before.status);
  EXPECT_EQ(rslot(C).move_from, c_before.move_from);
  EXPECT_EQ(std::memcmp(&transp_before, &tslot(B), sizeof transp_before), 0);
  board pos = keyed(C);
  move out{};
  int alpha = -INF, beta = INF, best = -INF;
  EXPECT_EQ(probe_refutation(0, &pos, &out, &alpha, &beta, &best), NO_HASH_VALUE);
  // A wiped slot is free for any depth.
  refute(A_REF_TWIN, 1, 3, LOWER_BOUND, m);
  EXPECT_EQ(rslot(A).key, A_REF_TWIN);
}

TEST_F(HashTables, RefutationDepthAndStatusOfTheStoredEntry) {
  const move m = mv("a7", "a5");
  refute(A, -1, 10, LOWER_BOUND, m);
  refute(B, 12, 999900, UPPER_BOUND, m);
  board a = keyed(A), b = keyed(B);
  // The depth comes back as an unsigned byte, so a stored -1 reads as 255.
  EXPECT_EQ(get_refutation_depth(&a), 255);
  EXPECT_EQ(get_refutation_status(&a), LOWER_BOUND);
  EXPECT_EQ(get_refutation_depth(&b), 12);
  // An upper bound of 999900 leaves no usable status, but the entry itself is written with its
  // depth, so the query finds it and returns 0 instead of ending the program.
  EXPECT_EQ(get_refutation_status(&b), 0);
}

TEST_F(HashTables, MissingRefutationEntryIsFatal) {
  refute(A, 3, 10, LOWER_BOUND, mv("a7", "a5"));
  // This key shares A's refutation slot, so the slot is occupied and the entry counts as missing
  // only because the full key is compared.
  board missing = keyed(A_REF_TWIN);
  // The messages go to standard output; send it where the check can see it.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        get_refutation_depth(&missing);
      },
      testing::ExitedWithCode(1), "DEPTH NOT FOUND!\n");
  // The block runs in a child process, so neither the exit nor the redirected output reaches the
  // test program. The redirection is therefore repeated here.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        get_refutation_status(&missing);
      },
      testing::ExitedWithCode(1), "STATUS NOT FOUND!\n");
}

// A node closed while the search is being stopped keeps its slot, closed,
// with nothing usable in it (the search records no refutation then).
TEST_F(HashTables, AbortedSearchKeepsNothingUsable) {
  const move m = mv("b8", "c6");
  refute(A, 2, 15, LOWER_BOUND, m);
  hash_entry ref_before = rslot(A);
  store(A, 7, 300, EXACT_VALUE, &m, 1);
  const hash_entry &e = tslot(A);
  EXPECT_EQ(e.key, A);
  EXPECT_EQ(e.mark, 0);
  EXPECT_EQ(e.depth, 7);
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(std::memcmp(&ref_before, &rslot(A), sizeof ref_before), 0);
  EXPECT_EQ(rslot(B).key, 0u);
  board pos = keyed(A);
  move out{};
  int alpha = -INF, beta = INF, best = -INF;
  EXPECT_EQ(probe_transposition(0, &pos, &out, &alpha, &beta, &best), NO_HASH_VALUE);
  EXPECT_EQ(out.from_square, 0u);
}

}  // namespace

namespace {

// The tables shared with helper threads: stores and probes without marks.
// A slot a mark holds open (the game's position, or one the main search
// has open) is neither used nor overwritten; the repetitions a thread finds
// on its path decide as the marks would; an entry mixed from two stores
// finds nothing; and a thread's stores reach the others' probes.
TEST_F(HashTables, SharedProbesKeepNoMarks) {
  check_entries(1);
  share_tables(1);
  const move m = mv("g1", "f3");
  auto shared_store = [&](uint64_t key, int depth, int value, int status) {
    board b = keyed(key);
    close_shared_transposition(static_cast<int8_t>(depth), &b, &m, 1, value, status, 0);
  };
  auto shared_probe = [](uint64_t key, int depth, int repetitions, move *out) {
    board b = keyed(key);
    int alpha = -INF, beta = INF, best = -INF;
    return probe_shared_transposition(static_cast<int8_t>(depth), &b, out, &alpha, &beta, &best, repetitions);
  };

  shared_store(A, 5, 40, EXACT_VALUE);
  move out{};
  EXPECT_EQ(shared_probe(A, 5, 0, &out), 40);
  EXPECT_EQ(tslot(A).mark, 0);
  EXPECT_EQ(shared_probe(A, 6, 0, &out), HASH_MOVE_FOUND);  // too shallow: the move only
  EXPECT_EQ(out.from_square, m.from_square);
  // Met once before on the path or in the game: searched again without
  // what is stored; twice: a draw.
  EXPECT_EQ(shared_probe(A, 5, 1, &out), NO_HASH_VALUE);
  EXPECT_EQ(shared_probe(A, 5, 2, &out), draw_score());

  // A game position's slot (open mark) keeps its content and is not taken
  // over by another position.
  board game = keyed(B);
  new_position_on_board(&game);
  const hash_entry before = tslot(B);
  shared_store(B, 9, 70, EXACT_VALUE);
  EXPECT_EQ(shared_probe(B, 1, 0, &out), NO_HASH_VALUE);
  EXPECT_EQ(std::memcmp(&before, &tslot(B), sizeof before), 0);
  EXPECT_EQ(get_repetitions(&game), 1);

  // Two threads storing into one slot at once may leave any mix of their
  // words: each mix fails the check and finds nothing, even where the key
  // is the probe's, and the next store puts a sound entry back.
  shared_store(A_TRANSP_TWIN, 7, -25, LOWER_BOUND);
  const hash_entry twin = tslot(A);
  shared_store(A, 5, 40, EXACT_VALUE);
  const hash_entry own = tslot(A);
  for (int mix = 1; mix < 7; mix++) {
    hash_entry mixed;
    for (int w = 0; w < 3; w++) {
      const hash_entry &from = (mix >> w) & 1 ? twin : own;
      std::memcpy(reinterpret_cast<char *>(&mixed) + 8 * w, reinterpret_cast<const char *>(&from) + 8 * w, 8);
    }
    tslot(A) = mixed;
    EXPECT_EQ(shared_probe(A, 1, 0, &out), NO_HASH_VALUE) << "mix " << mix;
    EXPECT_EQ(shared_probe(A_TRANSP_TWIN, 1, 0, &out), NO_HASH_VALUE) << "mix " << mix;
  }
  shared_store(A, 5, 40, EXACT_VALUE);
  EXPECT_EQ(shared_probe(A, 5, 0, &out), 40);
  share_tables(0);

  // Between searches the entries keep their checks: a game move's marks
  // and their clearing leave the stored results usable.
  board a = keyed(A);
  new_position_on_board(&a);
  non_reversible_move();
  share_tables(1);
  EXPECT_EQ(shared_probe(A, 5, 0, &out), 40);
  share_tables(0);
  check_entries(0);
}

// A shared close writes the entry word by word: every field as the plain
// close writes it (the mate rule, a move only with a status, the old value
// where the status byte becomes 0, the windows seen), over the slot's own
// earlier result or another position's, and sealed so that probes use it.
TEST_F(HashTables, SharedCloseWritesWhatThePlainCloseWrites) {
  struct close_case {
    uint64_t old_key;  // the position whose result the slot held before
    int value, status, has_move;
  };
  const close_case cases[] = {
      {A, 40, EXACT_VALUE, 1},          {A, -35, UPPER_BOUND, 0},        {A_TRANSP_TWIN, 60, LOWER_BOUND, 1},
      {A, -999900, EXACT_VALUE, 1},     {A, -999900, LOWER_BOUND, 1},    {A, 999900, UPPER_BOUND, 0},
      {A_TRANSP_TWIN, 999900, LOWER_BOUND, 1}, {A, 25, 0, 1},
  };
  const move old_move = mv("b1", "c3");
  const move m = mv("g1", "f3");
  for (const close_case &c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.value << " status " << c.status << " move " << c.has_move);
    // The slot's earlier content, then a re-search window it has not seen.
    auto prepare = [&] {
      reset_hashtables();
      store(c.old_key, 3, 77, EXACT_VALUE, &old_move);
      prepare_research(-500, 500);
    };
    prepare();
    store(A, 6, c.value, c.status, c.has_move ? &m : nullptr);
    hash_entry plain = tslot(A);

    prepare();
    check_entries(1);
    share_tables(1);
    board b = keyed(A);
    move none{};
    close_shared_transposition(6, &b, c.has_move ? &m : &none, c.has_move, c.value, c.status, 0);
    hash_entry shared = tslot(A);
    move out{};
    int alpha = -INF, beta = INF, best = -INF;
    const int probed = probe_shared_transposition(6, &b, &out, &alpha, &beta, &best, 0);
    share_tables(0);
    check_entries(0);

    EXPECT_EQ(shared.key, plain.key);
    EXPECT_EQ(shared.value, plain.value);
    EXPECT_EQ(shared.depth, plain.depth);
    EXPECT_EQ(shared.mark, 0);
    EXPECT_EQ(shared.status, plain.status);
    EXPECT_EQ(shared.windows_seen, plain.windows_seen);
    if (plain.status & HAS_MOVE) {
      EXPECT_EQ(shared.move_from, plain.move_from);
      EXPECT_EQ(shared.move_to, plain.move_to);
    }
    // Sealed: the probe answers from the entry.
    if (plain.status & EXACT_VALUE)
      EXPECT_EQ(probed, plain.value);
    else if (plain.status & HAS_MOVE)
      EXPECT_EQ(probed, HASH_MOVE_FOUND);
    else
      EXPECT_EQ(probed, NO_HASH_VALUE);
  }
}

// The same for a refutation: a shared store replaces the slot, or leaves a
// deeper cutoff of the current search in it, as the plain store does.
TEST_F(HashTables, SharedRefutationStoresAsThePlainOne) {
  struct refutation_case {
    uint64_t old_key;
    int old_depth;
    bool old_search_earlier;  // the slot's cutoff is from an earlier search
    int depth, value, status;
  };
  const refutation_case cases[] = {
      {A, 6, false, 4, 120, LOWER_BOUND},      {A_REF_TWIN, 6, false, 4, 120, LOWER_BOUND},
      {A_REF_TWIN, 6, true, 4, -80, UPPER_BOUND}, {A, 3, false, 5, 999900, LOWER_BOUND},
      {A, 3, false, 5, 999900, UPPER_BOUND},   {A, 3, false, 5, -999900, LOWER_BOUND},
  };
  const move old_move = mv("b1", "c3");
  const move m = mv("g1", "f3");
  for (const refutation_case &c : cases) {
    SCOPED_TRACE(testing::Message() << "old depth " << c.old_depth << " value " << c.value << " status " << c.status);
    auto prepare = [&] {
      reset_hashtables();
      refute(c.old_key, c.old_depth, 77, LOWER_BOUND, old_move);
      if (c.old_search_earlier) clear_hashtable();
      prepare_research(-500, 500);
    };
    prepare();
    refute(A, c.depth, c.value, c.status, m);
    const hash_entry plain = rslot(A);
    prepare();
    check_entries(1);
    share_tables(1);
    refute(A, c.depth, c.value, c.status, m);
    const hash_entry shared = rslot(A);
    board b = keyed(plain.key);
    move out{};
    int alpha = -INF, beta = INF, best = -INF;
    const int probed = probe_refutation(1, &b, &out, &alpha, &beta, &best);
    share_tables(0);
    check_entries(0);

    EXPECT_EQ(shared.key, plain.key);
    EXPECT_EQ(shared.value, plain.value);
    EXPECT_EQ(shared.depth, plain.depth);
    EXPECT_EQ(shared.mark, plain.mark);
    EXPECT_EQ(shared.move_from, plain.move_from);
    EXPECT_EQ(shared.move_to, plain.move_to);
    // The plain store may have left the windows unseen in a kept entry,
    // which the probes apply as they read it.
    EXPECT_EQ(entry_status(&shared), entry_status(&plain));
    // Sealed: the probe finds the move.
    if (plain.status != 0) {
      EXPECT_EQ(probed, HASH_MOVE_FOUND);
    }
  }
}

// Entries written before there were helper threads get their checks when
// checks are switched on; one written without them later is not used.
TEST_F(HashTables, CheckedEntriesSealWhatIsThere) {
  store(A, 5, 40, EXACT_VALUE);
  check_entries(1);
  share_tables(1);
  board b = keyed(A);
  move out{};
  int alpha = -INF, beta = INF, best = -INF;
  EXPECT_EQ(probe_shared_transposition(5, &b, &out, &alpha, &beta, &best, 0), 40);
  share_tables(0);
  store(A, 6, 55, EXACT_VALUE);  // a search without the shared tables
  share_tables(1);
  EXPECT_EQ(probe_shared_transposition(5, &b, &out, &alpha, &beta, &best, 0), NO_HASH_VALUE);
  share_tables(0);
  check_entries(0);
}

}  // namespace
