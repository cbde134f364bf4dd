// The transposition, refutation and pawn tables as one record: start-up,
// release, emptying, the switch, the aging of the refutation table, and
// the bitmaps of the blocks that have had a key.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hash/hash.h"
#include "hash/entries.h"
#include "hash/tables.h"

static_assert(DEFAULT_TRANSP_ENTRIES / 4 >= BLOCK_ENTRIES, "the start-up tables are whole blocks");

namespace {

// The words of a block bitmap for a table of entries.
size_t block_words(uint64_t entries) { return static_cast<size_t>((entries / BLOCK_ENTRIES + 63) / 64); }

void forget_keyed_blocks() {
  std::fill(hashing.transp_blocks.begin(), hashing.transp_blocks.end(), 0);
  std::fill(hashing.ref_blocks.begin(), hashing.ref_blocks.end(), 0);
}

// Zero-fills the blocks of a table that have had a key, the only ones that
// can hold anything (every write to an entry goes through the functions of
// the tables); the pages stay with the table, on huge pages if it is there.
void zero_keyed_blocks(hash_entry *table, const std::vector<uint64_t> &blocks) {
  for_keyed_blocks(blocks,
                   [table](uint64_t first) { std::memset(&table[first], 0, BLOCK_ENTRIES * sizeof(hash_entry)); });
}

// Slot 0 of the pawn table answers every position without pawns (pawn key
// 0); it holds what the pawn analysis gives for no pawns: nothing scored,
// nothing passed or weak, every file open.
void store_pawnless_record() {
  pawn_entry &e = hashing.pawn_table[0];
  std::memset(&e, 0, sizeof e);
  e.open_files = ~static_cast<uint64_t>(0);
}

// The tables as after start-up at their present size.
void wipe_tables() {
  zero_keyed_blocks(hashing.ref_table, hashing.ref_blocks);
  zero_keyed_blocks(hashing.transp_table, hashing.transp_blocks);
  std::memset(hashing.pawn_table, 0, PAWN_TABLE_SIZE * sizeof(pawn_entry));
  restart_table_state();
}

}  // namespace

void set_table_sizes(uint64_t entries) {
  hashing.transp_entries = entries;
  hashing.ref_entries = entries / 4;
  hashing.transp_mask = static_cast<uint32_t>(hashing.transp_entries - 1);
  hashing.ref_mask = static_cast<uint32_t>(hashing.ref_entries - 1);
  hashing.transp_blocks.assign(block_words(hashing.transp_entries), 0);
  hashing.ref_blocks.assign(block_words(hashing.ref_entries), 0);
}

void restart_table_state() {
  hashing.sequence = 1;
  hashing.hash_probing = 1;
  forget_marked_slots();
  forget_keyed_blocks();
  forget_windows();
  store_pawnless_record();
}

void allocate_hashtables() {
  free_hashtables();
  // Step 1: the three tables, zero-filled.
  set_table_sizes(DEFAULT_TRANSP_ENTRIES);
  hashing.ref_table =
      static_cast<hash_entry *>(map_table(hashing.ref_entries, sizeof(hash_entry), &hashing.ref_mapping));
  hashing.transp_table =
      static_cast<hash_entry *>(map_table(hashing.transp_entries, sizeof(hash_entry), &hashing.transp_mapping));
  hashing.pawn_table = static_cast<pawn_entry *>(map_table(PAWN_TABLE_SIZE, sizeof(pawn_entry), &hashing.pawn_mapping));
  if (hashing.ref_table == nullptr || hashing.transp_table == nullptr || hashing.pawn_table == nullptr) {
    std::fprintf(stderr, "Could not allocate the hash tables (%zu kb).\n",
                 static_cast<size_t>((hashing.ref_entries + hashing.transp_entries) * sizeof(hash_entry) +
                                     PAWN_TABLE_SIZE * sizeof(pawn_entry)) / 1024);
    free_hashtables();
    std::exit(1);
  }
  // Steps 2 to 4: sequence 255 followed by clear_hashtable wipes the
  // refutation keys and marks and leaves sequence at 1; every transposition
  // mark is to be 0. On freshly zeroed tables all of that already holds.
  restart_table_state();
  // Step 5: the keys.
  set_zobrist_keys();
}

void init_hashtables() {
  allocate_hashtables();
  // Step 6: the sizes, fixed numbers.
  std::printf("size of refutation table = %d kb\n", 6144);
  std::printf("size of transposition table = %d kb\n", 24576);
  std::printf("size of pawn hashtable = %d kb\n", 1152);
}

void free_hashtables() {
  unmap_table(hashing.ref_table, &hashing.ref_mapping);
  unmap_table(hashing.transp_table, &hashing.transp_mapping);
  unmap_table(hashing.pawn_table, &hashing.pawn_mapping);
  hashing.ref_table = nullptr;
  hashing.transp_table = nullptr;
  hashing.pawn_table = nullptr;
}

void reset_hashtables() { wipe_tables(); }

void empty_hashtables() {
  const std::vector<game_mark> marks = take_game_marks();
  wipe_tables();
  put_back_game_marks(marks);
}

int hashfull() {
  const uint64_t sample = std::min<uint64_t>(HASHFULL_SAMPLE, hashing.transp_entries);
  uint64_t used = 0;
  for (uint64_t i = 0; i < sample; i++) {
    // Helper threads may be storing: the key is read as an atomic word.
    used += __atomic_load_n(&entry_words(&hashing.transp_table[i])[0], __ATOMIC_RELAXED) != 0;
  }
  return static_cast<int>(used * 1000 / sample);
}

void share_tables(int on) { hashing.shared = on; }

void check_entries(int on) {
  if (on && !hashing.checked) {
    for_keyed_entries(hashing.ref_table, hashing.ref_blocks, [](hash_entry &e) { seal_entry(&e); });
    for_keyed_entries(hashing.transp_table, hashing.transp_blocks, [](hash_entry &e) { seal_entry(&e); });
  }
  hashing.checked = on;
}

void turn_on_hash() { hashing.hash_probing = 1; }

void turn_off_hash() { hashing.hash_probing = 0; }

void clear_hashtable() {
  if (hashing.sequence != 255) {
    hashing.sequence++;
    return;
  }
  hashing.sequence = 1;
  // Blocks that never had a key hold key and age 0 already.
  for_keyed_entries(hashing.ref_table, hashing.ref_blocks, [](hash_entry &e) {
    const check_kept kept(&e);
    e.key = 0;
    e.mark = 0;
  });
}
