// The game history, the log writers, the opponent's moves and the engine's
// moves, run on positions with known outcomes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "board/board.h"
#include "driver/driver.h"
#include "hash/hash.h"
#include "notation/book.h"
#include "notation/notation.h"
#include "rules/rules.h"
#include "search/search.h"
#include "support/boards.h"
#include "support/files.h"
#include "support/positions.h"
#include "time/timectrl.h"

namespace {

// What a log file gains while a piece of code runs.
class log_watch {
 public:
  explicit log_watch(const char *name) : name_(name), before_(read_file(name).size()) {}
  std::string added() const { return read_file(name_).substr(before_); }

 private:
  const char *name_;
  size_t before_;
};

move make_move(const board &b, const char *text) {
  move m{};
  EXPECT_TRUE(str2move(text, &b, &m)) << text;
  return m;
}

// A fresh history, the default roles and console mode for every test.
class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hlistsize = 100;
    historik = static_cast<move *>(std::calloc(hlistsize + 1, sizeof(move)));
    mode = CONSOLE_MODE;
    white = HUMAN;
    black = ENGINE;
    post = 0;
    game_end_announced = 0;
    set_clock_mode(CLOCK_FIXED_TIME);
    set_fixed_thinking_time(2000);
  }
  own_directory directory;
  void TearDown() override {
    std::free(historik);
    historik = nullptr;
    mode = CONSOLE_MODE;
    set_clock_mode(CLOCK_NORMAL);
  }
};

TEST_F(GameTest, HistoryGrowsWhenIndex51IsRecordedAndKeepsItsMoves) {
  board b = position(START_FEN);
  move m = make_move(b, "e2e4");
  log_watch info("log.info");
  for (int i = 0; i < 51; i++) {
    m.value = i;
    move2history(&b, &m);
  }
  EXPECT_EQ(hlistsize, 100);
  EXPECT_EQ(info.added(), "");
  m.value = 51;
  move2history(&b, &m);
  EXPECT_EQ(hlistsize, 200);
  EXPECT_EQ(b.move_number, 52);
  EXPECT_EQ(info.added(), "Increasing size of game history.\n\n");
  for (int i = 0; i < 52; i++) EXPECT_EQ(historik[i].value, i);
  // The next growth comes at index 151.
  b.move_number = 150;
  move2history(&b, &m);
  EXPECT_EQ(hlistsize, 200);
  move2history(&b, &m);
  EXPECT_EQ(hlistsize, 300);
}

TEST_F(GameTest, HistoryGrowsUntilTheEntryAtALargeMoveNumberExists) {
  board b = position("4k3/8/8/8/8/8/8/4K3 w - - 0 5000");
  ASSERT_EQ(b.move_number, 9998);
  move m = make_move(b, "e1e2");
  move2history(&b, &m);
  EXPECT_GE(hlistsize - 49, 9999);
  EXPECT_LT(hlistsize - 49, 9999 + 100);
  EXPECT_EQ(historik[9998].from_square, m.from_square);
  EXPECT_EQ(b.move_number, 9999);
}

TEST_F(GameTest, ChangeListSizeKeepsTheMovesAndLeavesASpareEntry) {
  for (int i = 0; i <= 100; i++) historik[i].value = i;
  EXPECT_EQ(change_list_size(&historik, 200), 200);
  for (int i = 0; i <= 100; i++) EXPECT_EQ(historik[i].value, i);
  historik[200].value = 7;  // the spare entry beyond the size exists
  EXPECT_EQ(historik[200].value, 7);
}

TEST(LogTest, InfoLinesAppendInOrder) {
  own_directory directory;
  log_watch info("log.info");
  infolog("first line");
  infolog("second line");
  EXPECT_EQ(info.added(), "first line\nsecond line\n");
}

