// The opening book on arbitrary file contents: from the start position the
// engine asks the book for move after move, as in a game it plays against
// itself; every move the book gives must be legal and leave a consistent
// position, and the book answers "no move" at once for a game that did not
// begin at the start position.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "board/board.h"
#include "driver/driver.h"
#include "fuzz_support.h"
#include "hash/hash.h"
#include "notation/book.h"
#include "notation/notation.h"
#include "rules/rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_start_up();
  FILE *f = std::fopen("openings.bok", "wb");
  if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
    std::perror("openings.bok");
    std::abort();
  }
  seed_random(static_cast<unsigned>(size));

  std::vector<move> history(120);
  historik = history.data();
  hlistsize = 100;
  board b = fuzz_position(0);
  set_book_game_start(&b);
  if (!book_game_from_start) std::abort();

  int use_book = 1;
  for (int ply = 0; ply < 60 && use_book; ply++) {
    move m{};
    if (!bookmove(&use_book, &b, &m)) break;
    if (!legal_move(m, &b)) std::abort();
    historik[b.move_number] = m;
    board next;
    makemove(&b, &next, m, 0);
    b = next;
    b.move_number++;
    fuzz_check_board(&b, "a book move");
  }

  // A game that began elsewhere gets nothing from the book.
  board other = fuzz_position(1);
  set_book_game_start(&other);
  use_book = 1;
  move m{};
  if (bookmove(&use_book, &other, &m) || use_book) std::abort();

  historik = nullptr;
  unlink("openings.bok");
  return 0;
}
