// SAN on arbitrary text in a few fixed positions (the first byte chooses
// one): a move that is read is legal, has its promotion bit exactly when a
// pawn reaches the last rank, writes out in coordinate notation, reads back
// to the same move and leaves a consistent position when made.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/board.h"
#include "fuzz_support.h"
#include "notation/notation.h"
#include "rules/rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_start_up();
  if (size == 0) return 0;
  board b = fuzz_position(data[0]);
  std::string text = fuzz_text(data + 1, size - 1);
  std::vector<char> san(text.begin(), text.end());
  san.push_back('\0');

  const board before = b;
  move m{};
  int read = san2move(san.data(), &b, &m);
  if (std::memcmp(&before, &b, sizeof b) != 0) std::abort();
  if (!read) return 0;

  if (!legal_move(m, &b)) std::abort();
  const bool promotes = m.piece == PAWN && (m.to_square & pawn_lastrow[b.color_to_move]);
  if (promotes != ((m.type & PROMOTION_MASK) != 0)) std::abort();

  char coord[8];
  move2str(b.color_to_move, m, coord);
  move again{};
  if (!str2move(coord, &b, &again)) std::abort();
  if (again.from_square != m.from_square || again.to_square != m.to_square || again.piece != m.piece)
    std::abort();

  board next;
  makemove(&b, &next, m, 0);
  fuzz_check_board(&next, "makemove of a SAN move");
  game_ended(&next);
  return 0;
}
