// Small helpers shared by the hashing tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "board/board.h"
#include "hash/hash.h"
#include "support/boards.h"
#include "support/files.h"

namespace hash_test {

// A record holding only the pieces of a FEN placement field (rank 8 first),
// the castling bytes, the en-passant square and the side to move. Enough for
// the key functions, which read nothing else.
inline board placed(const char *placement, int wc = 0, int bc = 0, int passant = 0,
                    int to_move = WHITE) {
  board b{};
  int s = 0;
  for (const char *p = placement; *p != '\0' && s < 64; p++) {
    if (*p == '/') continue;
    if (*p >= '1' && *p <= '8') {
      s += *p - '0';
      continue;
    }
    static const char letters[] = "pnbrqk";
    char lower = static_cast<char>(*p | 0x20);
    int kind = 0;
    while (letters[kind] != '\0' && letters[kind] != lower) kind++;
    if (letters[kind] == '\0') continue;
    int color = (*p == lower) ? BLACK : WHITE;
    b.pieces[color][kind] |= uint64_t{1} << s;
    b.all_pieces[color] |= uint64_t{1} << s;
    s++;
  }
  b.castling[WHITE] = static_cast<int8_t>(wc);
  b.castling[BLACK] = static_cast<int8_t>(bc);
  b.passant = static_cast<int8_t>(passant);
  b.color_to_move = static_cast<int8_t>(to_move);
  return b;
}

// A record whose only meaningful field is the position key.
inline board keyed(uint64_t key) {
  board b{};
  b.hash_key = key;
  return b;
}

inline move mv(const char *from, const char *to) {
  move m{};
  m.from_square = uint64_t{1} << sq(from);
  m.to_square = uint64_t{1} << sq(to);
  m.piece = PAWN;
  m.type = NORMAL_MOVE;
  return m;
}

// Keeps the keys drawn at start-up for a test that draws new ones, and puts
// them back when it ends.
struct SavedKeys {
  uint64_t z[768], c[10], p[64], change;
  SavedKeys() {
    std::memcpy(z, zobrist, sizeof z);
    std::memcpy(c, zobrist_castling, sizeof c);
    std::memcpy(p, zobrist_passant, sizeof p);
    change = CHANGE_COLOR;
  }
  ~SavedKeys() {
    std::memcpy(zobrist, z, sizeof z);
    std::memcpy(zobrist_castling, c, sizeof c);
    std::memcpy(zobrist_passant, p, sizeof p);
    CHANGE_COLOR = change;
  }
};

inline bool ends_with(const std::string &text, const std::string &tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace hash_test
