// The transposition and refutation tables, the open marks of the game's
// positions, and the start-up of all three hash tables.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "hash/hash.h"
#include "log/log.h"

hash_entry *transp_table = nullptr;
hash_entry *ref_table = nullptr;
pawn_entry *pawn_table = nullptr;
uint64_t transp_entries = DEFAULT_TRANSP_ENTRIES;
uint64_t ref_entries = DEFAULT_TRANSP_ENTRIES / 4;
uint32_t transp_mask = static_cast<uint32_t>(DEFAULT_TRANSP_ENTRIES - 1);
uint32_t ref_mask = static_cast<uint32_t>(DEFAULT_TRANSP_ENTRIES / 4 - 1);
int refuse_table_allocation = 0;
uint64_t table_allocation_limit = 0;
int hash_probing = 1;
uint8_t sequence = 0;

// Clearing the open marks touches only the entries that hold one, where
// that is known: the table's pages stay untouched until the search uses
// them, and a game move costs no walk over the whole table.
namespace {

// The smallest and largest transposition tables: the size of HASH_MB_MIN,
// and an index that fits the low 32 bits of a key.
constexpr uint64_t MIN_TRANSP_ENTRIES = uint64_t{1} << 14;
constexpr uint64_t MAX_TRANSP_ENTRIES = uint64_t{1} << 31;

// Room for the slots marked by the game since the marks were last cleared;
// beyond it the table is walked.
constexpr int GAME_SLOTS_MAX = 256;
// Slots of transp_table that new_position_on_board has marked since the
// marks were last cleared, in order (a slot may come more than once).
uint32_t game_slots[GAME_SLOTS_MAX];
// Entries used in game_slots; GAME_SLOTS_MAX + 1 once they did not fit.
int game_slot_count = 0;
// Marks raised by probe_transposition and not yet lowered by
// close_transposition: 0 between searches, when the game's slots hold every
// mark there is.
int open_search_marks = 0;

void forget_marked_slots() {
  game_slot_count = 0;
  open_search_marks = 0;
}

inline void remember_game_slot(const hash_entry *e) {
  if (game_slot_count < GAME_SLOTS_MAX)
    game_slots[game_slot_count++] = static_cast<uint32_t>(e - transp_table);
  else
    game_slot_count = GAME_SLOTS_MAX + 1;
}

// The walks over the tables visit them in blocks of 512 entries (12 kB) and
// skip every block none of whose entries has been given a key: such a block
// is all zero (only a position whose key is 0 could write there unnoticed),
// holds nothing to clear, and its pages need not be read.
constexpr int BLOCK_SHIFT = 9;
constexpr uint64_t BLOCK_ENTRIES = uint64_t{1} << BLOCK_SHIFT;
static_assert(MIN_TRANSP_ENTRIES / 4 >= BLOCK_ENTRIES, "every table is whole blocks");
// One bit per block of transp_table: set once an entry of it got a key.
std::vector<uint64_t> transp_blocks;
// The same for ref_table.
std::vector<uint64_t> ref_blocks;

// The words of a block bitmap for a table of entries.
size_t block_words(uint64_t entries) { return static_cast<size_t>((entries / BLOCK_ENTRIES + 63) / 64); }

inline void note_keyed(std::vector<uint64_t> &blocks, const hash_entry *table, const hash_entry *e) {
  const uint64_t block = static_cast<uint64_t>(e - table) >> BLOCK_SHIFT;
  blocks[block >> 6] |= uint64_t{1} << (block & 63);
}

void forget_keyed_blocks() {
  std::fill(transp_blocks.begin(), transp_blocks.end(), 0);
  std::fill(ref_blocks.begin(), ref_blocks.end(), 0);
}

// Calls visit(first) with the first entry's index of every block that has
// had a key.
template <typename Visit>
void for_keyed_blocks(const std::vector<uint64_t> &blocks, Visit visit) {
  for (size_t w = 0; w < blocks.size(); w++) {
    for (uint64_t bits = blocks[w]; bits != 0; bits &= bits - 1)
      visit(((static_cast<uint64_t>(w) << 6) + static_cast<uint64_t>(__builtin_ctzll(bits))) << BLOCK_SHIFT);
  }
}

// Calls visit(entry) for every entry of the blocks that have had a key.
template <typename Visit>
void for_keyed_entries(hash_entry *table, const std::vector<uint64_t> &blocks, Visit visit) {
  for_keyed_blocks(blocks, [table, &visit](uint64_t first) {
    for (uint64_t i = first; i < first + BLOCK_ENTRIES; i++) visit(table[i]);
  });
}

// The invalidation before a re-search (prepare_research) is not written
// into the tables at once, which would cost a walk over all of them per
// failed pass, however large they are. It is kept as a list of windows,
// and an entry is checked against the windows that came after it was
// written when it is next read (apply_windows): the same stale marks, at
// a cost that does not grow with the tables.
// Windows kept before they are all written into the tables and the count
// starts again.
constexpr int WINDOWS_MAX = 65535;
// Windows given since the tables were last emptied or caught up.
int windows_count = 0;
// For an entry that has seen s windows: the windows after them make every
// value below stale_below[s] stale (their largest lower end) ...
int stale_below[WINDOWS_MAX + 1];
// ... and every value above stale_above[s] (their smallest upper end).
int stale_above[WINDOWS_MAX + 1];

void forget_windows() {
  windows_count = 0;
  stale_below[0] = INT_MIN;
  stale_above[0] = INT_MAX;
}

// An entry never written (key and status 0) holds no value to invalidate
// and is left as it is.
inline bool stale_by_windows(const hash_entry *e) {
  const int s = e->windows_seen;
  return s != windows_count && (e->value < stale_below[s] || e->value > stale_above[s]) &&
         (e->key != 0 || e->status != 0);
}

// Writes the windows the entry has not seen into its status.
inline void apply_windows(hash_entry *e) {
  if (e->windows_seen == windows_count) return;
  if (stale_by_windows(e)) e->status |= STALE_VALUE;
  e->windows_seen = static_cast<uint16_t>(windows_count);
}

// Writes every window into the entries that have had a key and starts the
// count again.
void settle_windows() {
  auto settle = [](hash_entry &e) {
    apply_windows(&e);
    e.windows_seen = 0;
  };
  for_keyed_entries(ref_table, ref_blocks, settle);
  for_keyed_entries(transp_table, transp_blocks, settle);
  forget_windows();
}

}  // namespace

