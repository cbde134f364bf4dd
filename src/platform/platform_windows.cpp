// The platform layer on Windows (built with mingw-w64).
#include "platform/platform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

void platform_start_program() {
  // The bytes the program writes and reads, not the text mode's "\r\n"
  // for "\n": the output is the same on every system, and interfaces on
  // Windows read lines that end in "\n" as well.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

namespace {

HANDLE input_handle() { return GetStdHandle(STD_INPUT_HANDLE); }

// How standard input is watched. A file is always ready. A pipe, as
// interfaces start engines with, is looked into with PeekNamedPipe. A
// console, and a pipe that cannot be looked into (wine's pipes of the host
// system), is read by a thread of its own, since nothing else tells whether
// input waits there without taking it: the thread reads what comes and
// keeps it until the program takes it.
enum input_kind { INPUT_FILE, INPUT_PIPE, INPUT_THREAD };

struct input_reader {
  std::mutex lock;
  std::condition_variable arrived;
  std::string bytes;
  bool ended = false;
};

// Never destroyed: the thread may still wait in its read while the program
// ends.
input_reader &reader = *new input_reader;

void read_ahead() {
  char chunk[4096];
  for (;;) {
    DWORD got = 0;
    const BOOL ok = ReadFile(input_handle(), chunk, sizeof chunk, &got, nullptr);
    std::lock_guard<std::mutex> hold(reader.lock);
    if (!ok || got == 0) {
      reader.ended = true;
      reader.arrived.notify_all();
      return;
    }
    reader.bytes.append(chunk, got);
    reader.arrived.notify_all();
  }
}

input_kind choose_input_kind() {
  const HANDLE in = input_handle();
  switch (GetFileType(in)) {
    case FILE_TYPE_DISK:
      return INPUT_FILE;
    case FILE_TYPE_PIPE: {
      DWORD waiting = 0;
      if (PeekNamedPipe(in, nullptr, 0, nullptr, &waiting, nullptr) || GetLastError() == ERROR_BROKEN_PIPE)
        return INPUT_PIPE;
      break;
    }
    case FILE_TYPE_UNKNOWN:
      // No standard input at all: reads end at once.
      if (in == nullptr || in == INVALID_HANDLE_VALUE) return INPUT_FILE;
      break;
    default:
      break;
  }
  std::thread(read_ahead).detach();
  return INPUT_THREAD;
}

input_kind watched_input() {
  static const input_kind kind = choose_input_kind();
  return kind;
}

}  // namespace

bool platform_input_is_file() { return GetFileType(input_handle()) == FILE_TYPE_DISK; }

bool platform_input_ready() {
  switch (watched_input()) {
    case INPUT_PIPE: {
      DWORD waiting = 0;
      // A pipe whose writer has gone fails the look: its end is waiting.
      if (!PeekNamedPipe(input_handle(), nullptr, 0, nullptr, &waiting, nullptr)) return true;
      return waiting > 0;
    }
    case INPUT_THREAD: {
      std::lock_guard<std::mutex> hold(reader.lock);
      return !reader.bytes.empty() || reader.ended;
    }
    default:
      return true;
  }
}

long platform_read_input(char *buf, size_t size) {
  if (size == 0) return 0;
  if (watched_input() == INPUT_THREAD) {
    std::unique_lock<std::mutex> hold(reader.lock);
    reader.arrived.wait(hold, [] { return !reader.bytes.empty() || reader.ended; });
    if (reader.bytes.empty()) return 0;
    const size_t n = std::min(size, reader.bytes.size());
    std::memcpy(buf, reader.bytes.data(), n);
    reader.bytes.erase(0, n);
    return static_cast<long>(n);
  }
  DWORD got = 0;
  const DWORD want = size > 65536 ? 65536 : static_cast<DWORD>(size);
  if (ReadFile(input_handle(), buf, want, &got, nullptr)) return static_cast<long>(got);
  // The writer of a pipe has closed its end.
  const DWORD error = GetLastError();
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  return -1;
}

int platform_processors() {
  DWORD_PTR process, system;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return __builtin_popcountll(process);
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

bool platform_wall_clock_us(int64_t *us) {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  // 100 ns steps since 1601-01-01.
  const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr uint64_t TICKS_TO_1970 = 116444736000000000ULL;
  if (ticks < TICKS_TO_1970) return false;
  *us = static_cast<int64_t>((ticks - TICKS_TO_1970) / 10);
  return true;
}

static BOOL WINAPI pass_over_interrupt(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

void platform_ignore_interrupts() { SetConsoleCtrlHandler(pass_over_interrupt, TRUE); }

namespace {

// Large pages need the right to lock pages in memory, which the system's
// policy grants to some accounts only; it is switched on for the process
// once, when the first block asks for large pages.
bool large_pages_allowed() {
  static const bool allowed = [] {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES p{};
    p.PrivilegeCount = 1;
    p.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool ok = LookupPrivilegeValueA(nullptr, "SeLockMemoryPrivilege", &p.Privileges[0].Luid) &&
              AdjustTokenPrivileges(token, FALSE, &p, 0, nullptr, nullptr) && GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
    return ok && GetLargePageMinimum() != 0 && PLATFORM_LARGE_PAGE % GetLargePageMinimum() == 0;
  }();
  return allowed;
}

}  // namespace

void *platform_map_block(size_t bytes, bool large, platform_block *b) {
  *b = platform_block{};
  if (bytes == 0) return nullptr;
  // Large pages are handed over (and zeroed) whole at once and cannot back
  // part of a block, so only a block of whole 2 MB ranges gets them.
  if (large && bytes % PLATFORM_LARGE_PAGE == 0 && large_pages_allowed()) {
    void *base = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE);
    if (base != nullptr && reinterpret_cast<uintptr_t>(base) % PLATFORM_LARGE_PAGE == 0) {
      *b = platform_block{base, bytes, base, bytes, true};
      return base;
    }
    if (base != nullptr) VirtualFree(base, 0, MEM_RELEASE);
  }
  const size_t length = bytes + PLATFORM_LARGE_PAGE;
  if (length < bytes) return nullptr;
  // Committed memory reads as zero and is handed over page by page as it
  // is first touched.
  void *base = VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (base == nullptr) return nullptr;
  b->base = base;
  b->length = length;
  b->start = reinterpret_cast<void *>((reinterpret_cast<uintptr_t>(base) + PLATFORM_LARGE_PAGE - 1) &
                                      ~(PLATFORM_LARGE_PAGE - 1));
  b->bytes = bytes;
  b->large = false;
  return b->start;
}

void platform_unmap_block(platform_block *b) {
  if (b->base != nullptr) VirtualFree(b->base, 0, MEM_RELEASE);
  *b = platform_block{};
}

size_t platform_page_size() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize > 0 ? info.dwPageSize : 4096;
}

// Windows cannot tell which pages of a block have been touched (a page out
// of the working set may still hold data).
bool platform_pages_touched(const platform_block &, unsigned char *) { return false; }

void platform_hand_over(const platform_block &b, size_t offset, size_t bytes) {
  if (b.large || offset >= b.bytes) return;  // large pages are there already
  if (bytes > b.bytes - offset) bytes = b.bytes - offset;
  const size_t page = platform_page_size();
  char *from = static_cast<char *>(b.start) + (offset & ~(page - 1));
  const size_t length = ((offset + bytes + page - 1) & ~(page - 1)) - (offset & ~(page - 1));
  // Each page touched with a write that changes nothing (an atomic add of
  // 0, so that a thread storing there meanwhile loses nothing).
  for (size_t at = 0; at < length; at += page)
    __atomic_fetch_add(reinterpret_cast<unsigned char *>(from + at), 0, __ATOMIC_RELAXED);
}

namespace {

void set_errno_from(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      errno = EACCES;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      errno = EINVAL;
      break;
    default:
      errno = EIO;
  }
}

void stamp_of(const BY_HANDLE_FILE_INFORMATION &info, platform_file_stamp *stamp) {
  stamp->device = info.dwVolumeSerialNumber;
  stamp->file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp->size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  const uint64_t ticks =
      (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  stamp->modified_ns = static_cast<int64_t>(ticks * 100);
}

// Whether what the handle opened is a regular file (a disk file that is no
// folder), with its stamp.
bool regular_handle(HANDLE h, platform_file_stamp *stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return false;
  if (stamp != nullptr) stamp_of(info, stamp);
  return true;
}

// Opens name for access when it is a regular file or, with creation
// OPEN_ALWAYS, does not exist yet; a C library descriptor with flags.
int open_regular(const char *name, DWORD access, DWORD creation, int flags, platform_file_stamp *stamp) {
  const DWORD attributes = GetFileAttributesA(name);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
    return -1;
  }
  const HANDLE h = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    set_errno_from(GetLastError());
    return -1;
  }
  if (!regular_handle(h, stamp)) {
    CloseHandle(h);
    errno = EINVAL;
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    errno = EMFILE;
  }
  return fd;
}

}  // namespace

