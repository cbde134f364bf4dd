// The standard-input reader over a pipe and over a file put in the place of
// file descriptor 0: lines that arrive in pieces, the checks that never wait
// and the loop's read sharing one buffer, queued lines first, the end of
// input, and a file never read ahead while thinking.
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "driver/input.h"
#include "support/files.h"

namespace {

// Puts a pipe (or a file) in the place of standard input for one test.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_stdin = dup(0);
    ASSERT_GE(saved_stdin, 0);
  }
  void TearDown() override {
    if (writer >= 0) close(writer);
    dup2(saved_stdin, 0);
    close(saved_stdin);
    reset_input();
  }
  void use_pipe() {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    dup2(ends[0], 0);
    close(ends[0]);
    writer = ends[1];
    reset_input();
  }
  void send(const std::string &text) {
    ASSERT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void end_input() {
    close(writer);
    writer = -1;
  }
  // The next waiting line, or "<none>".
  static std::string waiting() {
    std::string line;
    return waiting_input_line(line) ? line : "<none>";
  }
  static std::string next() {
    std::string line;
    return next_input_line(line) ? line : "<end>";
  }
  int saved_stdin = -1;
  int writer = -1;
};

TEST_F(InputTest, WaitingLineIsOnlyAWholeLine) {
  use_pipe();
  EXPECT_EQ(waiting(), "<none>");
  send("pi");
  EXPECT_EQ(waiting(), "<none>");
  send("ng 1\nti");
  EXPECT_EQ(waiting(), "ping 1");
  EXPECT_EQ(waiting(), "<none>");
  send("me 5\n\nlevel 40 5 0\n");
  EXPECT_EQ(waiting(), "time 5");
  EXPECT_EQ(waiting(), "");
  // What the check left is the loop's next line: nothing is lost or doubled.
  EXPECT_EQ(next(), "level 40 5 0");
  // A line longer than one read is whole after a few checks.
  const std::string long_line(10000, 'x');
  send(long_line + "\nquit\n");
  std::string got = "<none>";
  for (int check = 0; check < 10 && got == "<none>"; check++) got = waiting();
  EXPECT_EQ(got, long_line);
  EXPECT_EQ(next(), "quit");
}

TEST_F(InputTest, QueuedLinesComeFirstInOrder) {
  use_pipe();
  send("force\nnew\n");
  std::string line;
  ASSERT_TRUE(waiting_input_line(line));
  queue_input_line("ping 1");
  queue_input_line(line);
  send("go\n");
  auto is_force = [](const std::string &l) { return l == "force"; };
  auto is_go = [](const std::string &l) { return l == "go"; };
  EXPECT_TRUE(input_queue_holds(is_force));
  EXPECT_FALSE(input_queue_holds(is_go)) << "only queued lines are looked at";
  EXPECT_EQ(next(), "ping 1");
  EXPECT_EQ(next(), "force");
  EXPECT_EQ(next(), "new");
  EXPECT_EQ(next(), "go");
  EXPECT_FALSE(input_queue_holds(is_force));
}

TEST_F(InputTest, EndOfInputCompletesTheLastLine) {
  use_pipe();
  send("e2e4\nquit");
  EXPECT_EQ(waiting(), "e2e4");
  EXPECT_EQ(waiting(), "<none>");
  end_input();
  EXPECT_EQ(waiting(), "quit");
  EXPECT_EQ(waiting(), "<none>");
  queue_input_line("ping 2");
  EXPECT_EQ(next(), "ping 2");
  EXPECT_EQ(next(), "<end>");
}

// A "\r" just before the line end belongs to it, in both reads; any other
// "\r" is part of the line. A line ends at its first NUL byte.
TEST_F(InputTest, LineEndsAndNulBytes) {
  use_pipe();
  using namespace std::string_literals;
  send("xboard\r\nprotover 2\r\n\r\nx\ry\r\na\r\r\n"s);
  EXPECT_EQ(waiting(), "xboard");
  EXPECT_EQ(next(), "protover 2");
  EXPECT_EQ(waiting(), "");
  EXPECT_EQ(next(), "x\ry");
  EXPECT_EQ(waiting(), "a\r");
  send("set\0junk\n\0quit\ne2e4\0\r\nquit\r"s);
  EXPECT_EQ(waiting(), "set");
  EXPECT_EQ(next(), "");
  EXPECT_EQ(waiting(), "e2e4");
  end_input();
  EXPECT_EQ(waiting(), "quit");
}

// A file is a script: all of it is there at once, and nothing of it is
// taken while thinking; the loop reads it in order.
TEST_F(InputTest, FileIsNeverReadWhileThinking) {
  own_directory directory;
  write_file("script.txt", "new\ngo\nforce\nquit");
  const int fd = open("script.txt", O_RDONLY);
  ASSERT_GE(fd, 0);
  dup2(fd, 0);
  close(fd);
  reset_input();
  EXPECT_EQ(waiting(), "<none>");
  EXPECT_EQ(next(), "new");
  EXPECT_EQ(waiting(), "<none>");
  EXPECT_EQ(next(), "go");
  EXPECT_EQ(next(), "force");
  EXPECT_EQ(next(), "quit");
  EXPECT_EQ(next(), "<end>");
}

}  // namespace
