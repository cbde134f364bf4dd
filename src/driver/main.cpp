// Korvalis: a chess engine for the console and for chess interfaces that
// speak the xboard protocol (version 2, after the console line "xboard") or
// UCI (after the console line "uci").
#include <cstdio>

#include "board/board.h"
#include "driver/driver.h"
#include "hash/hash.h"
#include "notation/book.h"

int main() {
  // Step 1: every character in and out goes through at once, so an
  // interface on a pipe sees each reply as soon as it is written.
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  // Steps 2 to 5: mark the session in the info log, seed the generator, fill the
  // tables, build the hash tables.
  infolog("------------------------------");
  init_random_seed();
  set_bitboards();
  init_hashtables();
  // The installed book stands in for a missing "openings.bok".
  set_installed_book();

  // Step 6: the banner.
  std::printf("\nThis is Korvalis v. 0.50 VQ\n");
  std::printf("A chess engine for the console and for xboard; moves go as e2e4 or a7a8q.\n");
  std::printf("\nType 'help' for a list of commands.\n");

  // Step 7: the command loop, until quit.
  parse();
  return 0;
}