int platform_open_append(const char *name) {
  return open_regular(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, _O_APPEND | _O_WRONLY, nullptr);
}

int platform_open_read(const char *name, platform_file_stamp *stamp) {
  return open_regular(name, GENERIC_READ, OPEN_EXISTING, _O_RDONLY, stamp);
}

bool platform_regular_file(const char *name, platform_file_stamp *stamp) {
  const DWORD attributes = GetFileAttributesA(name);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  // Asking for no access only looks at the file.
  const HANDLE h = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool regular = regular_handle(h, stamp);
  CloseHandle(h);
  return regular;
}

std::FILE *platform_append_stream(int fd) { return _fdopen(fd, "ab"); }

long platform_read(int fd, char *buf, size_t size) {
  const unsigned want = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
  return _read(fd, buf, want);
}

long platform_write(int fd, const char *buf, size_t size) {
  const unsigned want = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
  return _write(fd, buf, want);
}

int64_t platform_seek_end(int fd) { return _lseeki64(fd, 0, SEEK_END); }

bool platform_truncate(int fd, int64_t length) { return _chsize_s(fd, length) == 0; }

bool platform_lock_exclusive(int fd) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED whole{};
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
}

int platform_close(int fd) { return _close(fd); }

std::string platform_program_path() {
  char path[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return "";
  return std::string(path, n);
}

namespace {

// path in a form to compare: lower case, backslashes, no separator at the
// end.
std::string folded(std::string path) {
  for (char &c : path) {
    if (c == '/') c = '\\';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

bool under(const std::string &path, const char *folder) {
  if (folder == nullptr || folder[0] == '\0') return false;
  const std::string f = folded(folder);
  return path.compare(0, f.size(), f) == 0 && (path.size() == f.size() || path[f.size()] == '\\');
}

}  // namespace

bool platform_in_system_folder() {
  char here[MAX_PATH * 4];
  const DWORD n = GetCurrentDirectoryA(sizeof here, here);
  if (n == 0 || n >= sizeof here) return false;
  const std::string path = folded(std::string(here, n));
  char windows[MAX_PATH];
  const UINT w = GetWindowsDirectoryA(windows, sizeof windows);
  if (w > 0 && w < sizeof windows && under(path, windows)) return true;
  return under(path, std::getenv("ProgramFiles")) || under(path, std::getenv("ProgramFiles(x86)")) ||
         under(path, std::getenv("ProgramW6432"));
}

std::string platform_state_folder() {
  const char *local = std::getenv("LOCALAPPDATA");
  if (local == nullptr || local[0] == '\0') return "";
  const std::filesystem::path folder = std::filesystem::path(local) / "korvalis";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error)) return "";
  return folder.string();
}
