// The log writers: what a log may be (only a regular file, created when
// missing), and the one-piece append of a whole run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "log/log.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

class log_writers : public in_own_directory {};

// Writes one line to "log.info" and returns what standard error got; fails
// the test if the write has not come back within five seconds (it would be
// blocked in the open of a FIFO), unblocking it first.
std::string infolog_stderr(const char *line) {
  testing::internal::CaptureStderr();
  std::future<void> done = std::async(std::launch::async, [line] { infolog(line); });
  if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "infolog did not come back";
    const int reader = open("log.info", O_RDONLY | O_NONBLOCK);
    done.wait();
    if (reader >= 0) close(reader);
  }
  return testing::internal::GetCapturedStderr();
}

TEST_F(log_writers, a_regular_file_or_a_missing_one_takes_the_line) {
  EXPECT_EQ(infolog_stderr("first"), "");
  EXPECT_EQ(infolog_stderr("second"), "");
  EXPECT_EQ(read_file("log.info"), "first\nsecond\n");
  // A link to a regular file is that file.
  write_file("real.log", "old\n");
  fs::create_symlink("real.log", "log.result");
  append_log("log.result", "%s\n", "new");
  EXPECT_EQ(read_file("real.log"), "old\nnew\n");
}

TEST_F(log_writers, anything_but_a_regular_file_is_refused_and_the_program_goes_on) {
  struct named_case {
    const char *what;
    void (*make)();
  };
  const named_case cases[] = {
      {"a FIFO nobody reads", [] { ASSERT_EQ(mkfifo("log.info", 0644), 0); }},
      {"a directory", [] { fs::create_directory("log.info"); }},
      {"a character device", [] { fs::create_symlink("/dev/null", "log.info"); }},
  };
  for (const named_case &c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    EXPECT_EQ(infolog_stderr("lost"), "Could not open log.info\n");
    fs::remove("log.info");
  }
  // A FIFO that somebody reads is no log either: the reader gets nothing.
  ASSERT_EQ(mkfifo("log.info", 0644), 0);
  const int reader = open("log.info", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(infolog_stderr("lost"), "Could not open log.info\n");
  char c;
  EXPECT_LE(read(reader, &c, 1), 0);
  close(reader);
}

TEST_F(log_writers, a_whole_text_lands_after_what_the_log_holds) {
  write_file("log.testsuite", "before\n");
  std::string error;
  EXPECT_TRUE(append_log_whole("log.testsuite", "one\ntwo\n", &error));
  EXPECT_EQ(read_file("log.testsuite"), "before\none\ntwo\n");
  // No log yet: it is made.
  EXPECT_TRUE(append_log_whole("log.new", "x", &error));
  EXPECT_EQ(read_file("log.new"), "x");
  // A directory is refused with the system's reason.
  fs::create_directory("log.dir");
  EXPECT_FALSE(append_log_whole("log.dir", "x", &error));
  EXPECT_EQ(error, "Is a directory");
}

TEST_F(log_writers, a_text_that_does_not_fit_leaves_nothing_of_itself) {
  write_file("log.testsuite", std::string(1000, 'a'));
  // A child with a file size limit of 4 kB, which the text crosses: the write
  // stops part of the way, and that part must go again.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool appended = append_log_whole("log.testsuite", std::string(10000, 'b'), &error);
    _exit(!appended && error == "File too large" ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_file("log.testsuite"), std::string(1000, 'a'));
}

TEST_F(log_writers, a_writer_holding_the_lock_finishes_before_the_next_begins) {
  write_file("log.testsuite", "");
  const int holder = open_log_file("log.testsuite");
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  std::string error;
  std::future<bool> waiting = std::async(std::launch::async, [&error] {
    return append_log_whole("log.testsuite", "second\n", &error);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  ASSERT_EQ(write(holder, "first\n", 6), 6);
  close(holder);
  EXPECT_TRUE(waiting.get());
  EXPECT_EQ(read_file("log.testsuite"), "first\nsecond\n");
}

}  // namespace
