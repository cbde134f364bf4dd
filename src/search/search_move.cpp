// One whole search of a move, search_move, and the work before and after
// its iterative deepening: preanalysis resets the per-search counters,
// prepares the evaluation and builds the root moves (restrict_root_moves
// keeps those the interface names); postanalysis prints the statistics and
// picks the move, breaking ties between equally valued moves by a short
// re-search and then at random. The limits go to the clock first; a ponder
// search's clock waits here for ponderhit.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "eval/eval.h"
#include "hash/hash.h"
#include "log/log.h"
#include "rules/rules.h"
#include "search/search.h"
#include "time/timectrl.h"

void preanalysis(search_state *s, const board *b, std::vector<move> &root_list) {
  // Step 1: the per-search counters.
  s->probes = 0;
  s->node_count_at_last_check = 0;
  s->visited_nodes = 0;
  s->sc_hits = 0;
  s->m_hits = 0;
  s->b_hits = 0;
  s->misses = 0;
  s->quiescence_nodes = 0;
  s->pawns.probes = 0;
  s->pawns.hits = 0;
  s->pawns.misses = 0;

  // Steps 2 to 4: root material, null-move safety, endgame class.
  zugswang = zugswang_for(b);
  const char *endgame_class = prepare_evaluation(b);
  if (endgame_class != nullptr) search_report().endgame_class(endgame_class);

  // Step 5: the moves of the root position, which must be legal.
  piece_moves list[MAX_PIECE_MOVES];
  int count;
  if (generate_moves(b, list, &count) != 0) {
    infolog("ERROR!!! ILLEGAL MOVES SHOULD NOT BE FOUND HERE!");
    std::printf("ERROR!!! ILLEGAL MOVES SHOULD NOT BE FOUND HERE!\n");
    std::exit(1);
  }

  // Step 6: one complete move per destination, in list order.
  int total = 0;
  for (int i = 0; i < count; i++) total += bitcount(list[i].targets);
  root_list.clear();
  root_list.reserve(static_cast<size_t>(total));
  for (int i = 0; i < count; i++) {
    const int from = get_first_bitpos(list[i].from_square);
    for (uint64_t rest = list[i].targets; rest; rest &= rest - 1) {
      const uint64_t t = square[get_first_bitpos(rest)];
      root_list.push_back(move{list[i].from_square, t, list[i].piece, get_movetype(b, from, list[i].piece, t), 0});
    }
  }
}

// The moves of list with the highest value, in list order.
static std::vector<move> best_of(const std::vector<move> &list) {
  std::vector<move> kept;
  for (const move &m : list) {
    if (kept.empty() || m.value > kept[0].value) {
      kept.clear();
      kept.push_back(m);
    } else if (m.value == kept[0].value) {
      kept.push_back(m);
    }
  }
  return kept;
}

void postanalysis(search_state *s, const board *b, const std::vector<move> &root_list, move *chosen) {
  // Step 1: statistics, counted in every mode.
  tot_probes += s->probes;
  tot_hits += s->sc_hits + s->m_hits + s->b_hits;
  search_report().statistics(*s);

  // Step 2: the legal moves.
  std::vector<move> candidates;
  for (const move &m : root_list)
    if (m.value != ILLEGAL_SCORE) candidates.push_back(m);
  turn_off_hash();
  if (candidates.empty()) {
    std::printf("ERROR, NO LEGAL MOVE FOUND!\n");
    infolog("ERROR, NO LEGAL MOVE FOUND!\n");
    std::exit(1);
  }

  // Step 3: the moves tied for the best value.
  std::vector<move> kept = best_of(candidates);

  // Step 4: break a tie by a depth-1 full-window re-search, then at random.
  move pick = kept[0];
  if (kept.size() > 1) {
    s->killers.assign(2, killer_entry{});
    abort_search = 0;
    board child;
    for (move &m : kept) {
      makemove(b, &child, m, 2);
      m.value = alphabeta(s, &child, b->color_to_move, MIN_NODE, -INFINITE_SCORE, INFINITE_SCORE, 1, 2, 1);
    }
    kept = best_of(kept);
    pick = kept[get_random_number(static_cast<int>(kept.size()) - 1)];
  }

  // Step 5: hand over the choice, switch the tables on.
  *chosen = pick;
  turn_on_hash();
  search_report().move_chosen(*chosen);
}

// A move the interface names is a root move: the same squares and
// promotion, what the interface's coordinate text says.
static bool same_squares_and_promotion(const move &a, const move &b) {
  return a.from_square == b.from_square && a.to_square == b.to_square &&
         (a.type & PROMOTION_MASK) == (b.type & PROMOTION_MASK);
}

void restrict_root_moves(std::vector<move> &root_list, const std::vector<move> &searchmoves) {
  if (searchmoves.empty()) return;
  auto listed = [&searchmoves](const move &m) {
    for (const move &s : searchmoves)
      if (same_squares_and_promotion(s, m)) return true;
    return false;
  };
  // A list that names none of the moves restricts nothing.
  if (std::none_of(root_list.begin(), root_list.end(), listed)) return;
  std::erase_if(root_list, [&listed](const move &m) { return !listed(m); });
}

// The clock part of the ponder search under way, until ponderhit.
static std::optional<clock_limits> pondered_clock;

void set_search_limits(const search_limits &limits) {
  if (limits.ponder) {
    pondered_clock = limits.clock;
    set_clock_limits(no_clock());
    return;
  }
  pondered_clock.reset();
  set_clock_limits(limits.clock);
}

bool ponderhit(const board *b) {
  if (!pondered_clock) return false;
  const clock_limits clock = *pondered_clock;
  pondered_clock.reset();
  set_clock_limits(clock);
  restart_own_clock();
  set_time_per_move(b);
  return true;
}

void forget_ponder_search() { pondered_clock.reset(); }

bool search_move(search_state *s, board *b, const search_limits &limits, move *chosen) {
  // A level below the engine's own searches under its limits and picks its
  // move among the best.
  const strength_knobs level = knobs_of_strength(limits.strength);
  const search_limits weakened = level.limited ? limits_at_strength(limits, level) : search_limits{};
  const search_limits &used = level.limited ? weakened : limits;
  set_search_limits(used);
  std::vector<move> root_list;
  preanalysis(s, b, root_list);
  restrict_root_moves(root_list, used.searchmoves);
  iterative_deepening_aspiration_search(s, b, root_list, used);
  if (s->search_abandoned) return false;
  postanalysis(s, b, root_list, chosen);
  if (level.limited) *chosen = pick_at_strength(b, root_list, level, limits.strength, *chosen);
  return true;
}
