// The size of the transposition and refutation tables (the Hash option),
// emptying them (Clear Hash), how full they are, and the re-search
// invalidation that is applied to an entry when it is next read.
#include <cstdint>

#include <gtest/gtest.h>

#include "hash/hash.h"
#include "hash_helpers.h"

using namespace hash_test;

namespace {

constexpr int INF = 1000000;

class TableSize : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_hashtables();
    hashing.refuse_table_allocation = 0;
  }
  void TearDown() override {
    hashing.refuse_table_allocation = 0;
    ASSERT_EQ(resize_hashtables(DEFAULT_TRANSP_ENTRIES), 1);
    reset_hashtables();
  }

  static void store(uint64_t key, int value, const move *m = nullptr) {
    board b = keyed(key);
    move out{};
    int alpha = -INF, beta = INF, best = -INF;
    probe_transposition(127, &b, &out, &alpha, &beta, &best);
    move none{};
    close_transposition(4, &b, m ? m : &none, m != nullptr, value, EXACT_VALUE, 0);
  }
  static void refute(uint64_t key, int value, const move &m) {
    board b = keyed(key);
    record_refutation(4, &b, &m, value, LOWER_BOUND);
  }
  // The probe at depth 4 in the full window: the stored value, the move
  // alone (HASH_MOVE_FOUND) or nothing.
  static int probe(uint64_t key) {
    board b = keyed(key);
    move out{};
    int alpha = -INF, beta = INF, best = -INF;
    const int result = probe_transposition(4, &b, &out, &alpha, &beta, &best);
    // The node opened is closed again, with nothing to keep.
    if (result == NO_HASH_VALUE || result == HASH_MOVE_FOUND) {
      move none{};
      close_transposition(4, &b, &none, 0, 0, 0, 0);
    }
    return result;
  }
  static int probe_ref(uint64_t key) {
    board b = keyed(key);
    move out{};
    int alpha = -INF, beta = -INF + 1, best = -INF;
    return probe_refutation(4, &b, &out, &alpha, &beta, &best);
  }
  static bool stale(uint64_t key) {
    return (entry_status(transp_slot(key)) & STALE_VALUE) != 0;
  }
};

// The three tables together fit in the size: the transposition entries, a
// quarter as many refutation entries (24 bytes each) and the pawn table's
// 1152 kB.
TEST_F(TableSize, EntriesAreTheLargestPowerOfTwoThatFits) {
  const auto total_bytes = [](uint64_t entries) {
    return (entries + entries / 4) * sizeof(hash_entry) + PAWN_TABLE_SIZE * sizeof(pawn_entry);
  };
  struct Case {
    int mb;
    uint64_t entries;
  } cases[] = {
      {2, uint64_t{1} << 14},      // the smallest size: 480 kB beside the pawn table
      {3, uint64_t{1} << 16},      // 1536 + 384 + 1152 kB: exactly 3 MB
      {31, uint64_t{1} << 19},     // just short of the start-up tables
      {32, uint64_t{1} << 20},     // 24576 + 6144 + 1152 kB: the start-up tables
      {61, uint64_t{1} << 20},     //
      {62, uint64_t{1} << 21},     //
      {1024, uint64_t{1} << 25},   // 961 MB in all
      {1536, uint64_t{1} << 25},   // not 2^26, which takes 1.9 GB
      {65536, uint64_t{1} << 31},  // the index's width
  };
  for (const auto &c : cases) {
    EXPECT_EQ(transp_entries_for_mb(c.mb), c.entries) << c.mb << " MB";
    EXPECT_LE(total_bytes(c.entries), static_cast<uint64_t>(c.mb) << 20) << c.mb;
    if (c.entries < uint64_t{1} << 31) {
      EXPECT_GT(total_bytes(2 * c.entries), static_cast<uint64_t>(c.mb) << 20) << c.mb;
    }
  }
  // Below the smallest size: the smallest tables.
  EXPECT_EQ(transp_entries_for_mb(1), uint64_t{1} << 14);
  EXPECT_EQ(transp_entries_for_mb(0), uint64_t{1} << 14);
  EXPECT_EQ(transp_entries_for_mb(HASH_MB_MIN), uint64_t{1} << 14);
  EXPECT_EQ(transp_entries_for_mb(HASH_MB_DEFAULT), DEFAULT_TRANSP_ENTRIES);
  EXPECT_EQ(total_bytes(DEFAULT_TRANSP_ENTRIES), uint64_t{24576 + 6144 + 1152} << 10);
}

