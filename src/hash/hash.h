// Hashing: Zobrist keys and random numbers, the transposition and refutation
// tables with the repetition marks of the game, and the pawn table.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <vector>

#include "board/board.h"
#include "platform/platform.h"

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

// Status bits of a hash entry.
constexpr int HAS_MOVE = 1;
constexpr int EXACT_VALUE = 4;
constexpr int UPPER_BOUND = 8;
constexpr int LOWER_BOUND = 16;
constexpr int STALE_VALUE = 64;

struct hash_entry {
  uint64_t key;
  int32_t value;
  int8_t depth;
  uint8_t mark;
  uint8_t status;
  uint8_t move_from;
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

// The pawn record.
struct pawn_entry {
  uint64_t key;
  int32_t value[2];
  uint64_t passed_files[2];
  uint64_t weak_files[2];
  uint64_t holes[2];
  uint64_t open_files;
};

// The memory of the three tables together in MB (the UCI option Hash): its
// range and the size at start-up, which holds the tables of start-up
// exactly. The refutation table has a quarter as many entries as the
// transposition table; the pawn table has a fixed size of its own (1152 kB),
// so the smallest size holds it and the smallest pair of the others.
constexpr int HASH_MB_MIN = 2;
constexpr int HASH_MB_DEFAULT = 32;
constexpr int HASH_MB_MAX = 65536;
constexpr uint64_t DEFAULT_TRANSP_ENTRIES = uint64_t{1} << 20;
constexpr int PAWN_TABLE_SIZE = 1 << 14;
// The entries over which hashfull counts.
constexpr int HASHFULL_SAMPLE = 1000;

// How the memory of one table was obtained from the system (memory.cpp).
struct table_mapping {
  platform_block block;   // what the system handed out (empty: calloc)
  bool settled = false;   // on huge pages, or known not to get them
};

// Room for the slots marked by the game since the marks were last cleared;
// beyond it the table is walked (marks.cpp).
constexpr int GAME_SLOTS_MAX = 256;
// Re-search windows kept before they are all written into the tables and
// the count starts again (windows.cpp).
constexpr int WINDOWS_MAX = 65535;

// The transposition, refutation and pawn tables with everything that goes
// with them, in one record with one instance, hashing. The search and the
// game reach them through the functions below; only this subsystem writes
// the fields, and tests read them. The fields the probes read come first.
struct hash_tables {
  hash_entry *transp_table = nullptr;  // values, bounds and moves of searched positions, and the open marks
  hash_entry *ref_table = nullptr;     // moves that caused a cutoff, with their bounds, aged by sequence
  // transp_entries - 1: the key bits that pick a transp_table entry; and
  // ref_entries - 1, the same for ref_table.
  uint32_t transp_mask = static_cast<uint32_t>(DEFAULT_TRANSP_ENTRIES - 1);
  uint32_t ref_mask = static_cast<uint32_t>(DEFAULT_TRANSP_ENTRIES / 4 - 1);
  int hash_probing = 1;   // 0 while the two tables are switched off (the tie-break searches)
  uint8_t sequence = 0;   // age stamp of the current search, 1 to 255
  // Re-search windows given since the tables were last emptied or caught
  // up; atomic, as helper threads read it while the main thread adds one.
  std::atomic<int> windows_count{0};
  // 1 while helper threads search beside the main one: the entries of the
  // two tables are then read and written word by word with atomic
  // operations (tables.h). Changed only while no helper searches.
  int shared = 0;
  // 1 while there are helper threads: every write between searches keeps
  // the entries' checks too, so that the next shared search can use them.
  int checked = 0;
  // Marks raised by probe_transposition and not yet lowered by
  // close_transposition: 0 between searches, when the game's slots hold
  // every mark there is. Written at every node of the main search, so on a
  // cache line of its own, away from what helper threads read.
  alignas(64) int open_search_marks = 0;
  pawn_entry *pawn_table = nullptr;                   // pawn analyses by pawn key
  uint64_t transp_entries = DEFAULT_TRANSP_ENTRIES;   // entries of transp_table, a power of two
  uint64_t ref_entries = DEFAULT_TRANSP_ENTRIES / 4;  // entries of ref_table, a quarter of transp_entries

