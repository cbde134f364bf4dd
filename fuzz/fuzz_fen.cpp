// FEN setup on arbitrary text: the setup either refuses the text and
// leaves the record exactly as it was, or builds a consistent position on
// which move generation, the game-end test and the evaluation work, and
// which the FEN writer gives back as a text of the same position.
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "eval/eval.h"
#include "fuzz_support.h"
#include "rules/rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_start_up();
  std::string text = fuzz_text(data, size);

  board b = fuzz_garbage_board();
  const board before = b;
  if (!try_set_fen_board(&b, text.c_str())) {
    if (std::memcmp(&before, &b, sizeof b) != 0) std::abort();
    return 0;
  }

  fuzz_check_board(&b, "set_fen_board");
  // The written text sets up the same record again.
  char written[FEN_TEXT_SIZE];
  board2fen(&b, written);
  board again = fuzz_garbage_board();
  if (!try_set_fen_board(&again, written) || std::memcmp(&again, &b, sizeof b) != 0) std::abort();
  // What the engine does with every position it is given.
  game_ended(&b);
  eval(WHITE, &b);
  eval(BLACK, &b);
  const board copy = b;
  perft(&b, 2);
  if (std::memcmp(&copy, &b, sizeof b) != 0) std::abort();
  return 0;
}