static inline hash_entry *transp_slot(uint64_t key) {
  return &transp_table[static_cast<uint32_t>(key) & transp_mask];
}

static inline hash_entry *ref_slot(uint64_t key) {
  return &ref_table[static_cast<uint32_t>(key) & ref_mask];
}

// Slot 0 of the pawn table answers every position without pawns (pawn key
// 0); it holds what the pawn analysis gives for no pawns: nothing scored,
// nothing passed or weak, every file open.
static void store_pawnless_record() {
  pawn_entry &e = pawn_table[0];
  std::memset(&e, 0, sizeof e);
  e.open_files = ~static_cast<uint64_t>(0);
}

namespace {

// The tables are searched at random places, so each lookup tends to miss
// the caches and the address translation buffer alike. They are mapped
// directly from the system and aligned to 2 MB, so that they can be backed
// by huge pages, which leaves one translation per 2 MB instead of one per
// 4 kB. Fresh mappings read as zero and cost nothing until touched, as with
// calloc. The system zeroes a huge page whole when it is first touched,
// and even a short search touches every 2 MB of the tables; so they start
// on small pages, of which such a search touches a few, and move to huge
// pages (use_huge_pages) when a search is to use them all over.
constexpr size_t HUGE_PAGE = size_t{2} << 20;

struct table_mapping {
  void *base = nullptr;  // what the system handed out (nullptr: calloc)
  size_t length = 0;
  void *start = nullptr;  // the table: base rounded up to 2 MB
  size_t bytes = 0;       // the table's size
  bool settled = false;   // on huge pages, or known not to get them
};
table_mapping ref_mapping, transp_mapping, pawn_mapping;  // how each of the three tables was obtained

// A zero-filled mapping of bytes, aligned to 2 MB, on huge pages or not;
// nullptr when the system has none to give.
void *map_aligned(size_t bytes, bool huge, table_mapping *m) {
  // Whole 2 MB ranges, so that the table's last one can be a huge page too.
  const size_t span = (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  const size_t length = span + HUGE_PAGE;
  void *base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  m->base = base;
  m->length = length;
  m->start = reinterpret_cast<void *>((reinterpret_cast<uintptr_t>(base) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1));
  m->bytes = bytes;
  m->settled = huge;
  // Without advice the system may give large mappings huge pages unasked.
#if defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)
  madvise(m->start, span, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
#endif
  return m->start;
}

void *map_table(size_t count, size_t size, table_mapping *m) {
  *m = table_mapping{};
  if (refuse_table_allocation) return nullptr;
  if (table_allocation_limit != 0 && static_cast<uint64_t>(count) * size > table_allocation_limit) return nullptr;
#ifdef KORVALIS_CHECKS
  // The checked build keeps the heap, where the address sanitizer watches
  // the tables' bounds.
  m->settled = true;
  return std::calloc(count, size);
#endif
  void *table = map_aligned(count * size, false, m);
  if (table != nullptr) return table;
  m->settled = true;
  return std::calloc(count, size);
}

void unmap_table(void *table, table_mapping *m) {
  if (m->base != nullptr)
    munmap(m->base, m->length);
  else
    std::free(table);
  *m = table_mapping{};
}

// Zero-fills the blocks of a table that have had a key, the only ones that
// can hold anything (every write to an entry goes through the functions
// here); the pages stay with the table, on huge pages if it is there.
void zero_keyed_blocks(hash_entry *table, const std::vector<uint64_t> &blocks) {
  for_keyed_blocks(blocks,
                   [table](uint64_t first) { std::memset(&table[first], 0, BLOCK_ENTRIES * sizeof(hash_entry)); });
}

// Moves a mapped table to a fresh mapping on huge pages, copying the pages
// in use (the rest is zero in both) and returning the old ones. Where the
// system cannot say which pages are in use or give a new mapping, the table
// stays where it is.
template <typename Entry>
void move_to_huge_pages(Entry **table, table_mapping *m) {
  if (m->settled || m->base == nullptr) return;
  m->settled = true;
  const long page_size = sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return;
  const size_t page = static_cast<size_t>(page_size);
  const size_t pages = (m->bytes + page - 1) / page;
  std::vector<unsigned char> in_use(pages);
  if (mincore(m->start, pages * page, in_use.data()) != 0) return;
  table_mapping fresh;
  char *to = static_cast<char *>(map_aligned(m->bytes, true, &fresh));
  if (to == nullptr) return;
  const char *from = static_cast<const char *>(m->start);
  for (size_t i = 0; i < pages; i++)
    if (in_use[i] & 1) std::memcpy(to + i * page, from + i * page, std::min(page, m->bytes - i * page));
  munmap(m->base, m->length);
  *m = fresh;
  *table = reinterpret_cast<Entry *>(to);
}

// Touches every page of a mapped table once, so that the system hands over
// (and zeroes) its memory now rather than in the middle of a search: for a
// table of a gigabyte on huge pages that can take seconds, which a GUI's
// first move would otherwise pay on its clock. The contents stay as they
// are.
void touch_pages(table_mapping *m) {
  if (m->base == nullptr) return;
  const long page_size = sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return;
  volatile char *p = static_cast<volatile char *>(m->start);
  for (size_t offset = 0; offset < m->bytes; offset += static_cast<size_t>(page_size)) p[offset] = p[offset];
}

// The open marks of the game's positions, taken out of the tables before
// they are emptied or replaced and put back afterwards.
struct game_mark {
  uint64_t key;
  uint8_t mark;
};

std::vector<game_mark> take_game_marks() {
  std::vector<game_mark> marks;
  auto take = [&marks](const hash_entry &e) {
    if (e.mark == 0) return;
    for (const game_mark &g : marks)
      if (g.key == e.key) return;
    marks.push_back(game_mark{e.key, e.mark});
  };
  if (open_search_marks == 0 && game_slot_count <= GAME_SLOTS_MAX) {
    for (int i = 0; i < game_slot_count; i++) take(transp_table[game_slots[i]]);
  } else {
    for_keyed_entries(transp_table, transp_blocks, take);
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
    e->key = g.key;
    e->mark = g.mark;
    note_keyed(transp_blocks, transp_table, e);
    remember_game_slot(e);
  }
}

// The sizes of the transposition and refutation tables, and block bitmaps
// for them with no block keyed.
void set_table_sizes(uint64_t entries) {
  transp_entries = entries;
  ref_entries = entries / 4;
  transp_mask = static_cast<uint32_t>(transp_entries - 1);
  ref_mask = static_cast<uint32_t>(ref_entries - 1);
  transp_blocks.assign(block_words(transp_entries), 0);
  ref_blocks.assign(block_words(ref_entries), 0);
}

// What goes with zero-filled tables: the age stamp and the switch as at
// start-up, no marks, no keyed blocks, no windows, the pawnless record.
void restart_table_state() {
  sequence = 1;
  hash_probing = 1;
  forget_marked_slots();
  forget_keyed_blocks();
  forget_windows();
  store_pawnless_record();
}

// The tables as after start-up at their present size.
void wipe_tables() {
  zero_keyed_blocks(ref_table, ref_blocks);
  zero_keyed_blocks(transp_table, transp_blocks);
  std::memset(pawn_table, 0, PAWN_TABLE_SIZE * sizeof(pawn_entry));
  restart_table_state();
}

}  // namespace

void use_huge_pages() {
  move_to_huge_pages(&ref_table, &ref_mapping);
  move_to_huge_pages(&transp_table, &transp_mapping);
  move_to_huge_pages(&pawn_table, &pawn_mapping);
}

void allocate_hashtables() {
  free_hashtables();
  // Step 1: the three tables, zero-filled.
  set_table_sizes(DEFAULT_TRANSP_ENTRIES);
  ref_table = static_cast<hash_entry *>(map_table(ref_entries, sizeof(hash_entry), &ref_mapping));
  transp_table = static_cast<hash_entry *>(map_table(transp_entries, sizeof(hash_entry), &transp_mapping));
  pawn_table = static_cast<pawn_entry *>(map_table(PAWN_TABLE_SIZE, sizeof(pawn_entry), &pawn_mapping));
  if (ref_table == nullptr || transp_table == nullptr || pawn_table == nullptr) {
    std::fprintf(stderr, "Could not allocate the hash tables (%zu kb).\n",
                 static_cast<size_t>((ref_entries + transp_entries) * sizeof(hash_entry) +
                                     PAWN_TABLE_SIZE * sizeof(pawn_entry)) / 1024);
    free_hashtables();
    std::exit(1);
  }
  // Steps 2 to 4: sequence 255 followed by clear_hashtable wipes the
  // refutation keys and marks and leaves sequence at 1; every transposition
  // mark is to be 0. On freshly zeroed tables all of that already holds.
  restart_table_state();
  // Step 5: the keys.
  set_zobrist_keys();
}

void init_hashtables() {
  allocate_hashtables();
  // Step 6: the sizes, fixed numbers.
  std::printf("size of refutation table = %d kb\n", 6144);
  std::printf("size of transposition table = %d kb\n", 24576);
  std::printf("size of pawn hashtable = %d kb\n", 1152);
}

void free_hashtables() {
  unmap_table(ref_table, &ref_mapping);
  unmap_table(transp_table, &transp_mapping);
  unmap_table(pawn_table, &pawn_mapping);
  ref_table = nullptr;
  transp_table = nullptr;
  pawn_table = nullptr;
}

void reset_hashtables() { wipe_tables(); }

void empty_hashtables() {
  const std::vector<game_mark> marks = take_game_marks();
  wipe_tables();
  put_back_game_marks(marks);
}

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
  if (entries == transp_entries) return 1;
  // The new tables come first: when they cannot be had, the old ones stay.
  table_mapping new_ref_mapping, new_transp_mapping;
  const uint64_t new_ref_entries = entries / 4;
  void *new_ref = map_table(new_ref_entries, sizeof(hash_entry), &new_ref_mapping);
  void *new_transp = new_ref != nullptr ? map_table(entries, sizeof(hash_entry), &new_transp_mapping) : nullptr;
  if (new_transp == nullptr) {
    if (new_ref != nullptr) unmap_table(new_ref, &new_ref_mapping);
    return 0;
  }
  const std::vector<game_mark> marks = take_game_marks();
  unmap_table(ref_table, &ref_mapping);
  unmap_table(transp_table, &transp_mapping);
  ref_table = static_cast<hash_entry *>(new_ref);
  transp_table = static_cast<hash_entry *>(new_transp);
  ref_mapping = new_ref_mapping;
  transp_mapping = new_transp_mapping;
  set_table_sizes(entries);
  // A size chosen through the interface is for searches that use the
  // tables all over: huge pages and the memory at once, at the option and
  // not at the next move.
  move_to_huge_pages(&ref_table, &ref_mapping);
  move_to_huge_pages(&transp_table, &transp_mapping);
  touch_pages(&ref_mapping);
  touch_pages(&transp_mapping);
  // Empty, as after start-up; the refutation ages start again.
  sequence = 1;
  forget_windows();
  put_back_game_marks(marks);
  return 1;
}

int hashfull() {
  const uint64_t sample = std::min<uint64_t>(HASHFULL_SAMPLE, transp_entries);
  uint64_t used = 0;
  for (uint64_t i = 0; i < sample; i++) used += transp_table[i].key != 0;
  return static_cast<int>(used * 1000 / sample);
}

int entry_status(const hash_entry *e) { return stale_by_windows(e) ? e->status | STALE_VALUE : e->status; }

void turn_on_hash() { hash_probing = 1; }

void turn_off_hash() { hash_probing = 0; }

void clear_hashtable() {
  if (sequence != 255) {
    sequence++;
    return;
  }
  sequence = 1;
  // Blocks that never had a key hold key and age 0 already.
  for_keyed_entries(ref_table, ref_blocks, [](hash_entry &e) {
    e.key = 0;
    e.mark = 0;
  });
}

void prepare_research(int low, int high) {
  if (windows_count == WINDOWS_MAX) settle_windows();
  // The new window applies to every entry that has not seen it: it raises
  // the lower ends and lowers the upper ends of all earlier counts, down
  // to the first count already as narrow (the ends only widen towards the
  // later counts).
  const int n = ++windows_count;
  stale_below[n] = INT_MIN;
  stale_above[n] = INT_MAX;
  for (int s = n - 1; s >= 0 && stale_below[s] < low; s--) stale_below[s] = low;
  for (int s = n - 1; s >= 0 && stale_above[s] > high; s--) stale_above[s] = high;
}

// Mate scores are kept as bounds only, at the edge of the mate range: a
// mate found at one distance from the root is not exact at another. Returns
// the status byte to store and sets *value to the value to store; a byte of
// 0 means the old value stays.
static inline int apply_mate_rule(int status, int *value) {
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

int probe_transposition(int8_t depth, const board *b, move *move_out, int *alpha, int *beta,
                        int *best) {
  if (hash_probing == 0) return NO_HASH_VALUE;
  hash_entry *e = transp_slot(b->hash_key);
  if (e->key != b->hash_key) {
    // Take over a slot nobody holds open; its old content is replaced when
    // the node closes.
    if (e->mark == 0) {
      e->key = b->hash_key;
      e->mark = 1;
      open_search_marks++;
      note_keyed(transp_blocks, transp_table, e);
    }
    return NO_HASH_VALUE;
  }
  // Open twice: a repetition.
  if (e->mark >= 2) return draw_score();
  // Open once, in the game or on the path: search it again without using
  // what is stored; one more occurrence below scores as a draw.
  if (e->mark == 1) {
    e->mark = 2;
    open_search_marks++;
    return NO_HASH_VALUE;
  }
  apply_windows(e);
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
  e->mark = 1;
  open_search_marks++;
  if (e->status & HAS_MOVE) {
    move_out->from_square = square[e->move_from];
    move_out->to_square = square[e->move_to];
    return HASH_MOVE_FOUND;
  }
  return NO_HASH_VALUE;
}

void close_transposition(int8_t depth, const board *b, const move *m, int has_move, int value,
                         int status, int stopping) {
  if (hash_probing == 0) return;
  hash_entry *e = transp_slot(b->hash_key);
  if (e->key != b->hash_key) return;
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
  // The node is closed. The count never goes below 0, should a close come
  // without its probe.
  if (e->mark > 0) {
    e->mark--;
    if (open_search_marks > 0) open_search_marks--;
  }
  e->depth = depth;
  e->status = static_cast<uint8_t>(byte);
  e->windows_seen = static_cast<uint16_t>(windows_count);
  if (stopping) e->status = 0;
}

int probe_refutation(int8_t depth, const board *b, move *move_out, int *alpha, int *beta,
                     int *best) {
  if (hash_probing == 0) return NO_HASH_VALUE;
  hash_entry *e = ref_slot(b->hash_key);
  if (e->key != b->hash_key) return NO_HASH_VALUE;
  apply_windows(e);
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
  if (hash_probing == 0) return;
  // A refutation is a move; one without squares is not kept.
  if (m->from_square == 0 || m->to_square == 0) return;
  hash_entry *e = ref_slot(b->hash_key);
  apply_windows(e);
  // A deeper cutoff of this search, still usable, keeps its slot.
  if (e->depth > depth && e->mark >= sequence && e->status != 0) return;
  e->key = b->hash_key;
  note_keyed(ref_blocks, ref_table, e);
  e->move_from = static_cast<uint8_t>(get_first_bitpos(m->from_square));
  e->move_to = static_cast<uint8_t>(get_first_bitpos(m->to_square));
  int stored = value;
  int byte = apply_mate_rule(status, &stored);
  if (byte != 0 || !is_mate_score(value)) e->value = stored;
  e->status = static_cast<uint8_t>(byte);
  e->depth = depth;
  e->mark = sequence;
  e->windows_seen = static_cast<uint16_t>(windows_count);
}

int transposition_move(const board *b, move *m) {
  const hash_entry *e = transp_slot(b->hash_key);
  if (e->key != b->hash_key || (e->status & HAS_MOVE) == 0) return 0;
  m->from_square = square[e->move_from];
  m->to_square = square[e->move_to];
  return 1;
}

int get_refutation_depth(const board *b) {
  if (hash_probing == 0) return 0;
  const hash_entry *e = ref_slot(b->hash_key);
  if (e->key == b->hash_key) return static_cast<uint8_t>(e->depth);
  std::printf("DEPTH NOT FOUND!\n");
  std::exit(1);
}

int get_refutation_status(const board *b) {
  if (hash_probing == 0) return 0;
  hash_entry *e = ref_slot(b->hash_key);
  apply_windows(e);
  if (e->key == b->hash_key) return e->status;
  std::printf("STATUS NOT FOUND!\n");
  std::exit(1);
}

void new_position_on_board(const board *b) {
  hash_entry *e = transp_slot(b->hash_key);
  if (e->key == b->hash_key) {
    if (e->mark < 255) e->mark++;
  } else if (e->mark == 0) {
    // The slot changes owner: what it stored belongs to another position.
    e->key = b->hash_key;
    e->mark = 1;
    e->status = 0;
    e->windows_seen = static_cast<uint16_t>(windows_count);
    note_keyed(transp_blocks, transp_table, e);
  } else {
    infolog("Already open position in game tree.");
    return;
  }
  remember_game_slot(e);
}

int get_repetitions(const board *b) {
  const hash_entry *e = transp_slot(b->hash_key);
  return e->key == b->hash_key ? e->mark : 0;
}

void non_reversible_move() {
  if (open_search_marks == 0 && game_slot_count <= GAME_SLOTS_MAX) {
    // Between searches the game's slots are the only marked ones.
    for (int i = 0; i < game_slot_count; i++) transp_table[game_slots[i]].mark = 0;
  } else {
    for_keyed_entries(transp_table, transp_blocks, [](hash_entry &e) {
      if (e.mark != 0) e.mark = 0;
    });
  }
  forget_marked_slots();
}
