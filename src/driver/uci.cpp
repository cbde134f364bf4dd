// UCI, the Universal Chess Interface: a GUI sets up each position with
// "position", starts a search with "go" and reads the "info" lines and the
// "bestmove" line. The console line "uci" switches to it for the rest of the
// run. The search, the evaluation, the book and the clocks are the same as
// in the other modes; only the commands and the replies differ, and the
// search's own reports stay off standard output.
#include <algorithm>
#include <csignal>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/input.h"
#include "driver/loop.h"
#include "hash/hash.h"
#include "log/log.h"
#include "movegen/movegen.h"
#include "notation/book.h"
#include "notation/notation.h"
#include "rules/rules.h"
#include "search/search.h"
#include "time/timectrl.h"

namespace {

// The option Move Overhead: its default and its range, in milliseconds.
constexpr int DEFAULT_MOVE_OVERHEAD = 10;
constexpr int MAX_MOVE_OVERHEAD = 5000;

// A number "go" did not give.
constexpr long long ABSENT = LLONG_MIN;

// The limits of one "go" command.
struct go_limits {
  long long wtime = ABSENT, btime = ABSENT, winc = ABSENT, binc = ABSENT;
  long long movestogo = ABSENT, movetime = ABSENT, depth = ABSENT, nodes = ABSENT, mate = ABSENT;
  bool infinite = false;
  bool ponder = false;
  // The words of "searchmoves", in order.
  std::vector<std::string> searchmoves;
};

// What the UCI commands keep between them.
struct uci_session {
  // "startpos" or the FEN of the position command that set up the current
  // position; empty when the next one has to set up afresh.
  std::string base;
  // The moves of that command that were made, in order.
  std::vector<std::string> moves;
  // 1 while the option OwnBook lets the opening book answer.
  int own_book = 1;
  // The option Ponder: "bestmove" names the reply the engine expects.
  bool ponder_option = false;
  // The option Move Overhead, in milliseconds.
  int move_overhead = DEFAULT_MOVE_OVERHEAD;
  // The search of a "go ponder" (running, or ended and its reply held) that
  // no "ponderhit" or "stop" has come for yet.
  bool pondering = false;
  // The "go" of the running search, and the position it searches.
  go_limits go;
  const board *searched = nullptr;
  // When the running search began, for the times of its reports.
  int search_started = 0;
  // The reply of a "go infinite" or "go ponder" search that ended by
  // itself, kept back until "stop" (or "ponderhit").
  std::string held_reply;
  // The running search has no limit but "stop" (no clock, time, depth,
  // node or mate limit, or "infinite"; or it is pondering).
  bool unbounded = false;
  // Set when "stop" ended the running search.
  bool stop_received = false;
  // Set when a "position" command was refused, until one is accepted: the
  // GUI's position is not the one on the board, so "go" has no move.
  bool position_refused = false;
  // The size of the transposition table in MB, as the option Hash last set
  // it with success.
  int hash_mb = HASH_MB_DEFAULT;
  // The option MultiPV: the number of lines each iteration reports.
  int multipv = 1;
  // The running search's last completed iteration: its depth (0 before the
  // first), the root moves with its values and the moves that lead its
  // lines, line 1 first.
  int reported_depth = 0;
  std::vector<move> reported_values;
  std::vector<move> reported_lines;
  // The first move of the last line 1 (or the one line) that went out, and
  // the second (the reply expected), empty when the line has none.
  std::string first_line_head;
  std::string first_line_reply;
};

// The one UCI session of the run.
uci_session uci;

// The longest principal variation printed.
constexpr int MAX_PV_LENGTH = 64;

// The words of a line, split at blanks and tabs.
std::vector<std::string> words_of(const std::string &line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) i++;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') i++;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::string lower_case(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void print_identity() {
  std::printf("id name Korvalis 0.50\n");
  std::printf("id author the Korvalis developers\n");
  std::printf("option name OwnBook type check default true\n");
  std::printf("option name Hash type spin default %d min %d max %d\n", HASH_MB_DEFAULT, HASH_MB_MIN, HASH_MB_MAX);
  std::printf("option name Clear Hash type button\n");
  // Harnesses set Threads for every engine; the search has one thread.
  std::printf("option name Threads type spin default 1 min 1 max 1\n");
  std::printf("option name MultiPV type spin default 1 min 1 max %d\n", MAX_LINES);
  std::printf("option name Ponder type check default false\n");
  std::printf("option name Move Overhead type spin default %d min 0 max %d\n", DEFAULT_MOVE_OVERHEAD,
              MAX_MOVE_OVERHEAD);
  std::printf("uciok\n");
}

