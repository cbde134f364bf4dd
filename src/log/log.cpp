// The log writers.
#include "log/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/platform.h"

namespace {

// Where the logs go, decided at the first log written: "" for the working
// directory, or the state folder when the working directory is one of the
// system's own (an interface that starts the engine in its program folder,
// as PyChess does by default, would leave the logs among the system's
// files).
bool log_folder_known = false;
std::string log_folder;

}  // namespace

void forget_log_folder() { log_folder_known = false; }

std::string log_path(const char *name) {
  if (!log_folder_known) {
    log_folder = platform_in_system_folder() ? platform_state_folder() : std::string();
    log_folder_known = true;
  }
  if (log_folder.empty()) return name;
  return (std::filesystem::path(log_folder) / name).string();
}

int open_log_file(const char *name) { return platform_open_append(log_path(name).c_str()); }

void append_log(const char *name, const char *format, const char *text) {
  const int fd = open_log_file(name);
  FILE *f = fd >= 0 ? platform_append_stream(fd) : nullptr;
  if (f == nullptr) {
    if (fd >= 0) platform_close(fd);
    std::fprintf(stderr, "Could not open %s\n", log_path(name).c_str());
    return;
  }
  // A full disk shows at the write or, with the line still in the stream's
  // buffer, only at the close; either way the line is lost.
  bool written = std::fprintf(f, format, text) >= 0;
  if (std::fclose(f) != 0) written = false;
  if (!written) std::fprintf(stderr, "Could not write %s\n", log_path(name).c_str());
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
