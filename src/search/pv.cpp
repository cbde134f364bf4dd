// The principal variation of a root move as shown: the line the search
// collected for it, then, where that line stops short (at a value taken from
// the tables), the stored move of each position that follows. The table may
// hold a move of another position with the same slot, or lead round in a
// circle, so every move is checked for legality, the line ends where a
// position would come back, of the line or of the game, and it ends where
// the fifty-move rule has ended the game. And the line of the tables that
// the search itself follows from a stored value.
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "rules/rules.h"
#include "search/search.h"

// Completes a move known by its two squares from the piece standing on the
// origin; false when no piece of the side to move stands there.
static bool complete_move(const board *b, move *m) {
  const int color = b->color_to_move;
  for (int kind = PAWN; kind <= KING; kind++) {
    if (b->pieces[color][kind] & m->from_square) {
      m->piece = kind;
      m->type = get_movetype(b, get_first_bitpos(m->from_square), kind, m->to_square);
      m->value = 0;
      return true;
    }
  }
  return false;
}

// The stored move of *b, the transposition table's or else the refutation
// table's, when it is a legal move there.
static bool stored_legal_move(const board *b, move *m) {
  move found{};
  if (transposition_move(b, &found) && complete_move(b, &found) && legal_move(found, b)) {
    *m = found;
    return true;
  }
  found = move{};
  if (refutation_move(b, &found) && complete_move(b, &found) && legal_move(found, b)) {
    *m = found;
    return true;
  }
  return false;
}

int stored_line(const board *b, const uint64_t *path, int path_length, line_move *line, int max) {
  if (max > MAX_PLY) max = MAX_PLY;
  // The keys of the line's positions, *b first.
  uint64_t keys[MAX_PLY + 1];
  keys[0] = b->hash_key;
  board position = *b;
  board next;
  int length = 0;
  move m;
  while (length < max && stored_legal_move(&position, &m)) {
    makemove(&position, &next, m, 0);
    for (int i = 0; i < path_length; i++)
      if (path[i] == next.hash_key) return length;
    for (int i = 0; i <= length; i++)
      if (keys[i] == next.hash_key) return length;
    if (get_repetitions(&next) > 0) return length;
    keys[length + 1] = next.hash_key;
    line[length++] = line_move_of(m);
    position = next;
  }
  return length;
}

int principal_variation(const board *root, const move *line, int length, move *pv, int max) {
  if (max <= 0 || length <= 0 || !legal_move(line[0], root)) return 0;
  // The keys of the line's positions, root first, to see a repetition.
  constexpr int MAX_LINE = 128;
  uint64_t keys[MAX_LINE + 1];
  if (max > MAX_LINE) max = MAX_LINE;

  board position = *root;
  board next;
  keys[0] = position.hash_key;
  move m = line[0];
  int shown = 0;
  for (;;) {
    makemove(&position, &next, m, 0);
    for (int i = 0; i <= shown; i++)
      if (keys[i] == next.hash_key) return shown;
    pv[shown++] = m;
    keys[shown] = next.hash_key;
    position = next;
    // A position the game has had already: the line goes round from here.
    // After the fifty-move rule has ended the game, nothing follows.
    if (shown >= max || get_repetitions(&position) > 0 || position.moves_left_to_draw <= 0) return shown;
    move following{};
    if (shown < length)
      following = line[shown];
    else if (!transposition_move(&position, &following) || !complete_move(&position, &following))
      return shown;
    if (!legal_move(following, &position)) return shown;
    m = following;
  }
}
