// Probes and stores of the transposition and refutation tables, and the
// reads of single entries the search and the move choice make.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "hash/hash.h"
#include "hash/entries.h"

namespace {

// Mate scores are kept as bounds only, at the edge of the mate range: a
// mate found at one distance from the root is not exact at another. Returns
// the status byte to store and sets *value to the value to store; a byte of
// 0 means the old value stays.
inline int apply_mate_rule(int status, int *value) {
  if (*value < -MATE_LIMIT) {
    if (status & LOWER_BOUND) return 0;
    *value = -(MATE_LIMIT + 1);
    return (status | UPPER_BOUND) & ~(EXACT_VALUE | LOWER_BOUND);
  }
  if (*value > MATE_LIMIT) {
    if (status & UPPER_BOUND) return 0;
    *value = MATE_LIMIT + 1;
    return (status | LOWER_BOUND) & ~(EXACT_VALUE | UPPER_BOUND);
  }
  return status;
}

// Step 5 of a transposition probe: the stored value when it settles the
// node, else NO_HASH_VALUE, with a stored bound narrowing the window and
// the best value so far.
[[gnu::always_inline]] inline int stored_value(const hash_entry *e, int8_t depth, int *alpha, int *beta, int *best) {
  if (e->depth >= depth && (e->status & STALE_VALUE) == 0) {
    if (e->status & EXACT_VALUE) return e->value;
    if (e->status & UPPER_BOUND) {
      if (e->value <= *alpha) return e->value;
      if (e->value < *best) *best = e->value;
      if (e->value < *beta) *beta = e->value;
    }
    if (e->status & LOWER_BOUND) {
      if (e->value >= *beta) return e->value;
      if (e->value > *best) *best = e->value;
      if (e->value > *alpha) *alpha = e->value;
    }
  }
  return NO_HASH_VALUE;
}

// The stored move of a transposition entry, when it has one.
[[gnu::always_inline]] inline int stored_move(const hash_entry *e, move *move_out) {
  if ((e->status & HAS_MOVE) == 0) return NO_HASH_VALUE;
  move_out->from_square = square[e->move_from];
  move_out->to_square = square[e->move_to];
  return HASH_MOVE_FOUND;
}

// What a close writes into the entry besides its mark: the move, the value
// under the mate rule, the depth, the status and the windows seen.
[[gnu::always_inline]] inline void store_result(hash_entry *e, int8_t depth, const move *m, int has_move, int value,
                                                int status) {
  int byte = status;
  // A move with an empty origin or destination set cannot be stored (its
  // square index would point off the board).
  if (status != 0 && has_move != 0 && m->from_square != 0 && m->to_square != 0) {
    byte |= HAS_MOVE;
    e->move_from = static_cast<uint8_t>(get_first_bitpos(m->from_square));
    e->move_to = static_cast<uint8_t>(get_first_bitpos(m->to_square));
  }
  int stored = value;
  byte = apply_mate_rule(byte, &stored);
  if (byte != 0 || !is_mate_score(value)) e->value = stored;
  e->depth = depth;
  e->status = static_cast<uint8_t>(byte);
  e->windows_seen = static_cast<uint16_t>(hashing.windows_count);
}

}  // namespace

int probe_transposition(int8_t depth, const board *b, move *move_out, int *alpha, int *beta,
                        int *best) {
  if (hashing.hash_probing == 0) return NO_HASH_VALUE;
  hash_entry *e = transp_slot(b->hash_key);
  if (e->key != b->hash_key) {
    // Take over a slot nobody holds open; its old content is replaced when
    // the node closes.
    if (e->mark == 0) {
      e->key = b->hash_key;
      e->mark = 1;
      hashing.open_search_marks++;
      note_keyed(hashing.transp_blocks, hashing.transp_table, e);
    }
    return NO_HASH_VALUE;
  }
  // The mark counts the position's occurrences in the game and on the path.
  switch (repetition_rule(e->mark)) {
    case REPETITION_DRAW:
      return draw_score();
    case SEARCHED_AGAIN:
      // Open once more while the node is searched.
      e->mark = 2;
      hashing.open_search_marks++;
      return NO_HASH_VALUE;
    case NOT_REPEATED:
      break;
  }
  apply_windows(e);
  const int stored = stored_value(e, depth, alpha, beta, best);
  if (stored != NO_HASH_VALUE) return stored;
  e->mark = 1;
  hashing.open_search_marks++;
  return stored_move(e, move_out);
}

