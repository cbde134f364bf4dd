// The pawn table: the results of the pawn-structure analysis by pawn key.
// A helper search thread has a table of its own (pawn_scratch::table).
#include <cstdint>

#include "hash/hash.h"

namespace {

inline pawn_entry *scratch_slot(const pawn_scratch *scratch, uint64_t pawn_key) {
  if (scratch->table == nullptr) return pawn_slot(pawn_key);
  return &scratch->table[static_cast<uint32_t>(pawn_key) & (PAWN_TABLE_SIZE - 1)];
}

}  // namespace

int probe_pawn_hash(const board *b, pawn_scratch *scratch) {
  scratch->probes++;
  const pawn_entry *slot = scratch_slot(scratch, b->pawn_hash_key);
  if (slot->key == b->pawn_hash_key) {
    scratch->hits++;
    scratch->record = *slot;
    return 0;
  }
  scratch->misses++;
  return NO_HASH_VALUE;
}

void record_pawn_hash(const board *b, pawn_scratch *scratch) {
  scratch->record.key = b->pawn_hash_key;
  *scratch_slot(scratch, b->pawn_hash_key) = scratch->record;
}

void record_pawn_hash(const board *b, pawn_entry *record) {
  record->key = b->pawn_hash_key;
  *pawn_slot(b->pawn_hash_key) = *record;
}
