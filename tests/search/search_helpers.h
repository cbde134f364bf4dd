// Shared helpers of the search tests: positions from FEN, moves as text,
// log inspection and a fixture that gives every test fresh tables, killer
// records and a clock that never stops a search.
#pragma once

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board.h"
#include "driver/driver.h"
#include "eval/eval.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "notation/notation.h"
#include "rules/rules.h"
#include "search/search.h"
#include "support/boards.h"
#include "support/files.h"
#include "time/timectrl.h"

inline std::string move_text(const board &b, const move &m) {
  char text[100];
  move2str(b.color_to_move, m, text);
  return text;
}

// Every pseudo-legal move of the side to move, in list order.
inline std::vector<move> all_moves(board *b) {
  piece_moves list[MAX_PIECE_MOVES];
  int count = 0;
  generate_moves(b, list, &count);
  std::vector<move> out;
  for (int i = 0; i < count; i++) {
    for (uint64_t rest = list[i].targets; rest; rest &= rest - 1) {
      const uint64_t t = square[get_first_bitpos(rest)];
      out.push_back(move{list[i].from_square, t, list[i].piece,
                         get_movetype(b, get_first_bitpos(list[i].from_square), list[i].piece, t), 0});
    }
  }
  return out;
}

inline move find_move(board *b, const std::string &text) {
  for (const move &m : all_moves(b))
    if (move_text(*b, m) == text) return m;
  ADD_FAILURE() << "no move " << text;
  return move{};
}

// Lines of log.info in the working directory.
inline std::vector<std::string> info_lines() {
  std::vector<std::string> lines;
  std::ifstream in("log.info");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Helper threads for the life of a test, back to none at its end.
struct search_threads {
  explicit search_threads(int n) { set_search_threads(n); }
  ~search_threads() { set_search_threads(1); }
  search_threads(const search_threads &) = delete;
  search_threads &operator=(const search_threads &) = delete;
};

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests read log.info: each writes its own.
    directory = std::make_unique<own_directory>();
    reset_search_memory();
    st.killers.assign(64, killer_entry{});
    abort_search = 0;
    zugswang = 0;
    saved_mode = get_clock_mode();
    saved_fixed = fixed_thinking_time;
    set_clock_mode(CLOCK_FIXED_TIME);
    set_fixed_thinking_time(INT_MAX);
    post = 0;
  }
  void TearDown() override {
    abort_search = 0;
    set_clock_mode(saved_mode);
    set_fixed_thinking_time(saved_fixed);
    post = 0;
    directory.reset();
  }
  // A fresh search state for the test's searches.
  search_state st;
  std::unique_ptr<own_directory> directory;
  int saved_mode = 0;
  int saved_fixed = 0;
};
