// The pawn table: the results of the pawn-structure analysis by pawn key.
#include <cstdint>

#include "hash/hash.h"

int probe_pawn_hash(const board *b, pawn_scratch *scratch) {
  scratch->probes++;
  const pawn_entry *slot = pawn_slot(b->pawn_hash_key);
  if (slot->key == b->pawn_hash_key) {
    scratch->hits++;
    scratch->record = *slot;
    return 0;
  }
  scratch->misses++;
  return NO_HASH_VALUE;
}

void record_pawn_hash(const board *b, pawn_entry *record) {
  record->key = b->pawn_hash_key;
  *pawn_slot(b->pawn_hash_key) = *record;
}
