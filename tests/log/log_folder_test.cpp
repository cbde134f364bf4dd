// Where the logs go: the working directory, or the user's state folder
// when the working directory is one of the system's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "log/log.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

// Sets (or, with nullopt, removes) an environment variable while it lives.
class environment_value {
 public:
  environment_value(const char *name, std::optional<std::string> value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~environment_value() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  environment_value(const environment_value &) = delete;
  environment_value &operator=(const environment_value &) = delete;

 private:
  const char *name_;
  std::optional<std::string> old_;
};

class log_folder : public in_own_directory {
 protected:
  void TearDown() override {
    forget_log_folder();
    in_own_directory::TearDown();
  }
};

TEST_F(log_folder, FromASystemFolderTheLogsGoToTheStateFolderCreatedAsNeeded) {
  const fs::path scratch = fs::current_path();
  const struct {
    const char *working;
    std::optional<std::string> state_home;  // XDG_STATE_HOME
    fs::path expected;                      // relative to the scratch directory
  } cases[] = {
      {"/usr", scratch / "state", "state/korvalis/log.info"},
      {"/", std::nullopt, "home/.local/state/korvalis/log.info"},
      {"/etc", "", "home/.local/state/korvalis/log.info"},
      // A relative XDG_STATE_HOME is no such folder.
      {"/var/lib", "state", "home/.local/state/korvalis/log.info"},
      {"/usr/share", scratch / "deeper/and/deeper", "deeper/and/deeper/korvalis/log.info"},
      // Anywhere else the logs stay where they were.
      {nullptr, scratch / "state", "log.info"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.working != nullptr ? c.working : "the scratch directory");
    environment_value home("HOME", (scratch / "home").string());
    environment_value state("XDG_STATE_HOME", c.state_home);
    const bool system_log_before = c.working != nullptr && fs::exists(fs::path(c.working) / "log.info");
    if (c.working != nullptr) fs::current_path(c.working);
    forget_log_folder();
    infolog("a line");
    fs::current_path(scratch);
    EXPECT_EQ(read_file((scratch / c.expected).c_str()), "a line\n");
    if (c.working != nullptr && !system_log_before) {
      EXPECT_FALSE(fs::exists(fs::path(c.working) / "log.info"));
      std::error_code ignored;
      fs::remove(fs::path(c.working) / "log.info", ignored);
    }
    fs::remove_all(scratch / "state");
    fs::remove_all(scratch / "home");
    fs::remove_all(scratch / "deeper");
    fs::remove(scratch / "log.info");
  }
}

TEST_F(log_folder, WithoutAStateFolderTheLogIsNotWrittenAndTheErrorNamesWhere) {
  const fs::path scratch = fs::current_path();
  environment_value home("HOME", std::nullopt);
  environment_value state("XDG_STATE_HOME", std::nullopt);
  fs::current_path("/usr");
  forget_log_folder();
  testing::internal::CaptureStderr();
  infolog("a line");
  const std::string said = testing::internal::GetCapturedStderr();
  fs::current_path(scratch);
  // No folder to write to: the working directory is not taken instead.
  EXPECT_FALSE(fs::exists("/usr/log.info"));
  EXPECT_EQ(said, "Could not open log.info\n");
}

}  // namespace
