// The log writers.
#include "log/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/platform.h"

namespace {

// Where the logs go, decided at the first log written: the working
// directory, or the state folder when the working directory is one of the
// system's own (an interface that starts the engine in its program folder,
// as PyChess does by default, would leave the logs among the system's
// files); nowhere when that folder cannot be had.
enum { LOGS_UNDECIDED, LOGS_HERE, LOGS_IN_STATE_FOLDER, LOGS_NOWHERE } logs_go = LOGS_UNDECIDED;
std::string state_folder;

}  // namespace

void forget_log_folder() { logs_go = LOGS_UNDECIDED; }

std::string log_path(const char *name) {
  if (logs_go == LOGS_UNDECIDED) {
    logs_go = LOGS_HERE;
    if (platform_in_system_folder()) {
      state_folder = platform_state_folder();
      logs_go = state_folder.empty() ? LOGS_NOWHERE : LOGS_IN_STATE_FOLDER;
    }
  }
  if (logs_go == LOGS_HERE) return name;
  if (logs_go == LOGS_NOWHERE) return "";
  return (std::filesystem::path(state_folder) / name).string();
}

// The name a message gives for the log file name.
static std::string told_name(const char *name) {
  const std::string path = log_path(name);
  return path.empty() ? name : path;
}

int open_log_file(const char *name) {
  const std::string path = log_path(name);
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  return platform_open_append(path.c_str());
}

void append_log(const char *name, const char *format, const char *text) {
  const int fd = open_log_file(name);
  FILE *f = fd >= 0 ? platform_append_stream(fd) : nullptr;
  if (f == nullptr) {
    if (fd >= 0) platform_close(fd);
    std::fprintf(stderr, "Could not open %s\n", told_name(name).c_str());
    return;
  }
  // A full disk shows at the write or, with the line still in the stream's
  // buffer, only at the close; either way the line is lost.
  bool written = std::fprintf(f, format, text) >= 0;
  if (std::fclose(f) != 0) written = false;
  if (!written) std::fprintf(stderr, "Could not write %s\n", told_name(name).c_str());
}

bool append_log_whole(const char *name, const std::string &text, std::string *error) {
  const int fd = open_log_file(name);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  // Another writer holding the lock finishes its text first.
  platform_lock_exclusive(fd);
  const int64_t start = platform_seek_end(fd);
  size_t done = 0;
  int failure = 0;
  while (done < text.size()) {
    const long n = platform_write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      failure = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // A text that did not fit is taken back whole: no piece of it stays
  // (should the file not shrink, the write's failure is still the one told).
  if (failure != 0 && start >= 0) platform_truncate(fd, start);
  if (platform_close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0) return true;
  *error = std::strerror(failure);
  return false;
}

std::string shown_text(const std::string &text) {
  if (text.size() <= SHOWN_TEXT_LENGTH) return text;
  std::string shown;
  shown.reserve(SHOWN_TEXT_LENGTH + 3);
  shown.append(text, 0, SHOWN_TEXT_LENGTH).append("...");
  return shown;
}

void infolog(const char *text) { append_log("log.info", "%s\n", text); }

void testsuitelog(const char *text) { append_log("log.testsuite", "%s", text); }

bool standard_output_failed() { return std::ferror(stdout) != 0; }

int close_standard_output(const char *program, int status) {
  bool failed = std::ferror(stdout) != 0;
  int error = 0;
  if (std::fclose(stdout) != 0) {
    failed = true;
    error = errno;
  }
  if (!failed) return status;
  if (error != 0)
    std::fprintf(stderr, "%s: cannot write standard output (%s)\n", program, std::strerror(error));
  else
    std::fprintf(stderr, "%s: cannot write standard output\n", program);
  return status == 0 ? 1 : status;
}
