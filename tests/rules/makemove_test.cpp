// Copy-make: every field after a move agrees with a setup of the resulting
// position, keys follow the position and not the road to it, and the rights,
// en-passant square, clock and depth credit change exactly as they should.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "rules/move_helpers.h"
#include "rules/rules.h"
#include "support/positions.h"

namespace {

// Plays the moves (space separated) from *b, checking each time that the
// parent record is left exactly as it was.
board play(const board &start, const std::string &moves, int depth = 0) {
  board b = start;
  size_t i = 0;
  while (i < moves.size()) {
    const size_t end = std::min(moves.find(' ', i), moves.size());
    const std::string text = moves.substr(i, end - i);
    i = end + 1;
    if (text.empty()) continue;
    const board parent = b;
    board next;
    makemove(&b, &next, find_move(b, text.c_str()), depth);
    EXPECT_EQ(std::memcmp(&b, &parent, sizeof b), 0) << "parent changed by " << text;
    b = next;
  }
  return b;
}

struct line_case {
  const char *fen;
  const char *moves;
  const char *result;  // the position reached, as a FEN
  int castling_white;  // expected castling bytes (a FEN cannot say "castled")
  int castling_black;
};

TEST(MakeMove, AgreesWithSetupOfTheResult) {
  const std::vector<line_case> cases = {
      {START_FEN, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1",
       "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4", HAS_CASTLED, 3},
      // En passant: the pawn taken stands beside the destination.
      {START_FEN, "e2e4 a7a6 e4e5 d7d5 e5d6", "rnbqkbnr/1pp1pppp/p2P4/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3", 3, 3},
      {"4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", "e2e4 d4e3", "4k3/8/8/8/8/4p3/8/4K3 w - - 0 2", 0, 0},
      // Double push: the en-passant square stays one move only.
      {START_FEN, "e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 3, 3},
      {START_FEN, "e2e4 g8f6", "rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 2", 3, 3},
      // Under-promotion capturing a rook on its corner takes the right along.
      {"r3k3/1P6/8/8/8/8/8/4K3 w q - 0 1", "b7a8n", "N3k3/8/8/8/8/8/8/4K3 b - - 0 1", 0, 0},
      {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1r", "4k3/8/8/8/8/8/8/r3K3 w - - 0 2", 0, 0},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", "1Q2k3/8/8/8/8/8/8/4K3 b - - 0 1", 0, 0},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8b", "1B2k3/8/8/8/8/8/8/4K3 b - - 0 1", 0, 0},
      // Rook taken on h8; any other piece taken there leaves the right.
      {"4k2r/8/8/8/8/8/8/4K2R w Kk - 0 1", "h1h8", "4k2R/8/8/8/8/8/8/4K3 b - - 0 1", 0, 0},
      {"r3k2n/8/8/8/8/8/8/4K2R w Kq - 0 1", "h1h8", "r3k2R/8/8/8/8/8/8/4K3 b q - 0 1", 0, QUEEN_SIDE},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8a1", "4k2r/8/8/8/8/8/8/r3K2R w Kk - 0 2", KING_SIDE,
       KING_SIDE},
      // King and rook moves.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1e2", "r3k2r/8/8/8/8/8/4K3/R6R b kq - 1 1", 0, 3},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a2", "r3k2r/8/8/8/8/8/R7/4K2R b Kkq - 1 1", KING_SIDE, 3},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h7", "r3k3/7r/8/8/8/8/8/R3K2R w KQq - 1 2", 3, QUEEN_SIDE},
      {"r3k3/8/8/8/8/8/8/4K3 b q - 7 1", "e8c8", "2kr4/8/8/8/8/8/8/4K3 w - - 8 2", 0, HAS_CASTLED},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 1", HAS_CASTLED, 3},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", "r4rk1/8/8/8/8/8/8/R3K2R w KQ - 1 2", 3, HAS_CASTLED},
      // Both sides castle, then a capturing promotion on the rook's square.
      {KIWIPETE_FEN, "e1g1 b4c3 d2c3 e8c8 a2a3 h3g2 a3a4 g2f1q",
       "2kr3r/p1ppqpb1/bn2pnp1/3PN3/P3P3/2B2Q2/1PP1BP1P/R4qK1 w - - 0 5", HAS_CASTLED, HAS_CASTLED},
  };
  for (const auto &c : cases) {
    const board made = play(position(c.fen), c.moves);
    board expected = position(c.result);
    SCOPED_TRACE(std::string(c.fen) + " | " + c.moves);
    expect_same_pieces(made, expected);
    EXPECT_EQ(made.castling[WHITE], c.castling_white);
    EXPECT_EQ(made.castling[BLACK], c.castling_black);
    EXPECT_EQ(made.passant, expected.passant);
    EXPECT_EQ(made.moves_left_to_draw, expected.moves_left_to_draw);
    EXPECT_EQ(made.color_to_move, expected.color_to_move);
    EXPECT_EQ(made.pawn_hash_key, expected.pawn_hash_key);
    // The key of the position: the one computed from scratch, and the one
    // of the same position set up from FEN (a FEN has no "has castled").
    EXPECT_EQ(made.hash_key, get_zobrist_key_for_board(&made));
    if (c.castling_white != HAS_CASTLED && c.castling_black != HAS_CASTLED) {
      EXPECT_EQ(made.hash_key, expected.hash_key);
    }
    EXPECT_TRUE(board_ok(&made));
  }
}

