// Hashing: Zobrist keys and random numbers, and what the search and the
// game do with the transposition and refutation tables: probes, stores,
// repetition marks, sizes. The entry layout, the tables' record and the
// pawn table have headers of their own, which this one brings along.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/board.h"
#include "hash/entry.h"
#include "hash/pawnhash.h"
#include "hash/record.h"

// Zobrist keys, drawn at start-up and read through the functions below,
// which alone know the layout of the tables.
extern uint64_t zobrist[768];          // one key per piece kind, colour and square
extern uint64_t zobrist_castling[10];  // one key per colour and castling byte (0 to 4)
extern uint64_t zobrist_passant[64];   // one key per en-passant square; 0 stands for none
extern uint64_t CHANGE_COLOR;          // toggled at every move and null move

// The piece keys lie by kind, then colour, then square.
constexpr unsigned zobrist_index(unsigned kind, unsigned color, unsigned sq) {
  return (kind * 2 + color) * 64 + sq;
}
inline uint64_t zobrist_piece_key(unsigned kind, unsigned color, unsigned sq) {
  return zobrist[zobrist_index(kind, color, sq)];
}
// rights is the colour's castling byte.
inline uint64_t zobrist_castling_key(unsigned color, unsigned rights) {
  return zobrist_castling[color * 5 + rights];
}
// sq is the board's passant field, 0 when there is no en-passant square.
inline uint64_t zobrist_passant_key(unsigned sq) { return zobrist_passant[sq]; }

// The engine's pseudo-random generator, from which every key, book choice
// and move choice is drawn: the sequence of glibc's rand() for the same
// srand seed, on every platform. Unseeded, it is seeded with 1.
void seed_random(unsigned seed);
// The next draw, 0 .. 2^31 - 1.
int next_random();
uint64_t rand64();
// Draws every key from the generator, in the fixed order.
void set_zobrist_keys();
// The key of a position computed from scratch: pieces, castling bytes,
// en-passant square and, with Black to move, CHANGE_COLOR.
uint64_t get_zobrist_key_for_board(const board *b);
uint64_t get_zobrist_pawn_key_for_board(const board *b);
void init_random_seed();
int get_random_number(int n);

// Probe results (MATE_LIMIT, with the other mate values: board.h).
constexpr int NO_HASH_VALUE = 2000000;
constexpr int HASH_MOVE_FOUND = 2000001;

// The repetition rule of the search, one for both ways of counting: the
// open marks of the transposition table (one thread), or a thread's path
// and the game's positions (helper threads searching). occurrences is how
// often the position stands open before the node: in the game since the
// last irreversible move and on the search path above it.
enum repetition_answer : int {
  NOT_REPEATED,     // the stored value and move may be used
  SEARCHED_AGAIN,   // open once: searched without what is stored; one more occurrence below it is a draw
  REPETITION_DRAW,  // open twice or more: the node is a draw
};
constexpr repetition_answer repetition_rule(int occurrences) {
  return occurrences >= 2 ? REPETITION_DRAW : occurrences == 1 ? SEARCHED_AGAIN : NOT_REPEATED;
}



// The memory of the three tables together in MB (the UCI option Hash): its
// range and the size at start-up, which holds the tables of start-up
// exactly. The refutation table has a quarter as many entries as the
// transposition table; the pawn table has a fixed size of its own (1152 kB),
// so the smallest size holds it and the smallest pair of the others.
constexpr int HASH_MB_MIN = 2;
constexpr int HASH_MB_DEFAULT = 32;
constexpr int HASH_MB_MAX = 65536;
// The entries over which hashfull counts.
constexpr int HASHFULL_SAMPLE = 1000;



