// The command loop run on scripted input, for the driver tests.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "hash/hash.h"
#include "log/log.h"
#include "notation/notation.h"
#include "search/search.h"

// Runs the loop over the script's lines until the end of input and returns
// what it printed. The loop releases the hash tables when it ends; they are
// set up again for the tests that follow, and the mode and the settings a
// protocol switches on are back as at start-up.
inline std::string run_loop(const std::string &script) {
  // One file per process: ctest runs the cases side by side in one directory.
  std::string name = "driver_script_" + std::to_string(getpid()) + ".txt";
  const char *path = name.c_str();
  FILE *f = std::fopen(path, "w");
  std::fputs(script.c_str(), f);
  std::fclose(f);
  EXPECT_NE(std::freopen(path, "r", stdin), nullptr);
  testing::internal::CaptureStdout();
  parse();
  std::string out = testing::internal::GetCapturedStdout();
  std::remove(path);
  mode = CONSOLE_MODE;
  std::signal(SIGINT, SIG_DFL);
  set_search_reporter(&text_reporter);
  move_errors_printed = 1;
  white = HUMAN;
  black = ENGINE;
  post = 0;
  testing::internal::CaptureStdout();
  init_hashtables();
  testing::internal::GetCapturedStdout();
  return out;
}
