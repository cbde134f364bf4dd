// The command loop: one line at a time from standard input, dispatched over
// the console commands (console.cpp), over the engine-protocol commands
// (protocol.cpp) once "xboard" has switched protocol mode on, or over the
// UCI commands (uci.cpp) once "uci" has switched UCI mode on.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/driver.h"
#include "driver/input.h"
#include "driver/loop.h"
#include "eval/eval.h"
#include "hash/hash.h"
#include "log/log.h"
#include "notation/book.h"
#include "search/search.h"
#include "time/timectrl.h"

int mode = CONSOLE_MODE;
int white = HUMAN;
int black = ENGINE;

bool exact(const std::string &line, const char *word) { return line == word; }

bool prefix(const std::string &line, const char *word) {
  return line.compare(0, std::strlen(word), word) == 0;
}

const char *argument(const std::string &line, size_t from) {
  return line.size() >= from ? line.c_str() + from : "";
}

const char *read_number(const char *p, long long *value) {
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return nullptr;
  long long v = 0;
  constexpr long long LIMIT = 1000000000000000000LL;
  for (; *p >= '0' && *p <= '9'; p++) v = v <= LIMIT / 10 ? v * 10 + (*p - '0') : LIMIT;
  if (v > LIMIT) v = LIMIT;
  *value = negative ? -v : v;
  return p;
}

long long clamp(long long v, long long low, long long high) {
  return v < low ? low : (v > high ? high : v);
}

std::string read_word(const char **p) {
  const char *s = *p;
  while (*s == ' ' || *s == '\t') s++;
  const char *e = s;
  while (*e != '\0' && *e != ' ' && *e != '\t') e++;
  *p = e;
  return std::string(s, e);
}

bool set_position(loop_state &s, const char *fen) {
  // A refused FEN leaves the game as it was, its book flag and its end
  // included.
  if (!try_set_fen_board(&s.position, fen)) return false;
  s.history_start = s.position.move_number;
  set_book_game_start(&s.position);
  game_end_announced = 0;
  // A new game: the draw answer and the repetition claim must not judge it
  // by the last search of the old one.
  reset_root_evaluation();
  start_game_line(&s.position);
  return true;
}

void start_new_game(loop_state &s) {
  set_position(s, START_POSITION);
  s.game_started = 1;
  s.game_end_at = -1;
  white = HUMAN;
  black = ENGINE;
  s.use_book = 1;
  stop_own_clock();
  stop_opp_clock();
  set_clock_limits(clock_limits{.own_time = 300000, .opp_time = 300000});
  s.max_depth = 40;
}

void engine_answers(loop_state &s) {
  stop_opp_clock();
  start_own_clock();
  computer_make_move(&s.position, &s.game_started, s.max_depth, &s.use_book);
  stop_own_clock();
  start_opp_clock();
}

void parse() {
  // Loop set-up.
  hlistsize = 100;
  historik = static_cast<move *>(std::calloc(static_cast<size_t>(hlistsize) + 1, sizeof(move)));
  if (historik == nullptr) {
    std::perror("Could not allocate the game history");
    std::exit(1);
  }
  loop_state s;
  s.position = board{};
  set_fen_board(&s.position, START_POSITION);
  s.history_start = s.position.move_number;
  set_book_game_start(&s.position);
  reset_input();
  if (mode == XBOARD_MODE) set_input_check(protocol_input_check);
  start_game_line(&s.position);

  std::string line;
  // A session whose standard output fails ends: nobody reads its replies
  // any more, in any mode.
  while (!s.done && !standard_output_failed()) {
    if (mode == CONSOLE_MODE) std::fputc('>', stderr);
    // The end of input ends the program as "quit" does.
    if (!next_input_line(line)) break;
    if (mode == XBOARD_MODE)
      protocol_command(s, line);
    else if (mode == UCI_MODE)
      uci_command(s, line);
    else
      console_command(s, line);
  }

  // Clean-up.
  s.game_started = 0;
  set_input_check(nullptr);
  free_hashtables();
  std::free(historik);
  historik = nullptr;
}