  // Slots of transp_table that new_position_on_board has marked since the
  // marks were last cleared, in order (a slot may come more than once), and
  // how many; GAME_SLOTS_MAX + 1 once they did not fit.
  uint32_t game_slots[GAME_SLOTS_MAX] = {};
  int game_slot_count = 0;
  // One bit per block of 512 entries of transp_table and of ref_table: set
  // once an entry of the block got a key (tables.cpp).
  std::vector<uint64_t> transp_blocks;
  std::vector<uint64_t> ref_blocks;
  table_mapping ref_mapping, transp_mapping, pawn_mapping;  // how each table was obtained

  // Tests only: while nonzero every table allocation fails, as when the
  // system has no memory to give.
  int refuse_table_allocation = 0;
  // Tests and fuzzing only: a table of more bytes than this fails as when
  // the system has no memory to give; 0 for no such limit.
  uint64_t table_allocation_limit = 0;

  // For an entry that has seen s windows: the windows after them make every
  // value below stale_below[s] stale (their largest lower end) and every
  // value above stale_above[s] (their smallest upper end).
  std::atomic<int> stale_below[WINDOWS_MAX + 1];
  std::atomic<int> stale_above[WINDOWS_MAX + 1];
};
extern hash_tables hashing;

// The evaluation's scratch of one search thread: the pawn record of the
// position being evaluated and the pawn table's counters of the search.
struct pawn_scratch {
  pawn_entry *table = nullptr;  // a helper thread's own pawn table (PAWN_TABLE_SIZE entries); nullptr for the shared one
  pawn_entry record{};          // the pawn record of the position being evaluated
  int probes = 0;       // pawn table probes in the current search
  int hits = 0;         // of them, found in the table
  int misses = 0;       // of them, analysed afresh
};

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
int get_refutation_depth(const board *b);
int get_refutation_status(const board *b);
// Open marks of transp_table are set only through new_position_on_board and
// probe_transposition, and lowered by close_transposition (between searches
// non_reversible_move clears the game's marked slots instead of walking the
// table), so nothing else may write a mark.
void new_position_on_board(const board *b);
int get_repetitions(const board *b);
void non_reversible_move();

// Looks the pawn structure of *b up into scratch->record and counts the
// probe: 0 when found, NO_HASH_VALUE when it must be analysed afresh.
int probe_pawn_hash(const board *b, pawn_scratch *scratch);

// The entry of a key in each table: the low 32 bits of the key pick it.
inline hash_entry *transp_slot(uint64_t key) {
  return &hashing.transp_table[static_cast<uint32_t>(key) & hashing.transp_mask];
}
inline hash_entry *ref_slot(uint64_t key) { return &hashing.ref_table[static_cast<uint32_t>(key) & hashing.ref_mask]; }
inline pawn_entry *pawn_slot(uint64_t pawn_key) {
  return &hashing.pawn_table[static_cast<uint32_t>(pawn_key) & (PAWN_TABLE_SIZE - 1)];
}

// Starts loading the table entries of a key into the cache, so that the
// probes that follow find them there; no effect on any result. An entry may
// straddle two cache lines, so both ends are asked for.
inline void prefetch_hash_entries(uint64_t key) {
  const char *t = reinterpret_cast<const char *>(transp_slot(key));
  const char *r = reinterpret_cast<const char *>(ref_slot(key));
  __builtin_prefetch(t);
  __builtin_prefetch(t + sizeof(hash_entry) - 1);
  __builtin_prefetch(r);
  __builtin_prefetch(r + sizeof(hash_entry) - 1);
}

inline void prefetch_pawn_entry(uint64_t pawn_key) {
  const char *p = reinterpret_cast<const char *>(pawn_slot(pawn_key));
  __builtin_prefetch(p);
  __builtin_prefetch(p + sizeof(pawn_entry) - 1);
}
// Stores scratch->record as the pawn structure of *b, in the scratch's
// table; the second form stores *record in the shared table.
void record_pawn_hash(const board *b, pawn_scratch *scratch);
void record_pawn_hash(const board *b, pawn_entry *record);
