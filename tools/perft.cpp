// korvalis-tool perft FEN DEPTH [divide]
//
// Counts the legal move sequences of DEPTH plies from the position, with the
// engine's own generator, makemove and check test; each promotion counts
// once per piece it can become. Output: with "divide", one line
// "MOVE: COUNT" per legal root move (coordinate notation), then the total
// alone on the last line. Time and nodes per second go to standard error.
// A bad FEN or depth prints one line and exits with status 2.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "notation/notation.h"
#include "rules/rules.h"
#include "tool.h"

namespace {

constexpr int MAX_PERFT_DEPTH = 30;

void perft_usage() {
  std::fprintf(stderr,
               "usage: korvalis-tool perft FEN DEPTH [divide]\n"
               "  prints the number of legal move sequences of DEPTH plies (0 to %d);\n"
               "  with divide, first one line \"MOVE: COUNT\" per root move\n",
               MAX_PERFT_DEPTH);
}

bool parse_depth(const char *text, int *depth) {
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 0 || v > MAX_PERFT_DEPTH) return false;
  *depth = static_cast<int>(v);
  return true;
}

// Divide: every legal root move with the count below it.
uint64_t divide(const board *b, int depth) {
  piece_moves list[MAX_PIECE_MOVES];
  int count = 0;
  generate_moves(b, list, &count);
  move moves[MAX_MOVES];
  const int n = expand_moves(b, list, count, moves);
  uint64_t total = 0;
  for (int i = 0; i < n; ++i) {
    move m = moves[i];
    // A promotion is listed once; each piece it can become is a move.
    const int base = m.type & ~PROMOTION_MASK;
    const bool promotion = (m.type & PROMOTION_MASK) != 0;
    for (int promo = QUEEN_PROMOTION; promo <= KNIGHT_PROMOTION; promo <<= 1) {
      if (promotion) m.type = base | promo;
      board child;
      makemove(b, &child, m, 0);
      child.color_to_move = b->color_to_move;
      const bool legal = !in_check(&child);
      child.color_to_move = static_cast<int8_t>(1 - b->color_to_move);
      if (legal) {
        const uint64_t nodes = perft(&child, depth - 1);
        char text[16] = {0};
        move2str(b->color_to_move, m, text);
        std::printf("%s: %llu\n", text, static_cast<unsigned long long>(nodes));
        total += nodes;
      }
      if (!promotion) break;
    }
  }
  return total;
}

}  // namespace

int tool_perft(int argc, char **argv) {
  const bool want_divide = argc == 4 && std::strcmp(argv[3], "divide") == 0;
  if (argc < 3 || argc > 4 || (argc == 4 && !want_divide)) {
    perft_usage();
    return 2;
  }
  int depth = 0;
  if (!parse_depth(argv[2], &depth)) {
    std::printf("Illegal depth: %s\n", argv[2]);
    return 2;
  }

  start_tables_quietly();

  // A refused FEN has printed its one line.
  board b{};
  if (!try_set_fen_board(&b, argv[1])) return 2;

  const auto start = std::chrono::steady_clock::now();
  const uint64_t nodes = want_divide && depth > 0 ? divide(&b, depth) : perft(&b, depth);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu\n", static_cast<unsigned long long>(nodes));
  std::fflush(stdout);
  std::fprintf(stderr, "time %.3f s, %.0f nodes per second\n", seconds,
               seconds > 0 ? static_cast<double>(nodes) / seconds : 0.0);
  return 0;
}