TEST_F(TableSize, ResizeSetsBothTablesAndStartsEmpty) {
  const move m = mv("e2", "e4");
  store(0x1234, 10, &m);
  refute(0x1234, 10, m);
  ASSERT_EQ(resize_hashtables(uint64_t{1} << 15), 1);
  EXPECT_EQ(hashing.transp_entries, uint64_t{1} << 15);
  EXPECT_EQ(hashing.ref_entries, uint64_t{1} << 13);
  EXPECT_EQ(hashing.transp_mask, (1u << 15) - 1);
  EXPECT_EQ(hashing.ref_mask, (1u << 13) - 1);
  EXPECT_EQ(hashing.sequence, 1);
  EXPECT_EQ(probe(0x1234), NO_HASH_VALUE);
  EXPECT_EQ(probe_ref(0x1234), NO_HASH_VALUE);
  EXPECT_EQ(hashfull(), 0);

  // Keys that differ only above the new index share a slot; keys that
  // reach the last entry of each table are stored there.
  const uint64_t last = (uint64_t{1} << 15) - 1;
  store(last, 20, &m);
  refute(last, 21, m);
  EXPECT_EQ(hashing.transp_table[last].key, last);
  EXPECT_EQ(hashing.ref_table[(uint64_t{1} << 13) - 1].key, last);
  EXPECT_EQ(probe(last), 20);
  EXPECT_EQ(probe_ref(last), 21);
  EXPECT_EQ(probe(last + (uint64_t{1} << 15)), NO_HASH_VALUE);

  // Larger again, and back to the start-up size: empty each time.
  ASSERT_EQ(resize_hashtables(uint64_t{1} << 21), 1);
  EXPECT_EQ(hashing.ref_entries, uint64_t{1} << 19);
  EXPECT_EQ(probe(last), NO_HASH_VALUE);
  store((uint64_t{1} << 21) - 1, 30);
  EXPECT_EQ(probe((uint64_t{1} << 21) - 1), 30);
  ASSERT_EQ(resize_hashtables(DEFAULT_TRANSP_ENTRIES), 1);
  EXPECT_EQ(hashing.ref_entries, DEFAULT_TRANSP_ENTRIES / 4);
  EXPECT_EQ(probe((uint64_t{1} << 21) - 1), NO_HASH_VALUE);

  // The smallest tables, those of the smallest Hash.
  ASSERT_EQ(resize_hashtables(transp_entries_for_mb(HASH_MB_MIN)), 1);
  EXPECT_EQ(hashing.ref_mask, (1u << 12) - 1);
  store((uint64_t{1} << 14) - 1, 40);
  EXPECT_EQ(probe((uint64_t{1} << 14) - 1), 40);
}

TEST_F(TableSize, TheSameSizeAgainKeepsTheTables) {
  store(0x5678, 42);
  ASSERT_EQ(resize_hashtables(DEFAULT_TRANSP_ENTRIES), 1);
  EXPECT_EQ(probe(0x5678), 42);
}

TEST_F(TableSize, AFailedAllocationKeepsTheOldTables) {
  const move m = mv("g1", "f3");
  store(0x2468, 15, &m);
  refute(0x2468, 16, m);
  hash_entry *const old_transp = hashing.transp_table;
  hashing.refuse_table_allocation = 1;
  EXPECT_EQ(resize_hashtables(uint64_t{1} << 22), 0);
  EXPECT_EQ(resize_hashtables(uint64_t{1} << 15), 0);
  hashing.refuse_table_allocation = 0;
  EXPECT_EQ(hashing.transp_table, old_transp);
  EXPECT_EQ(hashing.transp_entries, DEFAULT_TRANSP_ENTRIES);
  EXPECT_EQ(hashing.ref_entries, DEFAULT_TRANSP_ENTRIES / 4);
  EXPECT_EQ(hashing.transp_mask, DEFAULT_TRANSP_ENTRIES - 1);
  EXPECT_EQ(probe(0x2468), 15);
  EXPECT_EQ(probe_ref(0x2468), 16);
  // Sizes that are no table size are refused the same way.
  for (uint64_t entries : {uint64_t{0}, uint64_t{3} << 16, uint64_t{1} << 13, uint64_t{1} << 32}) {
    EXPECT_EQ(resize_hashtables(entries), 0) << entries;
    EXPECT_EQ(hashing.transp_entries, DEFAULT_TRANSP_ENTRIES);
  }
}