TEST(MakeMove, KeysFollowThePositionNotTheRoad) {
  const board start = position(START_FEN);
  struct pair_case {
    const char *a, *b;
    bool same;  // same position (pieces, rights, en-passant square, side)
  };
  const std::vector<pair_case> cases = {
      {"g1f3 g8f6 b1c3 b8c6", "b1c3 b8c6 g1f3 g8f6", true},
      {"e2e3 e7e6 d2d3 d7d6", "d2d3 d7d6 e2e3 e7e6", true},
      {"g1f3 g8f6 f3g1 f6g8 e2e4", "e2e4", true},
      // Same pieces and side, but only one has an en-passant square.
      {"e2e3 e7e6 e3e4 e6e5", "e2e4 e7e5", false},
      // Same pieces and side, but the rook's trip cost a right.
      {"g1f3 g8f6 h1g1 f6g8 g1h1 g8f6", "g1f3 g8f6", false},
      {"e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1", "g1f3 b8c6 e2e4 g8f6 f1c4 e7e5 e1g1", true},
  };
  for (const auto &c : cases) {
    const board a = play(start, c.a), b = play(start, c.b);
    EXPECT_EQ(a.hash_key == b.hash_key, c.same) << c.a << " | " << c.b;
    EXPECT_EQ(a.pawn_hash_key, b.pawn_hash_key) << c.a << " | " << c.b;
  }
}

struct credit_case {
  const char *fen;
  const char *move;
  int depth;
  int expected;  // the mover's depth_credit afterwards
};

TEST(MakeMove, DepthCredit) {
  const char *captures = "1n2k3/P7/8/3p4/4P3/8/8/4K3 w - - 0 1";
  const std::vector<credit_case> cases = {
      {captures, "e4d5", 5, 5},    // capture
      {captures, "e4e5", 5, 0},    // quiet move
      {captures, "a7a8q", 3, 3},   // quiet promotion
      {captures, "a7b8n", 3, 3},   // capturing promotion: once
      {captures, "e4d5", 300, 44}, // low 8 bits only
      {captures, "e4d5", 200, -56},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 7, 7},
  };
  for (const auto &c : cases) {
    board b = position(c.fen);
    board next;
    makemove(&b, &next, find_move(b, c.move), c.depth);
    EXPECT_EQ(next.depth_credit[WHITE], c.expected) << c.move << " depth " << c.depth;
    EXPECT_EQ(next.depth_credit[BLACK], 0);
  }
  // Credit adds up along a line.
  const board line = play(position("4k3/8/8/1p1p4/2P5/8/8/4K3 w - - 0 1"), "c4d5 e8d7 d5d6 b5b4", 4);
  EXPECT_EQ(line.depth_credit[WHITE], 4);
  EXPECT_EQ(line.depth_credit[BLACK], 0);
  // Two captures at depth 100 saturate at 127 instead of wrapping negative.
  const board deep = play(position("4k3/8/4p3/3p4/2P5/8/8/4K3 w - - 0 1"), "c4d5 e8d7 d5e6", 100);
  EXPECT_EQ(deep.depth_credit[WHITE], 127);
}

