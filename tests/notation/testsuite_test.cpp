// The test-suite runner on small fixture files: the verdict lines and the
// summary in "log.testsuite". The positions are searched to depth 2 only,
// and each has one clearly best move (a mate in one), so the runs are fast
// and their verdicts fixed.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
      // No white piece on a2: the operand names no move of the position.
      record("bm a2a3 Ra8; id \"empty origin\";") +
      // The king may not step into the queen's reach, but the illegal
      // operand is read and compared; the capture after it matches.
      "7k/8/8/8/8/8/6q1/7K w - - bm h1h2 h1g2; id \"illegal first\";\r\n"
      "7k/8/8/8/8/8/6q1/7K w - - am h1h2; id \"illegal avoided\";\r\n" +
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
      "abc\r\n"
      "abcd\r\n"     // four characters and the line end: no record
      "abcde\r\n"    // five: a record that cannot be read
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
            "empty origin: Unparsable move.\n"
            "illegal first: Solved.\n"
            "illegal avoided: Solved.\n"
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
            "Total positions: 27\n"
            "Solved positions: 13\n"
            "Unsolved positions: 4\n"
            "Parse errors: 7\n"
            "---------------------------------------------\n\n\n");
  EXPECT_NE(out.find("Opening file fixture.epd\n"), std::string::npos);
  EXPECT_NE(out.find("Best move according to search: a1a8\n"), std::string::npos);
  EXPECT_NE(out.find("Best move according to epd: g1h1\n"), std::string::npos);
  EXPECT_NE(out.find("Avoid move according to epd: a1a8\n"), std::string::npos);
  EXPECT_NE(out.find("Best move according to epd: h1h2\nBest move according to epd: h1g2\n"),
            std::string::npos);
  EXPECT_NE(out.find("Avoid move according to epd: h1h2\n"), std::string::npos);
  EXPECT_NE(out.find("EPD entry not parsable (abcdef\n).\n"), std::string::npos);
  EXPECT_NE(out.find("positions = 27\n"), std::string::npos);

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

// Every line of the report is a write of its own, the summary's lines
// included: with "log.testsuite" a directory each one is reported.
TEST_F(Testsuite, EachReportLineIsOneWrite) {
  struct write_case {
    const char *suite;  // the suite file's text, nullptr for no file
    int writes;
  } cases[] = {
      // header, id, verdict, four summary lines, closing line
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; id \"BK.00\";\n", 8},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#;\n", 7},
      // header, the parse error, summary with its parse-error line, closing
      {"abcdef\n", 8},
      // header, "File could not be opened.", summary, closing
      {nullptr, 7},
  };
  ASSERT_EQ(mkdir("log.testsuite", 0755), 0);
  for (const write_case &c : cases) {
    std::remove("suite.epd");
    if (c.suite != nullptr) write_file("suite.epd", c.suite);
    board b{};
    set_fen_board(&b, START_FEN);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    testsuite(&b, "testsuite suite.epd", 2);
    testing::internal::GetCapturedStdout();
    std::string expected;
    for (int i = 0; i < c.writes; i++) expected += "Could not open log.testsuite\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected) << (c.suite ? c.suite : "no file");
  }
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
  // A directory opens for reading on some systems, but holds no lines.
  ASSERT_EQ(mkdir("suite.dir", 0755), 0);
  EXPECT_EQ(run_suite("testsuite suite.dir", &out),
            std::string("Testsuite: suite.dir\n") + zero_summary);
  EXPECT_EQ(out, "Opening file suite.dir\nFile could not be opened.\npositions = 0\n");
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
  // CR LF is one line end.
  EXPECT_FALSE(suite_record_line("abcd\r\n"));
  EXPECT_TRUE(suite_record_line("abcde\r\n"));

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
      // Coordinates with a white piece on the origin are read even when
      // the move is illegal, so that they are compared.
      {"a1h8", "a1h8"},  // not a move of the rook
      {"a1g1", "a1g1"},  // onto its own king
      {"a2a3", nullptr},  // nothing on the origin
      {"g8h8", nullptr},  // a black piece on the origin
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

