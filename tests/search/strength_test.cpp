// Strength levels: the knobs along the scale, the limits they put on a
// search, and the pick among the best moves, which varies, keeps to the
// margin and never lets the opponent mate at once when it can be helped.
#include <map>
#include <set>

#include "search_helpers.h"

namespace {

TEST(StrengthKnobs, OffAtNoLevelAndAtTheEnginesOwnStrength) {
  for (int elo : {0, STRENGTH_ELO_MAX, STRENGTH_ELO_MAX + 500}) {
    const strength_knobs k = knobs_of_strength(elo);
    EXPECT_FALSE(k.limited) << elo;
    search_limits limits{.depth = 40, .lines = 1};
    const search_limits same = limits_at_strength(limits, k);
    EXPECT_EQ(same.depth, 40);
    EXPECT_EQ(same.nodes, 0);
    EXPECT_EQ(same.lines, 1);
  }
}

TEST(StrengthKnobs, WeakenMoreDownTheScale) {
  // Each step down looks no deeper, searches no more nodes and takes at
  // least as many candidates within at least as wide a margin.
  strength_knobs above = knobs_of_strength(STRENGTH_ELO_MAX - 1);
  ASSERT_TRUE(above.limited);
  for (int elo = STRENGTH_ELO_MAX - 2; elo >= STRENGTH_ELO_MIN; elo--) {
    const strength_knobs k = knobs_of_strength(elo);
    ASSERT_TRUE(k.limited) << elo;
    EXPECT_LE(k.depth, above.depth) << elo;
    EXPECT_LE(k.nodes, above.nodes) << elo;
    EXPECT_GE(k.lines, above.lines) << elo;
    EXPECT_GE(k.margin, above.margin) << elo;
    EXPECT_GE(k.depth, 2) << elo;
    above = k;
  }
  // The weakest level is clearly weakened, and one below it is the same.
  const strength_knobs weakest = knobs_of_strength(STRENGTH_ELO_MIN);
  EXPECT_LE(weakest.depth, 4);
  EXPECT_GE(weakest.lines, 4);
  EXPECT_GE(weakest.margin, 100);
  const strength_knobs below = knobs_of_strength(STRENGTH_ELO_MIN - 300);
  EXPECT_EQ(below.depth, weakest.depth);
  EXPECT_EQ(below.nodes, weakest.nodes);
  EXPECT_EQ(below.margin, weakest.margin);
}

TEST(StrengthKnobs, LimitsTakeTheTighterBoundAndOneThread) {
  const strength_knobs k{.limited = true, .depth = 5, .nodes = 20000, .lines = 6, .margin = 50};
  struct limits_case {
    int depth;
    int64_t nodes;
    int lines;
    int want_depth;
    int64_t want_nodes;
    int want_lines;
  };
  const limits_case cases[] = {
      {40, 0, 1, 5, 20000, 6},     // a game's search: the level's limits
      {3, 5000, 1, 3, 5000, 6},    // tighter limits of the interface stay
      {40, 90000, 10, 5, 20000, 10},  // more lines asked for than the level needs
  };
  for (const limits_case &c : cases) {
    const search_limits given{.depth = c.depth, .nodes = c.nodes, .lines = c.lines, .threads = 4};
    const search_limits l = limits_at_strength(given, k);
    EXPECT_EQ(l.depth, c.want_depth);
    EXPECT_EQ(l.nodes, c.want_nodes);
    EXPECT_EQ(l.lines, c.want_lines);
    EXPECT_EQ(l.threads, 1);
  }
}

// The root moves of b with the values given by their text, every other
// move at other_value.
std::vector<move> valued_moves(board *b, const std::map<std::string, int> &values, int other_value) {
  std::vector<move> list = all_moves(b);
  for (move &m : list) {
    const auto it = values.find(move_text(*b, m));
    m.value = it != values.end() ? it->second : other_value;
    if (!legal_move(m, b)) m.value = ILLEGAL_SCORE;
  }
  return list;
}

// The moves the level picks in b over every level of the scale (each level
// seeds its own pick).
std::multiset<std::string> picks_over_the_scale(board *b, const std::vector<move> &list, strength_knobs k) {
  std::multiset<std::string> picked;
  const move best = list[0];
  for (int elo = STRENGTH_ELO_MIN; elo < STRENGTH_ELO_MAX; elo += 5)
    picked.insert(move_text(*b, pick_at_strength(b, list, k, elo, best)));
  return picked;
}

// White's back rank: after a3a4 or Kh1 Black mates with Re1; the king's
// move to f1 and every pawn move on the king's side leave a way out.
constexpr const char *BACK_RANK = "4r1k1/5ppp/8/8/8/P7/5PPP/6K1 w - - 0 1";

TEST(StrengthPick, NeverLetsTheOpponentMateAtOnceWhenAnotherMoveAvoidsIt) {
  board b = position(BACK_RANK);
  // All moves equal: only the mate decides.
  const std::vector<move> list = valued_moves(&b, {}, 0);
  const strength_knobs k{.limited = true, .depth = 2, .nodes = 1000, .lines = 20, .margin = 300};
  const std::multiset<std::string> picked = picks_over_the_scale(&b, list, k);
  const std::set<std::string> safe = {"f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "g1f1"};
  for (const std::string &m : picked) EXPECT_TRUE(safe.count(m)) << m;
  // A random pick: several of the safe moves, none of them nearly always.
  std::set<std::string> distinct(picked.begin(), picked.end());
  EXPECT_GE(distinct.size(), 4u);
  for (const std::string &m : distinct) EXPECT_LT(picked.count(m), picked.size() / 2) << m;
}

TEST(StrengthPick, KeepsToTheMarginAndTheBestLines) {
  board b = position("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
  // Two moves near the best, one just outside the margin, the rest below
  // the best lines.
  const std::vector<move> list =
      valued_moves(&b, {{"e1g1", 30}, {"b1c3", 10}, {"d2d3", -10}, {"c4f7", -80}}, -300);
  const strength_knobs k{.limited = true, .depth = 4, .nodes = 5000, .lines = 4, .margin = 100};
  const std::multiset<std::string> picked = picks_over_the_scale(&b, list, k);
  const std::set<std::string> distinct(picked.begin(), picked.end());
  EXPECT_EQ(distinct, (std::set<std::string>{"e1g1", "b1c3", "d2d3"}));
  // The better a move, the likelier.
  EXPECT_GT(picked.count("e1g1"), picked.count("d2d3"));
  // With no margin only the best is played.
  const strength_knobs exact{.limited = true, .depth = 4, .nodes = 5000, .lines = 4, .margin = 0};
  const std::multiset<std::string> best_only = picks_over_the_scale(&b, list, exact);
  EXPECT_EQ(best_only.count("e1g1"), best_only.size());
}

TEST(StrengthPick, TheSearchsChoiceWhenEveryCandidateAllowsMate) {
  // Black's two candidates, knight moves that cover no square of the back
  // rank, both allow Ra8 mate; every other move is far below them.
  board b = position("6k1/5ppp/8/n7/8/8/5PPP/R5K1 b - - 0 1");
  const std::vector<move> list = valued_moves(&b, {{"a5b3", 0}, {"a5c4", 0}}, -500);
  const strength_knobs k{.limited = true, .depth = 2, .nodes = 1000, .lines = 2, .margin = 10};
  const move own = find_move(&b, "a5c4");
  for (int elo = STRENGTH_ELO_MIN; elo < STRENGTH_ELO_MAX; elo += 50)
    EXPECT_EQ(move_text(b, pick_at_strength(&b, list, k, elo, own)), "a5c4") << elo;
}

class StrengthSearch : public SearchTest {};

TEST_F(StrengthSearch, ALevelsSearchStaysWithinItsLimitsAndPlaysALegalMove) {
  board b = position("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
  const strength_knobs k = knobs_of_strength(STRENGTH_ELO_MIN);
  const int64_t depth_before = search_depth;
  const search_reporter *reporter = set_search_reporter(&silent_reporter);
  move chosen{};
  const bool found = search_move(&st, &b, search_limits{.depth = 40, .strength = STRENGTH_ELO_MIN}, &chosen);
  set_search_reporter(reporter);
  ASSERT_TRUE(found);
  EXPECT_TRUE(legal_move(chosen, &b));
  EXPECT_LE(search_depth - depth_before, k.depth);
  // The node limit is read every so many nodes, and the first two
  // iterations always run: the search ends soon after the limit.
  EXPECT_LE(st.visited_nodes, 2 * k.nodes + 10 * NODES_TO_SEARCH_BETWEEN_TIME_CHECKS);
}

}  // namespace
