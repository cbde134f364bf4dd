// The game line: the positions of the game since its last set-up, which
// takebacks walk back, changes of side turn and the repetition marks are
// rebuilt from; and the move of the game that extends it.
#include <vector>

#include "driver/driver.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "rules/rules.h"

namespace {

// The game line: the game from its last set-up on, which takebacks walk
// back and the repetition marks are rebuilt from. Its moves are the
// entries of historik, so the two cannot disagree; the line keeps only
// what the moves do not tell. Entry i stands for the position at half-move
// line_start + i, the current position last.
struct line_position {
  // The index in line_anchors of the position itself when no move of the
  // history leads to it (the set-up, a change of side); -1 when it is the
  // previous entry's position with historik's move made.
  int anchor;
  // The game's end had been announced once the position was reached.
  bool end_announced;
};
std::vector<line_position> game_line;  // the entries, the current position last
std::vector<board> line_anchors;       // the positions no move leads to, in line order
int line_start = 0;                    // the half-move of the first entry
// The line's last position as the game's moves, set-ups and takebacks left
// it, so that a move of the game need not replay the whole line to see that
// it continues it.
board line_last;
// Set by a change of side and cleared by every move, set-up or takeback:
// switching the side back while it is set restores side_change_from.
bool side_change_pending = false;
// The current position as it was before the last change of side, and its
// line entry.
board side_change_from;
line_position side_change_entry;
// The position that change of side produced.
board side_change_to;

// An irreversible move: it clears the repetition marks of every earlier
// position.
bool irreversible(const move &m) { return !(m.type & NORMAL_MOVE) || m.piece == PAWN; }

// Hands the line's positions from entry `from` to its end to visit(i,
// position), replaying historik's moves from the anchor at or before
// `from`. False, after the positions that could be made, when the history
// no longer holds a legal move of the line (it has been written since by
// something other than the game's moves).
template <typename Visit>
bool replay_line(size_t from, Visit visit) {
  size_t i = from;
  while (game_line[i].anchor < 0) i--;  // entry 0 always has one
  board p = line_anchors[static_cast<size_t>(game_line[i].anchor)];
  for (;;) {
    if (i >= from) visit(i, p);
    if (++i == game_line.size()) return true;
    if (game_line[i].anchor >= 0) {
      p = line_anchors[static_cast<size_t>(game_line[i].anchor)];
      continue;
    }
    if (historik == nullptr || p.move_number < 0 || p.move_number > hlistsize) return false;
    const move m = historik[p.move_number];
    if (!legal_move(m, &p)) return false;
    board next;
    p.move_number++;
    makemove(&p, &next, m, 0);
    p = next;
  }
}

// True when the line ends in the position *b, so that it describes the game
// that led there: its moves are replayed from the history, which finds a
// history written since by something other than the game's moves.
bool line_reaches(const board *b) {
  if (game_line.empty()) return false;
  bool reaches = false;
  const size_t last = game_line.size() - 1;
  replay_line(last, [&](size_t, const board &p) { reaches = same_position(p, *b); });
  return reaches;
}

// The same without the replay, for each move of the game: the position
// the line was last left in.
bool line_ends_in(const board *b) { return !game_line.empty() && same_position(line_last, *b); }

// The current position of the line, replayed from its anchor, which
// line_reaches has found whole.
board replayed_line_end() {
  board end{};
  replay_line(game_line.size() - 1, [&](size_t, const board &p) { end = p; });
  return end;
}

// Whether reaching entry i cleared the repetition marks: a set-up, a
// change of side or an irreversible move.
bool marks_cleared(size_t i) {
  return game_line[i].anchor >= 0 || irreversible(historik[line_start + static_cast<int>(i) - 1]);
}

// The repetition marks as the moves of the line set them: cleared at the
// last position that cleared them, then every position from there on
// marked once, in the order of the game.
void rebuild_marks() {
  size_t first = game_line.size() - 1;
  while (first > 0 && !marks_cleared(first)) first--;
  non_reversible_move();
  replay_line(first, [](size_t, const board &p) { new_position_on_board(&p); });
}

}  // namespace

// The game's end has been announced in the position *b; a takeback to an
// earlier position makes it unannounced again.
void note_game_end(const board *b) {
  game_end_announced = 1;
  if (line_ends_in(b)) game_line.back().end_announced = true;
}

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

void start_game_line(const board *b) {
  line_anchors.assign(1, *b);
  game_line.assign(1, line_position{0, game_end_announced != 0});
  line_start = b->move_number;
  line_last = *b;
  side_change_pending = false;
}

int take_back(board *b, int plies) {
  // Only a line that leads to the current position can be walked back, and
  // never past its first position.
  if (plies < 1 || !line_reaches(b) || game_line.size() <= static_cast<size_t>(plies)) return 0;
  game_line.resize(game_line.size() - static_cast<size_t>(plies));
  // The anchors of the entries taken back go with them.
  size_t last_anchored = game_line.size() - 1;
  while (game_line[last_anchored].anchor < 0) last_anchored--;
  line_anchors.resize(static_cast<size_t>(game_line[last_anchored].anchor) + 1);
  *b = replayed_line_end();
  line_last = *b;
  game_end_announced = game_line.back().end_announced;
  side_change_pending = false;
  rebuild_marks();
  return 1;
}

// Keeps the repetition marks after a move of the game from *before to *b:
// an irreversible move forgets every earlier position, then the new one is
// marked. The new position joins the game line (which starts over at
// *before when it did not lead there).
static void record_position_after(const board *before, const board *b, const move *m) {
  if (irreversible(*m)) non_reversible_move();
  new_position_on_board(b);
  if (!line_ends_in(before)) start_game_line(before);
  game_line.push_back(line_position{-1, game_end_announced != 0});
  line_last = *b;
  side_change_pending = false;
}

void make_game_move(board *b, const move &m) {
  const board before = *b;
  move2history(b, &m);
  board next;
  makemove(b, &next, m, 0);
  *b = next;
  record_position_after(&before, b, &m);
}

int set_side_to_move(board *b, int color) {
  if (b->color_to_move == color) return 0;
  // Step 1. Back to the side of the position before the last change, with
  // nothing played or set up since: that position returns exactly as it
  // was, its en-passant square, key and repetition marks included.
  if (side_change_pending && side_change_from.color_to_move == color && same_position(*b, side_change_to) &&
      line_reaches(b)) {
    *b = side_change_from;
    line_last = *b;
    game_line.back() = side_change_entry;
    line_anchors.pop_back();
    side_change_pending = false;
    rebuild_marks();
    return 1;
  }
  // Step 2. A real change of side: a new position from which the game goes
  // on, without en-passant square and with the marks started over.
  board turned = *b;
  turned.color_to_move = static_cast<int8_t>(color);
  turned.hash_key ^= CHANGE_COLOR;
  // No pawn of the new side to move has just made a double step.
  turned.hash_key ^= zobrist_passant_key(turned.passant) ^ zobrist_passant_key(0);
  turned.passant = 0;
  piece_moves list[MAX_PIECE_MOVES];
  int count = 0;
  if (generate_moves(&turned, list, &count) == -1) return 0;
  if (!line_reaches(b)) start_game_line(b);
  side_change_from = *b;
  side_change_entry = game_line.back();
  side_change_to = turned;
  side_change_pending = true;
  line_anchors.push_back(turned);
  game_line.back() = line_position{static_cast<int>(line_anchors.size()) - 1, game_end_announced != 0};
  *b = turned;
  line_last = turned;
  non_reversible_move();
  new_position_on_board(b);
  return 1;
}
