// The entries of the transposition and refutation tables as the hash
// files reach them: the walks over the blocks that have had a key, the
// words and checks of shared entries, the lazy re-search invalidation as
// the probes apply it, and the game's marked slots.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hash/hash.h"

// The walks over the tables visit them in blocks of 512 entries (12 kB) and
// skip every block none of whose entries has been given a key: such a block
// is all zero (only a position whose key is 0 could write there unnoticed),
// holds nothing to clear, and its pages need not be read.
constexpr int BLOCK_SHIFT = 9;
constexpr uint64_t BLOCK_ENTRIES = uint64_t{1} << BLOCK_SHIFT;

// Threads that store side by side may set bits of one word: each bit is
// set with one atomic operation, and only when it is not set yet.
inline void note_keyed(std::vector<uint64_t> &blocks, const hash_entry *table, const hash_entry *e) {
  const uint64_t block = static_cast<uint64_t>(e - table) >> BLOCK_SHIFT;
  uint64_t *word = &blocks[block >> 6];
  const uint64_t bit = uint64_t{1} << (block & 63);
  if ((__atomic_load_n(word, __ATOMIC_RELAXED) & bit) == 0) __atomic_fetch_or(word, bit, __ATOMIC_RELAXED);
}

// While the tables are shared (hashing.shared) an entry is three words,
// read and written with atomic operations and no lock: stores of two
// threads into one entry may interleave, and a read may meet a store half
// done. The entry's check, a mix of its other 20 bytes, tells such an entry:
// it holds nothing usable (a mixture passes once in 2^32). Probes write
// nothing, and a store is three plain writes, so entries that many threads
// read stay in all their caches and no thread waits for another.
using entry_word = uint64_t __attribute__((may_alias));
static_assert(std::endian::native == std::endian::little, "the check lies in the high half of the last word");
static_assert(offsetof(hash_entry, check) == 20, "the check is the last four bytes");

inline const entry_word *entry_words(const hash_entry *e) { return reinterpret_cast<const entry_word *>(e); }
inline entry_word *entry_words(hash_entry *e) { return reinterpret_cast<entry_word *>(e); }

// The check of an entry's words (the high half of the last one left out).
inline uint32_t entry_check(uint64_t first, uint64_t second, uint64_t last) {
  uint64_t h = first * 0x9e3779b97f4a7c15ULL;
  h = (h ^ (h >> 29) ^ second) * 0xbf58476d1ce4e5b9ULL;
  h = (h ^ (h >> 31) ^ (last & 0xffffffffULL)) * 0x94d049bb133111ebULL;
  return static_cast<uint32_t>(h >> 32);
}

// Gives an entry written in place its check.
inline void seal_entry(hash_entry *e) {
  const entry_word *w = entry_words(e);
  e->check = entry_check(w[0], w[1], w[2]);
}

inline bool entry_sound(const hash_entry *e) {
  const entry_word *w = entry_words(e);
  return e->check == entry_check(w[0], w[1], w[2]);
}

// A change made in place while no helper searches: with checks kept, a
// sound entry is sealed again when it is done, and one that fails its
// check goes on failing it.
class check_kept {
 public:
  explicit check_kept(hash_entry *e) : e_(e), sound_(hashing.checked && entry_sound(e)) {}
  ~check_kept() {
    if (sound_) seal_entry(e_);
  }
  check_kept(const check_kept &) = delete;
  check_kept &operator=(const check_kept &) = delete;

 private:
  hash_entry *e_;
  bool sound_;
};

// A copy of *e in *out; false when its check fails.
inline bool read_entry(const hash_entry *e, hash_entry *out) {
  const entry_word *w = entry_words(e);
  const uint64_t first = __atomic_load_n(&w[0], __ATOMIC_RELAXED);
  const uint64_t second = __atomic_load_n(&w[1], __ATOMIC_RELAXED);
  const uint64_t last = __atomic_load_n(&w[2], __ATOMIC_RELAXED);
  if (static_cast<uint32_t>(last >> 32) != entry_check(first, second, last)) return false;
  entry_word *o = entry_words(out);
  o[0] = first;
  o[1] = second;
  o[2] = last;
  return true;
}

// Calls visit(first) with the first entry's index of every block that has
// had a key.
template <typename Visit>
void for_keyed_blocks(const std::vector<uint64_t> &blocks, Visit visit) {
  for (size_t w = 0; w < blocks.size(); w++) {
    for (uint64_t bits = blocks[w]; bits != 0; bits &= bits - 1)
      visit(((static_cast<uint64_t>(w) << 6) + static_cast<uint64_t>(__builtin_ctzll(bits))) << BLOCK_SHIFT);
  }
}

// Calls visit(entry) for every entry of the blocks that have had a key.
template <typename Visit>
void for_keyed_entries(hash_entry *table, const std::vector<uint64_t> &blocks, Visit visit) {
  for_keyed_blocks(blocks, [table, &visit](uint64_t first) {
    for (uint64_t i = first; i < first + BLOCK_ENTRIES; i++) visit(table[i]);
  });
}

// An entry never written (key and status 0) holds no value to invalidate
// and is left as it is.
inline bool stale_by_windows(const hash_entry *e) {
  const int s = e->windows_seen;
  return s != hashing.windows_count && (e->value < hashing.stale_below[s] || e->value > hashing.stale_above[s]) &&
         (e->key != 0 || e->status != 0);
}

// Writes the windows the entry has not seen into its status.
inline void apply_windows(hash_entry *e) {
  if (e->windows_seen == hashing.windows_count) return;
  if (stale_by_windows(e)) e->status |= STALE_VALUE;
  e->windows_seen = static_cast<uint16_t>(hashing.windows_count);
}

// A slot new_position_on_board has marked, among the game's (marks.cpp).
inline void remember_game_slot(const hash_entry *e) {
  if (hashing.game_slot_count < GAME_SLOTS_MAX)
    hashing.game_slots[hashing.game_slot_count++] = static_cast<uint32_t>(e - hashing.transp_table);
  else
    hashing.game_slot_count = GAME_SLOTS_MAX + 1;
}
