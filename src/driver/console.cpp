// The console commands: a person at the terminal plays games, sets up
// positions, lets the engine move and runs test suites.
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/driver.h"
#include "driver/loop.h"
#include "hash/hash.h"
#include "log/log.h"
#include "notation/testsuite.h"
#include "platform/platform.h"
#include "search/search.h"
#include "time/timectrl.h"

namespace {

constexpr const char *PLAY_USAGE = "Command takes the form: play [-d depth] [-t time]";

// A whole game in ms for each side, no increment.
clock_limits whole_game_clocks(int ms) {
  return clock_limits{.own_time = ms, .opp_time = ms, .control = time_control{.kind = TC_SUDDEN_DEATH, .base = ms}};
}

void console_dumpa(const board *b) {
  uint64_t occupied = b->rotNW_pieces[WHITE] | b->rotNW_pieces[BLACK];
  for (int i = 0; i < 64; i++) {
    std::putchar((occupied & square[i]) ? '1' : '0');
    if (i % 8 == 7 && i < 63) std::putchar('\n');
  }
  std::printf("\n\n");
}

void console_start(loop_state &s) {
  // Step 1. A game already runs: nothing to do
  if (s.game_started == 1) return;
  // Step 2. Forget the repetition marks: the game starts here, so this position is its first occurrence.
  non_reversible_move();
  new_position_on_board(&s.position);
  start_game_line(&s.position);
  // Step 3. Five minutes each, no increment
  stop_own_clock();
  stop_opp_clock();
  set_clock_limits(whole_game_clocks(300000));
  // Step 4. The game runs and asks the book again
  s.game_started = 1;
  game_end_announced = 0;
  s.use_book = 1;
  s.history_start = s.position.move_number;
  // Step 5. The engine moves at once when it has the move
  int to_move = s.position.color_to_move;
  if ((white == ENGINE && to_move == WHITE) || (black == ENGINE && to_move == BLACK)) {
    start_own_clock();
    computer_make_move(&s.position, &s.game_started, s.max_depth, &s.use_book);
    stop_own_clock();
  }
  // Step 6. The opponent's clock runs
  start_opp_clock();
}

void console_play(loop_state &s, const std::string &line) {
  // Step 1. Remember the clock mode; the depth is the loop's unless "-d" gives one
  int saved_mode = get_clock_mode();
  int depth = s.max_depth;
  // Step 2. Too short for an option
  if (line.size() <= 4) {
    std::printf("%s\n", PLAY_USAGE);
    return;
  }
  // Step 3. Read "-d" (a depth on a long-game clock), else "-t" (seconds
  // a move), else print the usage; "-d" wins over "-t"
  const char *d = std::strstr(line.c_str(), "-d");
  const char *t = std::strstr(line.c_str(), "-t");
  long long value = 0;
  if (d != nullptr) {
    if (read_number(d + 2, &value) == nullptr) {
      std::printf("%s\n", PLAY_USAGE);
      return;
    }
    depth = static_cast<int>(clamp(value, MIN_DEPTH, MAX_DEPTH));
    set_clock_limits(whole_game_clocks(1000000));
  } else if (t != nullptr) {
    if (read_number(t + 2, &value) == nullptr) {
      std::printf("%s\n", PLAY_USAGE);
      return;
    }
    set_clock_limits(clock_limits{.clock_mode = CLOCK_FIXED_TIME,
                                    .fixed_thinking_time = static_cast<int>(clamp(value, 0, MAX_CLOCK_MS / 1000) * 1000)});
  } else {
    std::printf("%s\n", PLAY_USAGE);
    return;
  }
  // Step 4. Search with the thinking shown and without the book, then
  // restore the clock mode and the posting
  int saved_post = post;
  post = 1;
  int no_book = 0;
  start_own_clock();
  computer_make_move(&s.position, &s.game_started, depth, &no_book);
  stop_own_clock();
  set_clock_limits(clock_limits{.clock_mode = saved_mode});
  post = saved_post;
}

}  // namespace

void console_command(loop_state &s, const std::string &line) {
  if (exact(line, "xboard")) {
    mode = XBOARD_MODE;
    set_input_check(protocol_input_check);
    set_search_reporter(&text_reporter);
    std::printf("\n");
    platform_ignore_interrupts();
    infolog("xboard");
  } else if (exact(line, "uci")) {
    start_uci();
  } else if (exact(line, "hist")) {
    print_history(&s.position, s.history_start);
  } else if (exact(line, "quit")) {
    s.done = true;
  } else if (exact(line, "help") || exact(line, "?")) {
    showhelp();
  } else if (exact(line, "show")) {
    showboard(&s.position);
  } else if (exact(line, "enginewhite")) {
    white = ENGINE;
    black = HUMAN;
  } else if (prefix(line, "testsuite")) {
    testsuite(&s.position, line.c_str(), s.max_depth);
    s.history_start = s.position.move_number;
    game_end_announced = 0;
    start_game_line(&s.position);
  } else if (prefix(line, "setboard")) {
    set_position(s, argument(line, 9));
    showboard(&s.position);
  } else if (prefix(line, "play")) {
    console_play(s, line);
  } else if (exact(line, "humanwhite")) {
    white = HUMAN;
    black = ENGINE;
  } else if (exact(line, "dumpa")) {
    console_dumpa(&s.position);
  } else if (exact(line, "engineblack")) {
    black = ENGINE;
    white = HUMAN;
  } else if (exact(line, "humanblack")) {
    black = HUMAN;
    white = ENGINE;
    set_side_to_move(&s.position, BLACK);
  } else if (exact(line, "start")) {
    console_start(s);
  } else if (exact(line, "set")) {
    showsettings(&s.position, white, black, s.game_started);
  } else if (line.empty()) {
    // Nothing.
  } else if (parsemove(line.c_str(), &s.position, &s.game_started)) {
    engine_answers(s);
  }
}

