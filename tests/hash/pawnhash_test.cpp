// The pawn table: probe and store by pawn key, and its counters.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "hash/hash.h"
#include "hash_helpers.h"

using namespace hash_test;

namespace {

// Fixture for tests that run against the global tables in `hashing`. Each test starts from a reset
// table and a new scratch, so the counters it checks come only from its own probes.
class PawnTable : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_hashtables();
  }
  // The switch is global state, so a test that turns hashing off would otherwise leave it off for
  // whatever runs next.
  void TearDown() override { turn_on_hash(); }

  // A search thread's scratch: probes count in it, and a record goes in
  // and comes out through it.
  pawn_scratch scratch;
  int probe(const board *b, pawn_entry *record) {
    // Copying the caller's record in first lets a test see whether a miss wrote to it.
    scratch.record = *record;
    const int found = probe_pawn_hash(b, &scratch);
    *record = scratch.record;
    return found;
  }

  // Fields vary with the seed so that records can be told apart: seed 3 gives values -42 and 29,
  // and the white weak file is set only for odd seeds.
  static pawn_entry sample(int seed) {
    pawn_entry e{};
    e.key = 0xfeedfacecafebeefull;  // overwritten by the store
    e.value[WHITE] = -14 * seed;
    e.value[BLACK] = 26 + seed;
    e.passed_files[WHITE] = col(3);
    e.passed_files[BLACK] = col(4) | col(5);
    e.weak_files[WHITE] = col(3) * static_cast<uint64_t>(seed & 1);
    e.weak_files[BLACK] = col(5);
    e.holes[WHITE] = uint64_t{1} << sq("d4");
    e.holes[BLACK] = uint64_t{1} << (sq("a6") + seed % 8);
    e.open_files = ~(col(3) | col(4) | col(5));
    return e;
  }
  // One bit in each of the eight bytes, for f from 0 to 7: col(3) is 0x0808080808080808.
  static uint64_t col(int f) { return 0x0101010101010101ull << f; }
  static board pawns(uint64_t pawn_key) {
    board b{};
    b.pawn_hash_key = pawn_key;
    return b;
  }
};

TEST_F(PawnTable, MissThenStoreThenHit) {
  board b = pawns(0x1234567890abcdefull);
  pawn_entry wanted = sample(3), got = sample(7);
  const pawn_entry untouched = got;
  EXPECT_EQ(probe(&b, &got), NO_HASH_VALUE);
  EXPECT_EQ(std::memcmp(&got, &untouched, sizeof got), 0) << "a miss leaves the record alone";

  record_pawn_hash(&b, &wanted);
  // The store writes the board's key into the caller's record too, which is why the whole record
  // can be compared with the slot below.
  EXPECT_EQ(wanted.key, b.pawn_hash_key);
  EXPECT_EQ(std::memcmp(&hashing.pawn_table[b.pawn_hash_key & 0x3fff], &wanted, sizeof wanted), 0);

  // A hit returns 0, not a score; the values arrive through the record.
  EXPECT_EQ(probe(&b, &got), 0);
  EXPECT_EQ(std::memcmp(&got, &wanted, sizeof got), 0) << "a hit copies the whole record";
  EXPECT_EQ(probe(&b, &got), 0);
  EXPECT_EQ(scratch.probes, 3);
  EXPECT_EQ(scratch.hits, 2);
  EXPECT_EQ(scratch.misses, 1);
}

TEST_F(PawnTable, StoreAlwaysReplacesAndKeysCompareInFull) {
  const uint64_t p = 0x00000000000a2b3cull;
  // The slot is the key's low 14 bits, so 0xa2b3c and 0xa6b3c both land in 0x2b3c. The third key
  // differs only in bit 50, which a comparison of the low 32 bits would overlook.
  board first = pawns(p), same_slot = pawns(p + (uint64_t{1} << 14)), high = pawns(p ^ (uint64_t{1} << 50));
  pawn_entry a = sample(1), b = sample(2), out{};
  record_pawn_hash(&first, &a);
  EXPECT_EQ(probe(&high, &out), NO_HASH_VALUE);
  record_pawn_hash(&same_slot, &b);
  EXPECT_EQ(probe(&first, &out), NO_HASH_VALUE);
  EXPECT_EQ(probe(&same_slot, &out), 0);
  EXPECT_EQ(out.value[WHITE], b.value[WHITE]);
  EXPECT_EQ(scratch.probes, scratch.hits + scratch.misses);
}

TEST_F(PawnTable, PawnlessPositionsFindTheirRecordFromTheStart) {
  // Pawn key 0: no pawns at all. Every file is open, nothing else is set.
  board b = placed("4k3/8/8/3q4/8/2N5/8/R3K3", 2, 0);
  b.pawn_hash_key = get_zobrist_pawn_key_for_board(&b);
  ASSERT_EQ(b.pawn_hash_key, 0u);
  // Starts with nonzero fields, so the zeros checked below must have come from the table.
  pawn_entry out = sample(5);
  // Nothing was stored: the reset itself leaves a valid record for key 0 in slot 0.
  EXPECT_EQ(probe(&b, &out), 0);
  EXPECT_EQ(out.key, 0u);
  EXPECT_EQ(out.value[WHITE], 0);
  EXPECT_EQ(out.value[BLACK], 0);
  for (int c = WHITE; c <= BLACK; c++) {
    EXPECT_EQ(out.passed_files[c], 0u);
    EXPECT_EQ(out.weak_files[c], 0u);
    EXPECT_EQ(out.holes[c], 0u);
  }
  EXPECT_EQ(out.open_files, ~uint64_t{0});
  // Another key landing in slot 0 replaces it; the pawnless position then
  // misses and is analysed again.
  board other = pawns(uint64_t{1} << 14);
  pawn_entry e = sample(1);
  record_pawn_hash(&other, &e);
  EXPECT_EQ(probe(&b, &out), NO_HASH_VALUE);
}

TEST_F(PawnTable, SamePawnsShareOneRecordWhateverElseDiffers) {
  board one = placed("r1bqkbnr/pp1ppppp/2n5/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R", 3, 3, 0, BLACK);
  board two = placed("4k3/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/4K3", 0, 0, 0, WHITE);
  one.pawn_hash_key = get_zobrist_pawn_key_for_board(&one);
  two.pawn_hash_key = get_zobrist_pawn_key_for_board(&two);
  // The pawns stand on the same squares in both positions; without equal keys the shared record
  // below would prove nothing.
  ASSERT_EQ(one.pawn_hash_key, two.pawn_hash_key);
  pawn_entry e = sample(4), out{};
  record_pawn_hash(&one, &e);
  EXPECT_EQ(probe(&two, &out), 0);
  EXPECT_EQ(std::memcmp(&out, &e, sizeof out), 0);
}

TEST_F(PawnTable, UsedWhileTheOtherTablesAreOff) {
  turn_off_hash();
  board b = pawns(0x5555aaaa5555aaaaull);
  pawn_entry e = sample(6), out{};
  // The probe still counts as one with the switch off, hence two probes at the end.
  EXPECT_EQ(probe(&b, &out), NO_HASH_VALUE);
  record_pawn_hash(&b, &e);
  EXPECT_EQ(probe(&b, &out), 0);
  EXPECT_EQ(out.value[BLACK], e.value[BLACK]);
  EXPECT_EQ(scratch.probes, 2);
}

}  // namespace
