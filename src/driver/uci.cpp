// UCI, the Universal Chess Interface: a GUI sets up each position with
// "position", starts a search with "go" and reads the "info" lines and the
// "bestmove" line. The console line "uci" switches to it for the rest of the
// run. The search, the evaluation, the book and the clocks are the same as
// in the other modes; only the commands and the replies differ, and the
// search's own reports stay off standard output.
//
// This file reads the commands and keeps the position the GUI set up; the
// options, "go", the replies and the reports have files of their own
// (uci.h).
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/loop.h"
#include "driver/uci.h"
#include "log/log.h"
#include "notation/notation.h"
#include "platform/platform.h"
#include "rules/rules.h"
#include "search/search.h"

namespace {

// What the position commands keep between them.
struct position_session {
  // "startpos" or the FEN of the position command that set up the current
  // position; empty when the next one has to set up afresh.
  std::string base;
  // The moves of that command that were made, in order.
  std::vector<std::string> moves;
  // Set when a "position" command was refused, until one is accepted: the
  // GUI's position is not the one on the board, so "go" has no move.
  bool position_refused = false;
};

position_session position_state;

void print_identity() {
  std::printf("id name Korvalis 0.50\n");
  std::printf("id author the Korvalis developers\n");
  print_uci_options();
  std::printf("uciok\n");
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
    position_state.moves.push_back(words[i]);
  }
  return true;
}

// "position startpos [moves ...]" and "position fen FEN [moves ...]". A
// list that continues the last one makes only the new moves. A refused
// command leaves the board as it was and "go" without a move until a
// position is accepted.
void uci_position(loop_state &s, const std::vector<std::string> &words) {
  settle_open_go();
  position_state.position_refused = true;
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
  bool continues = base == position_state.base && listed >= position_state.moves.size();
  for (size_t k = 0; continues && k < position_state.moves.size(); k++)
    continues = words[first_move + k] == position_state.moves[k];
  if (continues) {
    position_state.position_refused = !make_game_moves(s, words, first_move + position_state.moves.size());
    return;
  }

  // A new game: set up the start, then every move.
  if (!set_position(s, fen.c_str())) {
    std::printf("info string illegal position: %s\n", shown_text(fen).c_str());
    return;
  }
  s.use_book = 1;
  position_state.base = base;
  position_state.moves.clear();
  position_state.position_refused = !make_game_moves(s, words, first_move);
}

// "ucinewgame": the game state, the clocks and the tables as "new" leaves
// them in protocol mode.
void uci_newgame(loop_state &s) {
  settle_open_go();
  start_new_game(s);
  position_state.base.clear();
  position_state.moves.clear();
}

}  // namespace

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

void start_uci() {
  position_state = position_session{};
  reset_uci_options();
  reset_uci_reply();
  start_report(1, false);
  mode = UCI_MODE;
  platform_ignore_interrupts();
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
    uci_go(s, words, position_state.position_refused);
  } else if (command == "stop") {
    // Outside a search: the reply held for it goes out.
    settle_open_go();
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
