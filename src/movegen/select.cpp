// Staged move selection. The search never sorts its moves: a selector hands
// out one move per call, following a fixed sequence of stages, and keeps its
// progress in a stage counter owned by the caller. The node selectors take
// moves out of the generated list by clearing destination bits, so no move
// is handed out twice; they also keep where the stage's scan stands, since
// everything the scan passed over holds nothing for the stage (targets only
// shrink, the position stays): a call resumes there instead of scanning the
// list from its start, and hands out the same move.
#include <cstdio>

#include "hash/hash.h"
#include "log/log.h"
#include "movegen/movegen.h"

namespace {

// Opponent pieces that count as peers of a moving piece: knights and bishops
// are peers of each other, every other kind only of its own kind.
inline uint64_t peers_of(const board *b, int opponent, int piece) {
  if (piece == KNIGHT || piece == BISHOP)
    return b->pieces[opponent][KNIGHT] | b->pieces[opponent][BISHOP];
  return b->pieces[opponent][piece];
}

// The side's attackers of t outnumber the opponent's.
inline bool count_favours(const board *b, int side, int opponent, uint64_t t) {
  return get_number_of_defenders(b, side, t) > get_number_of_defenders(b, opponent, t);
}

inline uint64_t lowest(uint64_t set) { return set & (0 - set); }

// Fills *out with the move (entry, t), takes t out of the entry's targets.
inline int hand_out(const board *b, piece_moves *entry, uint64_t t, move *out) {
  out->from_square = entry->from_square;
  out->to_square = t;
  out->piece = entry->piece;
  out->type = get_movetype(b, get_first_bitpos(entry->from_square), entry->piece, t);
  entry->targets &= ~t;
  return 1;
}

// The squares a piece of kind piece would bear on from square t, with the
// occupancy as it stands (the piece still on its origin square).
inline uint64_t attacks_from(const board *b, int side, int piece, int t) {
  switch (piece) {
    case PAWN:
      return attack.pawn[side][t];
    case KNIGHT:
      return attack.knight[t];
    case BISHOP:
      return diagNE_attacks(b, t) | diagNW_attacks(b, t);
    case ROOK:
      return rank_attacks(b, t) | file_attacks(b, t);
    case QUEEN:
      return rank_attacks(b, t) | file_attacks(b, t) | diagNE_attacks(b, t) | diagNW_attacks(b, t);
    default:
      return attack.king[t];
  }
}

// Hash move: the first entry holding its origin and destination.
inline int hand_out_hash_move(const board *b, piece_moves *list, int count, const move *hm, move *out) {
  for (int i = 0; i < count; i++) {
    if ((list[i].from_square & hm->from_square) && (list[i].targets & hm->to_square)) {
      hand_out(b, &list[i], hm->to_square, out);
      out->from_square = hm->from_square;
      return 1;
    }
  }
  return 0;
}

// Captures of a more valuable piece: victims from the queen down, the
// capturing entries in list order (cheaper kinds first). The scan resumes at
// the victim kind (sel->kind, 0 standing for the queen) and entry it stopped
// at.
inline int capture_stage_more_valuable(const board *b, piece_moves *list, int count, int opponent,
                                       move_selection *sel, move *out) {
  int i = sel->entry;
  for (int v = sel->kind ? sel->kind : QUEEN; v >= KNIGHT; v--, i = 0) {
    const uint64_t victims = b->pieces[opponent][v];
    if (!victims) continue;
    for (; i < count && list[i].piece < v; i++) {
      const uint64_t hit = list[i].targets & victims;
      if (pieceval[list[i].piece] < pieceval[v] && hit) {
        sel->kind = v;
        sel->entry = i;
        return hand_out(b, &list[i], lowest(hit), out);
      }
    }
  }
  return 0;
}

// Equal captures on a square the side bears on more often: one candidate
// square per entry.
inline int capture_stage_equal(const board *b, piece_moves *list, int count, int side, int opponent,
                               move_selection *sel, move *out) {
  for (int i = sel->entry; i < count; i++) {
    const uint64_t hit = list[i].targets & peers_of(b, opponent, list[i].piece);
    if (hit) {
      const uint64_t t = lowest(hit);
      if (count_favours(b, side, opponent, t)) {
        sel->entry = i;
        return hand_out(b, &list[i], t, out);
      }
    }
  }
  return 0;
}

// Captures of a less valuable piece on a square the side bears on more
// often: one candidate square per victim kind. The scan resumes at the entry
// and victim kind it stopped at.
inline int capture_stage_less_valuable(const board *b, piece_moves *list, int count, int side, int opponent,
                                       move_selection *sel, move *out) {
  int j = sel->kind;
  for (int i = sel->entry; i < count; i++, j = PAWN) {
    if (list[i].piece == PAWN) continue;
    for (; j < list[i].piece; j++) {
      const uint64_t hit = list[i].targets & b->pieces[opponent][j];
      if (hit) {
        const uint64_t t = lowest(hit);
        if (count_favours(b, side, opponent, t)) {
          sel->entry = i;
          sel->kind = j;
          return hand_out(b, &list[i], t, out);
        }
      }
    }
  }
  return 0;
}

// A piece of the side that the opponent attacks and the side does not defend.
// A square is among the side's defended squares exactly when a piece of the
// side attacks it, so only the few attacked pieces are looked at instead of
// every square the side defends.
inline uint64_t hanging_pieces(const board *b, int side, uint64_t opponent_attacks) {
  uint64_t hanging = 0;
  for (uint64_t set = b->all_pieces[side] & opponent_attacks; set; set &= set - 1)
    if (!square_attacked(b, __builtin_ctzll(set), side)) hanging |= set & (0 - set);
  return hanging;
}

// The quiet-moves stage's next move: the first entry from `from` on with a
// target the opponent does not occupy, and its lowest such target in *to;
// -1 when there is none.
inline int next_quiet_entry(const board *b, const piece_moves *list, int count, int from, uint64_t *to) {
  const uint64_t free_squares = ~b->all_pieces[1 - b->color_to_move];
  for (int i = from; i < count; i++) {
    const uint64_t quiet = list[i].targets & free_squares;
    if (quiet) {
      *to = lowest(quiet);
      return i;
    }
  }
  return -1;
}

// The stage has nothing left: the next one starts its scan at the start.
inline void advance(move_selection *sel, int stage) {
  sel->stage = stage;
  sel->entry = 0;
  sel->kind = 0;
}

// The opponent's piece kind on a one-bit square, or -1.
inline int victim_kind(const board *b, int opponent, uint64_t t) {
  for (int k = PAWN; k <= KING; k++)
    if (b->pieces[opponent][k] & t) return k;
  return -1;
}

}  // namespace