void close_transposition(int8_t depth, const board *b, const move *m, int has_move, int value,
                         int status, int stopping) {
  if (hashing.hash_probing == 0) return;
  hash_entry *e = transp_slot(b->hash_key);
  if (e->key != b->hash_key) return;
  store_result(e, depth, m, has_move, value, status);
  // The node is closed. The count never goes below 0, should a close come
  // without its probe.
  if (e->mark > 0) {
    e->mark--;
    if (hashing.open_search_marks > 0) hashing.open_search_marks--;
  }
  if (stopping) e->status = 0;
}

int probe_shared_transposition(int8_t depth, const board *b, move *move_out, int *alpha, int *beta, int *best,
                               int repetitions) {
  if (hashing.hash_probing == 0) return NO_HASH_VALUE;
  switch (repetition_rule(repetitions)) {
    case REPETITION_DRAW:
      return draw_score();
    case SEARCHED_AGAIN:
      return NO_HASH_VALUE;
    case NOT_REPEATED:
      break;
  }
  // A copy: the probe writes nothing into a shared table.
  hash_entry copy;
  hash_entry *e = &copy;
  if (!read_entry(transp_slot(b->hash_key), e)) return NO_HASH_VALUE;
  // Another key, or a slot held open: nothing usable here.
  if (e->key != b->hash_key || e->mark != 0) return NO_HASH_VALUE;
  apply_windows(e);
  const int stored = stored_value(e, depth, alpha, beta, best);
  if (stored != NO_HASH_VALUE) return stored;
  return stored_move(e, move_out);
}

// Shared entries are written word by word, put together in registers: the
// fields written one by one into a copy and read back as words would cost
// a stall at every store (a load the processor cannot forward from the
// narrower stores before it).
static_assert(offsetof(hash_entry, value) == 8 && offsetof(hash_entry, depth) == 12 && offsetof(hash_entry, mark) == 13 &&
                  offsetof(hash_entry, status) == 14 && offsetof(hash_entry, move_from) == 15 &&
                  offsetof(hash_entry, move_to) == 16 && offsetof(hash_entry, windows_seen) == 18,
              "the fields of an entry's second and third words");

