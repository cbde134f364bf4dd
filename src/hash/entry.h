// The layout of an entry of the transposition and refutation tables, and
// its status bits.
#pragma once

#include <cstdint>

// Status bits of a hash entry.
constexpr int HAS_MOVE = 1;
constexpr int EXACT_VALUE = 4;
constexpr int UPPER_BOUND = 8;
constexpr int LOWER_BOUND = 16;
constexpr int STALE_VALUE = 64;

// One layout for both tables, whose mark holds different things: in the
// transposition table the position's open count (its occurrences in the
// game since the last irreversible move, and the nodes of it open on the
// search path), in the refutation table the age stamp (the sequence of the
// search that wrote it).
struct hash_entry {
  uint64_t key;       // the whole key of the position
  int32_t value;      // the value or bound, from the root colour's side of the search that stored it
  int8_t depth;       // the remaining depth it was searched to
  uint8_t mark;       // open count (transposition) or age stamp (refutation), above
  uint8_t status;     // the status bits
  uint8_t move_from;  // the stored move's squares (square indices)
  uint8_t move_to;
  // The re-search windows (prepare_research) the entry has been checked
  // against; the ones that came later still apply to it.
  uint16_t windows_seen;
  // While there are helper threads (hashing.checked): a check over the
  // other 20 bytes, by which a read knows an entry that two stores wrote at
  // once, or one written without it, and uses none of it. Unread otherwise.
  uint32_t check;
};
// The number in the start-up lines: 2^20 entries make 24576 kb.
static_assert(sizeof(hash_entry) == 24, "a hash entry is 24 bytes");
