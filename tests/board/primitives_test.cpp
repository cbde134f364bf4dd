// The bit primitives against the 16-bit tables that define them: whatever
// instructions count and scan, the results are those of four table lookups.
#include <gtest/gtest.h>

#include <cstdint>

#include "board/board.h"

namespace {

int table_count(uint64_t b) {
  return bits_in_16bits[b & 0xffff] + bits_in_16bits[(b >> 16) & 0xffff] + bits_in_16bits[(b >> 32) & 0xffff] +
         bits_in_16bits[b >> 48];
}

int table_first(uint64_t b) {
  for (int piece = 0; piece < 4; piece++) {
    const int r = first_bit_in_16bits[(b >> (16 * piece)) & 0xffff];
    if (r >= 0) return r + 16 * piece;
  }
  return -1;
}

int table_last(uint64_t b) {
  for (int piece = 3; piece >= 0; piece--) {
    const int r = last_bit_in_16bits[(b >> (16 * piece)) & 0xffff];
    if (r >= 0) return r + 16 * piece;
  }
  return -1;
}

// Sets of every density, from single squares to nearly full boards, and
// sets that are empty in one or more 16-bit pieces.
TEST(BitPrimitives, AgreeWithTheSixteenBitTables) {
  uint64_t x = 0x9e3779b97f4a7c15ull;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  for (int i = 0; i < 200000; i++) {
    uint64_t b = next();
    switch (i % 6) {
      case 0: b &= next() & next(); break;                      // sparse
      case 1: b |= next(); break;                               // dense
      case 2: b = uint64_t{1} << (b & 63); break;               // one square
      case 3: b &= ~(uint64_t{0xffff} << (16 * (i % 4))); break;  // a piece empty
      case 4: b &= uint64_t{0xffff} << (16 * (i % 4)); break;     // one piece only
      default: break;
    }
    ASSERT_EQ(bitcount(b), table_count(b)) << std::hex << b;
    ASSERT_EQ(get_first_bitpos(b), table_first(b)) << std::hex << b;
    ASSERT_EQ(get_last_bitpos(b), table_last(b)) << std::hex << b;
  }
  for (int s = 0; s < 64; s++) {
    EXPECT_EQ(get_first_bitpos(higher[s] | square[s]), s);
    EXPECT_EQ(get_last_bitpos(lower[s] | square[s]), s);
    EXPECT_EQ(bitcount(higher[s]), 63 - s);
  }
}

}  // namespace
