// korvalis-tool bench [DEPTH [HASH_MB]]
//
// Searches the built-in benchmark positions to DEPTH (default 9) with fixed
// keys, tables cleared before each position and no clock able to stop a
// search, so the node counts are the same on every run and machine.
// HASH_MB sizes the hash tables as the UCI option Hash does
// (default 32, the start-up size, which the node counts are given for). The
// search's own reports (depth lines, statistics) are silenced; one line
// per position (nodes, milliseconds) and the totals go to standard output.
// The last line is "bench: NODES nodes NPS nps". The search writes its usual
// events to log.info in the working directory.

#include <cstdio>
#include <cstdlib>

#include "hash/hash.h"
#include "search/search.h"
#include "tool.h"

int tool_bench(int argc, char **argv) {
  int depth = BENCH_DEFAULT_DEPTH;
  int hash_mb = HASH_MB_DEFAULT;
  if (argc > 3) {
    std::fprintf(stderr, "usage: korvalis-tool bench [DEPTH [HASH_MB]]\n");
    return 2;
  }
  if (argc >= 2 && (depth = bench_depth(argv[1])) == 0) {
    std::fprintf(stderr, "bench: depth must be a number from 2 to %d\n", BENCH_MAX_DEPTH);
    return 2;
  }
  if (argc == 3) {
    char *end = nullptr;
    const long mb = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || mb < HASH_MB_MIN || mb > HASH_MB_MAX) {
      std::fprintf(stderr, "bench: the hash size must be a number of MB from %d to %d\n", HASH_MB_MIN, HASH_MB_MAX);
      return 2;
    }
    hash_mb = static_cast<int>(mb);
  }

  start_tables_quietly();
  if (!resize_hashtables(transp_entries_for_mb(hash_mb))) {
    std::fprintf(stderr, "bench: no memory for a %d MB table\n", hash_mb);
    return 1;
  }
  const bench_totals totals = bench_run(depth);
  std::printf("bench: %lld nodes %lld nps\n", static_cast<long long>(totals.nodes),
              static_cast<long long>(totals.nps));
  return 0;
}
