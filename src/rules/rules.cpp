// Game rules: legality of a given move, the end of the game, and the count
// of legal move sequences used to check the move machinery.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "hash/hash.h"
#include "log/log.h"
#include "movegen/movegen.h"
#include "rules/rules.h"

namespace {

// Makes m on a copy and tells whether the mover's king is safe afterwards.
inline bool leaves_king_safe(const board *b, const move &m, board *child) {
  makemove(b, child, m, 0);
  child->color_to_move = b->color_to_move;
  const bool safe = !in_check(child);
  child->color_to_move = static_cast<int8_t>(1 - b->color_to_move);
  return safe;
}

// No sequence of legal moves can mate: kings alone, kings and one minor
// piece, or kings and bishops only, all on squares of one colour.
bool insufficient_material(const board *b) {
  const uint64_t(*p)[6] = b->pieces;
  if (p[WHITE][PAWN] | p[BLACK][PAWN] | p[WHITE][ROOK] | p[BLACK][ROOK] | p[WHITE][QUEEN] | p[BLACK][QUEEN])
    return false;
  const uint64_t knights = p[WHITE][KNIGHT] | p[BLACK][KNIGHT];
  const uint64_t bishops = p[WHITE][BISHOP] | p[BLACK][BISHOP];
  const uint64_t minors = knights | bishops;
  if (!(minors & (minors - 1))) return true;  // none or one
  if (knights) return false;
  return !(bishops & white_squares) || !(bishops & black_squares);
}

// The first move of the generated list that leaves the mover's king safe,
// in *found; false when there is none.
bool find_legal_move(const board *b, const piece_moves *list, int count, move *found) {
  for (int i = 0; i < count; ++i) {
    const int from = std::countr_zero(list[i].from_square);
    for (uint64_t t = list[i].targets; t; t &= t - 1) {
      const uint64_t to = t & (~t + 1);
      const move m{list[i].from_square, to, list[i].piece, get_movetype(b, from, list[i].piece, to), 0};
      board child;
      if (leaves_king_safe(b, m, &child)) {
        *found = m;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

int has_legal_move(const board *b) {
  move m;
  return first_legal_move(b, &m);
}

int first_legal_move(const board *b, move *m) {
  piece_moves list[MAX_PIECE_MOVES];
  int count = 0;
  generate_moves(b, list, &count);
  return find_legal_move(b, list, count, m) ? 1 : 0;
}

int legal_move(move m, const board *b) {
  // Step 1: an under-promotion is judged by its queen twin.
  move q = m;
  if (q.type & PROMOTION_MASK) q.type = (q.type & ~PROMOTION_MASK) | QUEEN_PROMOTION;

  // Step 2: the moves of the position.
  piece_moves list[MAX_PIECE_MOVES];
  int count = 0;
  generate_moves(b, list, &count);

  // Steps 3 and 4: each origin has one entry, so the pair is found by its
  // origin and target; its piece and type must match too.
  for (int i = 0; i < count; ++i) {
    if (list[i].from_square != q.from_square) continue;
    if (!q.to_square || (q.to_square & (q.to_square - 1)) || !(list[i].targets & q.to_square)) return 0;
    if (list[i].piece != q.piece) return 0;
    if (get_movetype(b, std::countr_zero(q.from_square), q.piece, q.to_square) != q.type) return 0;
    board child;
    return leaves_king_safe(b, q, &child) ? 1 : 0;
  }
  return 0;
}

int game_ended(const board *b) {
  // Step 1: material that cannot mate ends the game whatever the moves.
  if (insufficient_material(b)) return INSUFFICIENT_MATERIAL;

  // Step 2: the moves of the position, which cannot take a king in a game.
  piece_moves list[MAX_PIECE_MOVES];
  int count = 0;
  if (generate_moves(b, list, &count) != 0) {
    infolog("ERROR! ILLEGAL POSITION!");
    std::printf("ERROR! ILLEGAL POSITION!\n");
    std::exit(1);
  }

  // Step 3: stop at the first legal move.
  move first;
  if (find_legal_move(b, list, count, &first)) {
    if (b->moves_left_to_draw <= 0) return FIFTY_MOVE_RULE;
    if (get_repetitions(b) >= 3) return REPETITION;
    return GAME_GOES_ON;
  }

  // Step 4: no legal move: mate in check, stalemate otherwise.
  return in_check(b) ? CHECKMATE : STALEMATE;
}

namespace {

// The squares from which a move can uncover the king of the side to move:
// the squares of pieces that stand alone between the king and an enemy
// slider of the matching kind on one of the king's lines. Such a square is
// the one square that the king and the slider both reach along that line
// (with two or more pieces between them they reach none in common, with
// none the king is in check). When the king is not in check, a move of
// another piece from any other square keeps it safe: it opens no line to
// the king, and landing on a square or capturing there can only block a
// line, never attack. En passant also empties a second square, so it is
// always made and tested, as are king moves and every move while in check.
struct king_lines {
  uint64_t exposed;  // origins that need the test; all squares when in check
  bool test_all;
};

// The sole blockers between k and the sliders on one line through k; line
// is the whole line (the entry for an empty line), attacks the lookup.
template <typename F>
inline uint64_t sole_blockers(const board *b, int k, uint64_t line, uint64_t sliders, F attacks) {
  uint64_t on_line = line & sliders;
  if (!on_line) return 0;
  const uint64_t from_king = attacks(b, k);
  uint64_t blockers = 0;
  for (; on_line; on_line &= on_line - 1) blockers |= from_king & attacks(b, std::countr_zero(on_line));
  return blockers;
}

inline king_lines lines_to_king(const board *b) {
  const int side = b->color_to_move;
  const uint64_t king = b->pieces[side][KING];
  if (!king || in_check(b)) return {~uint64_t{0}, true};
  const int k = std::countr_zero(king);
  const uint64_t *e = b->pieces[side ^ 1];
  const uint64_t straight = e[ROOK] | e[QUEEN], diagonal = e[BISHOP] | e[QUEEN];
  const uint64_t exposed = sole_blockers(b, k, attack.hslider[k][0], straight, rank_attacks) |
                           sole_blockers(b, k, attack.vslider[k][0], straight, file_attacks) |
                           sole_blockers(b, k, attack.sliderNE[k][0], diagonal, diagNE_attacks) |
                           sole_blockers(b, k, attack.sliderNW[k][0], diagonal, diagNW_attacks);
  return {exposed | king, false};
}

inline bool needs_test(const king_lines &lines, const move &m) {
  return lines.test_all || (m.from_square & lines.exposed) || (m.type & PASSANT);
}

// The number of legal moves of a generated list: the moves that cannot
// uncover the king are counted by their destination sets (a promotion four
// times), the others made and tested one by one.
uint64_t count_legal_moves(const board *b, const piece_moves *list, int count) {
  const king_lines lines = lines_to_king(b);
  const uint64_t last_rank = pawn_lastrow[b->color_to_move];
  const uint64_t passant = b->passant != 0 ? square[b->passant] : 0;
  uint64_t nodes = 0;
  board child;
  for (int i = 0; i < count; ++i) {
    const piece_moves &e = list[i];
    uint64_t rest = e.targets;
    if (!lines.test_all && !(e.from_square & lines.exposed)) {
      uint64_t free = rest;
      if (e.piece == PAWN) free &= ~passant;
      nodes += static_cast<uint64_t>(bitcount(free));
      if (e.piece == PAWN) nodes += 3 * static_cast<uint64_t>(bitcount(free & last_rank));
      rest &= ~free;
    } else if (!lines.test_all && e.piece == KING) {
      // A king that is not in check is safe on a square exactly when that
      // square is not attacked as the board stands: a line through its old
      // square to the new one was already blocked between the attacker and
      // the king. Castling (two files at once) is made and tested.
      const int from = std::countr_zero(e.from_square);
      const uint64_t castling = (from == 60 || from == 4) ? square[from + 2] | square[from - 2] : 0;
      for (uint64_t steps = rest & ~castling; steps; steps &= steps - 1)
        nodes += square_attacked(b, std::countr_zero(steps), b->color_to_move ^ 1) ? 0 : 1;
      rest &= castling;
    }
    const int from = std::countr_zero(e.from_square);
    for (; rest; rest &= rest - 1) {
      const uint64_t to = rest & (~rest + 1);
      const move m{e.from_square, to, e.piece, get_movetype(b, from, e.piece, to), 0};
      if (m.type & PROMOTION_MASK) {
        const int base = m.type & ~PROMOTION_MASK;
        for (int promo = QUEEN_PROMOTION; promo <= KNIGHT_PROMOTION; promo <<= 1)
          nodes += leaves_king_safe(b, move{m.from_square, to, m.piece, base | promo, 0}, &child) ? 1 : 0;
      } else {
        nodes += leaves_king_safe(b, m, &child) ? 1 : 0;
      }
    }
  }
  return nodes;
}

}  // namespace

uint64_t perft(const board *b, int depth) {
  if (depth <= 0) return 1;
  piece_moves list[MAX_PIECE_MOVES];
  int count = 0;
  if (generate_moves(b, list, &count) != 0) return 0;
  if (depth == 1) return count_legal_moves(b, list, count);

  // All moves are written out first and made afterwards: a move record
  // copied to makemove right after its fields were stored one by one would
  // stall the copy.
  move moves[MAX_MOVES];
  const int n = expand_moves(b, list, count, moves);
  const king_lines lines = lines_to_king(b);

  uint64_t nodes = 0;
  board child;
  for (int i = 0; i < n; ++i) {
    const move &m = moves[i];
    const bool test = needs_test(lines, m);
    if (m.type & PROMOTION_MASK) {
      // The generator lists a promotion once; each of the four pieces is a
      // move of its own.
      const int base = m.type & ~PROMOTION_MASK;
      for (int promo = QUEEN_PROMOTION; promo <= KNIGHT_PROMOTION; promo <<= 1) {
        const move p{m.from_square, m.to_square, m.piece, base | promo, 0};
        if (test) {
          if (leaves_king_safe(b, p, &child)) nodes += perft(&child, depth - 1);
        } else {
          makemove(b, &child, p, 0);
          nodes += perft(&child, depth - 1);
        }
      }
    } else if (test) {
      if (leaves_king_safe(b, m, &child)) nodes += perft(&child, depth - 1);
    } else {
      makemove(b, &child, m, 0);
      nodes += perft(&child, depth - 1);
    }
  }
  return nodes;
}
