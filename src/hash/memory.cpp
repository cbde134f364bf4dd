// The memory of the hash tables: mappings from the system, aligned so that
// huge pages can back them, and the move to huge pages.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "hash/hash.h"
#include "hash/tables.h"

// The tables are searched at random places, so each lookup tends to miss
// the caches and the address translation buffer alike. They are mapped
// directly from the system and aligned to 2 MB, so that they can be backed
// by huge pages, which leaves one translation per 2 MB instead of one per
// 4 kB. Fresh mappings read as zero and cost nothing until touched, as with
// calloc. The system zeroes a huge page whole when it is first touched,
// and even a short search touches every 2 MB of the tables; so they start
// on small pages, of which such a search touches a few, and move to huge
// pages (use_huge_pages) when a search is to use them all over.
namespace {

constexpr size_t HUGE_PAGE = size_t{2} << 20;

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

// Moves a mapped table to a fresh mapping on huge pages, copying the pages
// in use (the rest is zero in both) and returning the old ones. Where the
// system cannot say which pages are in use or give a new mapping, the table
// stays where it is.
template <typename Entry>
void move_table(Entry **table, table_mapping *m) {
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

}  // namespace

void *map_table(size_t count, size_t size, table_mapping *m) {
  *m = table_mapping{};
  if (hashing.refuse_table_allocation) return nullptr;
  if (hashing.table_allocation_limit != 0 && static_cast<uint64_t>(count) * size > hashing.table_allocation_limit)
    return nullptr;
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

void move_to_huge_pages(hash_entry **table, table_mapping *m) { move_table(table, m); }

void move_to_huge_pages(pawn_entry **table, table_mapping *m) { move_table(table, m); }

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

void use_huge_pages() {
  move_to_huge_pages(&hashing.ref_table, &hashing.ref_mapping);
  move_to_huge_pages(&hashing.transp_table, &hashing.transp_mapping);
  move_to_huge_pages(&hashing.pawn_table, &hashing.pawn_mapping);
}
