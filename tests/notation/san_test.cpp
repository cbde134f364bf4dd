// SAN reading: the forms, cutting at check and annotation marks, length
// limits, promotions and the choice among several fitting moves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "notation/notation.h"
#include "rules/rules.h"
#include "support/boards.h"
#include "support/positions.h"

namespace {

constexpr const char *CASTLE_FEN = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
constexpr const char *CASTLE_BLACK_FEN = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
constexpr const char *PROMOTE_FEN = "3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1";
constexpr const char *PASSANT_FEN = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3";
// Knights on g2 and d1 both reach e3; with the black bishop on b7 the g2
// knight is pinned to the king on h1.
constexpr const char *KNIGHTS_FEN = "4k3/8/8/8/8/8/6N1/3N3K w - - 0 1";
constexpr const char *PINNED_KNIGHTS_FEN = "4k3/1b6/8/8/8/8/6N1/3N3K w - - 0 1";
constexpr const char *ROOKS_FEN = "4k3/8/8/8/8/R7/8/R3K3 w - - 0 1";
constexpr const char *CAPTURE_FEN = "4k3/8/8/3p4/4P3/5n2/8/1N4NK w - - 0 1";

struct san_case {
  const char *fen;
  const char *text;
  const char *move;  // coordinate text, or nullptr for result 0
  int type;
};

TEST(SanReader, FormsTable) {
  const san_case cases[] = {
      // Pawn pushes and piece moves.
      {START_FEN, "e4", "e2e4", NORMAL_MOVE},
      {START_FEN, "e3", "e2e3", NORMAL_MOVE},
      {START_FEN, "Nf3", "g1f3", NORMAL_MOVE},
      {START_FEN, "Nc3", "b1c3", NORMAL_MOVE},
      {START_FEN, "Ngf3", "g1f3", NORMAL_MOVE},
      {START_FEN, "N1f3", "g1f3", NORMAL_MOVE},
      {START_FEN, "Ng1f3", "g1f3", NORMAL_MOVE},
      {START_FEN, "Nbf3", nullptr, 0},
      {START_FEN, "e5", nullptr, 0},
      {START_FEN, "Ke2", nullptr, 0},
      {START_FEN, "Nf4", nullptr, 0},
      // Check and annotation marks are cut; the length limit counts them.
      {START_FEN, "Nf3+", "g1f3", NORMAL_MOVE},
      {START_FEN, "Nf3!", "g1f3", NORMAL_MOVE},
      {START_FEN, "Nf3#?", "g1f3", NORMAL_MOVE},
      {START_FEN, "e4!?", "e2e4", NORMAL_MOVE},
      {START_FEN, "Ng1f3+!", "g1f3", NORMAL_MOVE},
      {START_FEN, "Ng1f3+!?", nullptr, 0},
      {CAPTURE_FEN, "Nb1xd2+!", nullptr, 0},
      // Malformed texts, lengths checked before characters are read.
      {START_FEN, "N", nullptr, 0},
      {START_FEN, "e", nullptr, 0},
      {START_FEN, "", nullptr, 0},
      {START_FEN, "Nx", nullptr, 0},
      {START_FEN, "ex", nullptr, 0},
      {START_FEN, "xe", nullptr, 0},
      {START_FEN, "Rbx", nullptr, 0},
      {START_FEN, "Nb1x", nullptr, 0},
      {START_FEN, "Nxf", nullptr, 0},
      {START_FEN, "Nf3x", nullptr, 0},
      {START_FEN, "N+", nullptr, 0},
      {START_FEN, "e+", nullptr, 0},
      {START_FEN, "Zf3", nullptr, 0},
      {START_FEN, "Pe4", nullptr, 0},
      {START_FEN, "Nf33", nullptr, 0},
      {START_FEN, "Nf9", nullptr, 0},
      {START_FEN, "i4", nullptr, 0},
      {START_FEN, "Ng1f3f", nullptr, 0},
      // Captures must be written as captures, and only captures so.
      {CAPTURE_FEN, "Nxf3", "g1f3", CAPTURE},
      {CAPTURE_FEN, "Ngxf3", "g1f3", CAPTURE},
      {CAPTURE_FEN, "Ng1xf3", "g1f3", CAPTURE},
      {CAPTURE_FEN, "N1xf3", "g1f3", CAPTURE},
      {CAPTURE_FEN, "Nf3", nullptr, 0},
      {CAPTURE_FEN, "Nxd2", nullptr, 0},
      {CAPTURE_FEN, "Nd2", "b1d2", NORMAL_MOVE},
      {CAPTURE_FEN, "exd5", "e4d5", CAPTURE},
      {CAPTURE_FEN, "xd5", "e4d5", CAPTURE},
      {CAPTURE_FEN, "d5", nullptr, 0},
      {CAPTURE_FEN, "e5", "e4e5", NORMAL_MOVE},
      {CAPTURE_FEN, "exe5", nullptr, 0},
      {CAPTURE_FEN, "Kxf2", nullptr, 0},
      // En passant is a capture.
      {PASSANT_FEN, "exf6", "e5f6", CAPTURE | PASSANT},
      {PASSANT_FEN, "xf6", "e5f6", CAPTURE | PASSANT},
      {PASSANT_FEN, "f6", nullptr, 0},
      {PASSANT_FEN, "exd6", nullptr, 0},
      // Promotions: the generated queen promotion, or the piece asked for
      // with the push or capture bit kept.
      {PROMOTE_FEN, "e8", "e7e8q", NORMAL_MOVE | QUEEN_PROMOTION},
      {PROMOTE_FEN, "e8=Q", "e7e8q", NORMAL_MOVE | QUEEN_PROMOTION},
      {PROMOTE_FEN, "e8=N", "e7e8n", NORMAL_MOVE | KNIGHT_PROMOTION},
      {PROMOTE_FEN, "e8=R+", "e7e8r", NORMAL_MOVE | ROOK_PROMOTION},
      {PROMOTE_FEN, "e8=B", "e7e8b", NORMAL_MOVE | BISHOP_PROMOTION},
      {PROMOTE_FEN, "exd8=N", "e7d8n", CAPTURE | KNIGHT_PROMOTION},
      {PROMOTE_FEN, "exd8", "e7d8q", CAPTURE | QUEEN_PROMOTION},
      {PROMOTE_FEN, "e8=K", nullptr, 0},
      {PROMOTE_FEN, "e8=", nullptr, 0},
      {PROMOTE_FEN, "e8=q", nullptr, 0},
      // A promotion piece on a move that promotes nothing changes nothing.
      {START_FEN, "e4=N", "e2e4", NORMAL_MOVE},
      // Castling.
      {CASTLE_FEN, "O-O", "e1g1", CASTLING_MOVE},
      {CASTLE_FEN, "O-O-O", "e1c1", CASTLING_MOVE},
      {CASTLE_FEN, "O-O+", "e1g1", CASTLING_MOVE},
      {CASTLE_FEN, "O-O-O#", "e1c1", CASTLING_MOVE},
      {CASTLE_FEN, "Kg1", "e1g1", CASTLING_MOVE},
      {CASTLE_FEN, "Kc1", "e1c1", CASTLING_MOVE},
      {CASTLE_FEN, "0-0", nullptr, 0},
      {CASTLE_FEN, "0-0-0", nullptr, 0},
      {CASTLE_FEN, "O-O-O-O", nullptr, 0},
      {CASTLE_FEN, "O-", nullptr, 0},
      {CASTLE_FEN, "OO", nullptr, 0},
      {CASTLE_BLACK_FEN, "O-O", "e8g8", CASTLING_MOVE},
      {CASTLE_BLACK_FEN, "O-O-O", "e8c8", CASTLING_MOVE},
      {START_FEN, "O-O", nullptr, 0},
      // Several pieces fit: the lower square index first, if legal.
      {KNIGHTS_FEN, "Ne3", "g2e3", NORMAL_MOVE},
      {PINNED_KNIGHTS_FEN, "Ne3", "d1e3", NORMAL_MOVE},
      {KNIGHTS_FEN, "Nde3", "d1e3", NORMAL_MOVE},
      {KNIGHTS_FEN, "N1e3", "d1e3", NORMAL_MOVE},
      {KNIGHTS_FEN, "N2e3", "g2e3", NORMAL_MOVE},
      {PINNED_KNIGHTS_FEN, "Nge3", nullptr, 0},
      {ROOKS_FEN, "Ra2", "a3a2", NORMAL_MOVE},
      {ROOKS_FEN, "R1a2", "a1a2", NORMAL_MOVE},
      {ROOKS_FEN, "R3a2", "a3a2", NORMAL_MOVE},
      {ROOKS_FEN, "Ra1a2", "a1a2", NORMAL_MOVE},
      {ROOKS_FEN, "Rb3", "a3b3", NORMAL_MOVE},
  };
  for (const san_case &c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " / " + c.text);
    board b = position(c.fen);
    char text[32];
    std::strcpy(text, c.text);
    move m{};
    m.value = 77;
    int result = san2move(text, &b, &m);
    EXPECT_EQ(result, c.move != nullptr ? 1 : 0);
    if (c.move == nullptr || result != 1) continue;
    char coord[6];
    move2str(b.color_to_move, m, coord);
    EXPECT_STREQ(coord, c.move);
    EXPECT_EQ(m.type, c.type);
    EXPECT_EQ(m.value, 77) << "value is not written";
  }
}

TEST(SanReader, CutsTextInPlace) {
  const struct {
    const char *text;
    const char *cut;
  } cases[] = {{"Nf3+", "Nf3"}, {"Nf3#?", "Nf3"}, {"e4!", "e4"}, {"O-O+", "O-O"},
               {"e8=Q+!", "e8=Q"}, {"Nf3", "Nf3"}};
  for (const auto &c : cases) {
    board b = position(START_FEN);
    char text[16];
    std::strcpy(text, c.text);
    move m{};
    san2move(text, &b, &m);
    EXPECT_STREQ(text, c.cut);
  }
}

TEST(SanReader, NoMoveWhenSideToMoveHasNone) {
  // Black is stalemated.
  board b = position("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1");
  for (const char *t : {"Ka7", "Kb8", "Kxb7"}) {
    char text[8];
    std::strcpy(text, t);
    move m{};
    EXPECT_EQ(san2move(text, &b, &m), 0) << t;
  }
}

}  // namespace
