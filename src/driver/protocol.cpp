// The engine-protocol commands: a chess interface drives the engine with the
// xboard protocol, version 2.
#include <cstdio>
#include <string>

#include "driver/driver.h"
#include "driver/input.h"
#include "driver/loop.h"
#include "eval/eval.h"
#include "log/log.h"
#include "search/search.h"
#include "time/timectrl.h"

namespace {

// A clock value in centiseconds ("time", "otim") as milliseconds.
bool read_clock(const std::string &line, size_t skip, int *ms) {
  long long value = 0;
  if (read_number(argument(line, skip), &value) == nullptr) return false;
  *ms = static_cast<int>(clamp(clamp(value, -MAX_CLOCK_MS, MAX_CLOCK_MS) * 10, -MAX_CLOCK_MS, MAX_CLOCK_MS));
  return true;
}

// "level MPS BASE INC": BASE in minutes, or minutes:seconds.
void protocol_level(const std::string &line) {
  long long moves = 0, minutes = 0, seconds = 0, inc = 0;
  const char *p = read_number(argument(line, 5), &moves);
  if (p != nullptr) p = read_number(p, &minutes);
  if (p != nullptr && *p == ':') p = read_number(p + 1, &seconds);
  if (p != nullptr) p = read_number(p, &inc);
  if (p == nullptr) return;
  time_control control;
  control.moves_per_period = static_cast<int>(clamp(moves, 0, 100000));
  long long base_ms = clamp(minutes, 0, MAX_CLOCK_MS / 60000) * 60000 +
                      clamp(seconds, 0, MAX_CLOCK_MS / 1000) * 1000;
  control.base = static_cast<int>(clamp(base_ms, 0, MAX_CLOCK_MS));
  control.increment = static_cast<int>(clamp(inc, 0, MAX_CLOCK_MS / 1000) * 1000);
  if (control.moves_per_period >= 1)
    control.kind = TC_CONVENTIONAL;
  else if (control.increment <= 0)
    control.kind = TC_SUDDEN_DEATH;
  else
    control.kind = TC_INCREMENT;
  set_clock_limits(clock_limits{.control = control, .clock_mode = CLOCK_NORMAL});
  char text[40];
  std::snprintf(text, sizeof text, "timectrl = %d", control.kind);
  infolog(text);
}

void protocol_draw(const board *b) {
  int color = white != ENGINE ? BLACK : WHITE;
  if (eval(color, b) > draw_score()) {
    infolog("draw declined");
  } else {
    std::printf("offer draw\n");
    infolog("draw accepted");
  }
}

void protocol_go(loop_state &s) {
  // Step 1. The engine answers moves and asks the book again
  s.game_started = 1;
  s.game_end_at = -1;
  s.use_book = 1;
  // Step 2. The engine takes the side to move
  if (s.position.color_to_move == BLACK) {
    black = ENGINE;
    white = HUMAN;
  } else {
    white = ENGINE;
    black = HUMAN;
  }
  // Step 3. Black to move before any move of the game: the engine plays
  // Black and waits for White's first move.
  if (s.position.color_to_move == BLACK && s.position.move_number == 0 &&
      set_side_to_move(&s.position, WHITE)) {
    start_opp_clock();
    return;
  }
  // Step 4. The engine moves now
  start_own_clock();
  computer_make_move(&s.position, &s.game_started, s.max_depth, &s.use_book);
  stop_own_clock();
  start_opp_clock();
}

// The commands after which the move being thought about has no place in
// the game any more: the search stops, no move is made, and the command is
// handled next. Matched as the dispatcher below matches them.
bool abandons_search(const std::string &line) {
  return exact(line, "force") || exact(line, "new") || prefix(line, "result") || exact(line, "quit") ||
         exact(line, "undo") || exact(line, "remove") || prefix(line, "setboard");
}

// "undo" (plies 1) and "remove" (plies 2): the game goes back, silently;
// nothing happens when it has fewer moves since its set-up.
void protocol_take_back(loop_state &s, int plies) {
  if (!take_back(&s.position, plies)) return;
  // The move that ended the game is taken back: the engine plays on as it
  // did before that move.
  if (s.game_end_at > s.position.move_number) {
    s.game_started = 1;
    s.game_end_at = -1;
  }
}

}  // namespace

