// The open marks of the game's positions in the transposition table, by
// which repetitions are found. Clearing them touches only the entries that
// hold one, where that is known: the table's pages stay untouched until the
// search uses them, and a game move costs no walk over the whole table.
#include <cstdint>
#include <vector>

#include "hash/hash.h"
#include "hash/entries.h"
#include "hash/tables.h"
#include "log/log.h"

void forget_marked_slots() {
  hashing.game_slot_count = 0;
  hashing.open_search_marks = 0;
}

std::vector<game_mark> take_game_marks() {
  std::vector<game_mark> marks;
  auto take = [&marks](const hash_entry &e) {
    if (e.mark == 0) return;
    for (const game_mark &g : marks)
      if (g.key == e.key) return;
    marks.push_back(game_mark{e.key, e.mark});
  };
  if (hashing.open_search_marks == 0 && hashing.game_slot_count <= GAME_SLOTS_MAX) {
    for (int i = 0; i < hashing.game_slot_count; i++) take(hashing.transp_table[hashing.game_slots[i]]);
  } else {
    for_keyed_entries(hashing.transp_table, hashing.transp_blocks, take);
  }
  return marks;
}

void put_back_game_marks(const std::vector<game_mark> &marks) {
  forget_marked_slots();
  for (const game_mark &g : marks) {
    hash_entry *e = transp_slot(g.key);
    // Two of the game's positions may share a slot of a smaller table.
    if (e->mark != 0) {
      infolog("Already open position in game tree.");
      continue;
    }
    const check_kept kept(e);
    e->key = g.key;
    e->mark = g.mark;
    note_keyed(hashing.transp_blocks, hashing.transp_table, e);
    remember_game_slot(e);
  }
}

void new_position_on_board(const board *b) {
  hash_entry *e = transp_slot(b->hash_key);
  const check_kept kept(e);
  if (e->key == b->hash_key) {
    if (e->mark < 255) e->mark++;
  } else if (e->mark == 0) {
    // The slot changes owner: what it stored belongs to another position.
    e->key = b->hash_key;
    e->mark = 1;
    e->status = 0;
    e->windows_seen = static_cast<uint16_t>(hashing.windows_count);
    note_keyed(hashing.transp_blocks, hashing.transp_table, e);
  } else {
    infolog("Already open position in game tree.");
    return;
  }
  remember_game_slot(e);
}

int get_repetitions(const board *b) {
  const hash_entry *e = transp_slot(b->hash_key);
  // Helper threads may be storing: the key and the mark are read as atomic
  // words. Only a game position's slot has a mark then, and nobody stores
  // into it.
  if (hashing.shared) {
    const uint64_t key = __atomic_load_n(&entry_words(e)[0], __ATOMIC_RELAXED);
    hash_entry copy{};
    entry_words(&copy)[1] = __atomic_load_n(&entry_words(e)[1], __ATOMIC_RELAXED);
    return key == b->hash_key ? copy.mark : 0;
  }
  return e->key == b->hash_key ? e->mark : 0;
}

void non_reversible_move() {
  if (hashing.open_search_marks == 0 && hashing.game_slot_count <= GAME_SLOTS_MAX) {
    // Between searches the game's slots are the only marked ones.
    for (int i = 0; i < hashing.game_slot_count; i++) {
      hash_entry &e = hashing.transp_table[hashing.game_slots[i]];
      const check_kept kept(&e);
      e.mark = 0;
    }
  } else {
    for_keyed_entries(hashing.transp_table, hashing.transp_blocks, [](hash_entry &e) {
      if (e.mark == 0) return;
      const check_kept kept(&e);
      e.mark = 0;
    });
  }
  forget_marked_slots();
}

std::vector<game_mark> game_positions() { return take_game_marks(); }
