// Standard input of the command loop, read straight from the system (no
// C library buffer): the loop waits for its lines, the checks made while
// thinking only look whether a whole line has arrived, and both take their
// lines from the same buffer, so nothing is read twice or lost.
#include "driver/input.h"

#include <deque>
#include <string>

#include "platform/platform.h"

namespace {

// Bytes read from standard input that no line has taken yet.
std::string pending;
// pending holds no line end before this index.
size_t scanned = 0;
// Set once a read has met the end of input (or failed).
bool input_ended = false;
// Lines read while thinking, to be handled after the move.
std::deque<std::string> queued;
// 1 when standard input is a regular file, 0 when not, -1 before the test.
int input_is_file = -1;

bool standard_input_is_file() {
  if (input_is_file < 0) input_is_file = platform_input_is_file() ? 1 : 0;
  return input_is_file == 1;
}

// Appends what standard input holds (waiting when nothing has arrived yet);
// false, with input_ended set, at the end of input or on a failed read.
bool fill() {
  char chunk[4096];
  const long got = platform_read_input(chunk, sizeof chunk);
  if (got > 0) {
    pending.append(chunk, static_cast<size_t>(got));
    return true;
  }
  input_ended = true;
  return false;
}

// The line end is "\n" or "\r\n" (interfaces on some systems send the
// latter): a "\r" just before the "\n" is not part of the line. Then, as a
// C string would, the line ends at its first NUL byte, for commands, moves
// and FENs alike.
void finish_line(std::string &line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
}

// Moves the first whole line of pending into line; false when pending holds
// no line end.
bool take_line(std::string &line) {
  const size_t end = pending.find('\n', scanned);
  if (end == std::string::npos) {
    scanned = pending.size();
    return false;
  }
  line.assign(pending, 0, end);
  pending.erase(0, end + 1);
  scanned = 0;
  finish_line(line);
  return true;
}

// At the end of input an unfinished last line counts as whole (a "\r" at
// its end begins the line end that never came).
bool take_last_line(std::string &line) {
  if (!input_ended || pending.empty()) return false;
  line.swap(pending);
  pending.clear();
  scanned = 0;
  finish_line(line);
  return true;
}

}  // namespace

void reset_input() {
  pending.clear();
  scanned = 0;
  input_ended = false;
  queued.clear();
  input_is_file = -1;
}

bool next_input_line(std::string &line) {
  if (!queued.empty()) {
    line.swap(queued.front());
    queued.pop_front();
    return true;
  }
  for (;;) {
    if (take_line(line)) return true;
    if (input_ended || !fill()) break;
  }
  return take_last_line(line);
}

bool waiting_input_line(std::string &line) {
  if (standard_input_is_file()) return false;
  if (take_line(line)) return true;
  // One read of what has arrived (bytes, the end of input or an error: the
  // read does not wait for any of them); a line that is not whole yet is
  // completed at a later check.
  if (!input_ended && platform_input_ready()) {
    fill();
    if (take_line(line)) return true;
  }
  return take_last_line(line);
}

void queue_input_line(const std::string &line) { queued.push_back(line); }

bool input_queue_holds(bool (*test)(const std::string &line)) {
  for (const std::string &line : queued)
    if (test(line)) return true;
  return false;
}

bool input_at_end() { return !standard_input_is_file() && input_ended && pending.empty(); }
