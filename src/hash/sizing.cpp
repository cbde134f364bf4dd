// The size of the transposition and refutation tables: the entries a
// memory holds, and the change of size, which keeps the game's marks.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "hash/hash.h"
#include "hash/entries.h"
#include "hash/tables.h"

namespace {

// The smallest and largest transposition tables: the size of HASH_MB_MIN,
// and an index that fits the low 32 bits of a key.
constexpr uint64_t MIN_TRANSP_ENTRIES = uint64_t{1} << 14;
constexpr uint64_t MAX_TRANSP_ENTRIES = uint64_t{1} << 31;
static_assert(MIN_TRANSP_ENTRIES / 4 >= BLOCK_ENTRIES, "every table is whole blocks");

}  // namespace

uint64_t transp_entries_for_mb(int mb) {
  const uint64_t bytes = static_cast<uint64_t>(mb > 0 ? mb : 0) << 20;
  // The bytes of the transposition and refutation tables for a count.
  const auto pair_bytes = [](uint64_t e) { return (e + e / 4) * sizeof(hash_entry); };
  const uint64_t pawn_bytes = PAWN_TABLE_SIZE * sizeof(pawn_entry);
  uint64_t entries = MIN_TRANSP_ENTRIES;
  while (entries < MAX_TRANSP_ENTRIES && pair_bytes(2 * entries) + pawn_bytes <= bytes) entries *= 2;
  return entries;
}

int resize_hashtables(uint64_t entries) {
  if (entries < MIN_TRANSP_ENTRIES || entries > MAX_TRANSP_ENTRIES || (entries & (entries - 1)) != 0) return 0;
  if (entries == hashing.transp_entries) return 1;
  // Where addresses have 32 bits (WebAssembly) the largest tables do not
  // fit in them: their sizes would wrap around to small ones.
  if (entries * sizeof(hash_entry) > std::numeric_limits<size_t>::max() / 2) return 0;
  // The new tables come first: when they cannot be had, the old ones stay.
  // A size chosen through the interface is for searches that use the
  // tables all over: huge pages from the start, and the memory taken at
  // the option, not at the next move.
  table_mapping new_ref_mapping, new_transp_mapping;
  const uint64_t new_ref_entries = entries / 4;
  void *new_ref = map_table(new_ref_entries, sizeof(hash_entry), &new_ref_mapping, true);
  void *new_transp =
      new_ref != nullptr ? map_table(entries, sizeof(hash_entry), &new_transp_mapping, true) : nullptr;
  if (new_transp == nullptr) {
    if (new_ref != nullptr) unmap_table(new_ref, &new_ref_mapping);
    return 0;
  }
  const std::vector<game_mark> marks = take_game_marks();
  unmap_table(hashing.ref_table, &hashing.ref_mapping);
  unmap_table(hashing.transp_table, &hashing.transp_mapping);
  hashing.ref_table = static_cast<hash_entry *>(new_ref);
  hashing.transp_table = static_cast<hash_entry *>(new_transp);
  hashing.ref_mapping = new_ref_mapping;
  hashing.transp_mapping = new_transp_mapping;
  set_table_sizes(entries);
  touch_pages({&hashing.ref_mapping, &hashing.transp_mapping});
  // Empty, as after start-up; the refutation ages start again.
  hashing.sequence = 1;
  forget_windows();
  put_back_game_marks(marks);
  return 1;
}
