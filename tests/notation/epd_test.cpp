// EPD records: the position fields and both passes over the operations,
// with every message of a malformed record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "notation/notation.h"
#include "rules/rules.h"
#include "support/boards.h"
#include "support/positions.h"

namespace {

// Checks how EPD text becomes operations and a position. Operation text goes straight to
// get_epd_operations, while whole records go through set_epd_board, which sets the board and also
// returns the operations. A null result has two meanings for set_epd_board: the position was
// refused and the board kept, or the position was set but the operations could not be read. The
// printed message tells them apart, so the tests capture stdout around the call wherever a null is
// expected. Most cases sit in tables, and shared helpers compare operation lists and boards field
// by field.
struct op_expect {
  const char *opcode;
  std::vector<std::string> operands;
};

// The output field picks the branch in the loop below: ops is compared only when output is empty,
// so failing rows leave it as {}.
struct ops_case {
  std::string text;
  const char *output;  // printed message; "" when the operations are read
  std::vector<op_expect> ops;
};

// Builds operands and opcodes right at their limits: 15 characters pass and 16 fail for an opcode,
// 255 pass and 256 fail for an operand. Quotes do not count towards the 255.
std::string repeat(char c, size_t n) { return std::string(n, c); }

// Counts are kept beside the vectors, so both must agree with the expected list. The size
// assertions come first because the loop indexes got by the expected size; a failed ASSERT leaves
// only this helper, and the calling test goes on.
void check_ops(const epd_operations &got, const std::vector<op_expect> &want) {
  ASSERT_EQ(got.operation_count, static_cast<int>(want.size()));
  ASSERT_EQ(got.operations.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(got.operations[i].opcode, want[i].opcode);
    EXPECT_EQ(got.operations[i].operand_count, static_cast<int>(want[i].operands.size()));
    EXPECT_EQ(got.operations[i].operands, want[i].operands);
  }
}

TEST(EpdOperations, BothPassesTable) {
  // Spaces before an opcode are skipped, but inside an operation exactly one space separates the
  // parts and none may precede the semicolon. The reported op_pos is a zero-based index into the
  // whole text: in " bm Nf3; 1d x;" the first operation ends with the semicolon at 7, a space is
  // at 8, and the bad opcode starts at 9.
  const ops_case cases[] = {
      {" bm Nf3; id \"test 1\";\r\n", "", {{"bm", {"Nf3"}}, {"id", {"test 1"}}}},
      {" bm Nf3 Ng5;", "", {{"bm", {"Nf3", "Ng5"}}}},
      {" noop;", "", {{"noop", {}}}},
      {" bm;", "", {{"bm", {}}}},
      {"bm Nf3;", "", {{"bm", {"Nf3"}}}},
      {" ; bm Nf3;", "", {{"bm", {"Nf3"}}}},
      {"   bm Nf3;   id \"a  b\";  \n", "", {{"bm", {"Nf3"}}, {"id", {"a  b"}}}},
      {" am Qxd1+ Qd2; bm e4; id \"x\";", "", {{"am", {"Qxd1+", "Qd2"}}, {"bm", {"e4"}}, {"id", {"x"}}}},
      {" bm Nf3; x", "", {{"bm", {"Nf3"}}}},
      {" " + repeat('a', 15) + " x;", "", {{"aaaaaaaaaaaaaaa", {"x"}}}},
      {" c0 " + repeat('z', 255) + ";", "", {{"c0", {repeat('z', 255)}}}},
      {" c0 \"" + repeat('z', 255) + "\";", "", {{"c0", {repeat('z', 255)}}}},
      // First pass.
      {"", "No operations for EPD entry.\n", {}},
      {" ", "No operations for EPD entry.\n", {}},
      {" ;", "No operations for EPD entry.\n", {}},
      {" ;;", "No operations for EPD entry.\n", {}},
      {" bm Nf3", "EPD operation not ended with semicolon.\n", {}},
      {" \r\n", "EPD operation not ended with semicolon.\n", {}},
      {" bm Nf3; id \"x\"", "EPD operation not ended with semicolon.\n", {}},
      {" bm Nf3;;", "Malformed EPD entry.\n", {}},
      {" bm Nf3;\n id \"x\";", "Malformed EPD entry.\n", {}},
      // Second pass.
      {" bm  Nf3;", "Malformed EPD entry.\n", {}},
      {" bm Nf3 ;", "Malformed EPD entry.\n", {}},
      {" bm ;", "Malformed EPD entry.\n", {}},
      {" id \"\";", "Malformed EPD entry.\n", {}},
      {" id \"abc;", "Malformed EPD entry.\n", {}},
      {" id \"abc\" x;", "Malformed EPD entry.\n", {}},
      {" bm \"a b\" Nf3;", "Malformed EPD entry.\n", {}},
      {" Bm Nf3;", "Malformed EPD entry (op_pos = 1, row = Bm Nf3;).\n", {}},
      {" bm Nf3; 1d x;", "Malformed EPD entry (op_pos = 9, row = 1d x;).\n", {}},
      // The quoted semicolon splits the operation in the first pass; the
      // second pass then meets the line end as an opcode.
      {" id \"a;b\";\r\n", "Malformed EPD entry (op_pos = 10, row = \r\n).\n", {}},
      {" c0 \"one, two; three\";", "Malformed EPD entry.\n", {}},
      {" " + repeat('a', 16) + " x;", "EPD op_code to large.\n", {}},
      {" c0 " + repeat('z', 256) + ";", "EPD format error: Operand too long.\n", {}},
      {" c0 \"" + repeat('z', 256) + "\";", "EPD format error: Operand too long.\n", {}},
  };
  for (const ops_case &c : cases) {
    SCOPED_TRACE(c.text);
    // Googletest allows one stdout capture at a time, so it is ended before any assertion that
    // could leave the test early.
    testing::internal::CaptureStdout();
    std::unique_ptr<epd_operations> ops = get_epd_operations(c.text.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    // Also run for rows that succeed, where it demands that nothing at all is printed.
    EXPECT_EQ(out, c.output);
    if (*c.output == '\0') {
      ASSERT_NE(ops, nullptr);
      check_ops(*ops, c.ops);
      // Takes the caller's own pointer and leaves it null, which the next line checks.
      free_epd_operations(ops);
      EXPECT_EQ(ops, nullptr);
    } else {
      EXPECT_EQ(ops, nullptr);
    }
  }
}

// Compares the state beyond the pieces too, including both hash keys, so a board with the right
// pieces but a stale key still fails. The loop over colours relies on WHITE and BLACK being
// consecutive, in that order.
void expect_same_position(const board &a, const board &b) {
  expect_same_pieces(a, b);
  for (int c = WHITE; c <= BLACK; c++) {
    EXPECT_EQ(a.castling[c], b.castling[c]);
    EXPECT_EQ(a.depth_credit[c], b.depth_credit[c]);
  }
  EXPECT_EQ(a.passant, b.passant);
  EXPECT_EQ(a.moves_left_to_draw, b.moves_left_to_draw);
  EXPECT_EQ(a.move_number, b.move_number);
  EXPECT_EQ(a.color_to_move, b.color_to_move);
  EXPECT_EQ(a.hash_key, b.hash_key);
  EXPECT_EQ(a.pawn_hash_key, b.pawn_hash_key);
}

// The position of a record is the position of the same FEN with a zero
// half-move clock and full-move number 1, apart from move_number.
TEST(EpdBoard, SetsTheSamePositionAsFen) {
  const struct {
    const char *epd;
    const char *fen;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - id \"start\";\r\n", START_FEN},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - bm Bxa6;", KIWIPETE_FEN},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 noop;",
       "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1"},
      {"1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - bm Qd1+; id \"BK.01\";\r\n",
       "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.epd);
    board want = position(c.fen);
    // An EPD record has no move number field and set_epd_board stores 0, while the FEN twin
    // carries 1.
    want.move_number = 0;
    // Starts from an unrelated position with its own clock, move number and depth credit, so that
    // anything set_epd_board fails to reset shows up in the comparison.
    board b = position("8/8/8/8/8/8/8/K6k w - - 5 40");
    b.depth_credit[WHITE] = 3;
    std::unique_ptr<epd_operations> ops = set_epd_board(&b, c.epd);
    ASSERT_NE(ops, nullptr);
    expect_same_position(b, want);
    EXPECT_TRUE(board_ok(&b));
  }
}

TEST(EpdBoard, ReadsBothOperationsOfARecord) {
  board b{};
  std::unique_ptr<epd_operations> ops =
      set_epd_board(&b, "4k3/8/8/8/8/8/8/4K2R w K - bm Nf3; id \"test 1\";\r\n");
  ASSERT_NE(ops, nullptr);
  check_ops(*ops, {{"bm", {"Nf3"}}, {"id", {"test 1"}}});
  // A record at the end of a file, without a line end.
  ops = set_epd_board(&b, "4k3/8/8/8/8/8/8/4K2R b K - bm Kd7;");
  ASSERT_NE(ops, nullptr);
  check_ops(*ops, {{"bm", {"Kd7"}}});
  EXPECT_EQ(b.color_to_move, BLACK);
  EXPECT_EQ(b.move_number, 0);
  // With a zero half-move clock, all 100 half-moves of the fifty-move rule are left.
  EXPECT_EQ(b.moves_left_to_draw, 100);
  // The opcode position counts from the space after the fourth field.
  testing::internal::CaptureStdout();
  EXPECT_EQ(set_epd_board(&b, "4k3/8/8/8/8/8/8/4K3 w - - Bm Nf3;"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Malformed EPD entry (op_pos = 1, row = Bm Nf3;).\n");
}

// A null result does not mean an untouched board: four good fields are enough to set the position,
// and only the missing operations are reported.
TEST(EpdBoard, PositionWithoutOperationsIsSetAllTheSame) {
  for (const char *line : {"4k3/8/8/8/8/8/8/R3K3 b Q -\r\n", "4k3/8/8/8/8/8/8/R3K3 b Q -"}) {
    board b = position(START_FEN);
    testing::internal::CaptureStdout();
    EXPECT_EQ(set_epd_board(&b, line), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No operations for EPD entry.\n");
    // Squares are numbered from a8 = 0 along each rank downwards, so a1 is 7 * 8 + 0 = 56.
    EXPECT_EQ(b.pieces[WHITE][ROOK], square[56]);
    // The board held the start position before, so zero black pawns proves that the old pieces
    // were cleared.
    EXPECT_EQ(b.pieces[BLACK][PAWN], 0u);
    EXPECT_EQ(b.castling[WHITE], QUEEN_SIDE);
    EXPECT_EQ(b.color_to_move, BLACK);
    EXPECT_TRUE(board_ok(&b));
  }
}

// Refused positions leave the board exactly as it was, and print nothing.
TEST(EpdBoard, RefusedPositionsLeaveBoardUnchanged) {
  // The position and the other fields are well formed, so the 95-letter castling field is what
  // gets this record refused. A short unknown field such as "X" is accepted elsewhere and merely
  // gives no rights.
  const std::string long_field = "4k3/8/8/8/8/8/8/4K3 w " + repeat('K', 95) + " - noop;";
  const std::string fields[] = {
      "4k3/8/8/8/8/8/8/4K2k w - - noop;",          // three kings
      "8/8/8/8/8/8/8/8 w - - noop;",               // no king
      "4k3/8/8/8/8/8/8/4K3 w - a9 noop;",          // off the board
      "4k3/8/8/8/8/8/8/4K3 w -",                   // three fields
      "4k3/8/8/8/8/8/8/4K3 w - ",                  // fourth field empty at the end
      "4k3/8/8/8/8/8/8/4K3",                       // one field
      "",                                          //
      "4k3/8/8/8/8/8/8/3K w - - noop;",            // ends before h1
      "4k3/9/8/8/8/8/8/4K3 w - - noop;",           // run of 9
      "4k3/0/8/8/8/8/8/4K3 w - - noop;",           // run of 0
      "4k3/PPPPPPPP/P7/8/8/8/8/4K3 w - - noop;",   // nine white pawns
      "4k3/8/8/8/8/8/4n3/6K1 b - - noop;",         // white, not to move, in check
      "rnbqkbnr/pppppppp/8/8/4N3/8/PPPPPPPP/RNBQKBNR w KQkq - noop;",  // 17 white pieces
      "4k3/8/8/8/8/8/8/4R1K1 w - - noop;",         // black, not to move, in check
      "nnnnnnnn/nnnk4/8/8/8/8/8/4K3 w - - noop;",   // eleven black knights
      long_field,
  };
  for (size_t i = 0; i < std::size(fields); i++) {
    SCOPED_TRACE(fields[i]);
    board b = position(KIWIPETE_FEN);
    // Taken before the call, as the refused record must leave no partial writes behind.
    const board before = b;
    testing::internal::CaptureStdout();
    EXPECT_EQ(set_epd_board(&b, fields[i].c_str()), nullptr);
    // Silence separates a refused position from one that was set without operations, which prints
    // a message.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    expect_same_position(b, before);
  }
  // A placement that reaches the 64th square goes no further.
  for (const char *line : {"4k3/8/8/8/8/8/8/4K3/ w - - noop;", "4k3/8/8/8/8/8/8/4K4 w - - noop;",
                           "4k3/8/8/8/8/8/8/4K3pppp w - - noop;"}) {
    // The last rank is full after 4 + 1 + 3 squares, so the ninth square of "4K4" and the trailing
    // "pppp" are ignored. The board starts zeroed, so any black pawn found would have come from
    // that tail.
    board b{};
    EXPECT_NE(set_epd_board(&b, line), nullptr) << line;
    EXPECT_EQ(b.pieces[BLACK][PAWN], 0u) << line;
  }
}

// Bad rights are dropped without refusing the record. A castling right survives only with king and
// rook on their home squares. A passant square survives only if it is on the sixth rank for White
// to move or the third for Black, is empty, has the enemy pawn just beyond it and an empty origin
// square behind. By the a8 = 0 numbering d6 is 2 * 8 + 3 = 19 and e3 is 5 * 8 + 4 = 44; 0 stands
// for none.
TEST(EpdBoard, CastlingAndEnPassantThatCannotBeTrustedAreDropped) {
  const struct {
    const char *line;
    int white_castling;
    int black_castling;
    int passant;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - noop;", 3, 3, 0},
      {"4k3/8/8/8/8/8/8/4K2R w KQkq - noop;", KING_SIDE, 0, 0},
      {"r3k3/8/8/8/8/8/8/R4K1R w KQkq - noop;", 0, QUEEN_SIDE, 0},
      {"r3k2r/8/8/8/8/8/8/1R2K1R1 w KQkq - noop;", 0, 3, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - noop;", KING_SIDE, QUEEN_SIDE, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w X - noop;", 0, 0, 0},
      // A black pawn that just made its double step to d5.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 noop;", 0, 0, 19},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - e6 noop;", 0, 0, 0},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d3 noop;", 0, 0, 0},
      {"4k3/8/8/3pP3/8/8/8/4K3 b - d6 noop;", 0, 0, 0},
      {"4k3/3p4/8/3pP3/8/8/8/4K3 w - d6 noop;", 0, 0, 0},
      {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 noop;", 0, 0, 0},
      // A white pawn on e4 for black to move.
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 noop;", 0, 0, 44},
      {"4k3/8/8/8/3pP3/8/4B3/4K3 b - e3 noop;", 0, 0, 0},
      {"4k3/8/8/8/3pP3/8/8/4K3 w - e3 noop;", 0, 0, 0},
      {"4k3/8/8/8/8/8/8/4K3 b - a8 noop;", 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    board b{};
    // Must be non-null in each row, since dropping a right is not a failure.
    ASSERT_NE(set_epd_board(&b, c.line), nullptr);
    EXPECT_EQ(b.castling[WHITE], c.white_castling);
    EXPECT_EQ(b.castling[BLACK], c.black_castling);
    EXPECT_EQ(b.passant, c.passant);
    EXPECT_TRUE(board_ok(&b));
  }
}

// Only the exact field "w" gives White the move; "W" and "white" are read as Black rather than
// refused.
TEST(EpdBoard, SideToMoveAndCounters) {
  const struct {
    const char *line;
    int color;
  } cases[] = {{"4k3/8/8/8/8/8/8/4K3 w - - noop;", WHITE},
               {"4k3/8/8/8/8/8/8/4K3 b - - noop;", BLACK},
               {"4k3/8/8/8/8/8/8/4K3 W - - noop;", BLACK},
               {"4k3/8/8/8/8/8/8/4K3 white - - noop;", BLACK}};
  for (const auto &c : cases) {
    // The clock of 37, move number 60 and the credit set below must all be gone after the call.
    board b = position("4k3/8/8/8/8/8/8/4K3 w - - 37 60");
    b.depth_credit[BLACK] = 5;
    ASSERT_NE(set_epd_board(&b, c.line), nullptr);
    EXPECT_EQ(b.color_to_move, c.color) << c.line;
    EXPECT_EQ(b.move_number, 0);
    EXPECT_EQ(b.moves_left_to_draw, 100);
    EXPECT_EQ(b.depth_credit[WHITE], 0);
    EXPECT_EQ(b.depth_credit[BLACK], 0);
  }
}

}  // namespace
