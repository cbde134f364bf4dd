// Standard input of the command loop: one reader of standard input with
// its own buffer, shared by the loop's read, which waits for a line, and by
// the checks made while the engine thinks, which never wait; and the lines
// read while thinking that are handled after the move, in order. Only the
// driver includes this header.
#pragma once

#include <string>

// Starts reading standard input afresh: forgets buffered bytes, queued lines
// and an end of input already seen.
void reset_input();

// The command loop's next line: a queued line first, otherwise the next line
// of standard input, waiting until it is whole. A line ends at "\n" or
// "\r\n", or at the end of input; the line end is not part of the line,
// and neither is anything from a NUL byte on. false at the end of input
// when no line is left.
bool next_input_line(std::string &line);

// Without waiting: true, with the line, when a whole line has arrived on
// standard input (queued lines are not looked at). A regular file is a
// script read in order, never input arriving while the engine thinks, so on
// a file this is always false.
bool waiting_input_line(std::string &line);

// Keeps a line read while thinking for the command loop; queued lines come
// back from next_input_line in the order they were queued, before anything
// else is read.
void queue_input_line(const std::string &line);

// Whether a queued line (read while thinking and not yet handled) passes the
// test.
bool input_queue_holds(bool (*test)(const std::string &line));

// True once a read has met the end of standard input and every byte of it
// has gone into a line: the interface has closed its end, nothing more can
// come. Always false on a regular file, which is never read while thinking.
bool input_at_end();
