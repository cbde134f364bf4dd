// Zobrist keys and the random-number services.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hash/hash.h"
#include "hash_helpers.h"
#include "rules/rules.h"
#include "support/files.h"

using namespace hash_test;

namespace {

// Checks the position and pawn keys against values rebuilt here from the key tables, and the
// random helpers against plain std::rand draws. The draw tests work by replay: seed, record what
// the library yields, seed again with the same number, then run the function under test, so
// nothing else may draw in between. Boards from placed() carry no stored keys, so the key
// functions are called on them directly; the FEN pair test also reads the stored ones. The key
// tables are globals shared by these tests, so the test that refills them puts the old contents
// back.
constexpr const char *START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";

// The table is laid out by kind, then colour, then square. Kind 1, colour 1, square 5 is entry (1
// * 2 + 1) * 64 + 5 = 197, and the last entry is (5 * 2 + 1) * 64 + 63 = 767.
uint64_t piece_key(int kind, int color, int s) { return zobrist[(kind * 2 + color) * 64 + s]; }

// XOR of the keys of every piece, found square by square.
uint64_t pieces_only(const board &b, bool pawns_only = false) {
  // Starting from 0 means a board without matching pieces yields 0, the value a pawnless
  // position's pawn key must have.
  uint64_t key = 0;
  for (int c = WHITE; c <= BLACK; c++)
    for (int p = PAWN; p <= (pawns_only ? PAWN : KING); p++)
      for (int s = 0; s < 64; s++)
        if (b.pieces[c][p] & (uint64_t{1} << s)) key ^= piece_key(p, c, s);
  return key;
}

// The generator's sequence is glibc's rand() for the same srand seed: the
// first draws and the millionth, for seeds that take each path of the
// seeding (0, which counts as 1; a seed that is negative as a signed word;
// the bench's and a clock's). These hold on every platform.
TEST(Generator, YieldsGlibcSequenceForTheSeed) {
  struct Case {
    unsigned seed;
    int first[3];
    int millionth;
  } cases[] = {
      {0u, {1804289383, 846930886, 1681692777}, 429357853},
      {1u, {1804289383, 846930886, 1681692777}, 429357853},
      {12345u, {383100999, 858300821, 357768173}, 1485618129},
      {20240601u, {488481743, 762492907, 1983212062}, 1110602959},
      {1798000000u, {788084130, 162250850, 962940313}, 1831163937},
      {2147483648u, {1336741213, 1210407648, 1447044896}, 1026566857},
      {4294967295u, {254925627, 1205188300, 366127624}, 949151631},
  };
  for (const auto &c : cases) {
    seed_random(c.seed);
    for (int expected : c.first) EXPECT_EQ(next_random(), expected) << "seed " << c.seed;
    for (int i = 3; i < 999999; i++) next_random();
    EXPECT_EQ(next_random(), c.millionth) << "seed " << c.seed;
  }
}

// Where the C library is glibc, a million draws of each seed equal its
// rand()'s, draw by draw.
TEST(Generator, AgreesWithTheCLibrarysRandWhereThatIsGlibc) {
#ifdef __GLIBC__
  for (unsigned seed : {1u, 2u, 42u, 1000003u, 1735689600u, 2147483647u, 3000000000u}) {
    seed_random(seed);
    std::srand(seed);
    for (int i = 0; i < 1000000; i++) {
      const int library = std::rand();
      ASSERT_EQ(next_random(), library) << "seed " << seed << " draw " << i;
    }
  }
#else
  GTEST_SKIP() << "the C library is not glibc: its rand() is another sequence";
#endif
}

TEST(Rand64, FiveDrawsInOrder) {
  for (unsigned seed : {1u, 77u, 123456789u}) {
    seed_random(seed);
    uint64_t r[5];
    for (auto &x : r) x = static_cast<uint64_t>(next_random());
    uint64_t expected = r[0] ^ (r[1] << 15) ^ (r[2] << 30) ^ (r[3] << 45) ^ (r[4] << 60);
    seed_random(seed);
    EXPECT_EQ(rand64(), expected) << "seed " << seed;
    // Exactly five draws were taken.
    seed_random(seed);
    for (int i = 0; i < 5; i++) next_random();
    int next = next_random();
    seed_random(seed);
    rand64();
    EXPECT_EQ(next_random(), next);
  }
}

TEST(ZobristKeys, FixedSeedFillsTablesInOrder) {
  SavedKeys saved;
  const unsigned seed = 4242;
  // The 843 keys as the seeded generator yields them.
  seed_random(seed);
  std::vector<uint64_t> drawn(843);
  for (auto &k : drawn) {
    uint64_t r[5];
    for (auto &x : r) x = static_cast<uint64_t>(next_random());
    k = r[0] ^ (r[1] << 15) ^ (r[2] << 30) ^ (r[3] << 45) ^ (r[4] << 60);
  }
  int after = next_random();

  seed_random(seed);
  set_zobrist_keys();
  EXPECT_EQ(next_random(), after) << "the fill takes exactly 843 x 5 draws";
  for (int i = 0; i < 768; i++) ASSERT_EQ(zobrist[i], drawn[i]) << "zobrist " << i;
  for (int i = 0; i < 10; i++) ASSERT_EQ(zobrist_castling[i], drawn[768 + i]) << "castling " << i;
  for (int i = 0; i < 64; i++) ASSERT_EQ(zobrist_passant[i], drawn[778 + i]) << "passant " << i;
  EXPECT_EQ(CHANGE_COLOR, drawn[842]);

  // A second fill from the same seed draws the same tables.
  uint64_t first[768];
  std::memcpy(first, zobrist, sizeof first);
  uint64_t change = CHANGE_COLOR;
  seed_random(seed);
  set_zobrist_keys();
  EXPECT_EQ(std::memcmp(first, zobrist, sizeof first), 0);
  EXPECT_EQ(CHANGE_COLOR, change);
}

TEST(ZobristKeys, PositionKeyIsPiecesCastlingAndPassant) {
  struct Case {
    const char *placement;
    int wc, bc, passant;
  } cases[] = {
      {START, 3, 3, 0},
      {START, 0, 0, 0},
      {START, 4, 1, 0},
      {"rnbqkbnr/pppp1ppp/8/8/4Pp2/8/PPPP1PPP/RNBQKBNR", 2, 3, sq("e3")},
      {"4k3/8/8/8/8/8/8/4K3", 0, 0, 0},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", 3, 3, 0},
  };
  for (const auto &c : cases) {
    board b = placed(c.placement, c.wc, c.bc, c.passant);
    // White's castling byte picks from entries 0 to 4 and Black's from 5 to 9, so bytes 4 and 1
    // use entries 4 and 6. The passant key goes in even when the square is 0.
    uint64_t expected = pieces_only(b) ^ zobrist_castling[c.wc] ^ zobrist_castling[5 + c.bc] ^
                        zobrist_passant[c.passant];
    EXPECT_EQ(get_zobrist_key_for_board(&b), expected) << c.placement << " " << c.wc << c.bc;
  }
  // The start position holds castling keys 3 and 8 and passant key 0; with
  // no castling rights, 0 and 5 instead.
  board full = placed(START, 3, 3);
  board none = placed(START, 0, 0);
  // Pieces and passant key are equal on both boards and cancel, which leaves just the four
  // castling keys.
  EXPECT_EQ(get_zobrist_key_for_board(&full) ^ get_zobrist_key_for_board(&none),
            zobrist_castling[3] ^ zobrist_castling[8] ^ zobrist_castling[0] ^ zobrist_castling[5]);
}

// A key stands for one side to move: with Black to move the setup key holds
// the side-to-move key, the pawn key does not.
TEST(ZobristKeys, SideToMoveIsInTheSetupKey) {
  for (const char *placement : {START, "8/8/3k4/8/3K4/8/8/8", "r3k2r/8/8/8/8/8/8/R3K2R"}) {
    board w = placed(placement, 0, 0, 0, WHITE);
    board b = placed(placement, 0, 0, 0, BLACK);
    EXPECT_EQ(get_zobrist_key_for_board(&b), get_zobrist_key_for_board(&w) ^ CHANGE_COLOR) << placement;
    EXPECT_EQ(get_zobrist_pawn_key_for_board(&b), get_zobrist_pawn_key_for_board(&w)) << placement;
  }
}

// FEN setups that differ only in the side to move get keys that differ by
// the side-to-move key, and each is the key computed from scratch.
TEST(ZobristKeys, FenSetupsDifferingOnlyInSideToMoveDifferByTheSideKey) {
  const char *pairs[][2] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w Kq - 3 9",
       "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b Kq - 3 9"},
      {"8/2k5/8/3pP3/8/8/5K2/8 w - - 0 40", "8/2k5/8/3pP3/8/8/5K2/8 b - - 0 40"},
  };
  for (const auto &pair : pairs) {
    const board w = position(pair[0]);
    const board b = position(pair[1]);
    ASSERT_EQ(w.color_to_move, WHITE) << pair[0];
    ASSERT_EQ(b.color_to_move, BLACK) << pair[1];
    EXPECT_EQ(b.hash_key, w.hash_key ^ CHANGE_COLOR) << pair[0];
    EXPECT_EQ(w.pawn_hash_key, b.pawn_hash_key) << pair[0];
    // The difference alone would still hold if both stored keys were wrong in the same way, so
    // each is also compared with a full recomputation.
    for (const board *x : {&w, &b}) {
      EXPECT_EQ(x->hash_key, get_zobrist_key_for_board(x)) << pair[0];
      EXPECT_EQ(x->pawn_hash_key, get_zobrist_pawn_key_for_board(x)) << pair[0];
    }
  }
}

