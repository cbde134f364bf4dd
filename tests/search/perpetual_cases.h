// Positions lost but for a perpetual check, for the tests of repetitions
// in the search, and the searches those tests run.
#pragma once

#include <string>
#include <vector>

#include "search_helpers.h"

// Positions where the side to move is lost but for a perpetual check. A
// king that has moved stands in another position than the one set up (its
// castling byte), so the first repetition comes after the king's second
// move: d1h5 h7g8 h5e8 g8h7 e8h5 h7g8, the last two repeating inside the
// tree. played: moves of the game before the search; lost: a depth that
// does not see the draw yet, 0 where every depth sees it; drawn: the
// depth from which the draw is seen.
struct perpetual_case {
  const char *fen;
  std::vector<std::string> played;
  int lost, drawn;
};
inline const char *const WHITE_CHECKS = "8/6pk/8/8/8/8/qrr2PPP/3Q2K1 w - - 0 1";
inline const perpetual_case perpetual_cases[] = {
    {WHITE_CHECKS, {}, 5, 6},
    {"3q2k1/QRR3p1/8/8/8/8/6PK/8 b - - 0 1", {}, 5, 6},
    // The positions of the game before the king moved never come back.
    {WHITE_CHECKS, {"d1h5", "h7g8"}, 5, 6},
    // The game's positions and the path's interleave: the root comes back
    // inside the tree, then the game's earlier positions after it.
    {WHITE_CHECKS, {"d1h5", "h7g8", "h5e8", "g8h7"}, 4, 5},
    // The root has stood once before in the game.
    {WHITE_CHECKS, {"d1h5", "h7g8", "h5e8", "g8h7", "e8h5", "h7g8"}, 0, 3},
};

// The case's position with its game moves played (quiet piece moves: the
// game marks each new position), on fresh tables.
inline board perpetual_position(const perpetual_case &c) {
  reset_search_memory();
  board b = position(c.fen);
  for (const std::string &text : c.played) {
    board next;
    makemove(&b, &next, find_move(&b, text), 0);
    b = next;
    new_position_on_board(&b);
  }
  return b;
}

// The best root value of a search of the game's position *b to depth with
// threads threads (the main one included), as a game's move is searched,
// silently.
inline int best_root_value(search_state &st, board b, int depth, int threads) {
  const search_reporter *before = set_search_reporter(&silent_reporter);
  std::vector<move> root_list;
  preanalysis(&st, &b, root_list);
  iterative_deepening_aspiration_search(&st, &b, root_list, search_limits{.depth = depth, .threads = threads});
  set_search_reporter(before);
  int best = -INFINITE_SCORE;
  for (const move &m : root_list)
    if (m.value != ILLEGAL_SCORE && m.value > best) best = m.value;
  return best;
}

inline std::string described(const perpetual_case &c) {
  std::string text = c.fen;
  for (const std::string &m : c.played) text += " " + m;
  return text;
}
