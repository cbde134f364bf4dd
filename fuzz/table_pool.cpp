// Fresh hash tables for every run of the command loop, without the cost of
// the allocator: each run calls init_hashtables (three zero-filled tables,
// 31 MB) and its "quit" releases them, and under AddressSanitizer that
// allocation and release rewrites the shadow of the whole 31 MB and faults
// it in again, far more work than a short run itself.
//
// This file takes over calloc and free for exactly the three table sizes
// (AddressSanitizer's own calloc and free are weak, so these win) and hands
// out one fixed mapping per table instead. Checking stays as strict:
// - each table sits between inaccessible guard pages, so a read or write
//   past either end faults at once;
// - a released table is made inaccessible, so any use after "quit" faults;
// - a new table is zero-filled by dropping its pages (MADV_DONTNEED): only
//   the pages the previous run touched cost anything.
// Every other allocation goes to AddressSanitizer as usual.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "hash/hash.h"

extern "C" void *__interceptor_calloc(size_t count, size_t size);
extern "C" void __interceptor_free(void *p);

namespace {

struct pooled_table {
  size_t count, size;
  char *base = nullptr;  // the table; guard pages on either side
  size_t bytes = 0;      // rounded up to whole huge pages
  bool in_use = false;
};

pooled_table tables[3] = {
    {TRANSP_TABLE_SIZE, sizeof(hash_entry)},
    {REF_TABLE_SIZE, sizeof(hash_entry)},
    {PAWN_TABLE_SIZE, sizeof(pawn_entry)},
};

constexpr size_t HUGE_PAGE = 2 * 1024 * 1024;

void fail(const char *what) {
  std::perror(what);
  std::abort();
}

// The table's end is placed at the end of its mapping, right before the
// upper guard page, so an overrun faults on its first byte; an underrun
// meets the lower guard.
void *table_start(const pooled_table &t) { return t.base + t.bytes - t.count * t.size; }

void *take(pooled_table &t) {
  if (t.base == nullptr) {
    t.bytes = (t.count * t.size + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    const size_t guard = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Room for alignment to a huge page, plus the two guards.
    const size_t total = t.bytes + 2 * HUGE_PAGE + 2 * guard;
    char *area = static_cast<char *>(
        mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    if (area == MAP_FAILED) fail("table pool mmap");
    t.base = reinterpret_cast<char *>(
        (reinterpret_cast<uintptr_t>(area) + guard + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1));
    madvise(t.base, t.bytes, MADV_HUGEPAGE);
  }
  if (mprotect(t.base, t.bytes, PROT_READ | PROT_WRITE) != 0) fail("table pool mprotect");
  if (madvise(t.base, t.bytes, MADV_DONTNEED) != 0) fail("table pool madvise");
  t.in_use = true;
  return table_start(t);
}

}  // namespace

extern "C" void *calloc(size_t count, size_t size) {
  for (pooled_table &t : tables)
    if (count == t.count && size == t.size && !t.in_use) return take(t);
  return __interceptor_calloc(count, size);
}

extern "C" void free(void *p) {
  for (pooled_table &t : tables)
    if (t.in_use && p == table_start(t)) {
      if (mprotect(t.base, t.bytes, PROT_NONE) != 0) fail("table pool mprotect");
      t.in_use = false;
      return;
    }
  __interceptor_free(p);
}