// The runner's own lines of its output, without the board diagrams and the
// search statistics (which depend on what earlier searches left in the
// tables).
std::string runner_lines(const std::string &out) {
  static const char *const prefixes[] = {
      "Opening file",          "Thinking...",  "Best move according", "Avoid move according",
      "EPD entry not parsable", "No operations", "No legal move",       "positions = "};
  std::istringstream in(out);
  std::string kept, line;
  while (std::getline(in, line))
    for (const char *p : prefixes)
      if (line.rfind(p, 0) == 0) {
        kept += line + "\n";
        break;
      }
  return kept;
}

// The same records with LF and with CRLF line ends give the same run: the
// carriage return belongs to the line end.
TEST_F(Testsuite, CrlfAndLfLineEndsReadAlike) {
  const std::vector<std::string> lines = {
      std::string(MATE_IN_ONE) + " bm Ra8#; id \"mate\";",
      "abcd",   // four characters: no record
      "abcde",  // a record that cannot be read
      std::string(MATE_IN_ONE) + " am Ra8; id \"avoid\";",
      "",
      std::string(MATE_IN_ONE),  // no operations
      std::string(MATE_IN_ONE) + " bm Kh1; id \"last\";",
  };
  std::string runs[2], outs[2];
  for (int crlf = 0; crlf < 2; crlf++) {
    std::string text;
    for (const std::string &l : lines) text += l + (crlf ? "\r\n" : "\n");
    write_file("ends.epd", text);
    runs[crlf] = run_suite("testsuite ends.epd", &outs[crlf]);
  }
  EXPECT_EQ(runs[1], runs[0]);
  EXPECT_EQ(runner_lines(outs[1]), runner_lines(outs[0]));
  EXPECT_NE(runs[0].find("Total positions: 5\n"), std::string::npos) << runs[0];
  EXPECT_NE(outs[0].find("EPD entry not parsable (abcde\n).\n"), std::string::npos);

  // A carriage return at the very end of the file is a line end too.
  write_file("ends.epd", std::string(MATE_IN_ONE) + " bm Ra8#; id \"mate\";\r");
  EXPECT_NE(run_suite("testsuite ends.epd", &outs[0]).find("mate: Solved.\n"), std::string::npos);
}

// A suite that cannot be rewound, an anonymous pipe ("/dev/fd/N") or a named
// FIFO, is read once to its end.
TEST_F(Testsuite, PipeAndFifoAreReadToTheirEnd) {
  const std::string text = record("bm Ra8#; id \"one\";") + record("bm Kh1; id \"two\";") +
                           std::string(MATE_IN_ONE) + " am Ra8#; id \"three\";";
  const std::string expected =
      "one: Solved.\n"
      "two: Unsolved.\n"
      "three: Unsolved.\n"
      "\nSummary:\n--------\n"
      "Total positions: 3\n"
      "Solved positions: 1\n"
      "Unsolved positions: 2\n"
      "---------------------------------------------\n\n\n";
  std::string out;

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fds[1]);
  const std::string name = "/dev/fd/" + std::to_string(fds[0]);
  EXPECT_EQ(run_suite(("testsuite " + name).c_str(), &out), "Testsuite: " + name + "\n" + expected);
  EXPECT_NE(out.find("positions = 3\n"), std::string::npos);
  close(fds[0]);

  // The writer waits for the runner to open the FIFO, writes and closes it.
  ASSERT_EQ(mkfifo("suite.fifo", 0600), 0);
  void (*old_pipe_handler)(int) = std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&text] {
    int fd = open("suite.fifo", O_WRONLY);
    if (fd < 0) return;
    (void)!write(fd, text.data(), text.size());
    close(fd);
  });
  EXPECT_EQ(run_suite("testsuite suite.fifo", &out), "Testsuite: suite.fifo\n" + expected);
  // Should the runner not have opened the FIFO, this open lets the writer go.
  int release = open("suite.fifo", O_RDONLY | O_NONBLOCK);
  writer.join();
  if (release >= 0) close(release);
  std::signal(SIGPIPE, old_pipe_handler);
}

}  // namespace
