// The test-suite runner: an EPD file searched position by position, the
// verdicts and a summary written to "log.testsuite".
#pragma once

#include <string>

#include "board/board.h"

// Runs the EPD file named from the eleventh character of line.
void testsuite(board *b, const char *line, int depth);
// Thinking time per position of a test-suite run in ms (10 s); the
// developer tool's parallel runner sets it for shorter runs.
extern int testsuite_thinking_time;
// The summary that ends a run in "log.testsuite", its closing line included,
// as one text (the developer tool appends a run in one piece).
std::string testsuite_summary(int positions, int solved, int unsolved, int parse_errors);
// The runner's reading rules, shared with the tools that check a suite.
// A line read from a suite file (its line end included, when it had one)
// is a record when it holds more than five characters, a line end of CR LF
// counting as one; shorter ones are skipped without being counted.
bool suite_record_line(const std::string &line);
// Whether the file named is refused as a suite, like one that cannot be
// opened: a directory holds no records, and a device (/dev/urandom,
// /dev/zero) is never done. A FIFO or a pipe is read once to its end.
bool suite_file_refused(const std::string &name);
// Reads a "bm" or "am" operand in the position: SAN first, coordinate
// notation failing that, where a piece of the side to move must stand on
// the origin (the move itself may be illegal: it then matches no engine
// move). False when it names no move of the position.
bool read_suite_move(const std::string &operand, const board *b, move *m);
