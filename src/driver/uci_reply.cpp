// The search of a UCI "go" and the reply it is owed: "bestmove" at once, or
// held back after a "go infinite" until "stop" and after a "go ponder"
// until "ponderhit" or "stop"; and the commands read while it thinks.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/input.h"
#include "driver/loop.h"
#include "driver/uci.h"
#include "log/log.h"
#include "notation/book.h"
#include "rules/rules.h"
#include "search/search.h"
#include "time/timectrl.h"

namespace {

// What the replies keep between the commands.
struct reply_session {
  // The search of a "go ponder" (running, or ended and its reply held) that
  // no "ponderhit" or "stop" has come for yet.
  bool pondering = false;
  // The "go" of the running search, and the position it searches.
  go_limits go;
  const board *searched = nullptr;
  // The reply of a "go infinite" or "go ponder" search that ended by
  // itself, kept back until "stop" (or "ponderhit").
  std::string held_reply;
  // The running search has no limit but "stop" (no clock, time, depth,
  // node or mate limit, or "infinite"; or it is pondering).
  bool unbounded = false;
  // Set when "stop" ended the running search.
  bool stop_received = false;
};

reply_session session;

bool is_quit(const std::string &line) {
  const std::vector<std::string> words = words_of(line);
  return !words.empty() && words[0] == "quit";
}

// The two flags of how the last search may end and how it ended, cleared
// once it is over, so that a later one starts clean.
void clear_stop_flags() {
  session.unbounded = false;
  session.stop_received = false;
}

// One search of the current position under the limits of the go, then its
// reply. The position stays as it is: the GUI sends the move back with the
// next "position". A "go ponder" searches with no clock until "ponderhit"
// gives it the go's clocks, or "stop" ends it.
void run_search(loop_state &s, const go_limits &g, bool position_refused) {
  board *b = &s.position;
  search_limits limits = limits_of_go(s, g);
  start_report(limits.lines, uci_option(OPTION_PONDER) != 0);
  limits.ponder = g.ponder;
  limits.clock.move_overhead = uci_option(OPTION_MOVE_OVERHEAD);
  session.go = g;
  session.searched = b;
  session.pondering = g.ponder;
  session.unbounded = search_unbounded(g, g.ponder);
  session.stop_received = false;
  stop_own_clock();
  start_own_clock();

  move m{};
  bool found = false;
  bool from_book = false;
  if (position_refused) {
    std::printf("info string no move: the last position command was refused\n");
  } else if (has_legal_move(b)) {
    // The book answers games, not analysis.
    if (uci_option(OPTION_OWN_BOOK) && s.use_book && !g.infinite) from_book = bookmove(&s.use_book, b, &m) != 0;
    move searched{};
    if (!search_move(&main_search, b, from_book ? book_line_limits(m) : limits, &searched)) {
      // "quit" came while thinking: no reply; the loop handles it next.
      stop_own_clock();
      clear_stop_flags();
      return;
    }
    if (!from_book) m = searched;
    // A level's move takes a natural time, unless the interface asked for
    // it or waits for "stop" anyway.
    if (!from_book && limits.strength > 0 && !session.stop_received && !session.pondering && !g.infinite &&
        think_naturally(b, limits.strength) == INPUT_ABANDON) {
      stop_own_clock();
      clear_stop_flags();
      return;
    }
    found = true;
    report_move_played(b, m, figures_of(main_search));
  }
  stop_own_clock();
  const bool stopped = session.stop_received;
  clear_stop_flags();

  const std::string reply = found ? bestmove_reply(b, m) : "bestmove 0000";
  infolog(("engine's move: " + reply).c_str());
  if (from_book) std::printf("info string book move\n");
  // "go infinite" is answered only after "stop", "go ponder" only after
  // "ponderhit" or "stop".
  if ((g.infinite || session.pondering) && !stopped)
    session.held_reply = reply;
  else
    std::printf("%s\n", reply.c_str());
}

}  // namespace

void reset_uci_reply() { session = reply_session{}; }

// Looks at the lines that have come while the engine thinks. Once a write
// of standard output has failed the GUI is gone: the search is abandoned and
// the session ends. Otherwise "isready" is
// answered at once, "ponderhit" turns a ponder search into the timed search
// of its "go", "stop" ends the search with the best move known, "quit"
// abandons it and is handled next; anything else waits until the bestmove
// is out.
int uci_input_check() {
  if (standard_output_failed()) return INPUT_ABANDON;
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
    } else if (command == "ponderhit" && session.pondering) {
      // The expected move came: the same search goes on, on the clock.
      infolog(shown_text(line).c_str());
      session.pondering = false;
      session.unbounded = search_unbounded(session.go, false);
      ponderhit(session.searched);
    } else if (command == "stop") {
      infolog(shown_text(line).c_str());
      session.stop_received = true;
      session.pondering = false;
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
  if (session.unbounded && input_at_end()) {
    session.stop_received = true;
    return INPUT_MOVE_NOW;
  }
  return INPUT_NONE;
}

void settle_open_go() {
  if (!session.held_reply.empty()) {
    std::printf("%s\n", session.held_reply.c_str());
    session.held_reply.clear();
  }
  session.pondering = false;
}

void uci_go(loop_state &s, const std::vector<std::string> &words, bool position_refused) {
  settle_open_go();
  run_search(s, read_go(words), position_refused);
}

// Its reply goes out, unless the go was "infinite" too, which waits for
// "stop".
void uci_ponderhit() {
  if (!session.pondering) return;
  session.pondering = false;
  if (!session.go.infinite) settle_open_go();
}
