// What the files of the transposition and refutation tables share: the
// walks over the blocks that have had a key, the lazy re-search
// invalidation as the probes apply it, and the helpers each file lends the
// others (memory, marks, windows, the table state as at start-up).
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
// read and written with atomic operations. A store holds the entry's lock
// bit and raises its version; a read that finds the lock held, or the last
// word changed when it has read the others, may have seen half a store and
// counts as finding nothing. Probes thus write nothing, so entries that
// many threads read stay in all their caches.
using entry_word = uint64_t __attribute__((may_alias));
static_assert(std::endian::native == std::endian::little, "the lock and version bytes lie in the last word");
constexpr uint64_t ENTRY_LOCK_BIT = uint64_t{1} << (8 * (offsetof(hash_entry, lock) - 16));
constexpr uint64_t ENTRY_VERSION_ONE = uint64_t{1} << (8 * (offsetof(hash_entry, version) - 16));

inline const entry_word *entry_words(const hash_entry *e) { return reinterpret_cast<const entry_word *>(e); }
inline entry_word *entry_words(hash_entry *e) { return reinterpret_cast<entry_word *>(e); }

// A copy of *e in *out; false when a store was under way.
inline bool read_entry(const hash_entry *e, hash_entry *out) {
  const entry_word *w = entry_words(e);
  const uint64_t last = __atomic_load_n(&w[2], __ATOMIC_ACQUIRE);
  if (last & ENTRY_LOCK_BIT) return false;
  const uint64_t first = __atomic_load_n(&w[0], __ATOMIC_ACQUIRE);
  const uint64_t second = __atomic_load_n(&w[1], __ATOMIC_ACQUIRE);
  if (__atomic_load_n(&w[2], __ATOMIC_RELAXED) != last) return false;
  entry_word *o = entry_words(out);
  o[0] = first;
  o[1] = second;
  o[2] = last;
  return true;
}

// A store into a shared entry: takes its lock, hands out a copy to change
// (get) and writes the copy back, with the next version, when it ends.
class entry_store {
 public:
  explicit entry_store(hash_entry *e) : slot_(e) {
    entry_word *w = entry_words(e);
    uint64_t last = __atomic_load_n(&w[2], __ATOMIC_RELAXED);
    for (;;) {
      if ((last & ENTRY_LOCK_BIT) == 0 &&
          __atomic_compare_exchange_n(&w[2], &last, last | ENTRY_LOCK_BIT, true, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
        break;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
      last = __atomic_load_n(&w[2], __ATOMIC_RELAXED);
    }
    entry_word *c = entry_words(&copy_);
    c[0] = first_ = __atomic_load_n(&w[0], __ATOMIC_RELAXED);
    c[1] = second_ = __atomic_load_n(&w[1], __ATOMIC_RELAXED);
    c[2] = third_ = last;
  }
  ~entry_store() {
    entry_word *w = entry_words(slot_);
    const entry_word *c = entry_words(&copy_);
    // Nothing changed: the lock goes, the entry and its version stay.
    if (c[0] == first_ && c[1] == second_ && c[2] == third_) {
      __atomic_store_n(&w[2], c[2] & ~ENTRY_LOCK_BIT, __ATOMIC_RELEASE);
      return;
    }
    __atomic_store_n(&w[0], c[0], __ATOMIC_RELEASE);
    __atomic_store_n(&w[1], c[1], __ATOMIC_RELEASE);
    __atomic_store_n(&w[2], (c[2] & ~ENTRY_LOCK_BIT) + ENTRY_VERSION_ONE, __ATOMIC_RELEASE);
  }
  hash_entry *get() { return &copy_; }
  entry_store(const entry_store &) = delete;
  entry_store &operator=(const entry_store &) = delete;

 private:
  hash_entry *slot_;
  hash_entry copy_{};
  uint64_t first_ = 0, second_ = 0, third_ = 0;  // the words as the store found them (unlocked)
};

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

// Windows (windows.cpp): none given yet; and every window written into the
// entries that have had a key, with the count starting again.
void forget_windows();
void settle_windows();

// The game's marks (marks.cpp). A slot new_position_on_board has marked.
inline void remember_game_slot(const hash_entry *e) {
  if (hashing.game_slot_count < GAME_SLOTS_MAX)
    hashing.game_slots[hashing.game_slot_count++] = static_cast<uint32_t>(e - hashing.transp_table);
  else
    hashing.game_slot_count = GAME_SLOTS_MAX + 1;
}
// No slot marked, by the game or the search.
void forget_marked_slots();

// The open marks of the game's positions, taken out of the tables before
// they are emptied or replaced and put back afterwards.
std::vector<game_mark> take_game_marks();
void put_back_game_marks(const std::vector<game_mark> &marks);

// Memory (memory.cpp). A zero-filled table of count entries of size bytes,
// on small pages; nullptr when the system has none to give.
void *map_table(size_t count, size_t size, table_mapping *m);
void unmap_table(void *table, table_mapping *m);
// Moves a mapped table to huge pages, keeping what it holds; the pointer
// changes.
void move_to_huge_pages(hash_entry **table, table_mapping *m);
void move_to_huge_pages(pawn_entry **table, table_mapping *m);
// Takes every page of a mapped table from the system now.
void touch_pages(table_mapping *m);

// The table state (tables.cpp). The sizes of the transposition and
// refutation tables, with block bitmaps for them with no block keyed.
void set_table_sizes(uint64_t entries);
// What goes with zero-filled tables: the age stamp and the switch as at
// start-up, no marks, no keyed blocks, no windows, the pawnless record.
void restart_table_state();
