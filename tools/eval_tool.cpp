// korvalis-tool eval FEN [verbose]: the static value of a position for
// White, prepared as the root of a search would be. With "verbose" every
// term of the evaluation is listed per colour first. The last line is the
// value alone.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "eval/eval.h"
#include "hash/hash.h"
#include "rules/rules.h"
#include "tool.h"

static void print_term(const char *name, const int v[2]) {
  std::printf("%-16s %7d %7d\n", name, v[WHITE], v[BLACK]);
}

int tool_eval(int argc, char **argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "verbose") != 0)) {
    std::fprintf(stderr, "usage: korvalis-tool eval FEN [verbose]\n");
    return 2;
  }
  const bool verbose = argc == 3;

  // The same start-up as the engine's, with a fixed seed so that every run
  // draws the same keys.
  seed_random(12345);
  set_bitboards();
  init_hashtables();

  // A refused FEN has printed its one line.
  board b{};
  if (!try_set_fen_board(&b, argv[1])) return 1;

  if (const char *endgame_class = prepare_evaluation(&b)) std::puts(endgame_class);

  if (verbose) {
    eval_terms t;
    const int value = eval_breakdown(WHITE, &b, &t);
    std::printf("%-16s %7s %7s\n", "term", "white", "black");
    print_term("material", t.material);
    print_term("trade", t.trade);
    print_term("depth credit", t.depth_credit);
    print_term("castling", t.castling);
    print_term("pawn structure", t.pawn_structure);
    print_term("piece placement", t.piece_placement);
    print_term("endgame", t.endgame);
    int total[2];
    for (int c = 0; c < 2; c++)
      total[c] = t.material[c] + t.trade[c] + t.depth_credit[c] + t.castling[c] + t.pawn_structure[c] +
                 t.piece_placement[c] + t.endgame[c];
    print_term("total", total);
    // The breakdown shares its helpers with eval; the two must agree.
    if (value != eval(WHITE, &b)) {
      std::fprintf(stderr, "eval: breakdown %d differs from eval %d\n", value, eval(WHITE, &b));
      return 1;
    }
  }
  std::printf("%d\n", eval(WHITE, &b));
  free_hashtables();
  return 0;
}
