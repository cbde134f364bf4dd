// The log files and the program's mode: the lowest service, which every
// subsystem may use. Each log line is appended by opening, writing and
// closing the file, so it is on disk when the call returns and the logs grow
// across runs.
#pragma once

#include <string>

constexpr int CONSOLE_MODE = 0;
constexpr int XBOARD_MODE = 1;
constexpr int UCI_MODE = 2;

// CONSOLE_MODE until "xboard" switches the command loop to protocol mode or
// "uci" to UCI mode; some messages read differently under a GUI, and in UCI
// mode the search's reports stay off standard output. Set by the command
// loop.
extern int mode;

// How much of a received text is echoed or logged where the wording is the
// engine's own (UCI, the opponent's details, a suite record longer than a
// line of the runner): a line of any length is read, but no client or file
// fills the screen or the disk with it.
constexpr size_t SHOWN_TEXT_LENGTH = 200;
// The text itself, or its first SHOWN_TEXT_LENGTH characters and "...".
std::string shown_text(const std::string &text);

// The path of the log file name: name itself, in the working directory,
// unless that is one of the system's folders (/, /usr, /etc and the like),
// where a program's files do not belong; then name in the user's state
// folder ($XDG_STATE_HOME/korvalis, by default ~/.local/state/korvalis;
// %LOCALAPPDATA%\korvalis on Windows, for the Windows and Program Files
// folders), created as needed; "" when that folder cannot be had, and the
// log is then not written. Decided once, at the first log.
std::string log_path(const char *name);
// Decides the logs' folder afresh at the next log (after a change of the
// working directory).
void forget_log_folder();

// Appends text and a line end to "log.info".
void infolog(const char *text);
// Appends text as it is to "log.testsuite".
void testsuitelog(const char *text);
// Appends text, formatted by format (one "%s"), to the log file name; a file
// that cannot be opened, or a line that cannot be written, is reported on
// standard error and the line dropped.
void append_log(const char *name, const char *format, const char *text);
// Opens the log file name (at log_path) for appending and returns its
// descriptor: an existing regular file, or a new one. -1, with errno set,
// for anything else (a directory, a FIFO, a device) and for a file that
// cannot be opened.
int open_log_file(const char *name);
// Appends text to the log file name in one piece: under an exclusive lock
// (flock; LockFileEx on Windows), so that writers taking it never
// interleave, and taken back whole when it cannot all be written. false, with the system's
// error text in *error, when nothing was appended.
bool append_log_whole(const char *name, const std::string &text, std::string *error);

// True once a write of standard output has failed (a full disk, or a pipe
// whose reader has gone while the broken-pipe signal is ignored, as chess
// interfaces leave it): nothing written from then on reaches anyone.
bool standard_output_failed();
// What a command printed must have reached standard output: closes it and
// returns status, or, when a write failed (a full disk, a closed pipe),
// says so on standard error as "PROGRAM: cannot write standard output"
// and turns success into status 1.
int close_standard_output(const char *program, int status);
