// The transposition and refutation tables, the open marks of the game's
// positions, and the start-up of all three hash tables.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "hash/hash.h"
#include "log/log.h"

hash_entry *transp_table = nullptr;
hash_entry *ref_table = nullptr;
pawn_entry *pawn_table = nullptr;
int hash_probing = 1;
int abort_search = 0;
uint8_t sequence = 0;

// Clearing the open marks touches only the entries that hold one, where
// that is known: the table's pages stay untouched until the search uses
// them, and a game move costs no walk over the whole table.
namespace {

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

// The walks over the tables visit them in blocks of 512 entries (12 kB) and
// skip every block none of whose entries has been given a key: such a block
// is all zero (only a position whose key is 0 could write there unnoticed),
// holds nothing to invalidate or clear, and its pages need not be read.
constexpr int BLOCK_SHIFT = 9;
constexpr int BLOCK_ENTRIES = 1 << BLOCK_SHIFT;
// One bit per block of transp_table: set once an entry of it got a key.
uint64_t transp_blocks[TRANSP_TABLE_SIZE / BLOCK_ENTRIES / 64];
// The same for ref_table.
uint64_t ref_blocks[REF_TABLE_SIZE / BLOCK_ENTRIES / 64];

inline void note_keyed(uint64_t *blocks, const hash_entry *table, const hash_entry *e) {
  const uint32_t block = static_cast<uint32_t>(e - table) >> BLOCK_SHIFT;
  blocks[block >> 6] |= uint64_t{1} << (block & 63);
}

void forget_keyed_blocks() {
  std::memset(transp_blocks, 0, sizeof transp_blocks);
  std::memset(ref_blocks, 0, sizeof ref_blocks);
}

// Calls visit(entry) for every entry of the blocks that have had a key.
template <typename Visit>
void for_keyed_entries(hash_entry *table, const uint64_t *blocks, int words, Visit visit) {
  for (int w = 0; w < words; w++) {
    for (uint64_t bits = blocks[w]; bits != 0; bits &= bits - 1) {
      const int first = ((w << 6) + __builtin_ctzll(bits)) << BLOCK_SHIFT;
      for (int i = first; i < first + BLOCK_ENTRIES; i++) visit(table[i]);
    }
  }
}

constexpr int TRANSP_BLOCK_WORDS = static_cast<int>(sizeof transp_blocks / sizeof transp_blocks[0]);
constexpr int REF_BLOCK_WORDS = static_cast<int>(sizeof ref_blocks / sizeof ref_blocks[0]);

}  // namespace

static inline hash_entry *transp_slot(uint64_t key) {
  return &transp_table[static_cast<uint32_t>(key) & (TRANSP_TABLE_SIZE - 1)];
}

static inline hash_entry *ref_slot(uint64_t key) {
  return &ref_table[static_cast<uint32_t>(key) & (REF_TABLE_SIZE - 1)];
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
};
table_mapping ref_mapping, transp_mapping, pawn_mapping;  // how each of the three tables was obtained
// Set once use_huge_pages has moved the tables to huge pages.
bool huge_pages_asked = false;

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
  // Without advice the system may give large mappings huge pages unasked.
#if defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)
  madvise(m->start, span, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
#else
  (void)huge;
#endif
  return m->start;
}

void *map_table(size_t count, size_t size, table_mapping *m) {
  *m = table_mapping{};
#ifdef KORVALIS_CHECKS
  // The checked build keeps the heap, where the address sanitizer watches
  // the tables' bounds.
  return std::calloc(count, size);
#endif
  void *table = map_aligned(count * size, false, m);
  return table != nullptr ? table : std::calloc(count, size);
}

void unmap_table(void *table, table_mapping *m) {
  if (m->base != nullptr)
    munmap(m->base, m->length);
  else
    std::free(table);
  *m = table_mapping{};
}

// Moves a mapped table to a fresh mapping on huge pages, copying the pages
// in use (the rest is zero in both) and returning the old ones. Where the
// system cannot say which pages are in use or give a new mapping, the table
// stays where it is.
template <typename Entry>
void move_to_huge_pages(Entry **table, table_mapping *m) {
  if (m->base == nullptr) return;
  const long page_size = sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return;
  const size_t page = static_cast<size_t>(page_size);
  const size_t pages = (m->bytes + page - 1) / page;
  // One byte per page of the largest table on 4 kB pages.
  static unsigned char in_use[TRANSP_TABLE_SIZE * sizeof(hash_entry) / 4096 + 1];
  if (pages > sizeof in_use || mincore(m->start, pages * page, in_use) != 0) return;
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

}  // namespace

