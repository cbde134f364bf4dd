// Coordinate notation: reading texts into move records and writing them
// back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "board/board.h"
#include "movegen/movegen.h"
#include "notation/notation.h"
#include "rules/rules.h"
#include "support/boards.h"
#include "support/files.h"
#include "support/positions.h"

namespace {

// White pawns on a7 and e7 (black rook on d8), a white pawn on e5 beside
// a black one on d5 with no en-passant square, kings and rooks at home.
constexpr const char *PROMOTION_FEN = "3r2k1/P3P3/8/3pP3/8/8/8/R3K2R w KQ - 0 1";

// When result is 0 the move fields are placeholders: from and to are nullptr, so they must not
// reach sq(). The reading loop skips them for that reason.
struct read_case {
  const char *fen;
  const char *text;
  int result;
  const char *from;
  const char *to;
  int piece;
  int type;
  const char *output;  // what standard output must hold
};

// Rows run the reader on fixed positions and compare the result, the printed text and the move
// fields. The type is worked out from the board: e1f1 is a plain king step on an empty f1 but a
// CAPTURE when a black knight stands there. With Black to move, e1g1 gives piece -1 and
// NORMAL_MOVE, since castling is tied to the king of the side to move.
TEST(CoordinateReader, ReadsTextsIntoMoves) {
  const read_case cases[] = {
      {START_FEN, "e2e4", 1, "e2", "e4", PAWN, NORMAL_MOVE, ""},
      {START_FEN, "g1f3", 1, "g1", "f3", KNIGHT, NORMAL_MOVE, ""},
      {START_FEN, "e2e4x", 1, "e2", "e4", PAWN, NORMAL_MOVE, ""},
      // The king's two-square steps from its home square are castling,
      // whatever stands between.
      {START_FEN, "e1g1", 1, "e1", "g1", KING, CASTLING_MOVE, ""},
      {PROMOTION_FEN, "e1g1", 1, "e1", "g1", KING, CASTLING_MOVE, ""},
      {PROMOTION_FEN, "e1c1", 1, "e1", "c1", KING, CASTLING_MOVE, ""},
      {PROMOTION_FEN, "e1f1", 1, "e1", "f1", KING, NORMAL_MOVE, ""},
      {"4k3/8/8/8/8/8/8/4Kn2 w - - 0 1", "e1f1", 1, "e1", "f1", KING, CAPTURE, ""},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", "e8g8", 1, "e8", "g8", KING, CASTLING_MOVE, ""},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", "e1g1", 1, "e1", "g1", -1, NORMAL_MOVE, ""},
      // A diagonal pawn step onto an empty square reads as en passant.
      {PROMOTION_FEN, "e5d6", 1, "e5", "d6", PAWN, PASSANT | CAPTURE, ""},
      {PROMOTION_FEN, "e5f6", 1, "e5", "f6", PAWN, PASSANT | CAPTURE, ""},
      {PROMOTION_FEN, "a7a8q", 1, "a7", "a8", PAWN, NORMAL_MOVE | QUEEN_PROMOTION, ""},
      {PROMOTION_FEN, "e7e8n", 1, "e7", "e8", PAWN, NORMAL_MOVE | KNIGHT_PROMOTION, ""},
      {PROMOTION_FEN, "e7e8r", 1, "e7", "e8", PAWN, NORMAL_MOVE | ROOK_PROMOTION, ""},
      {PROMOTION_FEN, "e7d8b", 1, "e7", "d8", PAWN, CAPTURE | BISHOP_PROMOTION, ""},
      {PROMOTION_FEN, "e7e8", 0, nullptr, nullptr, 0, 0, "Error (invalid move format): e7e8\n"},
      {PROMOTION_FEN, "e7e8k", 0, nullptr, nullptr, 0, 0, "Error (invalid piece): e7e8k\n"},
      {PROMOTION_FEN, "e7e8Q", 0, nullptr, nullptr, 0, 0, "Error (invalid piece): e7e8Q\n"},
      // Malformed texts are refused silently.
      {START_FEN, "e2e9", 0, nullptr, nullptr, 0, 0, ""},
      {START_FEN, "i2i4", 0, nullptr, nullptr, 0, 0, ""},
      {START_FEN, "e2-e4", 0, nullptr, nullptr, 0, 0, ""},
      {START_FEN, "e2", 0, nullptr, nullptr, 0, 0, ""},
      {START_FEN, "", 0, nullptr, nullptr, 0, 0, ""},
      {START_FEN, "e2e4qq", 0, nullptr, nullptr, 0, 0, ""},
      {START_FEN, "E2E4", 0, nullptr, nullptr, 0, 0, ""},
      {START_FEN, "e0e4", 0, nullptr, nullptr, 0, 0, ""},
  };
  for (const read_case &c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " / " + c.text);
    board b = position(c.fen);
    // This copy is taken before the call, so the byte comparison below covers the whole structure,
    // including fields the test never names.
    const board before = b;
    move m{};
    // Capture starts right before the call and ends right after it, so the expected text has to be
    // exactly what this one call prints. An empty output in a row therefore also proves silence.
    testing::internal::CaptureStdout();
    int result = str2move(c.text, &b, &m);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0) << "the board is only read";
    // Refused rows stop here, because their squares are null pointers and the contents of m are
    // not specified by the table.
    if (c.result != 1) continue;
    // A move holds its squares as single-bit boards, not as indices: sq() turns the text into an
    // index and square[] turns that into the bit.
    EXPECT_EQ(m.from_square, square[sq(c.from)]);
    EXPECT_EQ(m.to_square, square[sq(c.to)]);
    EXPECT_EQ(m.piece, c.piece);
    EXPECT_EQ(m.type, c.type);
  }
}

