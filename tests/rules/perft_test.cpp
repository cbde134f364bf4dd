// Perft counts of the published positions in tests/data/perft.epd, at the
// deepest depth whose count stays under a small limit so that the whole file
// runs in a few seconds in the checked build.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board.h"
#include "rules/move_helpers.h"
#include "rules/rules.h"

namespace {

constexpr uint64_t NODE_LIMIT = 100000;

struct perft_record {
  std::string fen;
  std::vector<uint64_t> counts;  // counts[d - 1] for depth d
};

std::vector<perft_record> read_records() {
  const auto path = std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "perft.epd";
  std::ifstream in(path);
  std::vector<perft_record> records;
  std::string line;
  while (std::getline(in, line)) {
    const size_t semi = line.find(" ;");
    if (semi == std::string::npos) continue;
    perft_record r;
    r.fen = line.substr(0, semi);
    // Four fields only: the clocks are added.
    std::istringstream fields(r.fen);
    std::string field;
    int n = 0;
    while (fields >> field) ++n;
    if (n == 4) r.fen += " 0 1";
    std::istringstream rest(line.substr(semi));
    std::string item;
    while (rest >> item) {
      if (item[0] == ';') continue;  // ";D1" then the count
      if (item.size() > 19) break;    // the deepest counts pass 64 bits
      r.counts.push_back(std::stoull(item));
    }
    records.push_back(r);
  }
  return records;
}

TEST(Perft, PublishedCountsAtSmallDepths) {
  const auto records = read_records();
  ASSERT_EQ(records.size(), 7u) << "tests/data/perft.epd not found or changed";
  for (const auto &r : records) {
    board b = position(r.fen);
    const board before = b;
    int depth = 1;
    while (depth < static_cast<int>(r.counts.size()) && r.counts[depth] <= NODE_LIMIT) ++depth;
    EXPECT_EQ(perft(&b, depth), r.counts[depth - 1]) << r.fen << " depth " << depth;
    EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0) << r.fen;
  }
}

struct perft_case {
  const char *fen;
  int depth;
  uint64_t expected;
};

// Small positions that each isolate one rule.
TEST(Perft, SingleRules) {
  const std::vector<perft_case> cases = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 1},
      // En passant that would expose the own king along the rank.
      {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", 1, 6},
      // En passant that takes the checking pawn.
      {"8/8/8/5k2/3pP3/8/8/4K3 b - e3 0 1", 1, 9},
      // Promotion with and without capture: four pieces each.
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", 1, 13},
      // Castling out of check is not allowed; through check neither.
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", 1, 26},
      {"4k3/4r3/8/8/8/8/8/R3K2R w KQ - 0 1", 1, 4},
  };
  for (const auto &c : cases) {
    board b = position(c.fen);
    EXPECT_EQ(perft(&b, c.depth), c.expected) << c.fen;
  }
}

}  // namespace
