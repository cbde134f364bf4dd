// UCI mode run on scripted input: the clocks and the time control that each
// form of "go" sets up, and the form of the search's replies. The positions
// of the clock cases give the side to move a single legal move, so every
// search ends after its first iteration whatever the clocks allow.
#include <climits>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "driver/run_loop.h"
#include "hash/hash.h"
#include "notation/notation.h"
#include "rules/rules.h"
#include "time/timectrl.h"

namespace {

// White's only move is Kxa2; Black's only move is Kxa7.
constexpr const char *WHITE_FORCED = "7k/8/8/8/8/8/r7/K6r w - - 0 1";
constexpr const char *BLACK_FORCED = "k6R/R7/8/8/8/8/8/7K b - - 0 1";

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines printed after "uciok".
std::vector<std::string> uci_replies(const std::string &script) {
  std::vector<std::string> all = lines_of(run_loop("uci\n" + script));
  std::vector<std::string> replies;
  bool after_handshake = false;
  for (const std::string &line : all) {
    if (after_handshake) replies.push_back(line);
    if (line == "uciok") after_handshake = true;
  }
  EXPECT_TRUE(after_handshake);
  return replies;
}

// time_per_move before any budget is computed.
constexpr int UNCOMPUTED_BUDGET = 1000;

void preset_clocks() {
  stop_own_clock();
  stop_opp_clock();
  reset_time_state();  // time_per_move at its start-up value
  set_clock_limits(clock_limits{
      .own_time = 11111,
      .opp_time = 11111,
      .control = time_control{.kind = TC_CONVENTIONAL, .moves_per_period = 7, .base = 33333, .increment = 4444},
      .clock_mode = CLOCK_NORMAL,
      .fixed_thinking_time = 1000});
}

struct clock_case {
  const char *fen;
  const char *go;
  int timectrl, moves_to_go, increment, time_per_move;
};

TEST(UciGo, ClocksOfTheSideToMoveGiveTheTimeControl) {
  const clock_case cases[] = {
      // movestogo: the conventional rule, own time / (movestogo + 1).
      {WHITE_FORCED, "go wtime 60000 btime 30000 movestogo 19", TC_CONVENTIONAL, 19, 0, 3000},
      {BLACK_FORCED, "go wtime 30000 btime 60000 movestogo 19", TC_CONVENTIONAL, 19, 0, 3000},
      // movestogo wins over an increment.
      {WHITE_FORCED, "go wtime 60000 btime 60000 winc 1000 binc 1000 movestogo 19", TC_CONVENTIONAL, 19, 0,
       3000},
      // The increment of the side to move: the increment rule where it gives
      // more than the clock alone, the sudden-death rule where it gives less.
      {WHITE_FORCED, "go wtime 45000 btime 60000 winc 4000 binc 0", TC_INCREMENT, 0, 4000, 4000},
      {BLACK_FORCED, "go wtime 45000 btime 45000 winc 0 binc 6000", TC_INCREMENT, 0, 6000, 6000},
      {WHITE_FORCED, "go wtime 45000 btime 1000 winc 2000 binc 0", TC_INCREMENT, 0, 2000, 6000},
      {WHITE_FORCED, "go wtime 90000 btime 90000 winc 1000 binc 1000", TC_INCREMENT, 0, 1000, 9000},
      // No increment for the side to move: sudden death, with the other
      // side's clock as the opponent's.
      {WHITE_FORCED, "go wtime 45000 btime 45000 winc 0 binc 3000", TC_SUDDEN_DEATH, 0, 0, 4500},
      {WHITE_FORCED, "go wtime 300000 btime 100000", TC_SUDDEN_DEATH, 0, 0, 40000},
      {BLACK_FORCED, "go wtime 300000 btime 100000", TC_SUDDEN_DEATH, 0, 0, 5000},
      // One clock given: both sides have that much.
      {WHITE_FORCED, "go wtime 300000", TC_SUDDEN_DEATH, 0, 0, 30000},
      {WHITE_FORCED, "go btime 300000", TC_SUDDEN_DEATH, 0, 0, 30000},
      // A clock below zero is no time at all.
      {WHITE_FORCED, "go wtime -500 btime 1000", TC_SUDDEN_DEATH, 0, 0, 0},
  };
  for (const clock_case &c : cases) {
    SCOPED_TRACE(c.go);
    preset_clocks();
    // The rules themselves, with no Move Overhead to take off the clock.
    std::vector<std::string> replies = uci_replies(std::string("setoption name Move Overhead value 0\nposition fen ") +
                                                   c.fen + "\n" + c.go + "\nquit\n");
    EXPECT_EQ(get_clock_mode(), CLOCK_NORMAL);
    EXPECT_EQ(timectrl, c.timectrl);
    EXPECT_EQ(moves_to_go, c.moves_to_go);
    EXPECT_EQ(increment, c.increment);
    EXPECT_EQ(time_per_move, c.time_per_move);
    // The period's length is unknown: the limit that reads it is off.
    EXPECT_EQ(base, 0);
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(replies.back(), c.fen == WHITE_FORCED ? "bestmove a1a2" : "bestmove a8a7");
  }
}

TEST(UciGo, MoveOverheadComesOffTheClock) {
  // 60000 ms for 20 moves: 3000 a move less the overhead's share.
  const struct {
    const char *setting;
    int time_per_move;
  } cases[] = {
      {"", 2999},  // the default, 10 ms
      {"setoption name Move Overhead value 1000\n", 2950},
      {"setoption name Move Overhead value 0\n", 3000},
      {"setoption name Move Overhead value 5000\nsetoption name Move Overhead value 99999\n", 2750},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.setting);
    preset_clocks();
    uci_replies(std::string(c.setting) + "position fen " + WHITE_FORCED +
                "\ngo wtime 60000 btime 60000 movestogo 19\nquit\n");
    EXPECT_EQ(time_per_move, c.time_per_move);
  }
}

