// The test-suite runner on small fixture files: the verdict lines and the
// summary in "log.testsuite". The positions are searched to depth 2 only,
// and each has one clearly best move (a mate in one), so the runs are fast
// and their verdicts fixed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "board/board.h"
#include "notation/book.h"
#include "notation/notation.h"
#include "notation/testsuite.h"
#include "rules/rules.h"
#include "support/boards.h"
#include "support/files.h"
#include "support/positions.h"
#include "time/timectrl.h"

namespace {

// White mates with Ra8; any other move does not.
using Testsuite = in_own_directory;

constexpr const char *MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - -";

std::string record(const std::string &ops) { return std::string(MATE_IN_ONE) + " " + ops + "\r\n"; }

std::string run_suite(const char *command, std::string *out) {
  std::remove("log.testsuite");
  board b{};
  set_fen_board(&b, START_FEN);
  testing::internal::CaptureStdout();
  testsuite(&b, command, 2);
  *out = testing::internal::GetCapturedStdout();
  return read_file("log.testsuite");
}

TEST_F(Testsuite, VerdictsAndSummary) {
  const std::string long_id(255, 'i');
  const std::string comment(250, 'c');
  std::string long_record = std::string(MATE_IN_ONE) + " ";
  for (int i = 0; i < 4; i++) long_record += "c" + std::to_string(i) + " \"" + comment + "\"; ";
  long_record += "bm Ra8#; id \"long line\";\r\n";
  ASSERT_GT(long_record.size(), 1023u);

  const std::string file =
      "# a comment line is a record that cannot be read\r\n" +
      record("bm Ra8#; id \"mate.1\";") +
      record("bm Kh1 Ra8+; id \"second operand\";") +
      record("bm Kh1 Kf1; id \"missed\";") +
      record("am Ra8#; id \"avoided\";") +
      record("am Kh1; id \"am other\";") +
      record("am Ra8; bm Ra8; id \"am first\";") +
      record("bm Ra8; am Ra8; id \"bm first\";") +
      record("bm a1a8; id \"coordinates\";") +
      record("bm Qz9; id \"bad move\";") +
      record("bm Kh1 Rz8 Ra8; id \"bad second\";") +
      record("bm; id \"empty bm\";") +
      record("am; id \"empty am\";") +
      record("c0 \"no moves\"; id \"no verdict\";") +
      record("bm Ra8#;") +
      record("id \"first\"; id \"second\"; bm Ra8#;") +
      record("id \"" + long_id + "\"; bm Ra8#;") +
      long_record +
      "R5k1/5ppp/8/8/8/8/8/6K1 b - - bm Kf8; id \"mated\";\r\n"
      "k7/2Q5/1K6/8/8/8/8/8 b - - bm Ka7; id \"stalemate\";\r\n" +
      record("bm Ra8#") +
      "\r\n"
      "abc\r\n"      // five characters with the line end: no record
      "abcd\r\n"     // six: a record that cannot be read
      "abcdef\r\n" +
      std::string(MATE_IN_ONE) + " bm Ra8#; id \"last line\";";
  write_file("fixture.epd", file);

  std::string out;
  std::string log = run_suite("testsuite fixture.epd", &out);
  EXPECT_EQ(log,
            "Testsuite: fixture.epd\n"
            "EPD entry not parsable.\n"
            "mate.1: Solved.\n"
            "second operand: Solved.\n"
            "missed: Unsolved.\n"
            "avoided: Unsolved.\n"
            "am other: Solved.\n"
            "am first: Unsolved.\n"
            "bm first: Solved.\n"
            "coordinates: Solved.\n"
            "bad move: Unparsable move.\n"
            "bad second: Unparsable move.\n"
            "empty bm: Unsolved.\n"
            "empty am: Solved.\n"
            "no verdict: No move operations found.\n"
            "Solved.\n"
            "first: second: Solved.\n" +
                long_id + ": Solved.\n"
            "long line: Solved.\n"
            "mated: No legal move in this position.\n"
            "stalemate: No legal move in this position.\n"
            "EPD entry not parsable.\n"
            "EPD entry not parsable.\n"
            "EPD entry not parsable.\n"
            "last line: Solved.\n"
            "\nSummary:\n--------\n"
            "Total positions: 24\n"
            "Solved positions: 11\n"
            "Unsolved positions: 4\n"
            "Parse errors: 6\n"
            "---------------------------------------------\n\n\n");
  EXPECT_NE(out.find("Opening file fixture.epd\n"), std::string::npos);
  EXPECT_NE(out.find("Best move according to search: a1a8\n"), std::string::npos);
  EXPECT_NE(out.find("Best move according to epd: g1h1\n"), std::string::npos);
  EXPECT_NE(out.find("Avoid move according to epd: a1a8\n"), std::string::npos);
  EXPECT_NE(out.find("EPD entry not parsable (abcdef\r\n).\n"), std::string::npos);
  EXPECT_NE(out.find("positions = 24\n"), std::string::npos);

  // The clock stays in the fixed mode of the run.
  EXPECT_EQ(get_clock_mode(), CLOCK_FIXED_TIME);
  EXPECT_EQ(fixed_thinking_time, 10000);
  // A test position is no game from the start position.
  EXPECT_EQ(book_game_from_start, 0);
}

TEST_F(Testsuite, OnePositionSolved) {
  write_file("one.epd", record("bm Ra8#; id \"BK.00\";"));
  std::string out;
  EXPECT_EQ(run_suite("testsuite one.epd", &out),
            "Testsuite: one.epd\n"
            "BK.00: Solved.\n"
            "\nSummary:\n--------\n"
            "Total positions: 1\n"
            "Solved positions: 1\n"
            "Unsolved positions: 0\n"
            "---------------------------------------------\n\n\n");
}

TEST_F(Testsuite, FileThatCannotBeOpened) {
  const char *zero_summary =
      "File could not be opened.\n"
      "\nSummary:\n--------\n"
      "Total positions: 0\n"
      "Solved positions: 0\n"
      "Unsolved positions: 0\n"
      "---------------------------------------------\n\n\n";
  std::string out;
  EXPECT_EQ(run_suite("testsuite no-such-file.epd", &out),
            std::string("Testsuite: no-such-file.epd\n") + zero_summary);
  EXPECT_EQ(out, "Opening file no-such-file.epd\nFile could not be opened.\npositions = 0\n");
  for (const char *command : {"testsuite", "testsuite "}) {
    EXPECT_EQ(run_suite(command, &out), std::string("Testsuite: \n") + zero_summary) << command;
  }
}

// The reading rules the runner shares with the suite checker: which lines
// are records, and how an operand names a move.
TEST(SuiteRules, RecordLinesAndOperands) {
  EXPECT_FALSE(suite_record_line(""));
  EXPECT_FALSE(suite_record_line("8/8 \n"));
  EXPECT_TRUE(suite_record_line("8/8 w\n"));
  EXPECT_TRUE(suite_record_line("abcdef"));

  const board b = position(std::string(MATE_IN_ONE) + " 0 1");
  const struct {
    const char *operand;
    const char *move;  // nullptr: names no move here
  } cases[] = {
      {"Ra8#", "a1a8"},  // SAN with its suffix
      {"Ra8", "a1a8"},
      {"a1a8", "a1a8"},   // coordinates, failing SAN
      {"a1a8+", "a1a8"},  // coordinates after SAN has cut the suffix
      {"Kf1", "g1f1"},
      {"a1h8", nullptr},  // well formed, not a move of the rook
      {"a1g1", nullptr},  // onto its own king
      {"Qd1", nullptr},   // no such piece
      {"Rz8", nullptr},
      {"", nullptr},
  };
  for (const auto &c : cases) {
    move m{};
    testing::internal::CaptureStdout();
    const bool read = read_suite_move(c.operand, &b, &m);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(read, c.move != nullptr) << c.operand;
    if (c.move == nullptr) continue;
    char text[8];
    move2str(b.color_to_move, m, text);
    EXPECT_STREQ(text, c.move) << c.operand;
  }
}

}  // namespace
