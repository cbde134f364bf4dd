// Coordinate moves on arbitrary text in a few fixed positions (the first
// byte chooses one): reading never touches the position; a move that is
// read and legal writes back to the same text and leaves a consistent
// position when made, as the opponent's moves are made in a game.
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "fuzz_support.h"
#include "notation/notation.h"
#include "rules/rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_start_up();
  if (size == 0) return 0;
  board b = fuzz_position(data[0]);
  std::string text = fuzz_text(data + 1, size - 1);

  const board before = b;
  move m{};
  int read = str2move(text.c_str(), &b, &m);
  if (std::memcmp(&before, &b, sizeof b) != 0) std::abort();
  if (!read || !legal_move(m, &b)) return 0;
  if (m.piece < PAWN || m.piece > KING) std::abort();

  char coord[8];
  move2str(b.color_to_move, m, coord);
  const bool promotes = m.piece == PAWN && (m.to_square & pawn_lastrow[b.color_to_move]);
  // The written text is the read one, with the fifth character only for a
  // promotion.
  if (std::strncmp(coord, text.c_str(), 4) != 0) std::abort();
  if (promotes ? (std::strlen(coord) != 5 || coord[4] != text[4]) : std::strlen(coord) != 4)
    std::abort();

  board next;
  makemove(&b, &next, m, 0);
  fuzz_check_board(&next, "makemove of a coordinate move");
  game_ended(&next);
  return 0;
}