// The number of moves to the mate the value announces, from the side to
// move: counted along the principal variation when it ends in the mate,
// otherwise estimated from the remaining depth the value carries.
int mate_in_moves(const board *root, int depth, int value, const move *pv, int length) {
  board position = *root;
  board next;
  for (int i = 0; i < length; i++) {
    makemove(&position, &next, pv[i], 0);
    position = next;
  }
  int plies = !has_legal_move(&position) && in_check(&position) ? length : plies_to_mate(value, depth);
  if (plies < 1) plies = 1;
  const int moves = (plies + 1) / 2;
  return value > 0 ? moves : -moves;
}

// One "info" line with a principal variation led by first, of the given
// value; line is its number among several (MultiPV), 0 for the one line.
void print_pv_line(const board *root, int depth, int value, const move &first, int line_number) {
  move pv[MAX_PV_LENGTH];
  int length = principal_variation(root, first, pv, MAX_PV_LENGTH);
  if (length == 0) {
    pv[0] = first;
    length = 1;
  }
  char score[32];
  if (is_mate_score(value))
    std::snprintf(score, sizeof score, "mate %d", mate_in_moves(root, depth, value, pv, length));
  else
    std::snprintf(score, sizeof score, "cp %d", value);
  const long long elapsed = time_elapsed(uci.search_started);
  const long long nodes = visited_nodes;
  const long long nps = nodes * 1000 / (elapsed > 0 ? elapsed : 1);

  char line[160 + MAX_PV_LENGTH * 6];
  int used = line_number > 0 ? std::snprintf(line, sizeof line, "info multipv %d ", line_number)
                             : std::snprintf(line, sizeof line, "info ");
  used += std::snprintf(line + used, sizeof line - static_cast<size_t>(used),
                        "depth %d score %s time %lld nodes %lld nps %lld hashfull %d pv", depth, score, elapsed,
                        nodes, nps, hashfull());
  // Each move is printed for the side that plays it.
  int color = root->color_to_move;
  char text[8];
  const bool first_line = line_number <= 1;
  if (first_line) uci.first_line_reply.clear();
  for (int i = 0; i < length && used < static_cast<int>(sizeof line) - 8; i++) {
    move2str(color, pv[i], text);
    if (first_line && i == 0) uci.first_line_head = text;
    if (first_line && i == 1) uci.first_line_reply = text;
    used += std::snprintf(line + used, sizeof line - static_cast<size_t>(used), " %s", text);
    color = 1 - color;
  }
  std::printf("%s\n", line);
}

// The lines of a completed iteration: with one line, the first root move
// with the best value leads it; with MultiPV N, the N best root moves, best
// first (moves of equal value in list order), one numbered line each.
void report_iteration(const board *root, int depth, int best, const std::vector<move> &root_moves) {
  uci.reported_depth = depth;
  uci.reported_values = root_moves;
  if (uci.multipv <= 1) {
    size_t first = 0;
    while (first + 1 < root_moves.size() && root_moves[first].value != best) first++;
    uci.reported_lines.assign(1, root_moves[first]);
    uci.reported_lines[0].value = best;
    print_pv_line(root, depth, best, root_moves[first], 0);
    return;
  }
  std::vector<move> ranked;
  for (const move &m : root_moves)
    if (m.value != ILLEGAL_SCORE) ranked.push_back(m);
  std::stable_sort(ranked.begin(), ranked.end(), [](const move &a, const move &b) { return a.value > b.value; });
  const size_t lines = std::min(ranked.size(), static_cast<size_t>(uci.multipv));
  uci.reported_lines.assign(ranked.begin(), ranked.begin() + static_cast<long>(lines));
  for (size_t k = 0; k < lines; k++) print_pv_line(root, depth, ranked[k].value, ranked[k], static_cast<int>(k) + 1);
}