TEST(LogTest, TestsuiteTextIsWrittenUnchanged) {
  own_directory directory;
  log_watch suite("log.testsuite");
  testsuitelog("id1: ");
  testsuitelog("Solved.\n");
  EXPECT_EQ(suite.added(), "id1: Solved.\n");
}

TEST(LogTest, ResultLines) {
  own_directory directory;
  struct result_case {
    int result, color_to_move, white_role, black_role;
    const char *line;
  } cases[] = {
      {CHECKMATE, WHITE, HUMAN, ENGINE, "Korvalis won.\n"},
      {CHECKMATE, BLACK, ENGINE, HUMAN, "Korvalis won.\n"},
      {CHECKMATE, WHITE, ENGINE, HUMAN, "Korvalis lost.\n"},
      {CHECKMATE, BLACK, HUMAN, ENGINE, "Korvalis lost.\n"},
      {STALEMATE, WHITE, HUMAN, ENGINE, "1/2-1/2 {Stalemate}\n"},
      {FIFTY_MOVE_RULE, BLACK, HUMAN, ENGINE, "1/2-1/2 {50 move rule}\n"},
      {INSUFFICIENT_MATERIAL, WHITE, HUMAN, ENGINE, "1/2-1/2 {Insufficient material}\n"},
      {REPETITION, WHITE, HUMAN, ENGINE, "1/2-1/2 {Draw by repetition}\n\n"},
      {GAME_GOES_ON, WHITE, HUMAN, ENGINE, ""},
  };
  for (const auto &c : cases) {
    log_watch result("log.result");
    resultlog(c.result, c.color_to_move, c.white_role, c.black_role);
    EXPECT_EQ(result.added(), c.line) << "result " << c.result;
  }
}

TEST(LogTest, AFileThatCannotBeOpenedIsReportedAndTheLineDropped) {
  own_directory directory;
  for (const char *name : {"log.info", "log.result", "log.testsuite"}) mkdir(name, 0755);
  testing::internal::CaptureStderr();
  infolog("lost");
  resultlog(STALEMATE, WHITE, HUMAN, ENGINE);
  testsuitelog("lost\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Could not open log.info\nCould not open log.result\nCould not open log.testsuite\n");
  for (const char *name : {"log.info", "log.result", "log.testsuite"}) rmdir(name);
}

TEST(LogTest, AWriteToAFullDiskIsReportedAndTheProgramCarriesOn) {
  own_directory directory;
  // A child whose file size limit is 0 finds every log full, as on a full
  // disk; its standard error goes to a pipe, which no limit touches.
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(err[1], STDERR_FILENO);
    close(err[0]);
    signal(SIGXFSZ, SIG_IGN);
    rlimit none{0, 0};
    setrlimit(RLIMIT_FSIZE, &none);
    infolog("lost");
    resultlog(CHECKMATE, WHITE, HUMAN, ENGINE);
    testsuitelog("lost\n");
    // A line longer than the stream's buffer fails at the write itself.
    testsuitelog(std::string(100000, 'x').c_str());
    _exit(0);
  }
  close(err[1]);
  std::string reported;
  char buffer[256];
  ssize_t n;
  while ((n = read(err[0], buffer, sizeof buffer)) > 0) reported.append(buffer, static_cast<size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(reported,
            "Could not write log.info\nCould not write log.result\n"
            "Could not write log.testsuite\nCould not write log.testsuite\n");
  // With the disk back the next line is written as usual.
  testing::internal::CaptureStderr();
  infolog("kept");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(read_file("log.info"), "kept\n");
}

