// The invalidation before a re-search (prepare_research) is not written
// into the tables at once, which would cost a walk over all of them per
// failed pass, however large they are. It is kept as a list of windows,
// and an entry is checked against the windows that came after it was
// written when it is next read (apply_windows): the same stale marks, at
// a cost that does not grow with the tables.
#include <cassert>
#include <climits>

#include "hash/hash.h"
#include "hash/entries.h"
#include "hash/tables.h"

void forget_windows() {
  hashing.windows_count = 0;
  hashing.stale_below[0] = INT_MIN;
  hashing.stale_above[0] = INT_MAX;
}

// Never while helper threads search: one that stores an entry behind the
// walk, with the old count, would leave it out of every later window.
void settle_windows() {
  auto settle = [](hash_entry &slot) {
    const check_kept kept(&slot);
    apply_windows(&slot);
    slot.windows_seen = 0;
  };
  for_keyed_entries(hashing.ref_table, hashing.ref_blocks, settle);
  for_keyed_entries(hashing.transp_table, hashing.transp_blocks, settle);
  forget_windows();
}

void reserve_windows(int n) {
  if (hashing.windows_count > WINDOWS_MAX - n) settle_windows();
}

void prepare_research(int low, int high) {
  if (hashing.windows_count == WINDOWS_MAX) {
#ifdef KORVALIS_CHECKS
    // A search with helpers reserved its windows before they started.
    assert(!hashing.shared);
#endif
    settle_windows();
  }
  // The new window applies to every entry that has not seen it: it raises
  // the lower ends and lowers the upper ends of all earlier counts, down
  // to the first count already as narrow (the ends only widen towards the
  // later counts). The count goes up last: a helper thread that reads it
  // finds the ends already in place (one that reads the old count may mark
  // an entry stale early, which only costs it the stored value).
  const int n = hashing.windows_count + 1;
  hashing.stale_below[n] = INT_MIN;
  hashing.stale_above[n] = INT_MAX;
  for (int s = n - 1; s >= 0 && hashing.stale_below[s] < low; s--) hashing.stale_below[s] = low;
  for (int s = n - 1; s >= 0 && hashing.stale_above[s] > high; s--) hashing.stale_above[s] = high;
  hashing.windows_count = n;
}

int entry_status(const hash_entry *e) { return stale_by_windows(e) ? e->status | STALE_VALUE : e->status; }