// Once a search has run a second, each root move it starts is named.
constexpr int CURRMOVE_AFTER_MS = 1000;

void report_root_move(const board *root, const move &m, int number) {
  if (time_elapsed(uci.search_started) < CURRMOVE_AFTER_MS || !legal_move(m, root)) return;
  char text[8];
  move2str(root->color_to_move, m, text);
  std::printf("info currmove %s currmovenumber %d\n", text, number);
}

bool same_move(const move &a, const move &b) {
  return a.from_square == b.from_square && a.to_square == b.to_square && a.type == b.type;
}

// Before "bestmove": when line 1 of the last completed iteration (or its
// one line) names another move than the one played (a tie broken at
// random), a line 1 for the move played, with its value in that iteration.
// When the move played led a further line K of several, the move of line 1
// takes line K first, so that no move stands in two lines.
void report_move_played(const board *root, const move &played) {
  if (uci.reported_depth == 0) return;
  char text[8];
  move2str(root->color_to_move, played, text);
  if (uci.first_line_head == text) return;
  int value = played.value;
  for (const move &m : uci.reported_values)
    if (same_move(m, played)) value = m.value;
  const std::vector<move> &lines = uci.reported_lines;
  for (size_t k = 1; k < lines.size(); k++)
    if (same_move(lines[k], played))
      print_pv_line(root, uci.reported_depth, lines[0].value, lines[0], static_cast<int>(k) + 1);
  print_pv_line(root, uci.reported_depth, value, played, uci.multipv > 1 ? 1 : 0);
}

// UCI reports the completed iterations only; the other lines of the search
// are not part of the protocol.
const search_reporter uci_reporter = {.iteration_complete = report_iteration, .root_move_started = report_root_move};

bool is_quit(const std::string &line) {
  const std::vector<std::string> words = words_of(line);
  return !words.empty() && words[0] == "quit";
}

// Whether the running search has no limit but "stop": none of its own, or
// still pondering.
bool search_unbounded(const go_limits &g, bool pondering) {
  const bool clock = g.wtime != ABSENT || g.btime != ABSENT || g.movetime != ABSENT;
  return pondering || g.infinite || (!clock && g.depth == ABSENT && g.nodes <= 0 && g.mate <= 0);
}

// Looks at the lines that have come while the engine thinks: "isready" is
// answered at once, "ponderhit" turns a ponder search into the timed search
// of its "go", "stop" ends the search with the best move known, "quit"
// abandons it and is handled next; anything else waits until the bestmove
// is out.
int uci_input_check() {
  // A "quit" read during an earlier search still waits behind the command
  // that started this one: it ends this one too.
  if (input_queue_holds(is_quit)) return INPUT_ABANDON;
  std::string line;
  while (waiting_input_line(line)) {
    const std::vector<std::string> words = words_of(line);
    const std::string command = words.empty() ? "" : words[0];
    if (command == "isready") {
      infolog(shown_text(line).c_str());
      std::printf("readyok\n");
    } else if (command == "ponderhit" && uci.pondering) {
      // The expected move came: the same search goes on, on the clock.
      infolog(shown_text(line).c_str());
      uci.pondering = false;
      uci.unbounded = search_unbounded(uci.go, false);
      ponderhit(uci.searched);
    } else if (command == "stop") {
      infolog(shown_text(line).c_str());
      uci.stop_received = true;
      uci.pondering = false;
      return INPUT_MOVE_NOW;
    } else if (command == "quit") {
      queue_input_line(line);
      return INPUT_ABANDON;
    } else {
      queue_input_line(line);
    }
  }
  // The interface has gone: a search without a limit of its own ends as on
  // "stop", since nothing else can end it; a limited one runs out.
  if (uci.unbounded && input_at_end()) {
    uci.stop_received = true;
    return INPUT_MOVE_NOW;
  }
  return INPUT_NONE;
}

