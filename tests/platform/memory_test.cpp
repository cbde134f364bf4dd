// The blocks of the big tables: huge pages only for whole 2 MB ranges, so
// that a table takes no more memory than its size, and the memory handed
// over on several threads at once without changing what a block holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

// The resident memory (kB) of this process's mappings that lie in
// [from, to), and how much of it is on huge pages, from /proc/self/smaps.
struct residence {
  long rss_kb = 0;
  long huge_kb = 0;
};

residence resident_in(const void *from, const void *to) {
  residence r;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  const uintptr_t lo = reinterpret_cast<uintptr_t>(from), hi = reinterpret_cast<uintptr_t>(to);
  while (std::getline(smaps, line)) {
    unsigned long start, end;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2 && line.find(':') > line.find(' ')) {
      inside = start >= lo && end <= hi;
      continue;
    }
    long kb;
    if (!inside) continue;
    if (std::sscanf(line.c_str(), "Rss: %ld kB", &kb) == 1) r.rss_kb += kb;
    if (std::sscanf(line.c_str(), "AnonHugePages: %ld kB", &kb) == 1) r.huge_kb += kb;
  }
  return r;
}

const void *end_of(const platform_block &b) { return static_cast<const char *>(b.base) + b.length; }

TEST(PlatformBlock, ATouchedBlockTakesItsSizeAndHugePagesOnlyForWhole2MBRanges) {
  if (!std::ifstream("/proc/self/smaps")) GTEST_SKIP() << "no /proc/self/smaps here";
  const size_t page = platform_page_size();
  // The pawn table, the smallest transposition and refutation tables, a
  // table of 3 MB (a whole 2 MB and a part), and one of 24 MB.
  for (size_t bytes : {size_t{96} << 10, size_t{384} << 10, size_t{1152} << 10, size_t{3} << 20, size_t{24} << 20}) {
    SCOPED_TRACE(bytes);
    platform_block b;
    char *p = static_cast<char *>(platform_map_block(bytes, true, &b));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % PLATFORM_LARGE_PAGE, 0u);
    EXPECT_EQ(b.start, p);
    EXPECT_EQ(b.bytes, bytes);
    for (size_t at = 0; at < bytes; at += page) EXPECT_EQ(p[at], 0);
    for (size_t at = 0; at < bytes; at += page) p[at] = 1;
    p[bytes - 1] = 1;
    const residence r = resident_in(b.base, end_of(b));
    const long size_kb = static_cast<long>((bytes + page - 1) / page * page / 1024);
    EXPECT_LE(r.rss_kb, size_kb);
    EXPECT_GE(r.rss_kb, size_kb);
    EXPECT_LE(r.huge_kb, static_cast<long>((bytes & ~(PLATFORM_LARGE_PAGE - 1)) / 1024));
    platform_unmap_block(&b);
    EXPECT_EQ(b.base, nullptr);
  }
}

TEST(PlatformBlock, HandingOverOnManyThreadsKeepsTheContentsAndTakesEveryPage) {
  const size_t page = platform_page_size();
  const size_t bytes = (size_t{10} << 20) + 3 * page;
  platform_block b;
  unsigned char *p = static_cast<unsigned char *>(platform_map_block(bytes, true, &b));
  ASSERT_NE(p, nullptr);
  // Some pages written before: what they hold stays.
  for (size_t at = 0; at < bytes; at += 7 * page) p[at + 5] = static_cast<unsigned char>(at / page);
  const size_t slice = PLATFORM_LARGE_PAGE;
  std::vector<std::thread> threads;
  for (size_t from = 0; from < bytes; from += slice)
    threads.emplace_back([&b, from, slice] { platform_hand_over(b, from, slice); });
  for (std::thread &t : threads) t.join();
  for (size_t at = 0; at < bytes; at++) {
    const unsigned char want = at % (7 * page) == 5 ? static_cast<unsigned char>((at - 5) / page) : 0;
    if (p[at] != want) {
      ADD_FAILURE() << "byte " << at << " is " << int(p[at]) << ", not " << int(want);
      break;
    }
  }
  std::vector<unsigned char> in_use((bytes + page - 1) / page);
  if (platform_pages_touched(b, in_use.data())) {
    for (size_t i = 0; i < in_use.size(); i++) EXPECT_EQ(in_use[i], 1) << "page " << i;
  }
  platform_unmap_block(&b);
}

TEST(PlatformBlock, PagesTouchedAreTheOnesWritten) {
  const size_t page = platform_page_size();
  platform_block b;
  char *p = static_cast<char *>(platform_map_block(size_t{1} << 20, false, &b));
  ASSERT_NE(p, nullptr);
  std::vector<unsigned char> in_use((size_t{1} << 20) / page);
  if (!platform_pages_touched(b, in_use.data())) GTEST_SKIP() << "the system cannot tell";
  for (unsigned char u : in_use) EXPECT_EQ(u, 0);
  p[3 * page] = 1;
  p[10 * page + 17] = 1;
  ASSERT_TRUE(platform_pages_touched(b, in_use.data()));
  for (size_t i = 0; i < in_use.size(); i++) EXPECT_EQ(in_use[i], i == 3 || i == 10 ? 1 : 0) << "page " << i;
  platform_unmap_block(&b);
}

}  // namespace
