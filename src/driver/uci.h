// The pieces of the UCI front end: the word reader and the commands (uci.cpp),
// the options (uci_options.cpp), "go" read into search limits (uci_go.cpp),
// the search of a "go" with the reply it is owed (uci_reply.cpp) and the
// reporter of its lines (uci_report.cpp). Only those files include this
// header; the command loop reaches UCI mode through loop.h.
#pragma once

#include <climits>
#include <string>
#include <vector>

#include "board/board.h"
#include "driver/loop.h"
#include "search/search.h"

// The words of a line, split at blanks and tabs.
std::vector<std::string> words_of(const std::string &line);
std::string lower_case(std::string text);

// The options, in the order of their "option name" lines.
enum uci_option_id {
  OPTION_OWN_BOOK,
  OPTION_HASH,
  OPTION_CLEAR_HASH,
  OPTION_THREADS,
  OPTION_MULTIPV,
  OPTION_PONDER,
  OPTION_MOVE_OVERHEAD,
  OPTION_LIMIT_STRENGTH,
  OPTION_ELO,
  OPTION_COUNT
};
// The value an option has now: a check 1 (true) or 0, a spin its number.
int uci_option(uci_option_id id);
// Every option at its default, as at the switch to UCI mode.
void reset_uci_options();
// The "option name ..." lines of the handshake.
void print_uci_options();
// "setoption name NAME [value VALUE]".
void uci_setoption(const std::vector<std::string> &words);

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

go_limits read_go(const std::vector<std::string> &words);
// The limits of the search of a "go": the clocks and the control of the
// side to move, a fixed time, or no clock at all; the lines of MultiPV.
search_limits limits_of_go(const loop_state &s, const go_limits &g);
// The limits of the one-move search that gives a book move its line.
search_limits book_line_limits(const move &book_move);
// Whether the search of g has no limit but "stop": none of its own, or
// still pondering.
bool search_unbounded(const go_limits &g, bool pondering);

// The lines of the search for the GUI: each completed iteration, and once a
// second has passed the root move being searched and about once a second
// the nodes, speed, time and hashfull.
extern const search_reporter uci_reporter;
// A search begins, with the options of its "go": the lines of MultiPV and
// whether "bestmove" names a move to ponder on (Ponder). Nothing of the one
// before is reported on.
void start_report(int lines, bool ponder_move);
// Before "bestmove": the line of the move played, with the figures of the
// search that chose it, when line 1 of the last completed iteration named
// another move.
void report_move_played(const board *root, const move &played, const report_figures &figures);
// "bestmove M" for the move m of *root, with " ponder R" when the search
// began with Ponder on and the position after m has a legal move: R is the
// reply of the last line 1 that went out when that is m's and has one, else
// of an earlier line 1 of m, else the first legal move there.
std::string bestmove_reply(const board *root, const move &m);

// The state of the replies, as at the switch to UCI mode.
void reset_uci_reply();
// The input check while a search of "go" runs; a failed write of standard
// output abandons the search.
int uci_input_check();
// A "go" that is still owed its reply when another command comes: a held
// reply goes out now, and pondering is over.
void settle_open_go();
// "go": one search of the current position and its reply; with
// position_refused, the GUI's position is not the board's and there is no
// move.
void uci_go(loop_state &s, const std::vector<std::string> &words, bool position_refused);
// "ponderhit" after the ponder search has ended by itself.
void uci_ponderhit();