// Forgets the limits of the last search, so that a later one starts clean.
void clear_search_limits() {
  uci.unbounded = false;
  uci.stop_received = false;
}

// A "go" that is still owed its reply when another search or position
// comes: a held reply goes out now.
void settle_open_go() {
  if (!uci.held_reply.empty()) {
    std::printf("%s\n", uci.held_reply.c_str());
    uci.held_reply.clear();
  }
  uci.pondering = false;
}

// Makes the moves words[first...] on the current position as moves of the
// game, up to the first one that is not a legal move here, which is named.
// False when a move was refused: the board then stands before it, which is
// not the GUI's position.
bool make_game_moves(loop_state &s, const std::vector<std::string> &words, size_t first) {
  board *b = &s.position;
  for (size_t i = first; i < words.size(); i++) {
    move m{};
    if (!str2move(words[i].c_str(), b, &m) || !legal_move(m, b)) {
      const std::string shown = shown_text(words[i]);
      std::printf("info string illegal move: %s\n", shown.c_str());
      infolog(("Illegal move: " + shown).c_str());
      return false;
    }
    make_game_move(b, m);
    uci.moves.push_back(words[i]);
  }
  return true;
}

// "position startpos [moves ...]" and "position fen FEN [moves ...]". A
// list that continues the last one makes only the new moves. A refused
// command leaves the board as it was and "go" without a move until a
// position is accepted.
void uci_position(loop_state &s, const std::vector<std::string> &words) {
  settle_open_go();
  uci.position_refused = true;
  size_t i = 1;
  std::string base;
  std::string fen;
  if (i < words.size() && words[i] == "startpos") {
    base = "startpos";
    fen = START_POSITION;
    i++;
  } else if (i < words.size() && words[i] == "fen") {
    i++;
    int fields = 0;
    for (; i < words.size() && words[i] != "moves"; i++, fields++) {
      if (!fen.empty()) fen += ' ';
      fen += words[i];
    }
    // The clock fields may be left out: no reversible moves, move 1.
    if (fields == 4) fen += " 0 1";
    if (fields == 5) fen += " 1";
    base = "fen " + fen;
  } else {
    std::printf("info string position needs startpos or fen\n");
    return;
  }
  if (i < words.size() && words[i] != "moves") {
    std::printf("info string unexpected word in position: %s\n", shown_text(words[i]).c_str());
    return;
  }
  const size_t first_move = i + 1;
  const size_t listed = words.size() > first_move ? words.size() - first_move : 0;

  // The same start and the moves made so far at the head of the list: the
  // game goes on.
  bool continues = base == uci.base && listed >= uci.moves.size();
  for (size_t k = 0; continues && k < uci.moves.size(); k++)
    continues = words[first_move + k] == uci.moves[k];
  if (continues) {
    uci.position_refused = !make_game_moves(s, words, first_move + uci.moves.size());
    return;
  }

  // A new game: set up the start, then every move.
  if (!set_position(s, fen.c_str())) {
    std::printf("info string illegal position: %s\n", shown_text(fen).c_str());
    return;
  }
  s.use_book = 1;
  uci.base = base;
  uci.moves.clear();
  uci.position_refused = !make_game_moves(s, words, first_move);
}

// Reads the number after words[*i] into *value.
bool read_go_number(const std::vector<std::string> &words, size_t *i, long long *value) {
  if (*i + 1 >= words.size()) return false;
  long long v = 0;
  const char *end = read_number(words[*i + 1].c_str(), &v);
  if (end == nullptr || *end != '\0') return false;
  *value = v;
  (*i)++;
  return true;
}

// The words "go" reads; "searchmoves" takes the words up to the next one.
bool is_go_word(const std::string &w) {
  static const char *const go_words[] = {"wtime", "btime", "winc",     "binc",   "movestogo",  "movetime",
                                         "depth", "nodes", "mate",     "infinite", "ponder", "searchmoves"};
  for (const char *g : go_words)
    if (w == g) return true;
  return false;
}