struct fixed_case {
  const char *go;
  int fixed_time;
};

TEST(UciGo, MoveTimeDepthNodesAndInfiniteThinkWithoutTheClocks) {
  const fixed_case cases[] = {
      {"go movetime 1234", 1234},
      // movetime wins over the clocks.
      {"go wtime 100 btime 100 movetime 2500", 2500},
      {"go depth 7", INT_MAX},
      {"go nodes 20000", INT_MAX},
      {"go wtime 1000 btime 1000 infinite", INT_MAX},
      {"go", INT_MAX},
  };
  for (const fixed_case &c : cases) {
    SCOPED_TRACE(c.go);
    preset_clocks();
    std::vector<std::string> replies =
        uci_replies(std::string("position fen ") + WHITE_FORCED + "\n" + c.go + "\nstop\nquit\n");
    EXPECT_EQ(get_clock_mode(), CLOCK_FIXED_TIME);
    EXPECT_EQ(fixed_thinking_time, c.fixed_time);
    // The budget of the clocks is not computed.
    EXPECT_EQ(time_per_move, UNCOMPUTED_BUDGET);
    EXPECT_EQ(moves_to_go, 0);
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(replies.back(), "bestmove a1a2");
  }
}

TEST(UciGo, RepliesAreInfoLinesThenOneBestMove) {
  // A middlegame search to depth 4: one info line per iteration, in order,
  // each with the fields in their places, and nothing else.
  std::vector<std::string> replies = uci_replies(
      "setoption name OwnBook value false\n"
      "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4\n"
      "go depth 4\nquit\n");
  ASSERT_EQ(replies.size(), 4u);
  for (int depth = 2; depth <= 4; depth++) {
    const std::string &line = replies[static_cast<size_t>(depth - 2)];
    SCOPED_TRACE(line);
    std::istringstream in(line);
    std::string info, depth_word, seldepth_word, score_word, kind, time_word, nodes_word, nps_word, hashfull_word,
        pv_word, first;
    int d = 0, seldepth = 0, value = 0, full = -1;
    long long t = -1, nodes = -1, nps = -1;
    in >> info >> depth_word >> d >> seldepth_word >> seldepth >> score_word >> kind >> value >> time_word >> t >>
        nodes_word >> nodes >> nps_word >> nps >> hashfull_word >> full >> pv_word >> first;
    EXPECT_EQ(info, "info");
    EXPECT_EQ(depth_word, "depth");
    EXPECT_EQ(d, depth);
    EXPECT_EQ(seldepth_word, "seldepth");
    EXPECT_EQ(score_word, "score");
    EXPECT_EQ(kind, "cp");
    EXPECT_EQ(time_word, "time");
    EXPECT_GE(t, 0);
    EXPECT_EQ(nodes_word, "nodes");
    EXPECT_GT(nodes, 0);
    EXPECT_EQ(nps_word, "nps");
    EXPECT_EQ(hashfull_word, "hashfull");
    EXPECT_GE(full, 0);
    EXPECT_LE(full, 1000);
    EXPECT_EQ(pv_word, "pv");
    EXPECT_EQ(first.size(), 4u);
    // The line is whole to the depth here, and the deepest ply reached is
    // at least its length.
    int length = 1;
    for (std::string word; in >> word;) length++;
    EXPECT_GE(length, depth);
    EXPECT_GE(seldepth, length);
  }
  EXPECT_EQ(replies[3].rfind("bestmove ", 0), 0u);
}

