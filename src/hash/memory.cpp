// The memory of the hash tables: blocks from the system, aligned so that
// huge pages can back them, the move to huge pages, and the memory taken
// at once on all cores.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "hash/hash.h"
#include "hash/tables.h"
#include "platform/platform.h"

// The tables are searched at random places, so each lookup tends to miss
// the caches and the address translation buffer alike. They are mapped
// directly from the system and aligned to 2 MB, so that they can be backed
// by huge pages, which leaves one translation per 2 MB instead of one per
// 4 kB. Fresh mappings read as zero and cost nothing until touched, as with
// calloc. The system zeroes a huge page whole when it is first touched,
// and even a short search touches every 2 MB of the tables; so they start
// on small pages, of which such a search touches a few, and move to huge
// pages (use_huge_pages) when a search is to use them all over. Only whole
// 2 MB ranges get huge pages: a table under 2 MB (the pawn table, the
// smallest sizes' others) and the part of one beyond its last whole 2 MB
// stay on small pages, so that the tables take no more memory than their
// size.
namespace {

// Moves a mapped table to a fresh mapping on huge pages, copying the pages
// in use (the rest is zero in both; where the system cannot say which are,
// all of them) and returning the old ones. Where the system gives no huge
// pages, or no new mapping, the table stays where it is.
template <typename Entry>
void move_table(Entry **table, table_mapping *m) {
  if (m->settled || m->block.base == nullptr) return;
  m->settled = true;
  const platform_block &old = m->block;
  if (old.bytes < PLATFORM_LARGE_PAGE) return;
  const size_t page = platform_page_size();
  const size_t pages = (old.bytes + page - 1) / page;
  std::vector<unsigned char> in_use(pages);
  if (!platform_pages_touched(old, in_use.data())) std::fill(in_use.begin(), in_use.end(), 1);
  platform_block fresh;
  char *to = static_cast<char *>(platform_map_block(old.bytes, true, &fresh));
  if (to == nullptr) return;
  if (!fresh.large) {
    platform_unmap_block(&fresh);
    return;
  }
  const char *from = static_cast<const char *>(old.start);
  for (size_t i = 0; i < pages; i++)
    if (in_use[i]) std::memcpy(to + i * page, from + i * page, std::min(page, old.bytes - i * page));
  platform_unmap_block(&m->block);
  m->block = fresh;
  *table = reinterpret_cast<Entry *>(to);
}

}  // namespace

void *map_table(size_t count, size_t size, table_mapping *m, bool huge) {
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
  void *table = platform_map_block(count * size, huge, &m->block);
  m->settled = huge;
  if (table != nullptr) return table;
  m->settled = true;
  return std::calloc(count, size);
}

void unmap_table(void *table, table_mapping *m) {
  if (m->block.base != nullptr)
    platform_unmap_block(&m->block);
  else
    std::free(table);
  *m = table_mapping{};
}

void move_to_huge_pages(hash_entry **table, table_mapping *m) { move_table(table, m); }

void move_to_huge_pages(pawn_entry **table, table_mapping *m) { move_table(table, m); }

// The system hands over (and zeroes) the tables' memory now rather than in
// the middle of a search, which a GUI's first move would otherwise pay on
// its clock. On one core that can take more than a second a gigabyte (on
// small pages, or while the system gathers huge ones), past a harness's
// wait for readyok at many gigabytes; so the work is spread over up to
// eight cores in slices of 2 MB.
void touch_pages(std::initializer_list<table_mapping *> mappings) {
  constexpr size_t SLICE = PLATFORM_LARGE_PAGE;
  // Below this much memory a single thread is done before others start;
  // beyond a few threads the memory, not the processors, sets the pace.
  constexpr size_t BYTES_PER_THREAD = size_t{64} << 20;
  constexpr size_t MAX_THREADS = 8;
  struct part {
    const platform_block *block;
    size_t slices;
  };
  std::vector<part> parts;
  size_t total = 0, bytes = 0;
  for (table_mapping *m : mappings) {
    if (m->block.base == nullptr) continue;
    const size_t slices = (m->block.bytes + SLICE - 1) / SLICE;
    parts.push_back({&m->block, slices});
    total += slices;
    bytes += m->block.bytes;
  }
  if (total == 0) return;
  const size_t cores = static_cast<size_t>(platform_processors());
  const size_t threads =
      PLATFORM_HAS_THREADS ? std::clamp<size_t>(bytes / BYTES_PER_THREAD, 1, std::min(cores, MAX_THREADS)) : 1;
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t n; (n = next.fetch_add(1, std::memory_order_relaxed)) < total;) {
      size_t k = 0;
      while (n >= parts[k].slices) n -= parts[k++].slices;
      platform_hand_over(*parts[k].block, n * SLICE, SLICE);
    }
  };
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; t++) {
    try {
      helpers.emplace_back(work);
    } catch (...) {
      break;  // a system that gives no more threads: fewer do the work
    }
  }
  work();
  for (std::thread &h : helpers) h.join();
}

void use_huge_pages() {
  move_to_huge_pages(&hashing.ref_table, &hashing.ref_mapping);
  move_to_huge_pages(&hashing.transp_table, &hashing.transp_mapping);
  move_to_huge_pages(&hashing.pawn_table, &hashing.pawn_mapping);
}