// The game's positions stay marked through a resize and through emptying:
// a repetition of the game is still seen, and the marks are still cleared
// by the next irreversible move.
TEST_F(TableSize, TheGamesMarksSurviveResizeAndEmptying) {
  const board twice = keyed(0xabcdef01), once = keyed(0x13579bdf);
  new_position_on_board(&twice);
  new_position_on_board(&once);
  new_position_on_board(&twice);
  store(0x42, 7);
  ASSERT_EQ(resize_hashtables(uint64_t{1} << 16), 1);
  EXPECT_EQ(get_repetitions(&twice), 2);
  EXPECT_EQ(get_repetitions(&once), 1);
  ASSERT_EQ(resize_hashtables(uint64_t{1} << 20), 1);
  EXPECT_EQ(get_repetitions(&twice), 2);
  empty_hashtables();
  EXPECT_EQ(get_repetitions(&twice), 2);
  EXPECT_EQ(get_repetitions(&once), 1);
  EXPECT_EQ(probe(0x42), NO_HASH_VALUE);
  non_reversible_move();
  EXPECT_EQ(get_repetitions(&twice), 0);
  EXPECT_EQ(get_repetitions(&once), 0);

  // Two of the game's positions in one slot of the smaller table: the
  // first keeps it, as when the game met them there.
  const board first = keyed(0x10000), second = keyed(0x20000);
  new_position_on_board(&first);
  new_position_on_board(&second);
  ASSERT_EQ(resize_hashtables(uint64_t{1} << 16), 1);
  EXPECT_EQ(get_repetitions(&first), 1);
  EXPECT_EQ(get_repetitions(&second), 0);
}

TEST_F(TableSize, EmptyingLeavesTheStartUpState) {
  const move m = mv("d2", "d4");
  for (int i = 0; i < 3; i++) clear_hashtable();
  store(0x77, 5, &m);
  refute(0x88, 6, m);
  pawn_entry junk{};
  junk.value[WHITE] = 9;
  board p = keyed(0);
  p.pawn_hash_key = 0;
  record_pawn_hash(&p, &junk);
  prepare_research(1, 0);
  empty_hashtables();
  EXPECT_EQ(hashing.sequence, 1);
  EXPECT_EQ(hashing.hash_probing, 1);
  EXPECT_EQ(hashfull(), 0);
  EXPECT_EQ(probe(0x77), NO_HASH_VALUE);
  EXPECT_EQ(probe_ref(0x88), NO_HASH_VALUE);
  EXPECT_EQ(hashing.pawn_table[0].value[WHITE], 0);
  EXPECT_EQ(hashing.pawn_table[0].open_files, ~uint64_t{0});
  // No window of before applies to what is stored now.
  store(0x77, 5);
  EXPECT_EQ(probe(0x77), 5);
}

TEST_F(TableSize, HashfullCountsTheSampleOnly) {
  EXPECT_EQ(hashfull(), 0);
  for (uint64_t k = 1; k <= 250; k++) store(k, 1);
  EXPECT_EQ(hashfull(), 250);
  // Entries beyond the sample do not count.
  for (uint64_t k = HASHFULL_SAMPLE; k < HASHFULL_SAMPLE + 500; k++) store(k, 1);
  EXPECT_EQ(hashfull(), 250);
  for (uint64_t k = 0; k < HASHFULL_SAMPLE; k++) store(k + (uint64_t{1} << 40), 1);
  EXPECT_EQ(hashfull(), 1000);
  // The sample is in per mille of the table's first entries, whatever its size.
  ASSERT_EQ(resize_hashtables(uint64_t{1} << 15), 1);
  for (uint64_t k = 0; k < HASHFULL_SAMPLE / 2; k++) store(k + 3 * (uint64_t{1} << 15), 1);
  EXPECT_EQ(hashfull(), 500);
}

