// The log writers.
#include "log/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int open_log_file(const char *name) {
  // Only a regular file is a log: a FIFO would block the program until
  // someone reads it, a device may never take the line or never end. The
  // name is looked at before it is opened, since opening some devices does
  // something of itself; the open does not wait (a FIFO with no reader
  // fails at once) and what it opened is looked at again.
  struct stat st;
  if (stat(name, &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  const int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

void append_log(const char *name, const char *format, const char *text) {
  const int fd = open_log_file(name);
  FILE *f = fd >= 0 ? fdopen(fd, "a") : nullptr;
  if (f == nullptr) {
    if (fd >= 0) close(fd);
    std::fprintf(stderr, "Could not open %s\n", name);
    return;
  }
  // A full disk shows at the write or, with the line still in the stream's
  // buffer, only at the close; either way the line is lost.
  bool written = std::fprintf(f, format, text) >= 0;
  if (std::fclose(f) != 0) written = false;
  if (!written) std::fprintf(stderr, "Could not write %s\n", name);
}

bool append_log_whole(const char *name, const std::string &text, std::string *error) {
  const int fd = open_log_file(name);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  // Another writer holding the lock finishes its text first.
  int locked;
  do {
    locked = flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  const off_t start = lseek(fd, 0, SEEK_END);
  size_t done = 0;
  int failure = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // A text that did not fit is taken back whole: no piece of it stays
  // (should the file not shrink, the write's failure is still the one told).
  if (failure != 0 && start >= 0) {
    const int shrunk = ftruncate(fd, start);
    static_cast<void>(shrunk);
  }
  if (close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0) return true;
  *error = std::strerror(failure);
  return false;
}

std::string shown_text(const std::string &text) {
  if (text.size() <= SHOWN_TEXT_LENGTH) return text;
  return text.substr(0, SHOWN_TEXT_LENGTH) + "...";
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