TEST_F(GameTest, ParsemoveRefusals) {
  struct refusal {
    int mode, game_started;
    const char *fen, *text, *output, *logged;
  } cases[] = {
      {CONSOLE_MODE, 0, START_FEN, "e2e4", "Illegal move (No game started): e2e4\n", ""},
      {CONSOLE_MODE, 0, START_FEN, "castle", "Command could not be interpreted. Press '?' for help.\n", ""},
      {CONSOLE_MODE, 1, START_FEN, "e2e5", "Illegal move: e2e5\n",
       "Opponent's move: e2e5\nIllegal move: e2e5\n"},
      {CONSOLE_MODE, 1, START_FEN, "e3e4", "Illegal move: e3e4\n",
       "Opponent's move: e3e4\nIllegal move: e3e4\n"},
      {XBOARD_MODE, 1, START_FEN, "hard", "Error (unknown command): hard\n", ""},
      {XBOARD_MODE, 0, START_FEN, "e7e5", "Illegal move: e7e5\n",
       "Opponent's move: e7e5\nIllegal move: e7e5\n"},
      // The king may not step into the bishop's diagonal.
      {XBOARD_MODE, 1, "4k3/8/8/8/1b6/8/8/4K3 w - - 0 1", "e1d2", "Illegal move: e1d2\n",
       "Opponent's move: e1d2\nIllegal move: e1d2\n"},
  };
  for (const auto &c : cases) {
    mode = c.mode;
    board b = position(c.fen);
    board before = b;
    int started = c.game_started;
    log_watch info("log.info");
    testing::internal::CaptureStdout();
    EXPECT_EQ(parsemove(c.text, &b, &started), 0) << c.text;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.text;
    EXPECT_EQ(info.added(), c.logged) << c.text;
    EXPECT_EQ(started, c.game_started);
    EXPECT_EQ(b.hash_key, before.hash_key) << c.text;
    EXPECT_EQ(b.move_number, before.move_number) << c.text;
  }
}

TEST_F(GameTest, ProtocolMoveIsRecordedAndAnsweredOnlyInAGame) {
  mode = XBOARD_MODE;
  for (int started : {0, 1}) {
    board b = position(START_FEN);
    int game_started = started;
    testing::internal::CaptureStdout();
    EXPECT_EQ(parsemove("e2e4", &b, &game_started), started);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(b.move_number, 1);
    EXPECT_EQ(b.color_to_move, BLACK);
    EXPECT_EQ(historik[0].from_square, square[52]);
    EXPECT_EQ(historik[0].to_square, square[36]);
    EXPECT_TRUE(board_ok(&b));
  }
}

