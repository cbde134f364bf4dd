#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/driver.h"
#include "hash/hash.h"
#include "search/search.h"
#include "time/timectrl.h"

void fuzz_start_up() {
  static bool done = false;
  if (done) return;
  done = true;
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  seed_random(1);
  set_bitboards();
  init_hashtables();
}

std::string fuzz_text(const uint8_t *data, size_t size) {
  const void *nul = std::memchr(data, 0, size);
  size_t length = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - data) : size;
  return std::string(reinterpret_cast<const char *>(data), length);
}

const char *const fuzz_positions[] = {
    // The start position.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    // Castling both ways for both sides, pins, en passant, promotions near.
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    // Promotions with and without capture for both sides.
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    // An en-passant capture that exposes the king, and one that does not.
    "8/8/8/KPp4r/8/8/8/6k1 w - c6 0 2",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2",
    // Two knights and two rooks reaching the same squares.
    "4k3/8/8/1N3N2/8/8/R6R/4K3 w - - 0 1",
    // In check, with few answers.
    "4k3/8/8/8/8/8/3q4/4K3 w - - 0 1",
    // Mate and stalemate on the board.
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    // Pawns on the last ranks, as the setup accepts them.
    "P3k3/8/8/8/8/8/8/4K2p w - - 0 1",
};
const int fuzz_position_count = sizeof fuzz_positions / sizeof fuzz_positions[0];

// The fixed positions are set up once: every setup clears the repetition
// marks of the whole transposition table, too slow to repeat per input.
const board &fuzz_position(int index) {
  static board positions[sizeof fuzz_positions / sizeof fuzz_positions[0]];
  static bool ready = false;
  if (!ready) {
    for (int i = 0; i < fuzz_position_count; i++) {
      positions[i] = board{};
      if (!try_set_fen_board(&positions[i], fuzz_positions[i])) {
        std::fprintf(stderr, "fixed position refused: %s\n", fuzz_positions[i]);
        std::abort();
      }
    }
    ready = true;
  }
  return positions[index % fuzz_position_count];
}

board fuzz_garbage_board() {
  board b;
  std::memset(&b, 0xA5, sizeof b);
  return b;
}

void fuzz_check_board(const board *b, const char *where) {
  const char *fault = board_fault(b);
  if (fault != nullptr) {
    std::fprintf(stderr, "inconsistent board after %s: %s\n", where, fault);
    std::abort();
  }
}

namespace {

uint32_t fake_now = 0;

// Every reading moves the clock on, so searches meet their time limits.
constexpr uint32_t CLOCK_STEP_MS = 7;
// Just before the 32-bit wrap: a run of a few hundred readings crosses it.
constexpr uint32_t CLOCK_START_MS = 0xFFFFFFFFu - 3000u;
constexpr int THINKING_CAP_MS = 100;

int fake_clock(uint32_t *ms) {
  fake_now += CLOCK_STEP_MS;
  *ms = fake_now;
  return 0;
}

void reset_clocks() {
  reset_time_state();
  fake_now = CLOCK_START_MS;
  set_fake_clock(fake_clock);
  set_thinking_cap(THINKING_CAP_MS);
}

}  // namespace

void fuzz_command_loop(const uint8_t *data, size_t size, int start_mode) {
  fuzz_start_up();
  static const char *const input_name = "fuzz-stdin.txt";
  FILE *f = std::fopen(input_name, "wb");
  if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
    std::perror(input_name);
    std::abort();
  }
  if (std::freopen(input_name, "rb", stdin) == nullptr) {
    std::perror(input_name);
    std::abort();
  }
  // A fresh program: logs, globals, clocks, keys and tables as at start-up
  // (parse releases the hash tables when it ends).
  unlink("log.info");
  unlink("log.result");
  unlink("log.testsuite");
  mode = start_mode;
  white = HUMAN;
  black = ENGINE;
  post = 0;
  hlistsize = 100;
  historik = nullptr;
  reset_clocks();
  NODES_TO_SEARCH_BETWEEN_TIME_CHECKS = 100;
  abort_search = 0;
  seed_random(1);
  init_hashtables();
  parse();
  if (historik != nullptr) {
    std::fprintf(stderr, "the game history was not released\n");
    std::abort();
  }
}