// The reader fills a move but must leave value to its caller. The preset 1234 would be lost if
// str2move cleared the whole record first.
TEST(CoordinateReader, LeavesValueUntouched) {
  board b = position(START_FEN);
  move m{};
  m.value = 1234;
  ASSERT_EQ(str2move("b1c3", &b, &m), 1);
  EXPECT_EQ(m.value, 1234);
}

// A move from a square without a piece of the side to move is read, but
// names no move the legality test accepts, and can still be written.
TEST(CoordinateReader, EmptyOriginGivesMoveTheLegalityTestRefuses) {
  board b = position(START_FEN);
  for (const char *text : {"e4e5", "e7e5", "a3a4", "d8h4", "e8g8"}) {
    SCOPED_TRACE(text);
    move m{};
    // Presetting a real piece shows that the -1 expected below is written by the reader and is not
    // left over from initialisation.
    m.piece = PAWN;
    ASSERT_EQ(str2move(text, &b, &m), 1);
    EXPECT_EQ(m.piece, -1);
    EXPECT_EQ(legal_move(m, &b), 0);
    // Six characters hold the longest text: two squares of two characters, one promotion letter
    // and the terminating zero.
    char out[6];
    move2str(WHITE, m, out);
    EXPECT_STREQ(out, text);
  }
}

using CoordinateLog = in_own_directory;

// Both messages must also be appended, in call order, to log.info in the current directory. The
// comparison is exact, so the directory must not hold an older log when the test starts.
TEST_F(CoordinateLog, MessagesGoToInfoLog) {
  board b = position(PROMOTION_FEN);
  move m{};
  testing::internal::CaptureStdout();
  EXPECT_EQ(str2move("a7a8", &b, &m), 0);
  EXPECT_EQ(str2move("a7a8x", &b, &m), 0);
  testing::internal::GetCapturedStdout();
  // The log is read while the program is still running, so the messages have to be in the file by
  // the time str2move returns, not just at exit.
  FILE *f = std::fopen("log.info", "r");
  ASSERT_NE(f, nullptr);
  char text[200] = {};
  size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(text, n),
            "Error (invalid move format): a7a8\nError (invalid piece): a7a8x\n");
}

// color decides which rank counts as the last one for a pawn, so it is part of the input even
// though it never appears in the text.
struct write_case {
  int color;
  const char *from;
  const char *to;
  int piece;
  int type;
  const char *text;
};

