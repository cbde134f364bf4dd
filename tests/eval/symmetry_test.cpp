// Colour symmetry of the evaluation over a thousand real positions: each
// colour's view is the negation of the other's, the colour-mirrored
// position gives the same value for the mirrored side, and the term
// breakdown adds up to the value.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "support/positions.h"

namespace {

std::string swap_case(std::string s) {
  for (char &ch : s) ch = std::isupper(static_cast<unsigned char>(ch)) ? std::tolower(ch) : std::toupper(ch);
  return s;
}

// Ranks flipped, colours swapped, castling rights and side to move swapped.
std::string mirrored(const std::string &fen) {
  std::istringstream in(fen);
  std::string placement, side, castling, passant, half, full;
  in >> placement >> side >> castling >> passant >> half >> full;
  std::vector<std::string> ranks;
  std::istringstream pr(placement);
  for (std::string r; std::getline(pr, r, '/');) ranks.push_back(r);
  std::string flipped;
  for (size_t i = ranks.size(); i-- > 0;) flipped += swap_case(ranks[i]) + (i ? "/" : "");
  if (passant != "-") passant[1] = static_cast<char>('1' + ('8' - passant[1]));
  return flipped + " " + (side == "w" ? "b" : "w") + " " + (castling == "-" ? castling : swap_case(castling)) +
         " " + passant + " " + half + " " + full;
}

TEST(EvalSymmetry, MirrorHelper) {
  EXPECT_EQ(mirrored("r3k2r/p6p/8/3pP3/8/8/P6P/R3K2R w Kq d6 0 12"),
            "r3k2r/p6p/8/8/3Pp3/8/P6P/R3K2R b kQ d3 0 12");
}

TEST(EvalSymmetry, LichessPositions) {
  const std::vector<std::string> fens = lichess_fens();
  ASSERT_GE(fens.size(), 1000u);
  int classified = 0;
  for (const std::string &fen : fens) {
    SCOPED_TRACE(fen);
    board b{}, m{};
    ASSERT_TRUE(try_set_fen_board(&b, fen.c_str()));
    ASSERT_TRUE(try_set_fen_board(&m, mirrored(fen).c_str()));

    // Each position is prepared as a search root before it is evaluated.
    prepare_quietly(&b);
    const int class_b = endgame;
    const int v_white = eval(WHITE, &b);
    EXPECT_EQ(eval(BLACK, &b), -v_white);
    eval_terms t;
    EXPECT_EQ(eval_breakdown(WHITE, &b, &t), v_white);
    EXPECT_EQ(eval_breakdown(BLACK, &b, &t), -v_white);
    if (class_b != NO_ENDGAME) classified++;

    prepare_quietly(&m);
    EXPECT_EQ(endgame, class_b);
    EXPECT_EQ(eval(BLACK, &m), v_white);
    EXPECT_EQ(eval(WHITE, &m), -v_white);
  }
  // The set holds endgames too, so the endgame terms are exercised.
  EXPECT_GT(classified, 50);
}

}  // namespace