namespace {

// A result as a shared store writes it: the words of the entry of key from
// the old words, the result and the stored move (from, to), with
// apply_mate_rule's status byte and value.
struct entry_words_out {
  uint64_t first, second, third;
};
[[gnu::always_inline]] inline entry_words_out result_words(uint64_t key, uint64_t old_second, uint64_t old_third,
                                                            int8_t depth, uint64_t mark, uint64_t byte, uint64_t from,
                                                            uint64_t to, int value) {
  uint64_t value_bits = static_cast<uint32_t>(value);
  if (value < -MATE_LIMIT) {
    if (byte & LOWER_BOUND) {
      byte = 0;
      value_bits = old_second & 0xffffffffULL;
    } else {
      value_bits = static_cast<uint32_t>(-(MATE_LIMIT + 1));
      byte = (byte | UPPER_BOUND) & ~static_cast<uint64_t>(EXACT_VALUE | LOWER_BOUND);
    }
  } else if (value > MATE_LIMIT) {
    if (byte & UPPER_BOUND) {
      byte = 0;
      value_bits = old_second & 0xffffffffULL;
    } else {
      value_bits = static_cast<uint32_t>(MATE_LIMIT + 1);
      byte = (byte | LOWER_BOUND) & ~static_cast<uint64_t>(EXACT_VALUE | UPPER_BOUND);
    }
  }
  entry_words_out w;
  w.first = key;
  w.second = value_bits | static_cast<uint64_t>(static_cast<uint8_t>(depth)) << 32 | mark << 40 | (byte & 0xff) << 48 |
             from << 56;
  w.third = to | (old_third & 0xff00) |
            static_cast<uint64_t>(static_cast<uint16_t>(hashing.windows_count.load(std::memory_order_relaxed))) << 16;
  w.third |= static_cast<uint64_t>(entry_check(w.first, w.second, w.third)) << 32;
  return w;
}

// Writes the words into the slot unless they are there already.
[[gnu::always_inline]] inline void write_words(entry_word *slot, const entry_words_out &w, uint64_t old_first,
                                               uint64_t old_second, uint64_t old_third) {
  if (w.first == old_first && w.second == old_second && w.third == old_third) return;
  __atomic_store_n(&slot[0], w.first, __ATOMIC_RELAXED);
  __atomic_store_n(&slot[1], w.second, __ATOMIC_RELAXED);
  __atomic_store_n(&slot[2], w.third, __ATOMIC_RELAXED);
}

// record_refutation into a shared table.
void record_shared_refutation(int8_t depth, const board *b, const move *m, int value, int status) {
  hash_entry *slot = ref_slot(b->hash_key);
  entry_word *w = entry_words(slot);
  const uint64_t old_first = __atomic_load_n(&w[0], __ATOMIC_RELAXED);
  const uint64_t old_second = __atomic_load_n(&w[1], __ATOMIC_RELAXED);
  const uint64_t old_third = __atomic_load_n(&w[2], __ATOMIC_RELAXED);
  // A deeper cutoff of this search, still usable, keeps its slot: its
  // status with the windows it has not seen, and only a sound entry.
  const int8_t old_depth = static_cast<int8_t>(old_second >> 32);
  const uint8_t old_mark = static_cast<uint8_t>(old_second >> 40);
  if (old_depth > depth && old_mark >= hashing.sequence) {
    hash_entry old;
    entry_word *o = entry_words(&old);
    o[0] = old_first;
    o[1] = old_second;
    o[2] = old_third;
    if (static_cast<uint32_t>(old_third >> 32) == entry_check(old_first, old_second, old_third)) {
      apply_windows(&old);
      if (old.status != 0) return;
    }
  }
  if (old_first != b->hash_key) note_keyed(hashing.ref_blocks, hashing.ref_table, slot);
  const entry_words_out out = result_words(
      b->hash_key, old_second, old_third, depth, hashing.sequence, static_cast<uint64_t>(status),
      static_cast<uint64_t>(__builtin_ctzll(m->from_square)), static_cast<uint64_t>(__builtin_ctzll(m->to_square)), value);
  write_words(w, out, old_first, old_second, old_third);
}

}  // namespace

void close_shared_transposition(int8_t depth, const board *b, const move *m, int has_move, int value, int status,
                                int stopping) {
  if (hashing.hash_probing == 0 || stopping) return;
  hash_entry *slot = transp_slot(b->hash_key);
  entry_word *w = entry_words(slot);
  // What a close writes replaces all that the old content could mean, so
  // the old check need not be read.
  const uint64_t old_second = __atomic_load_n(&w[1], __ATOMIC_RELAXED);
  // A slot held open stays as its holder left it.
  if (static_cast<uint8_t>(old_second >> 40) != 0) return;
  const uint64_t old_first = __atomic_load_n(&w[0], __ATOMIC_RELAXED);
  const uint64_t old_third = __atomic_load_n(&w[2], __ATOMIC_RELAXED);
  uint64_t from = old_second >> 56;
  uint64_t to = old_third & 0xff;
  uint64_t byte = static_cast<uint64_t>(status);
  if (status != 0 && has_move != 0 && m->from_square != 0 && m->to_square != 0) {
    byte |= HAS_MOVE;
    from = static_cast<uint64_t>(__builtin_ctzll(m->from_square));
    to = static_cast<uint64_t>(__builtin_ctzll(m->to_square));
  }
  if (old_first != b->hash_key) note_keyed(hashing.transp_blocks, hashing.transp_table, slot);
  write_words(w, result_words(b->hash_key, old_second, old_third, depth, 0, byte, from, to, value), old_first,
              old_second, old_third);
}

int probe_refutation(int8_t depth, const board *b, move *move_out, int *alpha, int *beta,
                     int *best) {
  int8_t entry_depth;
  int entry_status;
  return probe_refutation_entry(depth, b, move_out, alpha, beta, best, &entry_depth, &entry_status);
}

