// Test entry point: fills the precomputed tables and the hash tables once,
// with a fixed seed so keys are the same on every run.
#include <gtest/gtest.h>

#include "board/board.h"
#include "hash/hash.h"

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  seed_random(12345);
  set_bitboards();
  init_hashtables();
  return RUN_ALL_TESTS();
}