// MultiPV 3 where two moves mate at once and the move played is drawn
// between them: line 1 leads with the move played, as a GUI that keys the
// lines by number shows them when the search ends, no move stands in two
// lines, and the move played gets a line of its own only when line 1 named
// another move.
TEST(UciMultiPv, TheMovePlayedIsLineOneAndNoMoveIsInTwoLines) {
  bool played_first = false, played_second = false;
  for (unsigned seed = 1; seed <= 16; seed++) {
    SCOPED_TRACE(seed);
    seed_random(seed);
    const std::vector<std::string> replies = uci_replies(
        "setoption name OwnBook value false\n"
        "setoption name MultiPV value 3\n"
        "position fen 6k1/5ppp/8/8/8/8/1R6/R5K1 w - - 0 1\n"
        "go mate 2\nquit\n");
    ASSERT_GE(replies.size(), 4u);
    ASSERT_EQ(replies.back().rfind("bestmove ", 0), 0u);
    const std::string played = replies.back().substr(9);
    // Line number -> the move leading its last report.
    std::map<int, std::string> shown;
    std::vector<int> numbers;
    for (size_t i = 0; i + 1 < replies.size(); i++) {
      std::istringstream in(replies[i]);
      std::string info, multipv, word;
      int number = 0;
      in >> info >> multipv >> number;
      ASSERT_EQ(multipv, "multipv") << replies[i];
      while (in >> word && word != "pv") {
      }
      ASSERT_TRUE(in >> word) << replies[i];
      shown[number] = word;
      numbers.push_back(number);
    }
    EXPECT_EQ(shown[1], played);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[1], shown[2]);
    EXPECT_NE(shown[2], shown[3]);
    EXPECT_NE(shown[1], shown[3]);
    EXPECT_EQ(shown[3], "b2b5");
    // One iteration of three lines; the mating moves tie.
    if (played == "b2b8") {
      played_first = true;
      EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
    } else {
      played_second = true;
      EXPECT_EQ(played, "a1a8");
      EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 2, 1}));
    }
  }
  // Both ways of the draw were seen.
  EXPECT_TRUE(played_first);
  EXPECT_TRUE(played_second);
}

// With Ponder on, a bestmove names a reply whenever the position after the
// move has one, legal there. After Nf6-g8 the start position comes back, so
// every line of the search ends after that move and the reply comes from
// the position alone; after a mate there is none.
TEST(UciPonder, ABestMoveWithALegalReplyHasAPonderMove) {
  struct ponder_case {
    const char *position;
    const char *go;
    const char *best;
    const char *after;  // the position after the best move, nullptr after a mate
  };
  const ponder_case cases[] = {
      {"position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1", "go depth 3 searchmoves f6g8", "f6g8",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 8 5"},
      {"position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", "go depth 4", nullptr,
       nullptr},
      {"position fen 7k/8/6K1/8/8/8/8/R7 w - - 0 1", "go depth 3", "a1a8", nullptr},
  };
  for (const ponder_case &c : cases) {
    SCOPED_TRACE(c.position);
    const std::vector<std::string> replies = uci_replies(
        std::string("setoption name OwnBook value false\nsetoption name Ponder value true\n") + c.position + "\n" +
        c.go + "\nquit\n");
    ASSERT_FALSE(replies.empty());
    std::istringstream in(replies.back());
    std::string word, best, ponder_word, ponder;
    in >> word >> best >> ponder_word >> ponder;
    ASSERT_EQ(word, "bestmove");
    if (c.best != nullptr) {
      EXPECT_EQ(best, c.best);
    }
    if (c.best != nullptr && c.after == nullptr) {
      EXPECT_EQ(ponder_word, "");
      continue;
    }
    ASSERT_EQ(ponder_word, "ponder");
    if (c.after == nullptr) continue;
    board after{};
    ASSERT_TRUE(try_set_fen_board(&after, c.after));
    move m{};
    EXPECT_TRUE(str2move(ponder.c_str(), &after, &m) && legal_move(m, &after)) << ponder;
  }
}

// A Hash size the system cannot give keeps the size there was, and the
// option keeps its value: the same size asked again is tried again, and
// the size named is the last one that was had.
TEST(UciOptions, AHashSizeThatCannotBeHadKeepsTheOldOne) {
  // Tables above 40 MB are refused: 64 MB wants a 48 MB transposition table.
  hashing.table_allocation_limit = uint64_t{40} << 20;
  const std::vector<std::string> replies = uci_replies(
      "setoption name Hash value 64\n"
      "setoption name Hash value 64\n"
      "setoption name Hash value 16\n"
      "setoption name Hash value 64\n"
      "setoption name Hash value 16\n"
      "quit\n");
  hashing.table_allocation_limit = 0;
  EXPECT_EQ(replies, (std::vector<std::string>{"info string Hash: no memory for 64 MB, the tables stay at 32 MB",
                                               "info string Hash: no memory for 64 MB, the tables stay at 32 MB",
                                               "info string Hash: no memory for 64 MB, the tables stay at 16 MB"}));
}

}  // namespace