int get_next_move(const board *b, piece_moves *list, int count, int *ref_result, move *ref_move, int *tt_result,
                  move *tt_move, killer_entry *killer, move *out, move_selection *sel, int iteration_depth,
                  int depth) {
  const int side = b->color_to_move;
  const int opponent = 1 - side;
  // The stages follow each other in order: a stage with nothing left passes
  // on to the next one straight away.
  switch (sel->stage) {
    case STAGE_REFUTATION_MOVE:
      advance(sel, STAGE_TRANSPOSITION_MOVE);
      if (*ref_result == HASH_MOVE_FOUND) {
        if (hand_out_hash_move(b, list, count, ref_move, out)) return 1;
        infolog("REF-HASHMOVE NOT FOUND.");
      }
      [[fallthrough]];
    case STAGE_TRANSPOSITION_MOVE:
      advance(sel, STAGE_MORE_VALUABLE_CAPTURES);
      if (*tt_result == HASH_MOVE_FOUND) {
        if (hand_out_hash_move(b, list, count, tt_move, out)) return 1;
        const bool dealt_with = *ref_result == HASH_MOVE_FOUND && ref_move->from_square == tt_move->from_square &&
                                ref_move->to_square == tt_move->to_square;
        if (!dealt_with) infolog("TRANSP-HASHMOVE NOT FOUND.");
      }
      [[fallthrough]];
    case STAGE_MORE_VALUABLE_CAPTURES:
      if (capture_stage_more_valuable(b, list, count, opponent, sel, out)) return 1;
      advance(sel, STAGE_EQUAL_CAPTURES);
      [[fallthrough]];
    case STAGE_EQUAL_CAPTURES:
      if (capture_stage_equal(b, list, count, side, opponent, sel, out)) return 1;
      advance(sel, STAGE_LESS_VALUABLE_CAPTURES);
      [[fallthrough]];
    case STAGE_LESS_VALUABLE_CAPTURES:
      if (capture_stage_less_valuable(b, list, count, side, opponent, sel, out)) return 1;
      advance(sel, STAGE_THREATENED_PIECE);
      [[fallthrough]];
    case STAGE_THREATENED_PIECE: {  // one move at most
      advance(sel, STAGE_KILLER_MOVE);
      const uint64_t opponent_attacks = get_defending_squares(b, opponent);
      const uint64_t hanging = hanging_pieces(b, side, opponent_attacks);
      if (hanging) {
        // (a) move a hanging piece to a square the opponent does not attack
        for (int i = count - 1; i >= 0; i--) {
          const uint64_t safe = list[i].targets & ~opponent_attacks;
          if ((list[i].from_square & hanging) && safe) return hand_out(b, &list[i], lowest(safe), out);
        }
        // (b) cover a hanging piece
        for (int i = 0; i < count; i++) {
          for (uint64_t rest = list[i].targets; rest; rest &= rest - 1) {
            const int t = get_first_bitpos(rest);
            if (attacks_from(b, side, list[i].piece, t) & hanging) return hand_out(b, &list[i], square[t], out);
          }
        }
      }
    }
      [[fallthrough]];
    // Once handed out the killer is no longer among the targets. The scan
    // starts at the start each time: the killer record may change while
    // the node's moves are searched (a child one ply deeper with the check
    // extension has the same remaining depth), and the new one is looked
    // for as well.
    case STAGE_KILLER_MOVE:
      for (int i = 0; i < count; i++) {
        if ((list[i].from_square & killer->from_square) && (list[i].targets & killer->to_square))
          return hand_out(b, &list[i], list[i].targets & killer->to_square, out);
      }
      advance(sel, STAGE_REMAINING_EQUAL);
      [[fallthrough]];
    case STAGE_REMAINING_EQUAL:
      for (int i = sel->entry; i < count; i++) {
        const uint64_t hit = list[i].targets & peers_of(b, opponent, list[i].piece);
        if (hit) {
          sel->entry = i;
          return hand_out(b, &list[i], lowest(hit), out);
        }
      }
      advance(sel, STAGE_QUIET_MOVES);
      [[fallthrough]];
    case STAGE_QUIET_MOVES: {  // en passant and pushing promotions included
      uint64_t t;
      const int i = next_quiet_entry(b, list, count, sel->entry, &t);
      if (i >= 0) {
        sel->entry = i;
        return hand_out(b, &list[i], t, out);
      }
      advance(sel, STAGE_REMAINING_MOVES);
    }
      [[fallthrough]];
    case STAGE_REMAINING_MOVES:  // in practice the captures the count did not favour
      if (iteration_depth > 2 && depth <= 2) {
        advance(sel, STAGE_NODE_DONE);
        return 0;
      }
      for (int i = sel->entry; i < count; i++) {
        if (list[i].targets) {
          sel->entry = i;
          return hand_out(b, &list[i], lowest(list[i].targets), out);
        }
      }
      advance(sel, STAGE_NODE_DONE);
      return 0;
    default:
      return 0;
  }
}