TEST(CoordinateWriter, WritesSquaresAndPromotionLetter) {
  const write_case cases[] = {
      {WHITE, "g1", "f3", KNIGHT, NORMAL_MOVE, "g1f3"},
      {WHITE, "e7", "d8", PAWN, CAPTURE | QUEEN_PROMOTION, "e7d8q"},
      {WHITE, "e7", "e8", PAWN, NORMAL_MOVE | ROOK_PROMOTION, "e7e8r"},
      {WHITE, "e7", "e8", PAWN, NORMAL_MOVE | KNIGHT_PROMOTION, "e7e8n"},
      {WHITE, "e7", "e8", PAWN, NORMAL_MOVE | BISHOP_PROMOTION, "e7e8b"},
      {BLACK, "b2", "a1", PAWN, CAPTURE | KNIGHT_PROMOTION, "b2a1n"},
      // The first promotion bit in the order q, r, n, b decides.
      {WHITE, "a7", "a8", PAWN, KNIGHT_PROMOTION | BISHOP_PROMOTION, "a7a8n"},
      // Only a pawn reaching its own last rank gets a letter.
      {BLACK, "e7", "e8", PAWN, NORMAL_MOVE, "e7e8"},
      {WHITE, "a7", "a8", ROOK, NORMAL_MOVE | QUEEN_PROMOTION, "a7a8"},
      {WHITE, "e1", "g1", KING, CASTLING_MOVE, "e1g1"},
      {BLACK, "h8", "a1", QUEEN, CAPTURE, "h8a1"},
  };
  for (const write_case &c : cases) {
    SCOPED_TRACE(c.text);
    // Aggregate initialisation follows the declaration order of move, so reordering its fields
    // would silently change what this line sets.
    move m{square[sq(c.from)], square[sq(c.to)], c.piece, c.type, 0};
    // The x filling exposes a missing terminator: four characters written without a zero would
    // read back as "g1f3x".
    char out[6] = "xxxxx";
    move2str(c.color, m, out);
    EXPECT_STREQ(out, c.text);
  }
}

// A white pawn reaching e8 with no promotion bit in its type makes move2str exit with status 1
// instead of returning. EXPECT_EXIT runs the call in a child process, so the test program
// survives, and the empty pattern accepts whatever is written to standard error.
TEST(CoordinateWriterDeathTest, PromotionWithoutPieceEndsProgram) {
  move m{square[sq("e7")], square[sq("e8")], PAWN, NORMAL_MOVE, 0};
  char out[6];
  EXPECT_EXIT(move2str(WHITE, m, out), testing::ExitedWithCode(1),
              "");
}

// Every pseudo-legal move of a few positions survives text and back, each
// promotion with every letter.
TEST(CoordinateRoundTrip, GeneratedMovesSurviveTextAndBack) {
  for (const char *fen : {START_FEN, KIWIPETE_FEN, PROMOTION_FEN,
                          "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R b KQkq - 0 1",
                          "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"}) {
    SCOPED_TRACE(fen);
    board b = position(fen);
    piece_moves list[MAX_PIECE_MOVES];
    int count = 0;
    generate_moves(&b, list, &count);
    int seen = 0;
    for (int i = 0; i < count; i++) {
      int from = get_first_bitpos(list[i].from_square);
      // A list entry holds one piece with a set of targets. t &= t - 1 clears the lowest set bit,
      // for example 1100 to 1000, so the loop visits each target once.
      for (uint64_t t = list[i].targets; t; t &= t - 1) {
        move g{list[i].from_square, square[get_first_bitpos(t)], list[i].piece, 0, 0};
        // get_movetype takes the origin as an index but the target as a bit, which is why from is
        // computed separately.
        g.type = get_movetype(&b, from, g.piece, g.to_square);
        const int promotions[] = {QUEEN_PROMOTION, ROOK_PROMOTION, BISHOP_PROMOTION,
                                  KNIGHT_PROMOTION};
        for (int p : promotions) {
          move w = g;
          // The generated type is expected to carry QUEEN_PROMOTION for a promotion. Swapping that
          // bit for p and keeping the rest preserves CAPTURE, so e7d8 is tried as e7d8q, e7d8r,
          // e7d8b and e7d8n.
          if (g.type & QUEEN_PROMOTION) w.type = (g.type & ~QUEEN_PROMOTION) | p;
          char text[6];
          move2str(b.color_to_move, w, text);
          move r{};
          ASSERT_EQ(str2move(text, &b, &r), 1) << text;
          EXPECT_EQ(r.from_square, w.from_square) << text;
          EXPECT_EQ(r.to_square, w.to_square) << text;
          EXPECT_EQ(r.piece, w.piece) << text;
          EXPECT_EQ(r.type, w.type) << text;
          seen++;
          // Other moves have no letter to vary, so one pass is enough.
          if (!(g.type & QUEEN_PROMOTION)) break;
        }
      }
    }
    // Without this check an empty move list would let the test pass without comparing anything.
    EXPECT_GT(seen, 0);
  }
}

}  // namespace