void use_huge_pages() {
  if (huge_pages_asked) return;
  huge_pages_asked = true;
  move_to_huge_pages(&ref_table, &ref_mapping);
  move_to_huge_pages(&transp_table, &transp_mapping);
  move_to_huge_pages(&pawn_table, &pawn_mapping);
}

void allocate_hashtables() {
  free_hashtables();
  // Step 1: the three tables, zero-filled.
  ref_table = static_cast<hash_entry *>(map_table(REF_TABLE_SIZE, sizeof(hash_entry), &ref_mapping));
  transp_table = static_cast<hash_entry *>(map_table(TRANSP_TABLE_SIZE, sizeof(hash_entry), &transp_mapping));
  pawn_table = static_cast<pawn_entry *>(map_table(PAWN_TABLE_SIZE, sizeof(pawn_entry), &pawn_mapping));
  if (ref_table == nullptr || transp_table == nullptr || pawn_table == nullptr) {
    std::fprintf(stderr, "Could not allocate the hash tables (%zu kb).\n",
                 (REF_TABLE_SIZE * sizeof(hash_entry) + TRANSP_TABLE_SIZE * sizeof(hash_entry) +
                  PAWN_TABLE_SIZE * sizeof(pawn_entry)) / 1024);
    free_hashtables();
    std::exit(1);
  }
  // Steps 2 to 4: sequence 255 followed by clear_hashtable wipes the
  // refutation keys and marks and leaves sequence at 1; every transposition
  // mark is to be 0. On freshly zeroed tables all of that already holds.
  sequence = 1;
  hash_probing = 1;
  forget_marked_slots();
  forget_keyed_blocks();
  huge_pages_asked = false;
  store_pawnless_record();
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

void reset_hashtables() {
  std::memset(ref_table, 0, REF_TABLE_SIZE * sizeof(hash_entry));
  std::memset(transp_table, 0, TRANSP_TABLE_SIZE * sizeof(hash_entry));
  std::memset(pawn_table, 0, PAWN_TABLE_SIZE * sizeof(pawn_entry));
  sequence = 1;
  hash_probing = 1;
  forget_marked_slots();
  forget_keyed_blocks();
  store_pawnless_record();
}

void turn_on_hash() { hash_probing = 1; }

void turn_off_hash() { hash_probing = 0; }

void clear_hashtable() {
  if (sequence != 255) {
    sequence++;
    return;
  }
  sequence = 1;
  // Blocks that never had a key hold key and age 0 already.
  for_keyed_entries(ref_table, ref_blocks, REF_BLOCK_WORDS, [](hash_entry &e) {
    e.key = 0;
    e.mark = 0;
  });
}

void prepare_research(int low, int high) {
  // An entry never written (key and status 0) holds no value to
  // invalidate and is left as it is.
  auto make_stale = [low, high](hash_entry &e) {
    if (e.key == 0 && e.status == 0) return;
    if (e.value < low || e.value > high) e.status |= STALE_VALUE;
  };
  for_keyed_entries(ref_table, ref_blocks, REF_BLOCK_WORDS, make_stale);
  for_keyed_entries(transp_table, transp_blocks, TRANSP_BLOCK_WORDS, make_stale);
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
                         int status) {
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
  if (abort_search) e->status = 0;
}

int probe_refutation(int8_t depth, const board *b, move *move_out, int *alpha, int *beta,
                     int *best) {
  if (hash_probing == 0) return NO_HASH_VALUE;
  hash_entry *e = ref_slot(b->hash_key);
  if (e->key != b->hash_key) return NO_HASH_VALUE;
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
  if (hash_probing == 0 || abort_search) return;
  // A refutation is a move; one without squares is not kept.
  if (m->from_square == 0 || m->to_square == 0) return;
  hash_entry *e = ref_slot(b->hash_key);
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
  const hash_entry *e = ref_slot(b->hash_key);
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
    note_keyed(transp_blocks, transp_table, e);
  } else {
    infolog("Already open position in game tree.");
    return;
  }
  if (game_slot_count < GAME_SLOTS_MAX)
    game_slots[game_slot_count++] = static_cast<uint32_t>(e - transp_table);
  else
    game_slot_count = GAME_SLOTS_MAX + 1;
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
    for_keyed_entries(transp_table, transp_blocks, TRANSP_BLOCK_WORDS, [](hash_entry &e) {
      if (e.mark != 0) e.mark = 0;
    });
  }
  forget_marked_slots();
}