// Each window applies to the entries written before it and to none written
// after it, whatever the order of wider and narrower windows.
TEST_F(TableSize, WindowsApplyToEntriesWrittenBeforeThem) {
  const move m = mv("c2", "c4");
  store(0xa1, 60, &m);  // before every window
  prepare_research(70, INF);
  store(0xa2, 60, &m);  // after the narrow one
  prepare_research(50, INF);
  store(0xa3, 66, &m);  // after both
  prepare_research(-INF, 65);
  store(0xa4, 66, &m);  // after all three
  EXPECT_TRUE(stale(0xa1));
  EXPECT_FALSE(stale(0xa2));
  EXPECT_TRUE(stale(0xa3));
  EXPECT_FALSE(stale(0xa4));
  EXPECT_EQ(probe(0xa1), HASH_MOVE_FOUND);
  EXPECT_EQ(probe(0xa2), 60);
  EXPECT_EQ(probe(0xa3), HASH_MOVE_FOUND);
  EXPECT_EQ(probe(0xa4), 66);
  // The refutation table the same way.
  refute(0xb1, 60, m);
  prepare_research(61, INF);
  refute(0xb2, 60, m);
  EXPECT_EQ(probe_ref(0xb1), HASH_MOVE_FOUND);
  const board b1 = keyed(0xb1);
  EXPECT_EQ(get_refutation_status(&b1), LOWER_BOUND | STALE_VALUE);
  EXPECT_EQ(probe_ref(0xb2), 60);
}

// Past the number of windows kept, they are written into the tables and
// counted afresh: entries of before and after keep the right marks.
TEST_F(TableSize, ManyWindowsKeepTheirEffect) {
  const move m = mv("a2", "a3");
  store(0xc1, 10, &m);
  store(0xc2, 10, &m);
  refute(0xc3, 10, m);
  prepare_research(-INF, 20);
  store(0xc4, 30, &m);
  for (int i = 0; i < 70000; i++) prepare_research(-INF, INF);
  prepare_research(11, 25);
  store(0xc2, 10, &m);  // rewritten after every window
  for (int i = 0; i < 70000; i++) prepare_research(-INF, INF);
  EXPECT_TRUE(stale(0xc1));
  EXPECT_FALSE(stale(0xc2));
  EXPECT_TRUE(stale(0xc4));
  EXPECT_EQ(probe(0xc1), HASH_MOVE_FOUND);
  EXPECT_EQ(probe(0xc2), 10);
  EXPECT_EQ(probe(0xc4), HASH_MOVE_FOUND);
  EXPECT_EQ(probe_ref(0xc3), HASH_MOVE_FOUND);
}

// A reservation of windows: with fewer left than asked for, the windows
// are written into the tables at once and counted afresh, keeping their
// effect; with enough left nothing changes.
TEST_F(TableSize, ReservedWindowsStartTheCountAgainWhenShort) {
  const move m = mv("a2", "a3");
  store(0xd1, 10, &m);
  prepare_research(11, INF);
  while (hashing.windows_count < WINDOWS_MAX - 5) prepare_research(-INF, INF);
  reserve_windows(5);
  EXPECT_EQ(hashing.windows_count, WINDOWS_MAX - 5);
  reserve_windows(6);
  EXPECT_EQ(hashing.windows_count, 0);
  EXPECT_TRUE(stale(0xd1));
  EXPECT_EQ(probe(0xd1), HASH_MOVE_FOUND);
  store(0xd2, 10, &m);
  prepare_research(-INF, 9);
  EXPECT_TRUE(stale(0xd2));
  store(0xd3, 10, &m);
  EXPECT_EQ(probe(0xd3), 10);
}

}  // namespace
