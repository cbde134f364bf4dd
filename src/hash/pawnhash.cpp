// The pawn table: the results of the pawn-structure analysis by pawn key.
// A helper search thread has a table of its own (pawn_scratch::table).
#include <cstdint>

#include "hash/hash.h"

int probe_pawn_hash(const board *b, pawn_scratch *scratch) {
  scratch->probes++;
  const pawn_entry *slot = pawn_slot(scratch, b->pawn_hash_key);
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
  *pawn_slot(scratch, b->pawn_hash_key) = scratch->record;
}

void record_pawn_hash(const board *b, pawn_entry *record) {
  record->key = b->pawn_hash_key;
  *pawn_slot(b->pawn_hash_key) = *record;
}
