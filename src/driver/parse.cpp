// The command loop: one line at a time from standard input, dispatched over
// the console commands, or over the engine-protocol commands once "xboard"
// has switched protocol mode on. A line that is no command is the
// opponent's move.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/driver.h"
#include "eval/eval.h"
#include "hash/hash.h"
#include "notation/notation.h"
#include "rules/rules.h"
#include "time/timectrl.h"

namespace {

constexpr const char *START_POSITION = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char *PLAY_USAGE = "Command takes the form: play [-d depth] [-t time]";

// Clock values read from commands stay far enough from the int range that
// the time allocation's sums and doubled values cannot overflow.
constexpr long long MAX_CLOCK_MS = 500000000;
constexpr int MIN_DEPTH = 2;
constexpr int MAX_DEPTH = 100;

// The state the loop owns for the whole run.
struct loop_state {
  board position;
  int max_depth = 40;
  int game_started = 0;
  int use_book = 1;
  // Index of the game's first move in the history (for "hist").
  int history_start = 0;
  bool done = false;
};

bool exact(const std::string &line, const char *word) { return line == word; }

bool prefix(const std::string &line, const char *word) {
  return line.compare(0, std::strlen(word), word) == 0;
}

// The text from character index `from` on; empty when the line is shorter.
const char *argument(const std::string &line, size_t from) {
  return line.size() >= from ? line.c_str() + from : "";
}

// Reads a decimal integer after optional white space, as "%d" would, but
// into a wide value that saturates instead of overflowing. Returns the
// position after the number, or nullptr when no number is there.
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

// The first white-space-delimited word from p on ("%s"), empty if none.
std::string read_word(const char **p) {
  const char *s = *p;
  while (*s == ' ' || *s == '\t') s++;
  const char *e = s;
  while (*e != '\0' && *e != ' ' && *e != '\t') e++;
  *p = e;
  return std::string(s, e);
}

// Sets the position from a FEN and starts the game's history there when
// the set-up took place (a refused FEN leaves the position and the game as
// they were).
bool same_position(const board &a, const board &b) {
  for (int c = 0; c < 2; c++) {
    for (int p = PAWN; p <= KING; p++)
      if (a.pieces[c][p] != b.pieces[c][p]) return false;
    if (a.castling[c] != b.castling[c]) return false;
  }
  return a.passant == b.passant && a.moves_left_to_draw == b.moves_left_to_draw &&
         a.move_number == b.move_number && a.color_to_move == b.color_to_move &&
         a.hash_key == b.hash_key;
}

void set_position(loop_state &s, const char *fen) {
  board before = s.position;
  set_fen_board(&s.position, fen);
  // A refused FEN leaves the game as it was, its book flag included.
  if (!same_position(before, s.position)) {
    s.history_start = s.position.move_number;
    set_book_game_start(&s.position);
  } else if (!book_game_from_start) {
    set_book_game_start(&s.position);
  }
}

// The engine moves now, with its own clock running, and the opponent's
// clock starts afterwards.
void engine_answers(loop_state &s) {
  stop_opp_clock();
  start_own_clock();
  computer_make_move(&s.position, &s.game_started, s.max_depth, &s.use_book);
  stop_own_clock();
  start_opp_clock();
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
  // Step 1.
  if (s.game_started == 1) return;
  // Step 2: the game starts here, so this position is its first occurrence.
  non_reversible_move();
  new_position_on_board(&s.position);
  // Step 3: five minutes each, no increment.
  stop_own_clock();
  stop_opp_clock();
  own_time = opp_time = base = 300000;
  increment = 0;
  moves_per_timecontrol = 0;
  timectrl = TC_SUDDEN_DEATH;
  // Step 4.
  s.game_started = 1;
  s.use_book = 1;
  s.history_start = s.position.move_number;
  // Step 5.
  int to_move = s.position.color_to_move;
  if ((white == ENGINE && to_move == WHITE) || (black == ENGINE && to_move == BLACK)) {
    start_own_clock();
    computer_make_move(&s.position, &s.game_started, s.max_depth, &s.use_book);
    stop_own_clock();
  }
  // Step 6.
  start_opp_clock();
}

void console_play(loop_state &s, const std::string &line) {
  // Step 1.
  int saved_mode = get_clock_mode();
  int depth = s.max_depth;
  // Step 2.
  if (line.size() <= 4) {
    std::printf("%s\n", PLAY_USAGE);
    return;
  }
  // Steps 3 to 5; "-d" wins over "-t".
  const char *d = std::strstr(line.c_str(), "-d");
  const char *t = std::strstr(line.c_str(), "-t");
  long long value = 0;
  if (d != nullptr) {
    if (read_number(d + 2, &value) == nullptr) {
      std::printf("%s\n", PLAY_USAGE);
      return;
    }
    depth = static_cast<int>(clamp(value, MIN_DEPTH, MAX_DEPTH));
    own_time = opp_time = base = 1000000;
    increment = 0;
    moves_per_timecontrol = 0;
    timectrl = TC_SUDDEN_DEATH;
  } else if (t != nullptr) {
    if (read_number(t + 2, &value) == nullptr) {
      std::printf("%s\n", PLAY_USAGE);
      return;
    }
    set_clock_mode(CLOCK_FIXED_TIME);
    set_fixed_thinking_time(static_cast<int>(clamp(value, 0, MAX_CLOCK_MS / 1000) * 1000));
  } else {
    std::printf("%s\n", PLAY_USAGE);
    return;
  }
  // Step 6: the search shows its thinking; the book is not asked.
  int saved_post = post;
  post = 1;
  int no_book = 0;
  start_own_clock();
  computer_make_move(&s.position, &s.game_started, depth, &no_book);
  stop_own_clock();
  set_clock_mode(saved_mode);
  post = saved_post;
}

void console_command(loop_state &s, const std::string &line) {
  if (exact(line, "xboard")) {
    mode = XBOARD_MODE;
    std::printf("\n");
    std::signal(SIGINT, SIG_IGN);
    infolog("xboard");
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

// A clock value in centiseconds ("time", "otim") as milliseconds.
bool read_clock(const std::string &line, size_t skip, int *target) {
  long long value = 0;
  if (read_number(argument(line, skip), &value) == nullptr) return false;
  *target = static_cast<int>(clamp(clamp(value, -MAX_CLOCK_MS, MAX_CLOCK_MS) * 10, -MAX_CLOCK_MS,
                                   MAX_CLOCK_MS));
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
  moves_per_timecontrol = static_cast<int>(clamp(moves, 0, 100000));
  long long base_ms = clamp(minutes, 0, MAX_CLOCK_MS / 60000) * 60000 +
                      clamp(seconds, 0, MAX_CLOCK_MS / 1000) * 1000;
  base = static_cast<int>(clamp(base_ms, 0, MAX_CLOCK_MS));
  increment = static_cast<int>(clamp(inc, 0, MAX_CLOCK_MS / 1000) * 1000);
  set_clock_mode(CLOCK_NORMAL);
  if (moves_per_timecontrol >= 1)
    timectrl = TC_CONVENTIONAL;
  else if (increment <= 0)
    timectrl = TC_SUDDEN_DEATH;
  else
    timectrl = TC_INCREMENT;
  char text[40];
  std::snprintf(text, sizeof text, "timectrl = %d", timectrl);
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
  // Step 1.
  s.game_started = 1;
  s.use_book = 1;
  // Step 2.
  if (s.position.color_to_move == BLACK) {
    black = ENGINE;
    white = HUMAN;
  } else {
    white = ENGINE;
    black = HUMAN;
  }
  // Step 3: Black to move before any move of the game: the engine plays
  // Black and waits for White's first move.
  if (s.position.color_to_move == BLACK && s.position.move_number == 0 &&
      set_side_to_move(&s.position, WHITE)) {
    start_opp_clock();
    return;
  }
  // Step 4.
  start_own_clock();
  computer_make_move(&s.position, &s.game_started, s.max_depth, &s.use_book);
  stop_own_clock();
  start_opp_clock();
}

void protocol_command(loop_state &s, const std::string &line) {
  infolog(line.c_str());
  long long value = 0;
  if (exact(line, "new")) {
    set_position(s, START_POSITION);
    s.game_started = 1;
    white = HUMAN;
    black = ENGINE;
    s.use_book = 1;
    stop_own_clock();
    stop_opp_clock();
    own_time = opp_time = 300000;
    s.max_depth = 40;
  } else if (exact(line, "random")) {
    // Ignored.
  } else if (exact(line, "force")) {
    s.game_started = 0;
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
    if (!name.empty()) infolog(("Opponent's name: " + name).c_str());
  } else if (prefix(line, "rating")) {
    const char *p = argument(line, 6);
    std::string own = read_word(&p);
    std::string opponent = read_word(&p);
    if (!own.empty()) infolog(("Own rating: " + own).c_str());
    if (!opponent.empty()) infolog(("Opponent rating: " + opponent).c_str());
  } else if (prefix(line, "time")) {
    read_clock(line, 4, &own_time);
  } else if (prefix(line, "otim")) {
    read_clock(line, 4, &opp_time);
  } else if (prefix(line, "result")) {
    s.game_started = 0;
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
    if (read_number(argument(line, 2), &value) != nullptr) {
      set_clock_mode(CLOCK_FIXED_TIME);
      set_fixed_thinking_time(static_cast<int>(clamp(value, 0, MAX_CLOCK_MS / 1000) * 1000 - 500));
    }
  } else if (prefix(line, "sd")) {
    if (read_number(argument(line, 2), &value) != nullptr)
      s.max_depth = static_cast<int>(clamp(value, MIN_DEPTH, MAX_DEPTH));
  } else if (exact(line, "go")) {
    protocol_go(s);
  } else if (parsemove(line.c_str(), &s.position, &s.game_started)) {
    engine_answers(s);
  }
}

// One line of standard input, whole, without its line end; false at the
// end of input.
bool read_line(std::string &line) {
  line.clear();
  int c;
  while ((c = std::getchar()) != EOF) {
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
  }
  return !line.empty();
}

}  // namespace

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

  std::string line;
  while (!s.done) {
    if (mode == CONSOLE_MODE) std::fputc('>', stderr);
    // The end of input ends the program as "quit" does.
    if (!read_line(line)) break;
    if (mode == XBOARD_MODE)
      protocol_command(s, line);
    else
      console_command(s, line);
  }

  // Clean-up.
  s.game_started = 0;
  free_hashtables();
  std::free(historik);
  historik = nullptr;
}