TEST_F(GameTest, OpponentMateEndsTheGame) {
  mode = XBOARD_MODE;
  board b = position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  int game_started = 1;
  log_watch info("log.info");
  log_watch result("log.result");
  testing::internal::CaptureStdout();
  EXPECT_EQ(parsemove("a1a8", &b, &game_started), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1-0 {White mates}\n");
  EXPECT_EQ(game_started, 0);
  EXPECT_EQ(info.added(), "Opponent's move: a1a8\noutput sent = 1-0 {White mates}\n");
  EXPECT_EQ(result.added(), "Korvalis lost.\n");
}

TEST_F(GameTest, IrreversibleMovesClearTheRepetitionMarks) {
  board start = position(START_FEN);
  board b = start;
  int game_started = 1;
  mode = XBOARD_MODE;
  ASSERT_EQ(get_repetitions(&start), 1);
  testing::internal::CaptureStdout();
  parsemove("g1f3", &b, &game_started);
  parsemove("b8c6", &b, &game_started);
  std::string quiet = testing::internal::GetCapturedStdout();
  EXPECT_EQ(get_repetitions(&start), 1) << "a quiet knight move keeps the marks";
  EXPECT_EQ(get_repetitions(&b), 1);
  board before_pawn = b;
  testing::internal::CaptureStdout();
  parsemove("e2e4", &b, &game_started);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(get_repetitions(&start), 0) << "a pawn move forgets them";
  EXPECT_EQ(get_repetitions(&before_pawn), 0);
  EXPECT_EQ(get_repetitions(&b), 1);
}

TEST_F(GameTest, SideChangeKeepsTheBoardConsistent) {
  // After 1. e2e4: Black to move with e3 as the en-passant square.
  board white_to_move = position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1");
  board b = position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  board set_up = b;
  ASSERT_EQ(b.passant, 44);
  EXPECT_EQ(set_side_to_move(&b, BLACK), 0);
  EXPECT_EQ(set_side_to_move(&b, WHITE), 1);
  EXPECT_EQ(b.color_to_move, WHITE);
  EXPECT_EQ(b.passant, 0);
  EXPECT_EQ(b.hash_key, white_to_move.hash_key);
  EXPECT_TRUE(board_ok(&b));
  EXPECT_EQ(get_repetitions(&b), 1);
  EXPECT_EQ(get_repetitions(&set_up), 0);
  // d2xe3 "en passant" is no move now.
  move m = make_move(b, "d2e3");
  EXPECT_EQ(legal_move(m, &b), 0);
  // Switching back with nothing played in between gives the set-up position
  // back, its en-passant square included.
  EXPECT_EQ(set_side_to_move(&b, BLACK), 1);
  EXPECT_TRUE(same_position(b, set_up));
  EXPECT_EQ(get_repetitions(&set_up), 1);
  // A change of side after a move is a real one again.
  int game_started = 0;
  mode = XBOARD_MODE;
  parsemove("d7d5", &b, &game_started);
  ASSERT_EQ(b.passant, 19);
  EXPECT_EQ(set_side_to_move(&b, BLACK), 1);
  EXPECT_EQ(b.passant, 0);
  EXPECT_TRUE(board_ok(&b));
}

TEST_F(GameTest, SwitchingTheSideBackRestoresTheRepetitionMarks) {
  // The start position occurs twice, then the engine's colour is switched
  // to and fro, as a GUI does before "go".
  board start = position(START_FEN);
  board b = start;
  int game_started = 0;
  mode = XBOARD_MODE;
  for (const char *text : {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3"}) parsemove(text, &b, &game_started);
  board knight_out = b;
  ASSERT_EQ(get_repetitions(&start), 2);
  ASSERT_EQ(get_repetitions(&knight_out), 2);
  ASSERT_EQ(set_side_to_move(&b, WHITE), 1);
  EXPECT_EQ(get_repetitions(&start), 0) << "a real change of side starts the marks over";
  EXPECT_EQ(get_repetitions(&b), 1);
  // White's turn was not asked for twice: a second "white" changes nothing.
  EXPECT_EQ(set_side_to_move(&b, WHITE), 0);
  ASSERT_EQ(set_side_to_move(&b, BLACK), 1);
  EXPECT_TRUE(same_position(b, knight_out));
  EXPECT_EQ(get_repetitions(&start), 2);
  EXPECT_EQ(get_repetitions(&knight_out), 2);
  EXPECT_EQ(get_repetitions(&b), 2);
  // So the knight's return repeats the start position a third time.
  parsemove("g8f6", &b, &game_started);
  parsemove("f3g1", &b, &game_started);
  parsemove("f6g8", &b, &game_started);
  EXPECT_EQ(get_repetitions(&start), 3);
  EXPECT_EQ(game_ended(&b), REPETITION);
}

TEST_F(GameTest, TakeBackRestoresPositionCountsAndMarks) {
  board start = position(START_FEN);
  board b = start;
  start_game_line(&b);
  int game_started = 0;
  mode = XBOARD_MODE;
  std::vector<board> seen{b};
  for (const char *text : {"g1f3", "g8f6", "f3g1", "f6g8", "e2e4", "d7d5", "e4e5", "f7f5"}) {
    parsemove(text, &b, &game_started);
    seen.push_back(b);
  }
  ASSERT_EQ(b.passant, 21) << "f7f5 leaves f6 to be taken en passant";
  ASSERT_EQ(get_repetitions(&start), 0);

  // One half-move back, then two at once: every earlier position returns
  // whole, with its history length, fifty-move count and en-passant square.
  ASSERT_EQ(take_back(&b, 1), 1);
  EXPECT_TRUE(same_position(b, seen[7]));
  ASSERT_EQ(take_back(&b, 2), 1);
  EXPECT_TRUE(same_position(b, seen[5]));
  EXPECT_EQ(b.move_number, 5);
  // Back before the pawn move, which had cleared the marks: the start
  // position has occurred twice again.
  ASSERT_EQ(take_back(&b, 1), 1);
  EXPECT_TRUE(same_position(b, seen[4]));
  EXPECT_EQ(b.moves_left_to_draw, 96);
  EXPECT_EQ(get_repetitions(&start), 2);
  EXPECT_EQ(get_repetitions(&seen[1]), 1);
  EXPECT_EQ(get_repetitions(&seen[5]), 0);
  // The game goes on from there as if the later moves had not been played.
  parsemove("g1f3", &b, &game_started);
  EXPECT_EQ(get_repetitions(&seen[1]), 2);
  EXPECT_EQ(historik[4].from_square, square[62]);

  // Not past the set-up position: 5 half-moves are there, 6 are not.
  board before = b;
  EXPECT_EQ(take_back(&b, 6), 0);
  EXPECT_TRUE(same_position(b, before));
  EXPECT_EQ(get_repetitions(&seen[1]), 2);
  ASSERT_EQ(take_back(&b, 2), 1);
  ASSERT_EQ(take_back(&b, 2), 1);
  ASSERT_EQ(take_back(&b, 1), 1);
  EXPECT_TRUE(same_position(b, start));
  EXPECT_EQ(get_repetitions(&start), 1);
  EXPECT_EQ(take_back(&b, 1), 0);
  EXPECT_EQ(take_back(&b, 0), 0);

  // A board that is not the game's position is not taken back.
  parsemove("e2e4", &b, &game_started);
  board other = position("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(take_back(&other, 1), 0);
  EXPECT_EQ(other.move_number, 0);
}

// A game of ten thousand quiet half-moves, as a GUI's position list sets it
// up: the repetition count and the fifty-move count are those of the
// moves, a pawn move clears the marks and starts the count over, and
// taking moves back across it brings both back as they were.
TEST_F(GameTest, AVeryLongGameKeepsItsCountsAndTakebacks) {
  board b = position(START_FEN);
  start_game_line(&b);
  const char *const shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::vector<board> cycle;
  for (int i = 0; i < 10000; i++) {
    if (i < 4) cycle.push_back(b);
    make_game_move(&b, make_move(b, shuffle[i % 4]));
  }
  ASSERT_EQ(b.move_number, 10000);
  EXPECT_EQ(b.hash_key, cycle[0].hash_key);
  EXPECT_LE(b.moves_left_to_draw, 0);
  EXPECT_NE(game_ended(&b), GAME_GOES_ON);
  const board shuffled = b;
  const int occurrences = get_repetitions(&b);
  EXPECT_GE(occurrences, 3);
  const int knight_out = get_repetitions(&cycle[1]);
  EXPECT_GE(knight_out, 3);

  make_game_move(&b, make_move(b, "e2e3"));
  const board after_pawn = b;
  EXPECT_EQ(b.moves_left_to_draw, 100);
  EXPECT_EQ(get_repetitions(&cycle[0]), 0);
  EXPECT_EQ(get_repetitions(&b), 1);
  for (const char *text : {"g8f6", "g1f3", "f6g8", "f3g1"}) make_game_move(&b, make_move(b, text));
  EXPECT_EQ(b.moves_left_to_draw, 96);
  EXPECT_EQ(get_repetitions(&after_pawn), 2);
  EXPECT_EQ(historik[10000].from_square, square[52]);

  ASSERT_EQ(take_back(&b, 5), 1);
  EXPECT_TRUE(same_position(b, shuffled));
  EXPECT_EQ(get_repetitions(&b), occurrences);
  EXPECT_EQ(get_repetitions(&cycle[1]), knight_out);
  EXPECT_EQ(get_repetitions(&after_pawn), 0);
}

// The game line's positions come from the history's moves and the
// positions no move leads to: a takeback crosses a change of side to the
// positions before it, and after the change the moves played from the
// turned position are taken back to it.
TEST_F(GameTest, TakeBackAcrossAChangeOfSide) {
  board b = position(START_FEN);
  start_game_line(&b);
  int game_started = 0;
  mode = XBOARD_MODE;
  std::vector<board> seen{b};
  for (const char *text : {"e2e4", "e7e5"}) {
    parsemove(text, &b, &game_started);
    seen.push_back(b);
  }
  ASSERT_EQ(set_side_to_move(&b, BLACK), 1);
  const board turned = b;
  for (const char *text : {"g8f6", "g1f3"}) parsemove(text, &b, &game_started);
  ASSERT_EQ(take_back(&b, 2), 1);
  EXPECT_TRUE(same_position(b, turned));
  EXPECT_EQ(get_repetitions(&turned), 1);
  ASSERT_EQ(take_back(&b, 1), 1);
  EXPECT_TRUE(same_position(b, seen[1]));
  ASSERT_EQ(take_back(&b, 1), 1);
  EXPECT_TRUE(same_position(b, seen[0]));
  EXPECT_EQ(take_back(&b, 1), 0);
}

// A history written behind the line's back (here: a move recorded for
// another board at the same half-move) no longer leads to the current
// position: the takeback is refused and nothing changes.
TEST_F(GameTest, TakeBackRefusedWhenTheHistoryNoLongerHoldsTheLine) {
  board b = position(START_FEN);
  start_game_line(&b);
  int game_started = 0;
  mode = XBOARD_MODE;
  for (const char *text : {"e2e4", "e7e5", "g1f3"}) parsemove(text, &b, &game_started);
  board other = position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  ASSERT_EQ(other.move_number, 1);
  move m = make_move(other, "d7d5");
  move2history(&other, &m);
  const board before = b;
  EXPECT_EQ(take_back(&b, 1), 0);
  EXPECT_TRUE(same_position(b, before));
}

TEST_F(GameTest, SideChangeThatWouldLetTheKingBeTakenIsRefused) {
  // Black to move and in check from the rook: White to move could take the king.
  board b = position("4k3/8/8/8/8/8/8/4R1K1 b - - 0 1");
  board before = b;
  EXPECT_EQ(set_side_to_move(&b, WHITE), 0);
  EXPECT_EQ(b.color_to_move, BLACK);
  EXPECT_EQ(b.hash_key, before.hash_key);
}

TEST_F(GameTest, HistoryListing) {
  board b = position(START_FEN);
  int game_started = 1;
  mode = XBOARD_MODE;
  testing::internal::CaptureStdout();
  print_history(&b, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  for (const char *text : {"e2e4", "e7e5", "g1f3"}) parsemove(text, &b, &game_started);
  testing::internal::CaptureStdout();
  print_history(&b, 0);
  print_history(&b, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1. e2e4 e7e5 2. g1f3\n1... e7e5 2. g1f3\n");

  // Promotions of either colour keep their letter.
  b = position("8/P6k/8/8/8/8/p6K/8 w - - 0 1");
  int first = b.move_number;
  for (const char *text : {"a7a8q", "a2a1n"}) parsemove(text, &b, &game_started);
  testing::internal::CaptureStdout();
  print_history(&b, first);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1. a7a8q a2a1n\n");
}

TEST_F(GameTest, LegalMoveTest) {
  struct legal_case {
    const char *fen;
    int has_move;
  } cases[] = {
      {START_FEN, 1},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1},
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 0},   // mated
      {"7k/8/6Q1/8/8/8/8/K7 b - - 0 1", 0},        // stalemate
      {"k7/2K5/1B6/8/8/8/8/8 b - - 0 1", 0},       // stalemate, too little material
  };
  for (const auto &c : cases) {
    board b = position(c.fen);
    EXPECT_EQ(has_legal_move(&b), c.has_move) << c.fen;
  }
}

// The engine's move on a position where the search has one best answer.
TEST_F(GameTest, EngineMateInProtocolModeKeepsTheGameGoing) {
  mode = XBOARD_MODE;
  board b = position("r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1");
  set_book_game_start(&b);
  int game_started = 1;
  int use_book = 1;
  log_watch info("log.info");
  log_watch result("log.result");
  testing::internal::CaptureStdout();
  computer_make_move(&b, &game_started, 40, &use_book);
  std::string out = testing::internal::GetCapturedStdout();
  const std::string tail = "move a8a1\n0-1 {Black mates}\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_EQ(game_started, 1);
  EXPECT_EQ(use_book, 0) << "the book has nothing for a game set up elsewhere";
  EXPECT_EQ(b.move_number, 2);
  EXPECT_EQ(historik[1].to_square, square[56]);
  EXPECT_EQ(b.color_to_move, WHITE);
  EXPECT_NE(info.added().find("engine's move: move a8a1\noutput sent = 0-1 {Black mates}\n"),
            std::string::npos);
  EXPECT_EQ(result.added(), "Korvalis won.\n");
}

TEST_F(GameTest, EngineMateAtTheConsoleEndsTheGame) {
  board b = position("r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1");
  int game_started = 1;
  int use_book = 0;
  log_watch info("log.info");
  testing::internal::CaptureStdout();
  computer_make_move(&b, &game_started, 40, &use_book);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(game_started, 0);
  // The diagram, the clocks, then the result.
  size_t clocks = out.rfind("White: ");
  ASSERT_NE(clocks, std::string::npos);
  EXPECT_EQ(out.substr(out.find('\n', clocks) + 1), "0-1 {Black mates}\n");
  EXPECT_NE(out.find("    A   B   C   D   E   F   G   H\nWhite: "), std::string::npos);
  EXPECT_EQ(info.added().find("output sent"), std::string::npos);
}

TEST_F(GameTest, EngineMoveRequestWithoutALegalMoveAnswersWithTheResult) {
  struct no_move_case {
    int mode;
    const char *fen, *output;
  } cases[] = {
      {XBOARD_MODE, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "1-0 {White mates}\n"},
      {CONSOLE_MODE, "7k/8/6Q1/8/8/8/8/K7 b - - 0 1", "1/2-1/2 {Stalemate}\n"},
      {XBOARD_MODE, "k7/2K5/1B6/8/8/8/8/8 b - - 0 1", "1/2-1/2 {Stalemate}\n"},
  };
  for (const auto &c : cases) {
    mode = c.mode;
    game_end_announced = 0;
    board b = position(c.fen);
    board before = b;
    int game_started = 1;
    int use_book = 0;
    log_watch result("log.result");
    testing::internal::CaptureStdout();
    computer_make_move(&b, &game_started, 40, &use_book);
    // A second request in the same game has nothing more to say.
    computer_make_move(&b, &game_started, 40, &use_book);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.fen;
    EXPECT_EQ(b.hash_key, before.hash_key);
    EXPECT_EQ(b.move_number, before.move_number);
    EXPECT_EQ(game_started, c.mode == CONSOLE_MODE ? 0 : 1);
    EXPECT_EQ(result.added(), "") << "the game's result was logged when it ended";
  }
}

// A game's end is announced and logged once, whatever is played after it.
TEST_F(GameTest, AGameEndIsAnnouncedAndLoggedOnce) {
  struct once_case {
    int mode;
    const char *fen, *ending;  // the ending move is the engine's when null
    const char *after[2];      // opponent moves after the end
    const char *announced;
  } cases[] = {
      // The opponent captures the last black piece, then both kings walk.
      {XBOARD_MODE, "7k/8/8/8/8/8/1r6/K7 w - - 0 1", "a1b2", {"h8g8", "b2c2"},
       "1/2-1/2 {Insufficient material}\n"},
      // The engine's only move takes the rook; the game stays on for the
      // engine in protocol mode, so the opponent's moves reach the game end
      // test again.
      {XBOARD_MODE, "7k/8/8/8/8/8/1r6/K7 w - - 0 1", nullptr, {"h8g8", "b2c2"},
       "1/2-1/2 {Insufficient material}\n"},
      // Fifty quiet half-moves have been played: every further one is a draw
      // by the rule too.
      {XBOARD_MODE, "7k/8/8/8/8/8/8/KQ6 w - - 99 80", "b1c1", {"h8g8", "c1d1"},
       "1/2-1/2 {50 move rule}\n"},
  };
  for (const auto &c : cases) {
    mode = c.mode;
    game_end_announced = 0;
    board b = position(c.fen);
    int game_started = 1;
    int use_book = 0;
    log_watch result("log.result");
    testing::internal::CaptureStdout();
    if (c.ending != nullptr)
      parsemove(c.ending, &b, &game_started);
    else
      computer_make_move(&b, &game_started, 3, &use_book);
    std::string first = testing::internal::GetCapturedStdout();
    ASSERT_GE(first.size(), std::strlen(c.announced)) << c.fen;
    EXPECT_EQ(first.substr(first.size() - std::strlen(c.announced)), c.announced) << c.fen;
    EXPECT_EQ(game_end_announced, 1);

    // Moves after the end are taken, and an engine move is still played on
    // request; none of them announces or logs the end again.
    testing::internal::CaptureStdout();
    for (const char *text : c.after) {
      int before = b.move_number;
      parsemove(text, &b, &game_started);
      EXPECT_EQ(b.move_number, before + 1) << text;
      EXPECT_EQ(game_started, 0) << "the game is over: the engine does not answer";
    }
    int before = b.move_number;
    game_started = 1;
    computer_make_move(&b, &game_started, 3, &use_book);
    EXPECT_EQ(b.move_number, before + 1);
    std::string later = testing::internal::GetCapturedStdout();
    EXPECT_EQ(later.find("1/2-1/2"), std::string::npos) << later;
    EXPECT_EQ(result.added(), c.announced) << c.fen;
  }
}

int abandon_at_once() { return INPUT_ABANDON; }

// A search abandoned by a command that came while thinking makes, prints and
// logs no move: the game stays as it was for the command to be handled.
TEST_F(GameTest, AbandonedSearchMakesNoMove) {
  mode = XBOARD_MODE;
  set_clock_limits(clock_limits{.own_time = 300000,
                                  .opp_time = 300000,
                                  .control = time_control{.kind = TC_SUDDEN_DEATH},
                                  .clock_mode = CLOCK_NORMAL});
  board b = position("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
  const board before = b;
  int game_started = 1;
  int use_book = 0;
  log_watch info("log.info");
  set_input_check(abandon_at_once);
  testing::internal::CaptureStdout();
  start_own_clock();
  computer_make_move(&b, &game_started, 40, &use_book);
  stop_own_clock();
  std::string out = testing::internal::GetCapturedStdout();
  set_input_check(nullptr);
  EXPECT_EQ(main_search.search_abandoned, 1);
  EXPECT_EQ(("\n" + out).find("\nmove "), std::string::npos) << out;
  EXPECT_EQ(out.find("Value = "), std::string::npos) << "no move was chosen";
  EXPECT_EQ(b.hash_key, before.hash_key);
  EXPECT_EQ(b.move_number, before.move_number);
  EXPECT_EQ(game_started, 1);
  EXPECT_EQ(info.added().find("engine's move"), std::string::npos);
  main_search.search_abandoned = 0;
}

}  // namespace
