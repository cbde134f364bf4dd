// Tests that write and read files in the working directory ("openings.bok",
// the logs) run in a directory of their own, so they can run side by side.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class in_own_directory : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir =
        std::filesystem::current_path() / (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};