// The three tables, empty, and the keys; then the start-up lines of their
// sizes. allocate_hashtables does the same without the lines.
void init_hashtables();
void allocate_hashtables();
// Releases the three tables (on quit).
void free_hashtables();
// Zero-fills all three tables and restarts the age stamp, as after start-up
// (hash_probing 1, the pawnless record in pawn slot 0), for developer tools
// that need the same search from run to run. The size stays.
void reset_hashtables();
// The transposition entries for a memory of mb MB: the largest power of two
// of entries for which the transposition table, the refutation table of a
// quarter as many and the pawn table fit in it together (at least 2^14, what
// 2 MB holds).
uint64_t transp_entries_for_mb(int mb);
// Replaces the transposition and refutation tables by empty ones of
// entries (a power of two, 2^14 to 2^31) and a quarter of that; the open
// marks of the game's positions come along, the pawn table stays. The new
// tables go on huge pages and their memory is taken at once, so that the
// next search does not pay for it. Returns
// 0, keeping the old tables as they are, when the system cannot give the
// memory or entries is no such number; 1 otherwise (also when the size is
// already that).
int resize_hashtables(uint64_t entries);
// All three tables as after start-up, but the open marks of the game's
// positions stay: the game goes on with its repetitions known.
void empty_hashtables();
// Per mille of the first HASHFULL_SAMPLE transposition entries that hold a
// position.
int hashfull();
// The status byte of an entry with the invalidations of the re-searches
// since it was written; the probes apply those as they read an entry.
int entry_status(const hash_entry *e);
// Moves the three tables to huge pages, keeping what they hold: the tables
// start on small pages, of which a short search touches a few; a longer
// one uses them all over and gains from the fewer address translations.
// Once per table (a resized one starts on small pages again), before such a
// search touches them; no effect where the tables are not mapped from the
// system (the checked build) or it has no huge pages. The table pointers
// change.
void use_huge_pages();
void turn_on_hash();
void turn_off_hash();
void clear_hashtable();
// A re-search window (a failed pass): every value stored before it that
// lies below low or above high is stale from now on.
void prepare_research(int low, int high);
// Room for n more windows before their count starts again, which writes
// them all into the tables and must not happen while helper threads store:
// when fewer are left they are written in now. A search reserves what it
// can give before its helpers start (n at most WINDOWS_MAX).
void reserve_windows(int n);
int probe_transposition(int8_t depth, const board *b, move *move_out, int *alpha, int *beta, int *best);
// stopping is nonzero while the search is being stopped: the node's value
// is then worthless, and the entry is closed with nothing usable in it.
void close_transposition(int8_t depth, const board *b, const move *m, int has_move, int value, int status,
                         int stopping);
// The probe and the close of every search thread while helper threads
// search: the same reads and stores, without the open marks, which stay
// the game's. No entry that a mark holds open is used (its content may
// still be another position's), and each thread finds repetitions itself:
// repetitions is the number of times the position stands before on the
// thread's path and in the game, which repetition_rule answers as it
// answers a mark.
int probe_shared_transposition(int8_t depth, const board *b, move *move_out, int *alpha, int *beta, int *best,
                               int repetitions);
void close_shared_transposition(int8_t depth, const board *b, const move *m, int has_move, int value, int status,
                                int stopping);
// The game's positions since the last irreversible move, each with the
// number of times it occurred: what a helper thread compares its path
// with. Read between searches, while the marks are the game's alone.
struct game_mark {
  uint64_t key;
  uint8_t mark;
};
std::vector<game_mark> game_positions();
// Sharing the two tables with helper threads (hashing.shared), switched
// only while no helper searches.
void share_tables(int on);
// Keeping the entries' checks (hashing.checked), for as long as there are
// helper threads; switching it on gives every entry its check.
void check_entries(int on);
int probe_refutation(int8_t depth, const board *b, move *move_out, int *alpha, int *beta, int *best);
// The same, with the depth and status of the entry it found, read with the
// probe: what get_refutation_depth and get_refutation_status would give
// next, which another thread may have changed by then.
int probe_refutation_entry(int8_t depth, const board *b, move *move_out, int *alpha, int *beta, int *best,
                           int8_t *entry_depth, int *entry_status);
// Not called while the search is being stopped.
void record_refutation(int8_t depth, const board *b, const move *m, int value, int status);
// The move the transposition table holds for *b, read without touching the
// entry: 1 with the two squares in *m, 0 when there is none.
int transposition_move(const board *b, move *m);
// The same for the refutation table's move.
int refutation_move(const board *b, move *m);
// The depth (0 to 255) and the status of the refutation entry of *b, 0
// while the tables are switched off. Nothing in the engine asks for them
// any more (the search takes both from probe_refutation_entry); they are
// kept, with their ending of the program, for the tests of the table. A
// position whose entry holds another key prints "DEPTH NOT FOUND!" or
// "STATUS NOT FOUND!" and ends the program with status 1.
int get_refutation_depth(const board *b);
int get_refutation_status(const board *b);
// Open marks of transp_table are set only through new_position_on_board and
// probe_transposition, and lowered by close_transposition (between searches
// non_reversible_move clears the game's marked slots instead of walking the
// table), so nothing else may write a mark.
void new_position_on_board(const board *b);
int get_repetitions(const board *b);
void non_reversible_move();