TEST(ZobristKeys, MovingAPieceChangesTheKeyByItsTwoSquareKeys) {
  struct Case {
    const char *before, *after;
    int kind, color;
    const char *from, *to;
  } cases[] = {
      {START, "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R", KNIGHT, WHITE, "g1", "f3"},
      {START, "rnbqkbnr/ppp1pppp/3p4/8/8/8/PPPPPPPP/RNBQKBNR", PAWN, BLACK, "d7", "d6"},
      {"4k3/8/8/8/8/8/8/4K3", "4k3/8/8/8/8/8/4K3/8", KING, WHITE, "e1", "e2"},
  };
  for (const auto &c : cases) {
    board a = placed(c.before), b = placed(c.after);
    // XOR takes the piece off its old square and puts it on the new one. Both boards have the same
    // rights, passant square and side to move, so nothing else is left in the difference.
    uint64_t delta = piece_key(c.kind, c.color, sq(c.from)) ^ piece_key(c.kind, c.color, sq(c.to));
    EXPECT_EQ(get_zobrist_key_for_board(&a) ^ get_zobrist_key_for_board(&b), delta) << c.after;
    // A knight or king move must leave the pawn key as it was, hence a difference of 0.
    uint64_t pawn_delta = c.kind == PAWN ? delta : 0;
    EXPECT_EQ(get_zobrist_pawn_key_for_board(&a) ^ get_zobrist_pawn_key_for_board(&b), pawn_delta);
  }
}

