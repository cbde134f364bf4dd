// Random numbers: the Zobrist key tables, the keys of a position computed
// from scratch, and the two services around the library generator.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "hash/hash.h"
#include "log/log.h"

// Both rand64 and get_random_number are defined over a generator yielding
// 0 .. 2^31 - 1, which is what the C library here provides.
static_assert(RAND_MAX == 2147483647, "rand() must yield 0 .. 2^31 - 1");

uint64_t zobrist[768];
uint64_t zobrist_castling[10];
uint64_t zobrist_passant[64];
uint64_t CHANGE_COLOR;

uint64_t rand64() {
  // Five separate statements: the order of the calls is part of the key.
  uint64_t r1 = static_cast<uint64_t>(std::rand());
  uint64_t r2 = static_cast<uint64_t>(std::rand());
  uint64_t r3 = static_cast<uint64_t>(std::rand());
  uint64_t r4 = static_cast<uint64_t>(std::rand());
  uint64_t r5 = static_cast<uint64_t>(std::rand());
  return r1 ^ (r2 << 15) ^ (r3 << 30) ^ (r4 << 45) ^ (r5 << 60);
}

void set_zobrist_keys() {
  // Pieces by kind, colour and square: the 768 elements in index order.
  for (int p = PAWN; p <= KING; p++)
    for (int c = WHITE; c <= BLACK; c++)
      for (int s = 0; s < 64; s++) zobrist[zobrist_index(p, c, s)] = rand64();
  for (int i = 0; i < 10; i++) zobrist_castling[i] = rand64();
  for (int i = 0; i < 64; i++) zobrist_passant[i] = rand64();
  CHANGE_COLOR = rand64();
}

uint64_t get_zobrist_key_for_board(const board *b) {
  uint64_t key = 0;
  for (int c = WHITE; c <= BLACK; c++) {
    for (int p = PAWN; p <= KING; p++) {
      uint64_t set = b->pieces[c][p];
      while (set != 0) {
        int s = get_first_bitpos(set);
        key ^= zobrist_piece_key(p, c, s);
        set &= ~square[s];
      }
    }
  }
  // Castling bytes are 0 .. 4; the passant key goes in always (element 0
  // when there is no en-passant square). The side-to-move key goes in with
  // Black to move, as the move executors add it at every move, so a key
  // always stands for one side to move, however the position was reached.
  key ^= zobrist_castling_key(WHITE, b->castling[WHITE]);
  key ^= zobrist_castling_key(BLACK, b->castling[BLACK]);
  key ^= zobrist_passant_key(b->passant);
  if (b->color_to_move == BLACK) key ^= CHANGE_COLOR;
  return key;
}

uint64_t get_zobrist_pawn_key_for_board(const board *b) {
  uint64_t key = 0;
  for (int c = WHITE; c <= BLACK; c++) {
    uint64_t set = b->pieces[c][PAWN];
    while (set != 0) {
      int s = get_first_bitpos(set);
      key ^= zobrist_piece_key(PAWN, c, s);
      set &= ~square[s];
    }
  }
  return key;
}

void init_random_seed() {
  time_t seconds = std::time(nullptr);
  if (seconds == static_cast<time_t>(-1)) {
    std::perror("Could not get system time.");
    return;
  }
  char text[100];
  std::snprintf(text, sizeof text, "Random seed: %d\n", static_cast<int>(seconds));
  infolog(text);
  std::srand(static_cast<unsigned>(seconds));
}

int get_random_number(int n) {
  // floor(r * (n + 1) / 2^31), exact in 64-bit integers.
  int64_t r = std::rand();
  if (n <= 0) return 0;
  return static_cast<int>((r * (static_cast<int64_t>(n) + 1)) >> 31);
}