int peek_next_move(const board *b, const piece_moves *list, int count, const move_selection *sel,
                   const killer_entry *killer, move *out) {
  const int opponent = 1 - b->color_to_move;
  int from = sel->entry;
  int i = -1;
  uint64_t t = 0;
  switch (sel->stage) {
    case STAGE_MORE_VALUABLE_CAPTURES:  // this stage only: the next one counts attackers
      for (int v = sel->kind ? sel->kind : QUEEN; v >= KNIGHT && i < 0; v--, from = 0) {
        const uint64_t victims = b->pieces[opponent][v];
        for (int e = from; victims && e < count && list[e].piece < v; e++) {
          if (pieceval[list[e].piece] < pieceval[v] && (list[e].targets & victims)) {
            i = e;
            t = lowest(list[e].targets & victims);
            break;
          }
        }
      }
      break;
    case STAGE_KILLER_MOVE:  // then on, as the selector goes on when a stage has nothing left
      for (int e = 0; e < count && i < 0; e++) {
        if ((list[e].from_square & killer->from_square) && (list[e].targets & killer->to_square)) {
          i = e;
          t = list[e].targets & killer->to_square;
        }
      }
      from = 0;
      [[fallthrough]];
    case STAGE_REMAINING_EQUAL:
      for (int e = from; e < count && i < 0; e++) {
        const uint64_t hit = list[e].targets & peers_of(b, opponent, list[e].piece);
        if (hit) {
          i = e;
          t = lowest(hit);
        }
      }
      if (i >= 0) break;
      from = 0;
      [[fallthrough]];
    case STAGE_QUIET_MOVES:  // whether the last stage runs depends on the depths
      i = next_quiet_entry(b, list, count, from, &t);
      break;
    case STAGE_REMAINING_MOVES:  // reached, so not dropped
      for (int e = from; e < count && i < 0; e++) {
        if (list[e].targets) {
          i = e;
          t = lowest(list[e].targets);
        }
      }
      break;
    default:
      break;
  }
  if (i < 0) return 0;
  out->from_square = list[i].from_square;
  out->to_square = t;
  out->piece = list[i].piece;
  return 1;
}

