// The work before and after each search: preanalysis resets the per-search
// counters, prepares the evaluation and builds the root moves; postanalysis
// prints the statistics and picks the move, breaking ties between equally
// valued moves by a short re-search and then at random.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "eval/eval.h"
#include "hash/hash.h"
#include "log/log.h"
#include "rules/rules.h"
#include "search/search.h"
#include "time/timectrl.h"

// A ratio of two counters; 0 when the denominator is 0.
static double ratio(double num, double den) { return den == 0 ? 0.0 : num / den; }

void preanalysis(const board *b, move **root_list, int *n) {
  // Step 1: the per-search counters.
  probes = 0;
  node_count_at_last_check = 0;
  visited_nodes = 0;
  sc_hits = 0;
  m_hits = 0;
  b_hits = 0;
  misses = 0;
  quiescence_nodes = 0;
  pawn_probes = 0;
  pawn_hits = 0;
  pawn_misses = 0;

  // Steps 2 to 4: root material, null-move safety, endgame class (the
  // evaluation prints the class line).
  zugswang = zugswang_for(b);
  prepare_evaluation(b);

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
  move *moves = new move[*n + total];
  for (int i = 0; i < count; i++) {
    const int from = get_first_bitpos(list[i].from_square);
    for (uint64_t rest = list[i].targets; rest; rest &= rest - 1) {
      const uint64_t t = square[get_first_bitpos(rest)];
      move &m = moves[(*n)++];
      m.from_square = list[i].from_square;
      m.to_square = t;
      m.piece = list[i].piece;
      m.type = get_movetype(b, from, list[i].piece, t);
      m.value = 0;
    }
  }
  *root_list = moves;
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

void postanalysis(const board *b, move **root_list, int n, move *chosen) {
  // Step 1: statistics (counted in every mode, printed outside UCI mode).
  const int hits = sc_hits + m_hits + b_hits;
  tot_probes += probes;
  tot_hits += hits;
  const bool shown = mode != UCI_MODE;
  if (shown) {
    std::printf("\n");
    std::printf("Visited nodes tot = %lld\n", static_cast<long long>(visited_nodes));
    std::printf("Hash tot: probes = %d, sc_hits = %d, m_hits = %d, b_hits = %d, ", probes, sc_hits, m_hits, b_hits);
    std::printf("misses = %d, rate = %f\n", misses, ratio(hits, probes));
    std::printf("Total hashrate = %f\n", ratio(static_cast<double>(tot_hits), static_cast<double>(tot_probes)));
    std::printf("Visited nodes quies = %lld\n", static_cast<long long>(quiescence_nodes));
    std::printf("Pawn hash: probes = %d, hits = %d, misses = %d, rate = %f\n", pawn_probes, pawn_hits, pawn_misses,
                ratio(pawn_hits, pawn_probes));
    std::printf("Cutoff rate: %f (%lld/%lld)\n",
                ratio(static_cast<double>(cutoffs_first), static_cast<double>(cutoffs)),
                static_cast<long long>(cutoffs_first), static_cast<long long>(cutoffs));
    std::printf("Avg. depth: %f\n", ratio(static_cast<double>(search_depth), searches));
    std::printf("Vain thinking (sec): %f\n", static_cast<double>(vain_thinking) * 0.001);
  }

  // Step 2: the legal moves.
  std::vector<move> candidates;
  for (int i = 0; i < n; i++)
    if ((*root_list)[i].value != ILLEGAL_SCORE) candidates.push_back((*root_list)[i]);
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
    std::vector<killer_entry> killer_records(2, killer_entry{});
    killers = killer_records.data();
    abort_search = 0;
    board child;
    for (move &m : kept) {
      makemove(b, &child, m, 2);
      m.value = alphabeta(&child, b->color_to_move, MIN_NODE, -INFINITE_SCORE, INFINITE_SCORE, 1, 2, 1);
    }
    killers = nullptr;
    kept = best_of(kept);
    pick = kept[get_random_number(static_cast<int>(kept.size()) - 1)];
  }

  // Step 5: hand over the choice, free the root list, switch the tables on.
  *chosen = pick;
  delete[] *root_list;
  *root_list = nullptr;
  turn_on_hash();
  if (shown) std::printf("Value = %d\n", chosen->value);
}

bool search_move(board *b, int depth, move *chosen) {
  move *root_list = nullptr;
  int n = 0;
  preanalysis(b, &root_list, &n);
  iterative_deepening_aspiration_search(b, root_list, n, depth);
  if (search_abandoned) {
    delete[] root_list;
    return false;
  }
  postanalysis(b, &root_list, n, chosen);
  return true;
}