go_limits read_go(const std::vector<std::string> &words) {
  go_limits g;
  for (size_t i = 1; i < words.size(); i++) {
    const std::string &w = words[i];
    long long *target = nullptr;
    if (w == "wtime") target = &g.wtime;
    else if (w == "btime") target = &g.btime;
    else if (w == "winc") target = &g.winc;
    else if (w == "binc") target = &g.binc;
    else if (w == "movestogo") target = &g.movestogo;
    else if (w == "movetime") target = &g.movetime;
    else if (w == "depth") target = &g.depth;
    else if (w == "nodes") target = &g.nodes;
    else if (w == "mate") target = &g.mate;
    else if (w == "infinite") g.infinite = true;
    else if (w == "ponder") g.ponder = true;
    else if (w == "searchmoves") {
      // The moves run up to the next word of "go".
      while (i + 1 < words.size() && !is_go_word(words[i + 1])) g.searchmoves.push_back(words[++i]);
    }
    if (target != nullptr && !read_go_number(words, &i, target))
      std::printf("info string go: %s needs a number\n", w.c_str());
  }
  return g;
}

int clock_value(long long ms) { return static_cast<int>(clamp(ms, 0, MAX_CLOCK_MS)); }

// The limits of the search of a "go": the clocks and the control of the
// side to move, a fixed time, or no clock at all.
search_limits limits_of_go(const loop_state &s, const go_limits &g) {
  const bool white_to_move = s.position.color_to_move == WHITE;
  long long own = white_to_move ? g.wtime : g.btime;
  long long opp = white_to_move ? g.btime : g.wtime;
  // One clock given: both sides have that much.
  if (own == ABSENT) own = opp;
  if (opp == ABSENT) opp = own;
  const long long own_inc = white_to_move ? g.winc : g.binc;
  search_limits limits;
  limits.depth = g.depth != ABSENT ? static_cast<int>(clamp(g.depth, MIN_DEPTH, MAX_DEPTH)) : s.max_depth;
  limits.nodes = g.nodes > 0 ? g.nodes : 0;
  limits.infinite = g.infinite;
  limits.mate = g.mate > 0 ? static_cast<int>(clamp(g.mate, 1, MAX_DEPTH)) : 0;
  limits.lines = uci.multipv;
  for (const std::string &text : g.searchmoves) {
    move m{};
    if (str2move(text.c_str(), &s.position, &m) && legal_move(m, &s.position))
      limits.searchmoves.push_back(m);
    else
      std::printf("info string searchmoves: not a legal move here: %s\n", shown_text(text).c_str());
  }
  if (g.infinite || (own == ABSENT && g.movetime == ABSENT)) {
    // No clock: the search runs until its depth, its nodes or "stop".
    limits.clock_mode = CLOCK_FIXED_TIME;
    limits.fixed_thinking_time = INT_MAX;
  } else if (g.movetime != ABSENT) {
    limits.clock_mode = CLOCK_FIXED_TIME;
    limits.fixed_thinking_time = clock_value(g.movetime);
  } else {
    limits.clock_mode = CLOCK_NORMAL;
    limits.own_time = clock_value(own);
    limits.opp_time = clock_value(opp);
    time_control control;
    if (g.movestogo > 0) {
      control.kind = TC_CONVENTIONAL;
      limits.moves_to_go = static_cast<int>(clamp(g.movestogo, 1, 100000));
      control.moves_per_period = limits.moves_to_go;
    } else if (own_inc > 0) {
      control.kind = TC_INCREMENT;
      control.increment = clock_value(own_inc);
    }
    limits.control = control;
  }
  return limits;
}

// "bestmove M" for color's move m, with " ponder R" when the option Ponder
// is on and the last line 1 that went out is m's with a reply R.
std::string bestmove_reply(int color, const move &m) {
  char text[8];
  move2str(color, m, text);
  std::string reply = std::string("bestmove ") + text;
  if (uci.ponder_option && uci.first_line_head == text && !uci.first_line_reply.empty())
    reply += " ponder " + uci.first_line_reply;
  return reply;
}