TEST(MakeMove, NullMove) {
  board b = position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  const board before = b;
  board n;
  make_nullmove(&b, &n);
  EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0);
  EXPECT_EQ(std::memcmp(n.pieces, b.pieces, sizeof b.pieces), 0);
  EXPECT_EQ(n.color_to_move, WHITE);
  EXPECT_EQ(n.passant, 0);
  EXPECT_EQ(n.moves_left_to_draw, 99);
  EXPECT_EQ(n.castling[WHITE], 3);
  EXPECT_EQ(n.pawn_hash_key, b.pawn_hash_key);
  EXPECT_EQ(n.material[BLACK], b.material[BLACK]);
  EXPECT_EQ(n.hash_key, b.hash_key ^ CHANGE_COLOR ^ zobrist_passant[sq("e3")] ^ zobrist_passant[0]);
  EXPECT_EQ(n.hash_key, get_zobrist_key_for_board(&n));
  // Two null moves bring the key back, less the en-passant square.
  board nn;
  make_nullmove(&n, &nn);
  EXPECT_EQ(nn.hash_key, b.hash_key ^ zobrist_passant[sq("e3")] ^ zobrist_passant[0]);
  EXPECT_EQ(nn.moves_left_to_draw, 98);
}

// The keys computed without making the move: for every move that captures
// nothing, promotes nothing and is no castling (double pushes, king and
// rook moves that give up rights among them) and for the null move, the
// key makemove and make_nullmove give.
TEST(MakeMove, KeysAheadOfTheMove) {
  for (const char *fen : {START_FEN, KIWIPETE_FEN, "r3k2r/8/8/8/3pP3/8/8/R3K2R b KQkq e3 0 1",
                          "4k3/1P6/8/8/8/8/6p1/4K2R w K - 0 1"}) {
    board b = position(fen);
    piece_moves list[MAX_PIECE_MOVES];
    int count = 0;
    generate_moves(&b, list, &count);
    int checked = 0;
    for (int i = 0; i < count; i++) {
      for (uint64_t rest = list[i].targets; rest; rest &= rest - 1) {
        const uint64_t to = rest & (0 - rest);
        const int type = get_movetype(&b, get_first_bitpos(list[i].from_square), list[i].piece, to);
        if (type & (CAPTURE | PROMOTION_MASK | CASTLING_MOVE)) continue;
        const move m{list[i].from_square, to, list[i].piece, type, 0};
        board next;
        makemove(&b, &next, m, 0);
        EXPECT_EQ(quiet_move_key(&b, m), next.hash_key)
            << fen << " " << square_name(get_first_bitpos(m.from_square)) << square_name(get_first_bitpos(to));
        checked++;
      }
    }
    EXPECT_GT(checked, 0) << fen;
    board n;
    make_nullmove(&b, &n);
    EXPECT_EQ(null_move_key(&b), n.hash_key) << fen;
  }
}

// The key of a move given by its squares alone, as the tables store it: the
// key makemove gives, for quiet moves and plain captures over the moves of
// the real-game positions.
TEST(MakeMove, KeysOfStoredMoves) {
  int captures = 0;
  for (const std::string &fen : lichess_fens()) {
    board b = position(fen.c_str());
    piece_moves list[MAX_PIECE_MOVES];
    int count = 0;
    generate_moves(&b, list, &count);
    for (int i = 0; i < count; i++) {
      for (uint64_t rest = list[i].targets; rest; rest &= rest - 1) {
        const uint64_t to = rest & (0 - rest);
        const int type = get_movetype(&b, get_first_bitpos(list[i].from_square), list[i].piece, to);
        if (type & (PASSANT | PROMOTION_MASK | CASTLING_MOVE)) continue;
        board next;
        makemove(&b, &next, move{list[i].from_square, to, list[i].piece, type, 0}, 0);
        EXPECT_EQ(move_key(&b, list[i].from_square, to), next.hash_key) << fen << " " << names(list[i].from_square | to);
        captures += (type & CAPTURE) != 0;
      }
    }
  }
  EXPECT_GT(captures, 1000);
  // A stored move whose origin holds none of the mover's pieces is no move.
  board start = position(START_FEN);
  EXPECT_EQ(move_key(&start, squares("e4"), squares("e5")), start.hash_key);
}

}  // namespace
