// File helpers shared by the tests: whole-file reads and writes, and tests
// that write and read files in the working directory ("openings.bok", the
// logs) running in a directory of their own, so they can run side by side.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

inline std::string read_file(const char *name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const char *name, const std::string &text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
}

// While it lives, the working directory is a fresh directory named after
// the running test; the old one is restored afterwards.
class own_directory {
 public:
  own_directory() {
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    previous_ = std::filesystem::current_path();
    dir_ = previous_ / (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~own_directory() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  own_directory(const own_directory &) = delete;
  own_directory &operator=(const own_directory &) = delete;

 private:
  std::filesystem::path previous_, dir_;
};

// A test fixture whose tests each run in a directory of their own.
class in_own_directory : public testing::Test {
 protected:
  void SetUp() override { directory_ = std::make_unique<own_directory>(); }
  void TearDown() override { directory_.reset(); }

 private:
  std::unique_ptr<own_directory> directory_;
};