TEST(ZobristKeys, PawnKeyDependsOnThePawnsAlone) {
  // Each group: the same pawns, different pieces, rights, en passant and
  // side to move.
  struct Variant {
    const char *placement;
    int wc, bc, passant, to_move;
  };
  std::vector<std::vector<Variant>> groups = {
      {{START, 3, 3, 0, WHITE},
       {"r1bqkb1r/pppppppp/2n2n2/8/8/2N2N2/PPPPPPPP/R1BQKB1R", 3, 3, 0, BLACK},
       {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3", 0, 0, sq("e3"), WHITE}},
      {{"8/8/4k3/3p4/3P4/4K3/8/8", 0, 0, 0, WHITE},
       {"8/8/3rk3/3p4/3P4/3QK3/8/8", 0, 0, 0, BLACK},
       {"k7/8/8/3p4/3P4/8/8/7K", 0, 0, sq("d6"), WHITE}},
  };
  for (const auto &group : groups) {
    board first = placed(group[0].placement, group[0].wc, group[0].bc, group[0].passant,
                         group[0].to_move);
    uint64_t pawn_key = get_zobrist_pawn_key_for_board(&first);
    EXPECT_EQ(pawn_key, pieces_only(first, true));
    for (const auto &v : group) {
      board b = placed(v.placement, v.wc, v.bc, v.passant, v.to_move);
      EXPECT_EQ(get_zobrist_pawn_key_for_board(&b), pawn_key) << v.placement;
    }
    // The pawns contribute the same keys to the full key: what is left of
    // it without the other pieces, the castling bytes and en passant.
    uint64_t others = zobrist_castling[group[0].wc] ^ zobrist_castling[5 + group[0].bc] ^
                      zobrist_passant[group[0].passant];
    for (int c = WHITE; c <= BLACK; c++)
      for (int p = KNIGHT; p <= KING; p++)
        for (int s = 0; s < 64; s++)
          if (first.pieces[c][p] & (uint64_t{1} << s)) others ^= piece_key(p, c, s);
    // White is to move in the first variant of each group, so no side-to-move key has to be
    // removed here.
    EXPECT_EQ(get_zobrist_key_for_board(&first) ^ others, pawn_key);
  }
  for (const char *pawnless : {"4k3/8/8/8/8/8/8/4K3", "rnbqkbnr/8/8/8/8/8/8/RNBQKBNR"}) {
    // The castling bytes are set to nonzero values to show that they do not reach the pawn key.
    board b = placed(pawnless, 3, 3);
    EXPECT_EQ(get_zobrist_pawn_key_for_board(&b), 0u) << pawnless;
  }
}

TEST(RandomNumber, ScalesOneDrawToZeroThroughN) {
  for (int n : {0, 1, 2, 7, 31, 100, 2147483646, 2147483647}) {
    const unsigned seed = 99u + static_cast<unsigned>(n & 0xff);
    seed_random(seed);
    std::vector<long long> raw(300);
    for (auto &r : raw) r = next_random();
    seed_random(seed);
    for (long long r : raw) {
      long long expected =
          static_cast<long long>(std::floor(static_cast<long double>(r) * (static_cast<long double>(n) + 1) /
                                            2147483648.0L));
      int got = get_random_number(n);
      ASSERT_EQ(got, expected) << "n " << n << " r " << r;
      ASSERT_GE(got, 0);
      ASSERT_LE(got, n);
      if (n == 1) {
        ASSERT_EQ(got, r >= (1LL << 30) ? 1 : 0);
      }
    }
  }
  // A negative range is no range: 0, still one draw.
  seed_random(5);
  next_random();
  int second = next_random();
  seed_random(5);
  EXPECT_EQ(get_random_number(-3), 0);
  EXPECT_EQ(next_random(), second);
}

TEST(RandomSeed, SeedsFromTheClockAndLogsIt) {
  own_directory directory;  // reads its own log.info
  time_t before = std::time(nullptr);
  init_random_seed();
  int first = next_random();
  time_t after = std::time(nullptr);
  std::string log = read_file("log.info");
  bool matched = false;
  for (time_t t = before; t <= after && !matched; t++) {
    seed_random(static_cast<unsigned>(t));
    if (next_random() == first &&
        ends_with(log, "Random seed: " + std::to_string(static_cast<int>(t)) + "\n\n"))
      matched = true;
  }
  EXPECT_TRUE(matched) << "log ends with: " << log.substr(log.size() > 40 ? log.size() - 40 : 0);
}

}  // namespace
