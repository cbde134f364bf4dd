// The pawn table: the pawn records of the evaluation by pawn key, a search
// thread's pawn scratch, and their probes and stores.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "hash/record.h"

constexpr int PAWN_TABLE_SIZE = 1 << 14;

// The pawn record.
struct pawn_entry {
  uint64_t key;
  int32_t value[2];
  uint64_t passed_files[2];
  uint64_t weak_files[2];
  uint64_t holes[2];
  uint64_t open_files;
};

// The evaluation's scratch of one search thread: the pawn record of the
// position being evaluated and the pawn table's counters of the search.
struct pawn_scratch {
  pawn_entry *table = nullptr;  // a helper thread's own pawn table (PAWN_TABLE_SIZE entries); nullptr for the shared one
  pawn_entry record{};          // the pawn record of the position being evaluated
  int probes = 0;       // pawn table probes in the current search
  int hits = 0;         // of them, found in the table
  int misses = 0;       // of them, analysed afresh
};

// Looks the pawn structure of *b up into scratch->record and counts the
// probe: 0 when found, NO_HASH_VALUE when it must be analysed afresh.
int probe_pawn_hash(const board *b, pawn_scratch *scratch);

// The entry of a pawn key in the shared pawn table.
inline pawn_entry *pawn_slot(uint64_t pawn_key) {
  return &hashing.pawn_table[static_cast<uint32_t>(pawn_key) & (PAWN_TABLE_SIZE - 1)];
}

// The entry of a pawn key in the pawn table a search thread uses: its own
// (a helper's) or the shared one.
inline pawn_entry *pawn_slot(const pawn_scratch *scratch, uint64_t pawn_key) {
  if (scratch->table == nullptr) return pawn_slot(pawn_key);
  return &scratch->table[static_cast<uint32_t>(pawn_key) & (PAWN_TABLE_SIZE - 1)];
}

// Starts loading the pawn entry of a key in the thread's pawn table.
[[gnu::always_inline]] inline void prefetch_pawn_entry(const pawn_scratch *scratch, uint64_t pawn_key) {
  const char *p = reinterpret_cast<const char *>(pawn_slot(scratch, pawn_key));
  prefetch_line(p);
  prefetch_line(p + sizeof(pawn_entry) - 1);
}
// Stores scratch->record as the pawn structure of *b, in the scratch's
// table; the second form stores *record in the shared table.
void record_pawn_hash(const board *b, pawn_scratch *scratch);
void record_pawn_hash(const board *b, pawn_entry *record);
