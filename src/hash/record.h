// The transposition, refutation and pawn tables as one record with one
// instance, hashing, and the entries a key picks in them. Only the hash
// subsystem writes the record; the search reads its switches and tests
// read its fields.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hash/entry.h"
#include "platform/platform.h"

struct pawn_entry;

// The transposition entries of start-up (24576 kb).
constexpr uint64_t DEFAULT_TRANSP_ENTRIES = uint64_t{1} << 20;

// How the memory of one table was obtained from the system (memory.cpp).
struct table_mapping {
  platform_block block;   // what the system handed out (empty: calloc)
  bool settled = false;   // on huge pages, or known not to get them
};

// Room for the slots marked by the game since the marks were last cleared;
// beyond it the table is walked (marks.cpp).
constexpr int GAME_SLOTS_MAX = 256;
// Re-search windows kept before they are all written into the tables and
// the count starts again (windows.cpp).
constexpr int WINDOWS_MAX = 65535;

// The transposition, refutation and pawn tables with everything that goes
// with them, in one record with one instance, hashing. The search and the
// game reach them through the functions below; only this subsystem writes
// the fields, and tests read them. The fields the probes read come first.
struct hash_tables {
  hash_entry *transp_table = nullptr;  // values, bounds and moves of searched positions, and the open marks
  hash_entry *ref_table = nullptr;     // moves that caused a cutoff, with their bounds, aged by sequence
  // transp_entries - 1: the key bits that pick a transp_table entry; and
  // ref_entries - 1, the same for ref_table.
  uint32_t transp_mask = static_cast<uint32_t>(DEFAULT_TRANSP_ENTRIES - 1);
  uint32_t ref_mask = static_cast<uint32_t>(DEFAULT_TRANSP_ENTRIES / 4 - 1);
  int hash_probing = 1;   // 0 while the two tables are switched off (the tie-break searches)
  uint8_t sequence = 0;   // age stamp of the current search, 1 to 255
  // Re-search windows given since the tables were last emptied or caught
  // up; atomic, as helper threads read it while the main thread adds one.
  std::atomic<int> windows_count{0};
  // 1 while helper threads search beside the main one: the entries of the
  // two tables are then read and written word by word with atomic
  // operations (tables.h). Changed only while no helper searches.
  int shared = 0;
  // 1 while there are helper threads: every write between searches keeps
  // the entries' checks too, so that the next shared search can use them.
  int checked = 0;
  // Marks raised by probe_transposition and not yet lowered by
  // close_transposition: 0 between searches, when the game's slots hold
  // every mark there is. Written at every node of the main search, so on a
  // cache line of its own, away from what helper threads read.
  alignas(64) int open_search_marks = 0;
  pawn_entry *pawn_table = nullptr;                   // pawn analyses by pawn key
  uint64_t transp_entries = DEFAULT_TRANSP_ENTRIES;   // entries of transp_table, a power of two
  uint64_t ref_entries = DEFAULT_TRANSP_ENTRIES / 4;  // entries of ref_table, a quarter of transp_entries

  // Slots of transp_table that new_position_on_board has marked since the
  // marks were last cleared, in order (a slot may come more than once), and
  // how many; GAME_SLOTS_MAX + 1 once they did not fit.
  uint32_t game_slots[GAME_SLOTS_MAX] = {};
  int game_slot_count = 0;
  // One bit per block of 512 entries of transp_table and of ref_table: set
  // once an entry of the block got a key (tables.cpp).
  std::vector<uint64_t> transp_blocks;
  std::vector<uint64_t> ref_blocks;
  table_mapping ref_mapping, transp_mapping, pawn_mapping;  // how each table was obtained

  // Tests only: while nonzero every table allocation fails, as when the
  // system has no memory to give.
  int refuse_table_allocation = 0;
  // Tests and fuzzing only: a table of more bytes than this fails as when
  // the system has no memory to give; 0 for no such limit.
  uint64_t table_allocation_limit = 0;

  // For an entry that has seen s windows: the windows after them make every
  // value below stale_below[s] stale (their largest lower end) and every
  // value above stale_above[s] (their smallest upper end).
  std::atomic<int> stale_below[WINDOWS_MAX + 1];
  std::atomic<int> stale_above[WINDOWS_MAX + 1];
};
extern hash_tables hashing;

// The entry of a key in each table: the low 32 bits of the key pick it.
inline hash_entry *transp_slot(uint64_t key) {
  return &hashing.transp_table[static_cast<uint32_t>(key) & hashing.transp_mask];
}
inline hash_entry *ref_slot(uint64_t key) { return &hashing.ref_table[static_cast<uint32_t>(key) & hashing.ref_mask]; }

// Starts loading the cache line of p. On x86-64 an instruction the
// compiler must keep where it stands: it counts the built-in prefetch as no
// effect at all, and has dropped or merged such prefetches where it judged
// their addresses equal or the functions around them empty.
[[gnu::always_inline]] inline void prefetch_line(const void *p) {
#if defined(__x86_64__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char *>(p)));
#else
  __builtin_prefetch(p);
#endif
}

// Starts loading the table entries of a key into the cache, so that the
// probes that follow find them there; no effect on any result. An entry may
// straddle two cache lines, so both ends are asked for.
[[gnu::always_inline]] inline void prefetch_hash_entries(uint64_t key) {
  const char *t = reinterpret_cast<const char *>(transp_slot(key));
  const char *r = reinterpret_cast<const char *>(ref_slot(key));
  prefetch_line(t);
  prefetch_line(t + sizeof(hash_entry) - 1);
  prefetch_line(r);
  prefetch_line(r + sizeof(hash_entry) - 1);
}
