// The game history: the moves of the game in historik, half-move i at
// historik[i], grown as the game needs, and its listing.
#include <cstdio>
#include <cstdlib>

#include "driver/driver.h"
#include "log/log.h"
#include "notation/notation.h"
#include "rules/rules.h"

int hlistsize = 100;
move *historik = nullptr;

int change_list_size(move **holder, int new_size) {
  void *grown = std::realloc(*holder, sizeof(move) * (static_cast<size_t>(new_size) + 1));
  if (grown == nullptr) {
    std::perror("Realloc failed");
    std::exit(1);
  }
  *holder = static_cast<move *>(grown);
  return new_size;
}

void move2history(board *b, const move *m) {
  // Step 1: keep at least 49 entries beyond the one written. After a set-up
  // with a large full-move number the history may have to grow several
  // steps before the entry at move_number exists.
  while (b->move_number >= hlistsize - 49) {
    infolog("Increasing size of game history.\n");
    hlistsize = change_list_size(&historik, hlistsize + 100);
  }
  // Step 2: write the move and count it.
  historik[b->move_number] = *m;
  b->move_number++;
}

void print_history(const board *b, int first) {
  if (first < 0) first = 0;
  if (first >= b->move_number) return;
  char text[8];
  for (int i = first; i < b->move_number; i++) {
    const move &m = historik[i];
    if (i % 2 == 0)
      std::printf(i == first ? "%d. " : " %d. ", i / 2 + 1);
    else if (i == first)
      std::printf("%d... ", i / 2 + 1);
    else
      std::printf(" ");
    // A pawn's colour shows in its direction (a promotion needs it); for
    // other pieces the colour does not change the text.
    int color = (m.piece == PAWN && m.to_square > m.from_square) ? BLACK : WHITE;
    move2str(color, m, text);
    std::printf("%s", text);
  }
  std::printf("\n");
}
