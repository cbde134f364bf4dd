// Playing strength below the engine's own (UCI_LimitStrength, UCI_Elo).
// A level weakens the search the way a weaker player is weaker: it looks
// less far (a depth and a node limit), it weighs several candidate moves
// and does not always take the best (a seeded random pick among the best
// root moves within a margin of the best value), and it never walks into
// a mate in one that another candidate avoids. It thinks for a natural
// share of its time even when its limits end the search early.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "movegen/movegen.h"
#include "rules/rules.h"
#include "search/search.h"
#include "time/timectrl.h"

namespace {

// The knobs at measured points of the scale: Elo on Stockfish's scale at
// 10 s + 0.1 s, as the calibration script measured them (tools/
// calibrate_strength.py); settings between two points take knobs between
// theirs. The last point is the engine's own strength: settings just below
// it come close to the search without limits, which it is.
struct strength_point {
  int elo;
  int depth;      // iteration limit
  int64_t nodes;  // node limit
  int lines;      // candidate moves searched with exact values
  int margin;     // centipawns below the best that a candidate may lose
};

constexpr strength_point POINTS[] = {
    {STRENGTH_ELO_MIN, 3, 4000, 9, 180},
    {920, 4, 8000, 8, 140},
    {1120, 4, 15000, 7, 110},
    {1290, 5, 30000, 6, 85},
    {1410, 7, 150000, 4, 40},
    {1550, 8, 300000, 3, 25},
    {1680, 9, 600000, 2, 15},
    {STRENGTH_ELO_MAX, 40, 3000000, 1, 0},
};
constexpr int POINT_COUNT = static_cast<int>(sizeof POINTS / sizeof POINTS[0]);
static_assert(POINTS[POINT_COUNT - 1].elo == STRENGTH_ELO_MAX, "the last point is the engine's own strength");

// A 64-bit mix (splitmix64's finaliser): each call of next_mix moves the
// state on by a fixed odd step and mixes it.
uint64_t mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}
uint64_t next_mix(uint64_t *state) {
  *state += 0x9e3779b97f4a7c15ULL;
  return mix(*state);
}
// A number from 0 to 1 (exclusive).
double next_fraction(uint64_t *state) { return static_cast<double>(next_mix(state) >> 11) * 0x1.0p-53; }

// The seed of a search at a level: the position itself (its pieces, side,
// castling and en-passant square, not its keys, which every run draws
// afresh) and the level, so a position and a level give the same choice in
// every run.
uint64_t level_seed(const board *b, int elo) {
  uint64_t h = mix(static_cast<uint64_t>(elo) + 1);
  for (int c = WHITE; c <= BLACK; c++)
    for (int p = PAWN; p <= KING; p++) h = mix(h ^ b->pieces[c][p]);
  return mix(h ^ (static_cast<uint64_t>(b->color_to_move) << 8) ^ (static_cast<uint64_t>(b->castling[WHITE]) << 16) ^
             (static_cast<uint64_t>(b->castling[BLACK]) << 24) ^ b->passant);
}

// The moves of *b, one per destination (a promotion as the queen's).
std::vector<move> moves_of(const board *b) {
  std::vector<move> moves;
  piece_moves list[MAX_PIECE_MOVES];
  int count = 0;
  if (generate_moves(b, list, &count) != 0) return moves;
  for (int i = 0; i < count; i++) {
    const int from = get_first_bitpos(list[i].from_square);
    for (uint64_t rest = list[i].targets; rest; rest &= rest - 1) {
      const uint64_t to = square[get_first_bitpos(rest)];
      moves.push_back(move{list[i].from_square, to, list[i].piece, get_movetype(b, from, list[i].piece, to), 0});
    }
  }
  return moves;
}

// Whether the opponent mates at once after m.
bool allows_mate_in_one(const board *b, const move &m) {
  board after, reply;
  makemove(b, &after, m, 0);
  for (const move &r : moves_of(&after)) {
    if (!legal_move(r, &after)) continue;
    makemove(&after, &reply, r, 0);
    if (in_check(&reply) && !has_legal_move(&reply)) return true;
  }
  return false;
}

}  // namespace

