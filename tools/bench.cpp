// korvalis-tool bench [DEPTH [HASH_MB]]
//
// Searches the built-in benchmark positions to DEPTH (default 9) with fixed
// keys, tables cleared before each position and no clock able to stop a
// search, so the node counts are the same on every run and machine.
// HASH_MB sizes the transposition table as the UCI option Hash does
// (default 24, the start-up size, which the node counts are given for). The
// search's own reports (depth lines, statistics) are silenced; one line
// per position (nodes, milliseconds) and the totals go to standard output.
// The last line is "bench: NODES nodes NPS nps". The search writes its usual
// events to log.info in the working directory.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "board/board.h"
#include "hash/hash.h"
#include "search/search.h"
#include "tool.h"

namespace {

constexpr int DEFAULT_BENCH_DEPTH = 9;
constexpr int MAX_BENCH_DEPTH = 60;

long long now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int tool_bench(int argc, char **argv) {
  int depth = DEFAULT_BENCH_DEPTH;
  int hash_mb = HASH_MB_DEFAULT;
  if (argc > 3) {
    std::fprintf(stderr, "usage: korvalis-tool bench [DEPTH [HASH_MB]]\n");
    return 2;
  }
  if (argc >= 2) {
    char *end = nullptr;
    const long d = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || d < 2 || d > MAX_BENCH_DEPTH) {
      std::fprintf(stderr, "bench: depth must be a number from 2 to %d\n", MAX_BENCH_DEPTH);
      return 2;
    }
    depth = static_cast<int>(d);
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
  bench_prepare();

  int64_t total_nodes = 0;
  long long total_ms = 0;
  for (int i = 0; i < bench_position_count; i++) {
    // The tables are emptied before each position; that is no search time
    // (with a large table it is a good part of a short search's).
    reset_search_memory();
    const long long start = now_ms();
    const int64_t nodes = bench_search(bench_positions[i], depth);
    const long long ms = now_ms() - start;
    total_nodes += nodes;
    total_ms += ms;
    std::printf("position %2d: %12lld nodes %8lld ms  %s\n", i + 1, static_cast<long long>(nodes), ms,
                bench_positions[i]);
  }
  const long long nps = total_ms > 0 ? total_nodes * 1000 / total_ms : 0;
  std::printf("depth %d, %d positions\n", depth, bench_position_count);
  std::printf("total nodes: %lld\n", static_cast<long long>(total_nodes));
  std::printf("total time: %lld ms\n", total_ms);
  std::printf("nodes per second: %lld\n", nps);
  std::printf("bench: %lld nodes %lld nps\n", static_cast<long long>(total_nodes), nps);
  return 0;
}
