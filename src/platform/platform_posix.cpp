// The platform layer on POSIX systems (Linux and others).
#include "platform/platform.h"

#ifdef __linux__
#include <sched.h>
#endif
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

void platform_start_program() {}

// Standard input. The browser page's worker has its own: the page's queue
// of commands (web/engine/platform_input_web.cpp).
#ifndef KORVALIS_WEB_WORKER
bool platform_input_is_file() {
  struct stat st;
  return fstat(0, &st) == 0 && S_ISREG(st.st_mode);
}

#ifndef __EMSCRIPTEN__
bool platform_input_ready() {
  pollfd p{0, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

long platform_read_input(char *buf, size_t size) {
  for (;;) {
    const ssize_t got = read(0, buf, size);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) return -1;
  }
}
#else
// node has no poll of standard input: its bytes that have arrived are read
// through a second, non-blocking open of it (the same pipe or terminal),
// and kept until the next read, while the waiting reads stay on descriptor
// 0. The bytes read; 0 when none have arrived (always, where no such open
// can be had: input is then read between searches only); -1 at the end of
// input or on an error.
EM_JS(int, read_arrived_input, (char *buffer, int size), {
  const fs = require('fs');
  if (Module.arrivedInput === undefined) {
    try {
      Module.arrivedInput = fs.openSync('/dev/stdin', fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
    } catch (e) {
      Module.arrivedInput = null;
    }
  }
  if (Module.arrivedInput === null) return 0;
  try {
    const got = fs.readSync(Module.arrivedInput, HEAPU8, buffer, size, null);
    return got > 0 ? got : -1;
  } catch (e) {
    return e.code === 'EAGAIN' ? 0 : -1;
  }
});

namespace {

// What the look at standard input read, and whether it met the end.
std::string arrived;
bool arrived_end = false;

}  // namespace

bool platform_input_ready() {
  if (!arrived.empty() || arrived_end) return true;
  char chunk[4096];
  const int got = read_arrived_input(chunk, sizeof chunk);
  if (got > 0) arrived.append(chunk, static_cast<size_t>(got));
  if (got < 0) arrived_end = true;
  return got != 0;
}

long platform_read_input(char *buf, size_t size) {
  if (!arrived.empty()) {
    const size_t n = std::min(size, arrived.size());
    std::memcpy(buf, arrived.data(), n);
    arrived.erase(0, n);
    return static_cast<long>(n);
  }
  if (arrived_end) return 0;
  for (;;) {
    const ssize_t got = read(0, buf, size);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) return -1;
  }
}
#endif
#endif  // KORVALIS_WEB_WORKER

int platform_processors() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

bool platform_wall_clock_us(int64_t *us) {
  timeval tv;
  if (gettimeofday(&tv, nullptr) != 0) return false;
  *us = static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
  return true;
}

void platform_ignore_interrupts() { std::signal(SIGINT, SIG_IGN); }

// Without advice Linux may give large mappings huge pages unasked, also to
// a table's last, partly used 2 MB; each range is told which it is to have.
static void advise_pages(void *start, size_t bytes, bool huge) {
#if defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)
  if (bytes > 0) madvise(start, bytes, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
#else
  static_cast<void>(start);
  static_cast<void>(bytes);
  static_cast<void>(huge);
#endif
}

void *platform_map_block(size_t bytes, bool large, platform_block *b) {
  *b = platform_block{};
  // Whole 2 MB ranges, and one more for the alignment.
  const size_t span = (bytes + PLATFORM_LARGE_PAGE - 1) & ~(PLATFORM_LARGE_PAGE - 1);
  const size_t length = span + PLATFORM_LARGE_PAGE;
  if (bytes == 0 || span < bytes) return nullptr;
  void *base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  b->base = base;
  b->length = length;
  b->start = reinterpret_cast<void *>((reinterpret_cast<uintptr_t>(base) + PLATFORM_LARGE_PAGE - 1) &
                                      ~(PLATFORM_LARGE_PAGE - 1));
  b->bytes = bytes;
  // Where the system gives no huge pages there is nothing to ask for.
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  b->large = large;
#else
  b->large = false;
#endif
  // Only whole 2 MB ranges get huge pages: the rest, and a block under
  // 2 MB, would otherwise take a whole huge page for the part it uses.
  const size_t whole = large ? bytes & ~(PLATFORM_LARGE_PAGE - 1) : 0;
  advise_pages(b->start, whole, true);
  advise_pages(static_cast<char *>(b->start) + whole, span - whole, false);
  return b->start;
}

void platform_unmap_block(platform_block *b) {
  if (b->base != nullptr) munmap(b->base, b->length);
  *b = platform_block{};
}

size_t platform_page_size() {
  const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<size_t>(size) : 4096;
}

bool platform_pages_touched(const platform_block &b, unsigned char *in_use) {
#if defined(__linux__)
  const size_t page = platform_page_size();
  const size_t pages = (b.bytes + page - 1) / page;
  if (mincore(b.start, pages * page, in_use) != 0) return false;
  for (size_t i = 0; i < pages; i++) in_use[i] &= 1;
  return true;
#else
  static_cast<void>(b);
  static_cast<void>(in_use);
  return false;
#endif
}

void platform_hand_over(const platform_block &b, size_t offset, size_t bytes) {
  if (offset >= b.bytes) return;
  if (bytes > b.bytes - offset) bytes = b.bytes - offset;
  const size_t page = platform_page_size();
  char *from = static_cast<char *>(b.start) + (offset & ~(page - 1));
  const size_t length = ((offset + bytes + page - 1) & ~(page - 1)) - (offset & ~(page - 1));
#if defined(MADV_POPULATE_WRITE)
  // The system fills in the pages itself, changing nothing they hold.
  if (madvise(from, length, MADV_POPULATE_WRITE) == 0) return;
#endif
  // An older system: each page touched with a write that changes nothing
  // (an atomic add of 0, so that a thread storing there meanwhile loses
  // nothing).
  for (size_t at = 0; at < length; at += page)
    __atomic_fetch_add(reinterpret_cast<unsigned char *>(from + at), 0, __ATOMIC_RELAXED);
}

static void stamp_of(const struct stat &st, platform_file_stamp *stamp) {
  stamp->device = static_cast<uint64_t>(st.st_dev);
  stamp->file = static_cast<uint64_t>(st.st_ino);
  stamp->size = static_cast<int64_t>(st.st_size);
#if defined(__APPLE__)
  stamp->modified_ns = static_cast<int64_t>(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
#else
  stamp->modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
}

// Opens name with flags (which include O_NONBLOCK) when it is a regular
// file or, with O_CREAT, does not exist yet; the descriptor waits again.
static int open_regular(const char *name, int flags, platform_file_stamp *stamp) {
  struct stat st;
  if (stat(name, &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  const int fd = open(name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  const int now = fcntl(fd, F_GETFL);
  if (now >= 0) fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
  if (stamp != nullptr) stamp_of(st, stamp);
  return fd;
}

int platform_open_append(const char *name) { return open_regular(name, O_WRONLY | O_APPEND | O_CREAT, nullptr); }

int platform_open_read(const char *name, platform_file_stamp *stamp) { return open_regular(name, O_RDONLY, stamp); }

bool platform_regular_file(const char *name, platform_file_stamp *stamp) {
  struct stat st;
  if (stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp_of(st, stamp);
  return true;
}

std::FILE *platform_append_stream(int fd) { return fdopen(fd, "a"); }

long platform_read(int fd, char *buf, size_t size) {
  for (;;) {
    const ssize_t n = read(fd, buf, size);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

long platform_write(int fd, const char *buf, size_t size) {
  for (;;) {
    const ssize_t n = write(fd, buf, size);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

int64_t platform_seek_end(int fd) { return static_cast<int64_t>(lseek(fd, 0, SEEK_END)); }

bool platform_truncate(int fd, int64_t length) { return ftruncate(fd, static_cast<off_t>(length)) == 0; }

bool platform_lock_exclusive(int fd) {
  int locked;
  do {
    locked = flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  return locked == 0;
}

int platform_close(int fd) { return close(fd); }

std::string platform_program_path() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.string();
}


bool platform_in_system_folder() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return !error && platform_system_folder(here.lexically_normal().string());
}

std::string platform_state_folder() {
  const char *state = std::getenv("XDG_STATE_HOME");
  std::filesystem::path folder;
  // A relative value is to be ignored, as the XDG rules say.
  if (state != nullptr && state[0] == '/') {
    folder = state;
  } else {
    const char *home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return "";
    folder = std::filesystem::path(home) / ".local" / "state";
  }
  folder /= "korvalis";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error)) return "";
  return folder.string();
}
