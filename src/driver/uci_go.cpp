// "go" read into the limits of a search: the clocks of both sides, the
// time control they imply, a fixed time, depth, nodes, mate, infinite,
// ponder and searchmoves.
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/loop.h"
#include "driver/uci.h"
#include "log/log.h"
#include "notation/notation.h"
#include "rules/rules.h"
#include "search/search.h"
#include "time/timectrl.h"

namespace {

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

int clock_value(long long ms) { return static_cast<int>(clamp(ms, 0, MAX_CLOCK_MS)); }

}  // namespace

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

search_limits limits_of_go(const loop_state &s, const go_limits &g) {
  const bool white_to_move = s.position.color_to_move == WHITE;
  long long own = white_to_move ? g.wtime : g.btime;
  long long opp = white_to_move ? g.btime : g.wtime;
  // One clock given: both sides have that much.
  if (own == ABSENT) own = opp;
  if (opp == ABSENT) opp = own;
  const long long own_inc = white_to_move ? g.winc : g.binc;
  search_limits limits;
  limits.threads = uci_option(OPTION_THREADS);
  limits.depth = g.depth != ABSENT ? static_cast<int>(clamp(g.depth, MIN_DEPTH, MAX_DEPTH)) : s.max_depth;
  limits.nodes = g.nodes > 0 ? g.nodes : 0;
  limits.mate = g.mate > 0 ? static_cast<int>(clamp(g.mate, 1, MAX_DEPTH)) : 0;
  limits.lines = uci_option(OPTION_MULTIPV);
  limits.strength = uci_option(OPTION_LIMIT_STRENGTH) ? uci_option(OPTION_ELO) : 0;
  for (const std::string &text : g.searchmoves) {
    move m{};
    if (str2move(text.c_str(), &s.position, &m) && legal_move(m, &s.position))
      limits.searchmoves.push_back(m);
    else
      std::printf("info string searchmoves: not a legal move here: %s\n", shown_text(text).c_str());
  }
  if (g.infinite || (own == ABSENT && g.movetime == ABSENT)) {
    // No clock: the search runs until its depth, its nodes or "stop".
    limits.clock = no_clock();
  } else if (g.movetime != ABSENT) {
    limits.clock.clock_mode = CLOCK_FIXED_TIME;
    limits.clock.fixed_thinking_time = clock_value(g.movetime);
  } else {
    limits.clock.clock_mode = CLOCK_NORMAL;
    limits.clock.own_time = clock_value(own);
    limits.clock.opp_time = clock_value(opp);
    time_control control;
    if (g.movestogo > 0) {
      control.kind = TC_CONVENTIONAL;
      limits.clock.moves_to_go = static_cast<int>(clamp(g.movestogo, 1, 100000));
      control.moves_per_period = limits.clock.moves_to_go;
    } else if (own_inc > 0) {
      control.kind = TC_INCREMENT;
      control.increment = clock_value(own_inc);
    }
    limits.clock.control = control;
  }
  return limits;
}

// Interfaces read a score for every move, a book move too: it gets the line
// of the shortest search of that move alone, with no clock.
search_limits book_line_limits(const move &book_move) {
  search_limits limits;
  limits.depth = MIN_DEPTH;
  limits.clock = no_clock();
  limits.searchmoves = {book_move};
  limits.game_search = false;
  return limits;
}

bool search_unbounded(const go_limits &g, bool pondering) {
  const bool clock = g.wtime != ABSENT || g.btime != ABSENT || g.movetime != ABSENT;
  return pondering || g.infinite || (!clock && g.depth == ABSENT && g.nodes <= 0 && g.mate <= 0);
}