int get_next_quiet_move(const board *b, piece_moves *list, int count, move *out, move_selection *sel) {
  const int side = b->color_to_move;
  const int opponent = 1 - side;
  for (;;) {
    switch (sel->stage) {
      case QUIESCENCE_STAGE_MORE_VALUABLE_CAPTURES:
        if (capture_stage_more_valuable(b, list, count, opponent, sel, out)) return 1;
        advance(sel, QUIESCENCE_STAGE_EQUAL_CAPTURES);
        break;
      case QUIESCENCE_STAGE_EQUAL_CAPTURES:
        if (capture_stage_equal(b, list, count, side, opponent, sel, out)) return 1;
        advance(sel, QUIESCENCE_STAGE_LESS_VALUABLE_CAPTURES);
        break;
      case QUIESCENCE_STAGE_LESS_VALUABLE_CAPTURES:
        if (capture_stage_less_valuable(b, list, count, side, opponent, sel, out)) return 1;
        advance(sel, QUIESCENCE_STAGE_DONE);
        return 0;
      default:
        return 0;
    }
  }
}

int get_next_root_move(const board *b, move *root_list, int count, int *stage, int *searched) {
  const int side = b->color_to_move;
  const int opponent = 1 - side;
  for (;;) {
    switch (*stage) {
      case ROOT_STAGE_MORE_VALUABLE_CAPTURES:  // in list order
        for (int i = 0; i < count; i++) {
          if (searched[i] || root_list[i].piece > ROOK) continue;
          const int mover = root_list[i].piece;
          for (int v = QUEEN; v > mover; v--) {
            if ((b->pieces[opponent][v] & root_list[i].to_square) && pieceval[mover] < pieceval[v]) return i;
          }
        }
        *stage = ROOT_STAGE_EQUAL_CAPTURES;
        break;
      case ROOT_STAGE_EQUAL_CAPTURES:
        for (int i = 0; i < count; i++) {
          if (searched[i]) continue;
          const uint64_t t = root_list[i].to_square;
          if ((peers_of(b, opponent, root_list[i].piece) & t) && count_favours(b, side, opponent, t)) return i;
        }
        *stage = ROOT_STAGE_LESS_VALUABLE_CAPTURES;
        break;
      case ROOT_STAGE_LESS_VALUABLE_CAPTURES:
        for (int i = 0; i < count; i++) {
          if (searched[i] || root_list[i].piece == PAWN) continue;
          const uint64_t t = root_list[i].to_square;
          const int victim = victim_kind(b, opponent, t);
          if (victim >= 0 && victim < root_list[i].piece && count_favours(b, side, opponent, t)) return i;
        }
        *stage = ROOT_STAGE_THREATENED_PIECE;
        break;
      case ROOT_STAGE_THREATENED_PIECE: {  // one move at most
        *stage = ROOT_STAGE_REMAINING_EQUAL;
        const uint64_t opponent_attacks = get_defending_squares(b, opponent);
        const uint64_t hanging = hanging_pieces(b, side, opponent_attacks);
        if (!hanging) break;
        for (int i = count - 1; i >= 0; i--) {
          if (searched[i]) continue;
          if ((root_list[i].from_square & hanging) && !(root_list[i].to_square & opponent_attacks)) return i;
        }
        break;
      }
      case ROOT_STAGE_REMAINING_EQUAL:
        for (int i = 0; i < count; i++) {
          if (!searched[i] && (peers_of(b, opponent, root_list[i].piece) & root_list[i].to_square)) return i;
        }
        *stage = ROOT_STAGE_BEST_QUIET;
        break;
      case ROOT_STAGE_BEST_QUIET:
      case ROOT_STAGE_BEST_REMAINING: {
        int pick = -1;
        for (int i = 0; i < count; i++) {
          if (searched[i] || (*stage == ROOT_STAGE_BEST_QUIET && (root_list[i].type & CAPTURE))) continue;
          if (pick < 0 || root_list[i].value > root_list[pick].value) pick = i;
        }
        if (pick >= 0) return pick;
        if (*stage == ROOT_STAGE_BEST_REMAINING) {
          *stage = ROOT_STAGE_DONE;
          return -1;
        }
        *stage = ROOT_STAGE_BEST_REMAINING;
        break;
      }
      default:
        std::printf("e");
        return -1;
    }
  }
}