// Interfaces read a score for every move, a book move too: it gets the line
// of the shortest search of that move alone, with no clock.
search_limits book_line_limits(const move &book_move) {
  search_limits limits;
  limits.depth = MIN_DEPTH;
  limits.clock_mode = CLOCK_FIXED_TIME;
  limits.fixed_thinking_time = INT_MAX;
  limits.searchmoves = {book_move};
  limits.game_search = false;
  return limits;
}

// One search of the current position under the limits of the go, then its
// reply. The position stays as it is: the GUI sends the move back with the
// next "position". A "go ponder" searches with no clock until "ponderhit"
// gives it the go's clocks, or "stop" ends it.
void run_search(loop_state &s, const go_limits &g) {
  board *b = &s.position;
  search_limits limits = limits_of_go(s, g);
  limits.ponder = g.ponder;
  limits.move_overhead = uci.move_overhead;
  uci.go = g;
  uci.searched = b;
  uci.pondering = g.ponder;
  uci.unbounded = search_unbounded(g, g.ponder);
  uci.stop_received = false;
  uci.reported_depth = 0;
  uci.reported_lines.clear();
  uci.first_line_head.clear();
  uci.first_line_reply.clear();
  const int color = b->color_to_move;
  stop_own_clock();
  start_own_clock();
  uci.search_started = own_checkpoint_time;

  move m{};
  bool found = false;
  bool from_book = false;
  if (uci.position_refused) {
    std::printf("info string no move: the last position command was refused\n");
  } else if (has_legal_move(b)) {
    // The book answers games, not analysis.
    if (uci.own_book && s.use_book && !g.infinite) from_book = bookmove(&s.use_book, b, &m) != 0;
    move searched{};
    if (!search_move(b, from_book ? book_line_limits(m) : limits, &searched)) {
      // "quit" came while thinking: no reply; the loop handles it next.
      stop_own_clock();
      clear_search_limits();
      return;
    }
    if (!from_book) m = searched;
    found = true;
    report_move_played(b, m);
  }
  stop_own_clock();
  const bool stopped = uci.stop_received;
  clear_search_limits();

  const std::string reply = found ? bestmove_reply(color, m) : "bestmove 0000";
  infolog(("engine's move: " + reply).c_str());
  if (from_book) std::printf("info string book move\n");
  // "go infinite" is answered only after "stop", "go ponder" only after
  // "ponderhit" or "stop".
  if ((g.infinite || uci.pondering) && !stopped)
    uci.held_reply = reply;
  else
    std::printf("%s\n", reply.c_str());
}

void uci_go(loop_state &s, const std::vector<std::string> &words) {
  settle_open_go();
  run_search(s, read_go(words));
}

void uci_stop() {
  uci.pondering = false;
  settle_open_go();
}

// "ponderhit" after the ponder search has ended by itself: its reply goes
// out, unless the go was "infinite" too, which waits for "stop".
void uci_ponderhit() {
  if (!uci.pondering) return;
  uci.pondering = false;
  if (!uci.go.infinite) settle_open_go();
}

// Whether the value of a spin option is a number from low to high, which
// goes to *number.
bool spin_value(const std::string &value, long long low, long long high, long long *number) {
  const char *end = read_number(value.c_str(), number);
  return end != nullptr && *end == '\0' && *number >= low && *number <= high;
}

// The option Hash: new tables at once when the size changes, so that the
// next search finds them ready; a size the system cannot give leaves the
// tables as they are.
void uci_set_hash(const std::string &value) {
  long long mb = 0;
  if (!spin_value(value, HASH_MB_MIN, HASH_MB_MAX, &mb)) {
    std::printf("info string Hash takes a number from %d to %d, not: %s\n", HASH_MB_MIN, HASH_MB_MAX,
                shown_text(value).c_str());
    return;
  }
  if (mb == uci.hash_mb) return;
  if (!resize_hashtables(transp_entries_for_mb(static_cast<int>(mb)))) {
    std::printf("info string Hash: no memory for %lld MB, the tables stay at %d MB\n", mb, uci.hash_mb);
    return;
  }
  uci.hash_mb = static_cast<int>(mb);
}

