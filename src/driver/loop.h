// The command loop's own state and the pieces its console, protocol and
// UCI dispatchers share. Only the driver includes this header.
#pragma once

#include <string>

#include "board/board.h"

inline constexpr const char *START_POSITION = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Clock values read from commands stay far enough from the int range that
// the time allocation's sums and doubled values cannot overflow.
constexpr long long MAX_CLOCK_MS = 500000000;
// The range of a search's iteration limit ("sd", "play -d").
constexpr int MIN_DEPTH = 2;
constexpr int MAX_DEPTH = 100;

// The state the loop owns for the whole run.
struct loop_state {
  board position;
  // The iteration limit of every search.
  int max_depth = 40;
  // Console: a game runs. Protocol: the engine answers moves (0 = force).
  int game_started = 0;
  // 1 while the opening book is asked before searching.
  int use_book = 1;
  // Index of the game's first move in the history (for "hist").
  int history_start = 0;
  // Protocol: the move number reached by an opponent's move that ended the
  // game while the engine was playing; -1 when there is none or a command
  // has set game_started since. Taking that move back resumes the game.
  int game_end_at = -1;
  // Set by "quit".
  bool done = false;
};

// An exact command: the line is the word and nothing else.
bool exact(const std::string &line, const char *word);
// A prefix command: the line starts with the word's letters.
bool prefix(const std::string &line, const char *word);
// The text from character index `from` on; empty when the line is shorter.
const char *argument(const std::string &line, size_t from);
// Reads a decimal integer after optional white space, as "%d" would, but
// into a wide value that saturates instead of overflowing. Returns the
// position after the number, or nullptr when no number is there.
const char *read_number(const char *p, long long *value);
long long clamp(long long v, long long low, long long high);
// The first white-space-delimited word from *p on ("%s"), empty if none;
// *p moves past it.
std::string read_word(const char **p);


// Sets the position from a FEN and starts the game's history there when
// the set-up took place (a refused FEN leaves the position and the game as
// they were); true when it took place.
bool set_position(loop_state &s, const char *fen);
// "new": the start position, a game the engine plays as Black with the
// book, both clocks stopped at five minutes each, the depth limit back to
// 40. The time control and the clock mode stay.
void start_new_game(loop_state &s);
// The engine moves now, with its own clock running, and the opponent's
// clock starts afterwards.
void engine_answers(loop_state &s);

// One line in console mode, one line in protocol mode, one line in UCI
// mode.
void console_command(loop_state &s, const std::string &line);
void protocol_command(loop_state &s, const std::string &line);
void uci_command(loop_state &s, const std::string &line);
// Switches to UCI mode (the console line "uci") and answers the handshake.
void start_uci();
// The input check of protocol mode, installed while the mode lasts: "?"
// makes the engine move now; "force", "new", "result ...", "quit", "undo",
// "remove" and "setboard ..." abandon the search, and so does a failed
// write of standard output; every other line waits, in order, until the
// move has been made.
int protocol_input_check();
