// The fixed benchmark: a set of varied positions searched to a fixed depth
// in a reproducible setting. The total node count is the search's
// signature; a change that keeps it cannot have changed the search.
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "hash/hash.h"
#include "rules/rules.h"
#include "search/search.h"
#include "time/timectrl.h"

const char *const bench_positions[] = {
    // Openings.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "rnbqk2r/pppp1ppp/4pn2/8/1bPP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    "rnbqkb1r/ppp1pppp/5n2/3p4/3P1B2/5N2/PPP1PPPP/RN1QKB1R b KQkq - 3 3",
    // Middlegames.
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r2q1rk1/pp2bppp/2n1bn2/2pp4/3P4/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 9",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/2P2N1P/PPBN1PP1/R1BQR1K1 w - - 0 13",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 11",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 7",
    "r4rk1/pp3pbp/1qp3p1/2B5/2BP2b1/Q1n2N2/P4PPP/3RK2R b K - 0 18",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    // Tactics: mates and material to win.
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 6 5",
    "4k3/8/8/3q4/8/8/3R4/3RK3 w - - 0 1",
    // Endgames.
    "8/8/8/4k3/8/8/8/R3K3 w - - 0 1",
    "8/8/3k4/8/8/8/8/2Q1K3 w - - 0 1",
    "8/8/8/8/3K4/8/8/5k1r b - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/5pk1/6p1/R7/5P2/6PK/r7/8 w - - 0 1",
    "8/pp3k2/8/2P5/1P3K2/8/8/8 w - - 0 1",
    "8/8/4kp2/3n4/8/4BK2/5P2/8 w - - 0 1",
    "6k1/5pp1/7p/8/3q4/8/5PPP/2Q3K1 w - - 0 1",
    "8/8/8/2k5/8/1r6/8/K2Q4 w - - 0 1",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
};
const int bench_position_count = sizeof bench_positions / sizeof bench_positions[0];

// Any fixed number: it decides the keys and so the table indices.
static constexpr unsigned BENCH_SEED = 20240601;

void bench_prepare() {
  seed_random(BENCH_SEED);
  set_zobrist_keys();
  // The speed of long searches is measured: on huge pages from the start.
  use_huge_pages();
}

int64_t bench_search(const char *fen, int depth) {
  const search_reporter *saved_reporter = set_search_reporter(&silent_reporter);
  const clock_limits saved_clock{
      .own_time = own_time, .clock_mode = get_clock_mode(), .fixed_thinking_time = fixed_thinking_time};

  // Fresh tables; the setup marks the position as the game's only one.
  reset_search_memory();
  board b{};
  int64_t nodes = -1;
  if (try_set_fen_board(&b, fen)) {
    // One whole search of the engine, as for a move of a game, with a fixed
    // thinking time no search can exceed: the clock never stops one.
    const search_limits limits{.clock = no_clock(), .depth = depth, .game_search = false};
    move chosen;
    search_state s;
    start_own_clock();
    search_move(&s, &b, limits, &chosen);
    stop_own_clock();
    nodes = s.visited_nodes;
  }

  set_clock_limits(saved_clock);
  set_search_reporter(saved_reporter);
  return nodes;
}

int bench_depth(const char *text) {
  char *end = nullptr;
  const long d = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || d < 2 || d > BENCH_MAX_DEPTH) return 0;
  return static_cast<int>(d);
}

static int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bench_totals bench_run(int depth) {
  bench_prepare();
  bench_totals totals{0, 0, 0};
  for (int i = 0; i < bench_position_count; i++) {
    // The tables are emptied before each position; that is no search time
    // (with a large table it is a good part of a short search's).
    reset_search_memory();
    const int64_t start = now_ms();
    const int64_t nodes = bench_search(bench_positions[i], depth);
    const int64_t ms = now_ms() - start;
    totals.nodes += nodes;
    totals.ms += ms;
    std::printf("position %2d: %12lld nodes %8lld ms  %s\n", i + 1, static_cast<long long>(nodes),
                static_cast<long long>(ms), bench_positions[i]);
  }
  totals.nps = totals.ms > 0 ? totals.nodes * 1000 / totals.ms : 0;
  std::printf("depth %d, %d positions\n", depth, bench_position_count);
  std::printf("total nodes: %lld\n", static_cast<long long>(totals.nodes));
  std::printf("total time: %lld ms\n", static_cast<long long>(totals.ms));
  std::printf("nodes per second: %lld\n", static_cast<long long>(totals.nps));
  return totals;
}
