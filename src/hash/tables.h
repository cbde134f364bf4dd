// What the files of the transposition and refutation tables lend each
// other: the table state as at start-up (tables.cpp), the windows, the
// game's marks and the memory of the tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "hash/hash.h"

// Windows (windows.cpp): none given yet; and every window written into the
// entries that have had a key, with the count starting again.
void forget_windows();
void settle_windows();

// The game's marks (marks.cpp).
// No slot marked, by the game or the search.
void forget_marked_slots();

// The open marks of the game's positions, taken out of the tables before
// they are emptied or replaced and put back afterwards.
std::vector<game_mark> take_game_marks();
void put_back_game_marks(const std::vector<game_mark> &marks);

// Memory (memory.cpp). A zero-filled table of count entries of size bytes,
// on small pages, or with huge set on huge pages for its whole 2 MB
// ranges; nullptr when the system has none to give.
void *map_table(size_t count, size_t size, table_mapping *m, bool huge = false);
void unmap_table(void *table, table_mapping *m);
// Moves a mapped table of 2 MB or more to huge pages, keeping what it
// holds; the pointer changes. A smaller table stays on small pages.
void move_to_huge_pages(hash_entry **table, table_mapping *m);
void move_to_huge_pages(pawn_entry **table, table_mapping *m);
// Takes every page of the mapped tables from the system now, on all cores
// (the contents stay as they are).
void touch_pages(std::initializer_list<table_mapping *> mappings);

// The table state (tables.cpp). The sizes of the transposition and
// refutation tables, with block bitmaps for them with no block keyed.
void set_table_sizes(uint64_t entries);
// What goes with zero-filled tables: the age stamp and the switch as at
// start-up, no marks, no keyed blocks, no windows, the pawnless record.
void restart_table_state();