strength_knobs knobs_of_strength(int elo) {
  strength_knobs k;
  if (elo <= 0 || elo >= STRENGTH_ELO_MAX) return k;
  if (elo < STRENGTH_ELO_MIN) elo = STRENGTH_ELO_MIN;
  int i = 0;
  while (i + 2 < POINT_COUNT && elo >= POINTS[i + 1].elo) i++;
  const strength_point &lo = POINTS[i], &hi = POINTS[i + 1];
  const double t = static_cast<double>(elo - lo.elo) / (hi.elo - lo.elo);
  k.limited = true;
  k.depth = static_cast<int>(std::lround(lo.depth + t * (hi.depth - lo.depth)));
  // Nodes grow geometrically along the scale, as strength does with them.
  k.nodes = static_cast<int64_t>(std::llround(std::exp(std::log(static_cast<double>(lo.nodes)) +
                                                       t * std::log(static_cast<double>(hi.nodes) / lo.nodes))));
  k.lines = static_cast<int>(std::lround(lo.lines + t * (hi.lines - lo.lines)));
  k.margin = static_cast<int>(std::lround(lo.margin + t * (hi.margin - lo.margin)));
  return k;
}

search_limits limits_at_strength(const search_limits &limits, const strength_knobs &k) {
  search_limits weakened = limits;
  if (!k.limited) return weakened;
  weakened.depth = std::min(limits.depth, std::max(k.depth, 2));
  weakened.nodes = limits.nodes > 0 ? std::min(limits.nodes, k.nodes) : k.nodes;
  weakened.lines = std::max(limits.lines, k.lines);
  // One thread: more would only make the level's node count loose.
  weakened.threads = 1;
  return weakened;
}

move pick_at_strength(const board *b, const std::vector<move> &root_list, const strength_knobs &k, int elo,
                      const move &best) {
  if (!k.limited) return best;
  // The best lines moves came back with exact values, best first.
  std::vector<move> ranked;
  for (const move &m : root_list)
    if (m.value != ILLEGAL_SCORE) ranked.push_back(m);
  std::stable_sort(ranked.begin(), ranked.end(), [](const move &x, const move &y) { return x.value > y.value; });
  if (ranked.size() > static_cast<size_t>(k.lines)) ranked.resize(static_cast<size_t>(k.lines));
  if (ranked.empty()) return best;
  const int top = ranked[0].value;
  std::vector<move> candidates;
  std::vector<double> weights;
  for (const move &m : ranked) {
    const int loss = top - m.value;
    if (loss > k.margin || allows_mate_in_one(b, m)) continue;
    candidates.push_back(m);
    // A candidate's chance falls with what it loses; the best has the most.
    weights.push_back(static_cast<double>(k.margin - loss) + k.margin / 6.0 + 1.0);
  }
  if (candidates.empty()) return best;
  uint64_t state = level_seed(b, elo);
  double total = 0;
  for (double w : weights) total += w;
  double at = next_fraction(&state) * total;
  for (size_t i = 0; i < candidates.size(); i++) {
    at -= weights[i];
    if (at < 0) return candidates[i];
  }
  return candidates.back();
}

int think_naturally(const board *b, int elo) {
  // A forced move is played at once; a search with no clock has no time
  // to fill.
  if (!knobs_of_strength(elo).limited) return INPUT_NONE;
  int legal = 0;
  for (const move &m : moves_of(b)) legal += legal_move(m, b);
  if (legal <= 1) return INPUT_NONE;
  int budget = 0;
  if (get_clock_mode() == CLOCK_NORMAL)
    budget = time_per_move;
  else if (fixed_thinking_time != INT_MAX)
    budget = fixed_thinking_time;
  if (budget <= 0) return INPUT_NONE;
  uint64_t state = level_seed(b, elo) ^ 0x5deece66dULL;
  // Some moves take longer than others: between a third and four fifths of
  // the budget.
  const int wanted = static_cast<int>(budget * (0.33 + 0.47 * next_fraction(&state)));
  while (time_elapsed(own_checkpoint_time) < wanted) {
    const int answer = check_input();
    if (answer != INPUT_NONE) return answer;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return INPUT_NONE;
}