int probe_refutation_entry(int8_t depth, const board *b, move *move_out, int *alpha, int *beta, int *best,
                           int8_t *entry_depth, int *entry_status) {
  if (hashing.hash_probing == 0) return NO_HASH_VALUE;
  hash_entry *e = ref_slot(b->hash_key);
  // A shared table is read into a copy, which takes the windows' marks.
  hash_entry copy;
  if (hashing.shared) {
    if (!read_entry(e, &copy)) return NO_HASH_VALUE;
    e = &copy;
  }
  if (e->key != b->hash_key) return NO_HASH_VALUE;
  apply_windows(e);
  *entry_depth = e->depth;
  *entry_status = e->status;
  if (e->depth >= depth && (e->status & STALE_VALUE) == 0) {
    if (e->status & EXACT_VALUE) return e->value;
    if (e->status & UPPER_BOUND) {
      if (e->value <= *alpha) return e->value;
      *best = e->value;
      if (e->value < *beta) *beta = e->value;
    }
    if (e->status & LOWER_BOUND) {
      if (e->value >= *beta) return e->value;
      *best = e->value;
      if (e->value > *alpha) *alpha = e->value;
    }
  }
  if (e->status == 0) return NO_HASH_VALUE;
  move_out->from_square = square[e->move_from];
  move_out->to_square = square[e->move_to];
  return HASH_MOVE_FOUND;
}

void record_refutation(int8_t depth, const board *b, const move *m, int value, int status) {
  if (hashing.hash_probing == 0) return;
  // A refutation is a move; one without squares is not kept.
  if (m->from_square == 0 || m->to_square == 0) return;
  if (hashing.shared) {
    record_shared_refutation(depth, b, m, value, status);
    return;
  }
  hash_entry *slot = ref_slot(b->hash_key);
  hash_entry *e = slot;
  apply_windows(e);
  // A deeper cutoff of this search, still usable, keeps its slot.
  if (e->depth > depth && e->mark >= hashing.sequence && e->status != 0) return;
  e->key = b->hash_key;
  note_keyed(hashing.ref_blocks, hashing.ref_table, slot);
  e->move_from = static_cast<uint8_t>(get_first_bitpos(m->from_square));
  e->move_to = static_cast<uint8_t>(get_first_bitpos(m->to_square));
  int stored = value;
  int byte = apply_mate_rule(status, &stored);
  if (byte != 0 || !is_mate_score(value)) e->value = stored;
  e->status = static_cast<uint8_t>(byte);
  e->depth = depth;
  e->mark = hashing.sequence;
  e->windows_seen = static_cast<uint16_t>(hashing.windows_count);
}

namespace {

// The move stored in slot for b, when its status has one of the bits of
// need (any status at all for need 0xff): 1 with *m set, otherwise 0. A
// shared entry is read whole and used only when its check holds.
int stored_move(const hash_entry *e, const board *b, int need, move *m) {
  hash_entry copy;
  if (hashing.shared) {
    if (!read_entry(e, &copy)) return 0;
    e = &copy;
  }
  if (e->key != b->hash_key || (e->status & need) == 0) return 0;
  m->from_square = square[e->move_from];
  m->to_square = square[e->move_to];
  return 1;
}

}  // namespace

int transposition_move(const board *b, move *m) { return stored_move(transp_slot(b->hash_key), b, HAS_MOVE, m); }

// Every refutation entry holds its move.
int refutation_move(const board *b, move *m) { return stored_move(ref_slot(b->hash_key), b, 0xff, m); }

int get_refutation_depth(const board *b) {
  if (hashing.hash_probing == 0) return 0;
  const hash_entry *e = ref_slot(b->hash_key);
  if (e->key == b->hash_key) return static_cast<uint8_t>(e->depth);
  std::printf("DEPTH NOT FOUND!\n");
  std::exit(1);
}

int get_refutation_status(const board *b) {
  if (hashing.hash_probing == 0) return 0;
  hash_entry *e = ref_slot(b->hash_key);
  apply_windows(e);
  if (e->key == b->hash_key) return e->status;
  std::printf("STATUS NOT FOUND!\n");
  std::exit(1);
}