// "setoption name NAME [value VALUE]".
void uci_setoption(const std::vector<std::string> &words) {
  std::string name, value;
  size_t i = 1;
  if (i < words.size() && words[i] == "name") i++;
  for (; i < words.size() && words[i] != "value"; i++) name += (name.empty() ? "" : " ") + words[i];
  if (i < words.size()) i++;
  for (; i < words.size(); i++) value += (value.empty() ? "" : " ") + words[i];
  const std::string option = lower_case(name);
  if (option == "ownbook" || option == "ponder") {
    const std::string v = lower_case(value);
    if (v != "true" && v != "false") {
      std::printf("info string %s takes true or false, not: %s\n", option == "ownbook" ? "OwnBook" : "Ponder",
                  shown_text(value).c_str());
      return;
    }
    if (option == "ownbook")
      uci.own_book = v == "true" ? 1 : 0;
    else
      uci.ponder_option = v == "true";
  } else if (option == "hash") {
    uci_set_hash(value);
  } else if (option == "clear hash") {
    empty_hashtables();
  } else if (option == "threads") {
    if (value != "1")
      std::printf("info string Threads can only be 1 (one search thread), not: %s\n", shown_text(value).c_str());
  } else if (option == "multipv") {
    long long lines = 0;
    if (spin_value(value, 1, MAX_LINES, &lines))
      uci.multipv = static_cast<int>(lines);
    else
      std::printf("info string MultiPV takes a number from 1 to %d, not: %s\n", MAX_LINES,
                  shown_text(value).c_str());
  } else if (option == "move overhead") {
    long long ms = 0;
    if (spin_value(value, 0, MAX_MOVE_OVERHEAD, &ms))
      uci.move_overhead = static_cast<int>(ms);
    else
      std::printf("info string Move Overhead takes a number from 0 to %d, not: %s\n", MAX_MOVE_OVERHEAD,
                  shown_text(value).c_str());
  } else {
    std::printf("info string unknown option: %s\n", shown_text(name).c_str());
  }
}

// "ucinewgame": the game state, the clocks and the tables as "new" leaves
// them in protocol mode.
void uci_newgame(loop_state &s) {
  settle_open_go();
  start_new_game(s);
  uci.base.clear();
  uci.moves.clear();
}

}  // namespace

void start_uci() {
  uci = uci_session{};
  mode = UCI_MODE;
  std::signal(SIGINT, SIG_IGN);
  infolog("uci");
  set_search_reporter(&uci_reporter);
  move_errors_printed = 0;
  set_input_check(uci_input_check);
  // The console's prompt went out before the line "uci" was read; an
  // interface that reads standard error with standard output sees it on the
  // line of the first reply, so the replies begin on a line of their own.
  std::printf("\n");
  print_identity();
}

void uci_command(loop_state &s, const std::string &line) {
  infolog(shown_text(line).c_str());
  const std::vector<std::string> words = words_of(line);
  if (words.empty()) return;
  const std::string &command = words[0];
  if (command == "uci") {
    print_identity();
  } else if (command == "isready") {
    std::printf("readyok\n");
  } else if (command == "setoption") {
    uci_setoption(words);
  } else if (command == "ucinewgame") {
    uci_newgame(s);
  } else if (command == "position") {
    uci_position(s, words);
  } else if (command == "go") {
    uci_go(s, words);
  } else if (command == "stop") {
    uci_stop();
  } else if (command == "ponderhit") {
    uci_ponderhit();
  } else if (command == "quit") {
    s.done = true;
  } else if (command == "debug" || command == "register") {
    // Nothing to switch, nothing to register.
  } else {
    std::printf("info string unknown command: %s\n", shown_text(line).c_str());
  }
}
