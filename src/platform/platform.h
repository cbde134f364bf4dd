// What the program needs of the operating system, behind one interface with
// an implementation for POSIX systems (platform_posix.cpp) and one for
// Windows (platform_windows.cpp). It lies below every other subsystem (log
// included) and uses none of them; nothing else in src/ includes a system
// header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Called first in main: on Windows standard input, output and error become
// binary streams, so that the program writes "\n" where it writes it (no
// "\r\n" of the C library's text mode) and reads the bytes that came.
void platform_start_program();

// ---- Standard input, read without the C library's buffer.

// Whether standard input is a regular file (a script redirected from a
// file, as opposed to a pipe, a terminal or a console).
bool platform_input_is_file();
// Whether a read of standard input would return at once: bytes have come,
// or the end of input (or an error) is waiting.
bool platform_input_ready();
// Reads what standard input holds, at most size bytes, waiting until
// something comes: the count read, 0 at the end of input, -1 on an error.
long platform_read_input(char *buf, size_t size);

// ---- Processors and time, interrupts.

// Whether the program may start threads (a WebAssembly build has none
// unless it is built with them).
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool PLATFORM_HAS_THREADS = false;
#else
constexpr bool PLATFORM_HAS_THREADS = true;
#endif
// The processors this process may run on (at least 1).
int platform_processors();

// The wall clock: microseconds since 1970-01-01 00:00 UTC in *us; false
// when the system cannot tell.
bool platform_wall_clock_us(int64_t *us);

// From now on an interrupt from the terminal (Ctrl-C: SIGINT, or Windows'
// console control events Ctrl-C and Ctrl-Break) does not end the program:
// an interface that signals its engine means nothing by it.
void platform_ignore_interrupts();

// ---- Memory for the big tables.

// The size of a large page: 2 MB. A block of memory is aligned to it, and
// only its whole large pages may be backed by large pages.
constexpr size_t PLATFORM_LARGE_PAGE = size_t{2} << 20;

// A block of memory the system handed out.
struct platform_block {
  void *base = nullptr;   // what the system handed out (nullptr: nothing)
  size_t length = 0;      // its length
  void *start = nullptr;  // the block itself: base aligned to PLATFORM_LARGE_PAGE
  size_t bytes = 0;       // the bytes asked for
  bool large = false;     // large pages asked for, where the system has them
};

// A zero-filled block of bytes aligned to PLATFORM_LARGE_PAGE, in *b; with
// large set, each of its whole 2 MB ranges is to be backed by a large page
// where the system gives one (the part beyond the last whole one, and so a
// block under 2 MB, stays on small pages). Memory is handed over as it is
// first touched, or by platform_hand_over. nullptr when the system has no
// such block to give.
void *platform_map_block(size_t bytes, bool large, platform_block *b);
// Gives the block back; *b becomes empty.
void platform_unmap_block(platform_block *b);
// The size of the system's small pages.
size_t platform_page_size();
// Which small pages of the block's first bytes have been touched: in_use
// (one byte a page) gets 1 for each such page and 0 for the rest; false
// when the system cannot tell.
bool platform_pages_touched(const platform_block &b, unsigned char *in_use);
// Has the system hand over the memory of bytes from offset on (zeroed, as
// at a first touch) without changing what the block holds; may be called
// for different parts of one block on several threads at once.
void platform_hand_over(const platform_block &b, size_t offset, size_t bytes);

// ---- Files: the logs and the book.

// What tells a file from another one of the same name, or from itself
// changed.
struct platform_file_stamp {
  uint64_t device = 0;
  uint64_t file = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;  // the time of the last change
  bool operator==(const platform_file_stamp &) const = default;
};

// Opens the file name, existing or new, for appending and returns its
// descriptor. Only a regular file is opened: the name is looked at first,
// since opening some devices does something of itself; the open does not
// wait (a FIFO with no reader fails at once); and what it opened is looked
// at again. -1 with errno set: EISDIR for a directory, EINVAL for anything
// else that is no regular file, the system's error otherwise.
int platform_open_append(const char *name);
// Opens the regular file name for reading, under the same rule, and gives
// the stamp of what it opened; -1 with errno set otherwise.
int platform_open_read(const char *name, platform_file_stamp *stamp);
// The stamp of the file name when it is a regular file; false otherwise.
bool platform_regular_file(const char *name, platform_file_stamp *stamp);
// A stdio stream appending to the descriptor (in binary on Windows);
// nullptr on failure, the descriptor then still open.
std::FILE *platform_append_stream(int fd);
// Reads up to size bytes: the count, 0 at the end, -1 with errno set.
long platform_read(int fd, char *buf, size_t size);
// Writes up to size bytes: the count written, -1 with errno set.
long platform_write(int fd, const char *buf, size_t size);
// The file's length, -1 on failure; the descriptor is left at its end.
int64_t platform_seek_end(int fd);
// Cuts the file down to length bytes; false on failure.
bool platform_truncate(int fd, int64_t length);
// Waits until this process holds the exclusive lock of the whole file
// (flock; LockFileEx on Windows); the close gives it back.
bool platform_lock_exclusive(int fd);
// Closes the descriptor: 0, or -1 with errno set.
int platform_close(int fd);

// ---- Folders.

// The path of the running program, "" when the system cannot tell.
std::string platform_program_path();
// Whether the working directory is one of the system's own folders, where
// a program's files do not belong: on POSIX systems "/" and anything under
// /usr, /bin, /sbin, /lib, /etc, /opt or /var/lib; on Windows anything under
// the Windows folder or a Program Files folder.
bool platform_in_system_folder();
// Whether the absolute POSIX path is such a folder (the POSIX rule, on
// every system).
bool platform_system_folder(const std::string &path);
// The folder for a program's state (its logs): $XDG_STATE_HOME/korvalis,
// by default ~/.local/state/korvalis (%LOCALAPPDATA%\korvalis on Windows),
// created as needed. "" when there is none or it cannot be created.
std::string platform_state_folder();