int protocol_input_check() {
  // Standard output fails: the interface is gone, and so is the game.
  if (standard_output_failed()) return INPUT_ABANDON;
  // A command read during an earlier search that waits behind the line that
  // started this one (a move sent while the engine thought) ends this one
  // too.
  if (input_queue_holds(abandons_search)) return INPUT_ABANDON;
  std::string line;
  while (waiting_input_line(line)) {
    // "?": move now. It is handled here, so it is logged here.
    if (exact(line, "?")) {
      infolog(line.c_str());
      return INPUT_MOVE_NOW;
    }
    // Everything else is handled after the search, in order.
    queue_input_line(line);
    if (abandons_search(line)) return INPUT_ABANDON;
  }
  return INPUT_NONE;
}

void protocol_command(loop_state &s, const std::string &line) {
  infolog(line.c_str());
  long long value = 0;
  if (exact(line, "new")) {
    start_new_game(s);
  } else if (exact(line, "random")) {
    // Ignored.
  } else if (exact(line, "force")) {
    s.game_started = 0;
    s.game_end_at = -1;
    stop_own_clock();
    stop_opp_clock();
  } else if (prefix(line, "level")) {
    protocol_level(line);
  } else if (exact(line, "protover 2")) {
    std::printf("feature ping=1 setboard=1 variants=\"normal\" analyze=0 myname=\"%s\" colors=1 done=1\n",
                "Korvalis");
  } else if (prefix(line, "accepted") || prefix(line, "rejected")) {
    // Ignored.
  } else if (prefix(line, "ping")) {
    if (read_number(argument(line, 4), &value) != nullptr) std::printf("pong %lld\n", value);
  } else if (exact(line, "computer")) {
    infolog("Opponent is a computer.");
  } else if (prefix(line, "name")) {
    const char *p = argument(line, 4);
    std::string name = read_word(&p);
    if (!name.empty()) infolog(("Opponent's name: " + shown_text(name)).c_str());
  } else if (prefix(line, "rating")) {
    const char *p = argument(line, 6);
    std::string own = read_word(&p);
    std::string opponent = read_word(&p);
    if (!own.empty()) infolog(("Own rating: " + shown_text(own)).c_str());
    if (!opponent.empty()) infolog(("Opponent rating: " + shown_text(opponent)).c_str());
  } else if (prefix(line, "time")) {
    int ms = 0;
    if (read_clock(line, 4, &ms)) set_clock_limits(clock_limits{.own_time = ms});
  } else if (prefix(line, "otim")) {
    int ms = 0;
    if (read_clock(line, 4, &ms)) set_clock_limits(clock_limits{.opp_time = ms});
  } else if (prefix(line, "result")) {
    s.game_started = 0;
    s.game_end_at = -1;
  } else if (exact(line, "post")) {
    post = 1;
  } else if (exact(line, "nopost")) {
    post = 0;
  } else if (exact(line, "draw")) {
    protocol_draw(&s.position);
  } else if (exact(line, "dumpa")) {
    showboard(&s.position);
  } else if (exact(line, "quit")) {
    s.game_started = 0;
    s.done = true;
  } else if (exact(line, "white")) {
    set_side_to_move(&s.position, WHITE);
    white = HUMAN;
    black = ENGINE;
    stop_own_clock();
    stop_opp_clock();
  } else if (exact(line, "black")) {
    set_side_to_move(&s.position, BLACK);
    black = HUMAN;
    white = ENGINE;
    stop_own_clock();
    stop_opp_clock();
  } else if (prefix(line, "setboard")) {
    set_position(s, argument(line, 9));
    showboard(&s.position);
  } else if (prefix(line, "st")) {
    if (read_number(argument(line, 2), &value) != nullptr)
      set_clock_limits(clock_limits{
          .clock_mode = CLOCK_FIXED_TIME,
          .fixed_thinking_time = static_cast<int>(clamp(value, 0, MAX_CLOCK_MS / 1000) * 1000 - 500)});
  } else if (prefix(line, "sd")) {
    if (read_number(argument(line, 2), &value) != nullptr)
      s.max_depth = static_cast<int>(clamp(value, MIN_DEPTH, MAX_DEPTH));
  } else if (exact(line, "go")) {
    protocol_go(s);
  } else if (exact(line, "undo")) {
    protocol_take_back(s, 1);
  } else if (exact(line, "remove")) {
    protocol_take_back(s, 2);
  } else {
    int playing = s.game_started;
    if (parsemove(line.c_str(), &s.position, &s.game_started))
      engine_answers(s);
    else if (playing && !s.game_started)
      s.game_end_at = s.position.move_number;
  }
}

