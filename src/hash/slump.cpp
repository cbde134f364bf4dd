// Random numbers: the engine's generator, the Zobrist key tables, the keys
// of a position computed from scratch, and the two services around the
// generator.
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "hash/hash.h"
#include "log/log.h"

namespace {

// The additive feedback generator that glibc's rand() uses, so that the
// keys, the book choice and the move choice are the same on every platform
// and C library as on glibc. The sequence r[0], r[1], ... of 32-bit words:
// r[0] is the seed (1 for 0), r[1] .. r[30] follow by r[i] = 16807 r[i-1]
// mod (2^31 - 1) in signed 32-bit arithmetic, r[31] .. r[33] repeat
// r[0] .. r[2], and from there r[i] = r[i-31] + r[i-3] mod 2^32. The k-th
// draw is r[344 + k] >> 1: the first 310 sums are discarded.
struct random_state {
  std::array<uint32_t, 32> ring{};  // r[i] in element i mod 32: the last 32 words
  uint32_t next = 0;                // i of the next word
};

constexpr uint32_t random_word(random_state &s) {
  const uint32_t i = s.next++;
  const uint32_t word = s.ring[(i - 31) & 31] + s.ring[(i - 3) & 31];
  s.ring[i & 31] = word;
  return word;
}

constexpr random_state seeded_state(unsigned seed) {
  random_state s;
  int32_t word = seed == 0 ? 1 : static_cast<int32_t>(seed);
  s.ring[0] = static_cast<uint32_t>(word);
  for (int i = 1; i < 31; i++) {
    // 16807 word mod (2^31 - 1) without overflow (Schrage's method); a
    // negative seed stays in the same signed arithmetic.
    const int32_t hi = word / 127773;
    const int32_t lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    s.ring[i] = static_cast<uint32_t>(word);
  }
  for (int i = 31; i < 34; i++) s.ring[i & 31] = s.ring[(i - 31) & 31];
  s.next = 34;
  while (s.next < 344) random_word(s);
  return s;
}

// Unseeded, the generator is seeded with 1, as the C library's is.
constinit random_state generator = seeded_state(1);

}  // namespace

void seed_random(unsigned seed) { generator = seeded_state(seed); }

int next_random() { return static_cast<int>(random_word(generator) >> 1); }

uint64_t zobrist[768];
uint64_t zobrist_castling[10];
uint64_t zobrist_passant[64];
uint64_t CHANGE_COLOR;

uint64_t rand64() {
  // Five separate statements: the order of the draws is part of the key.
  uint64_t r1 = static_cast<uint64_t>(next_random());
  uint64_t r2 = static_cast<uint64_t>(next_random());
  uint64_t r3 = static_cast<uint64_t>(next_random());
  uint64_t r4 = static_cast<uint64_t>(next_random());
  uint64_t r5 = static_cast<uint64_t>(next_random());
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
  seed_random(static_cast<unsigned>(seconds));
}

int get_random_number(int n) {
  // floor(r * (n + 1) / 2^31), exact in 64-bit integers.
  int64_t r = next_random();
  if (n <= 0) return 0;
  return static_cast<int>((r * (static_cast<int64_t>(n) + 1)) >> 31);
}
