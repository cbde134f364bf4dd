// Position setup from FEN: accepted texts and the fields they give, refused
// texts and the untouched old position, the FEN writer, and the record
// consistency check.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board.h"
#include "driver/driver.h"
#include "hash/hash.h"
#include "support/boards.h"
#include "support/positions.h"

namespace {

int piece_total(const board &b) { return bitcount(b.all_pieces[WHITE]) + bitcount(b.all_pieces[BLACK]); }

// Sets up text on a record holding the start position; returns what was
// printed, and in *taken whether the setup reported the text as taken.
std::string setup(board *b, const char *text, bool *taken = nullptr) {
  set_fen_board(b, START_FEN);
  testing::internal::CaptureStdout();
  const bool took = try_set_fen_board(b, text);
  if (taken != nullptr) *taken = took;
  return testing::internal::GetCapturedStdout();
}

struct Accepted {
  const char *fen;
  int pieces;
  int castling_white, castling_black;
  const char *passant;  // nullptr for none
  int moves_left_to_draw;
  int move_number;
  int color_to_move;
};

TEST(FenSetup, AcceptedTextsGiveTheirFields) {
  const Accepted cases[] = {
      {START_FEN, 32, 3, 3, nullptr, 100, 0, WHITE},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 32, 3, 3, nullptr, 100, 1, BLACK},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR B KQkq - 0 1", 32, 3, 3, nullptr, 100, 1, BLACK},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR white KQkq - 0 1", 32, 3, 3, nullptr, 100, 1, BLACK},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 32, 0, 0, nullptr, 100, 0, WHITE},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w qkQK - 0 1", 32, 3, 3, nullptr, 100, 0, WHITE},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kq - 0 1", 32, 2, 1, nullptr, 100, 0, WHITE},
      // Half-move clock: 99 leaves one move, 100 and more leave none.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 99 80", 32, 3, 3, nullptr, 1, 158, WHITE},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 100 80", 32, 3, 3, nullptr, 0, 158, WHITE},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 250 80", 32, 3, 3, nullptr, 0, 158, WHITE},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 7abc 3x", 32, 3, 3, nullptr, 93, 4, WHITE},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 10000", 32, 3, 3, nullptr, 100, 19999, BLACK},
      // Placement complete at 64 squares: the rest of the field is ignored.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1", 32, 3, 3, nullptr, 100, 0, WHITE},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRQQQ w KQkq - 0 1", 32, 3, 3, nullptr, 100, 0, WHITE},
      {"4k3/8/8/8/8/8/8/KR8 w - - 0 1", 3, 0, 0, nullptr, 100, 0, WHITE},
      // Ranks are not checked for length; a short one carries over.
      {"4k3/7/8/8/8/8/8/4K4 w - - 0 1", 2, 0, 0, nullptr, 100, 0, WHITE},
      // Ten knights of one colour are allowed.
      {"4k3/8/8/8/8/8/NNNNNNNN/NN2K3 w - - 0 1", 12, 0, 0, nullptr, 100, 0, WHITE},
      // Anything after the sixth field is ignored.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra words", 2, 0, 0, nullptr, 100, 0, WHITE},
      // The side to move may be in check; only the other side may not.
      {"4k3/8/8/8/8/8/8/4R1K1 b - - 0 1", 3, 0, 0, nullptr, 100, 1, BLACK},
      // Castling rights whose king or rook is away from home are dropped.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 6, 3, 3, nullptr, 100, 0, WHITE},
      {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", 5, 1, 3, nullptr, 100, 0, WHITE},
      {"r3k2r/8/8/8/8/8/8/4K2R w KQkq - 0 1", 5, 2, 3, nullptr, 100, 0, WHITE},
      {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", 6, 0, 3, nullptr, 100, 0, WHITE},
      {"4k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 5, 3, 2, nullptr, 100, 0, WHITE},
      {"r2k3r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 6, 3, 0, nullptr, 100, 0, WHITE},
      // A rook of the other colour in the corner does not count.
      {"r3k1bR/8/8/8/8/8/8/R3K1Br b KQkq - 0 1", 8, 1, 1, nullptr, 100, 1, BLACK},
      // En passant kept only behind a pawn of the side not to move that has
      // just made a double step.
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 32, 3, 3, "e3", 100, 1, BLACK},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 32, 3, 3, "d6", 100, 2, WHITE},
      {"4k3/8/8/8/P7/8/8/4K3 b - a3 0 1", 3, 0, 0, "a3", 100, 1, BLACK},
      {"4k3/8/8/7p/8/8/8/4K3 w - h6 0 1", 3, 0, 0, "h6", 100, 0, WHITE},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", 32, 3, 3, nullptr, 100, 0, WHITE},
      {"4k3/8/8/8/8/8/8/4K3 b - e3 0 1", 2, 0, 0, nullptr, 100, 1, BLACK},
      {"4k3/8/8/8/4p3/8/8/4K3 b - e3 0 1", 3, 0, 0, nullptr, 100, 1, BLACK},
      {"4k3/8/8/8/4P3/8/4P3/4K3 b - e3 0 1", 4, 0, 0, nullptr, 100, 1, BLACK},
      {"4k3/8/8/8/4P3/4N3/8/4K3 b - e3 0 1", 4, 0, 0, nullptr, 100, 1, BLACK},
      {"4k3/8/8/8/4P3/8/8/4K3 b - e4 0 1", 3, 0, 0, nullptr, 100, 1, BLACK},
      {"4k3/8/8/8/4P3/8/8/4K3 b - d3 0 1", 3, 0, 0, nullptr, 100, 1, BLACK},
      {"4k3/8/8/8/4P3/8/8/4K3 b - a8 0 1", 3, 0, 0, nullptr, 100, 1, BLACK},
      // A file letter past h still names a square below 64: kept as text, dropped as square.
      {"4k3/8/8/8/4P3/8/8/4K3 b - i3 0 1", 3, 0, 0, nullptr, 100, 1, BLACK},
  };
  for (const Accepted &c : cases) {
    board b;
    bool taken = false;
    EXPECT_EQ(setup(&b, c.fen, &taken), "") << c.fen;
    EXPECT_TRUE(taken) << c.fen;
    EXPECT_EQ(piece_total(b), c.pieces) << c.fen;
    EXPECT_EQ(b.castling[WHITE], c.castling_white) << c.fen;
    EXPECT_EQ(b.castling[BLACK], c.castling_black) << c.fen;
    EXPECT_EQ(b.passant, c.passant ? sq(c.passant) : 0) << c.fen;
    EXPECT_EQ(b.moves_left_to_draw, c.moves_left_to_draw) << c.fen;
    EXPECT_EQ(b.move_number, c.move_number) << c.fen;
    EXPECT_EQ(b.color_to_move, c.color_to_move) << c.fen;
    EXPECT_EQ(b.depth_credit[WHITE], 0) << c.fen;
    EXPECT_EQ(b.depth_credit[BLACK], 0) << c.fen;
    EXPECT_EQ(b.hash_key, get_zobrist_key_for_board(&b)) << c.fen;
    EXPECT_EQ(board_fault(&b), nullptr) << c.fen;
  }
}

TEST(FenSetup, StartPositionSquaresAndMaterial) {
  board b;
  setup(&b, START_FEN);
  EXPECT_EQ(b.pieces[WHITE][KING], square[sq("e1")]);
  EXPECT_EQ(b.pieces[BLACK][QUEEN], square[sq("d8")]);
  EXPECT_EQ(b.pieces[WHITE][ROOK], square[sq("a1")] | square[sq("h1")]);
  EXPECT_EQ(b.pieces[BLACK][PAWN], 0x000000000000ff00ull);
  EXPECT_EQ(b.all_pieces[WHITE], 0xffff000000000000ull);
  EXPECT_EQ(b.material[WHITE], 2 * 300 + 2 * 300 + 2 * 500 + 900 + 10000);
  EXPECT_EQ(b.material[BLACK], b.material[WHITE]);
  EXPECT_EQ(b.pawn_material[WHITE], 800);
  EXPECT_EQ(b.pawn_hash_key, get_zobrist_pawn_key_for_board(&b));

  // A number is read whole: "08" skips eight squares, like "8".
  board padded;
  setup(&padded, "rnbqkbnr/pppppppp/08/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(std::memcmp(&padded, &b, sizeof b), 0);

  // The final number may skip more squares than the rank has left.
  setup(&b, "4k3/8/8/8/8/8/8/KR8 w - - 0 1");
  EXPECT_EQ(b.pieces[WHITE][KING], square[sq("a1")]);
  EXPECT_EQ(b.pieces[BLACK][KING], square[sq("e8")]);
  EXPECT_EQ(b.pieces[WHITE][ROOK], square[sq("b1")]);
  EXPECT_EQ(b.all_pieces[WHITE] | b.all_pieces[BLACK], square[sq("a1")] | square[sq("b1")] | square[sq("e8")]);
  EXPECT_EQ(b.material[WHITE], 10500);
  EXPECT_EQ(b.pawn_hash_key, 0u);
}

TEST(FenSetup, SideToMoveIsInTheKey) {
  board w, bl;
  setup(&w, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  setup(&bl, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(bl.hash_key, w.hash_key ^ CHANGE_COLOR);
  EXPECT_EQ(w.pawn_hash_key, bl.pawn_hash_key);
}

// Texts of exactly 95 and 96 characters built from a legal FEN and padding.
std::string padded_to(size_t length) {
  std::string text = std::string(START_FEN) + " ";
  text.append(length - text.size(), 'x');
  return text;
}

TEST(FenSetup, LengthLimit) {
  board b;
  bool taken = false;
  std::string text = padded_to(95);
  ASSERT_EQ(text.size(), 95u);
  EXPECT_EQ(setup(&b, text.c_str(), &taken), "");
  EXPECT_TRUE(taken);
  text = padded_to(96);
  EXPECT_EQ(setup(&b, text.c_str(), &taken), "Illegal position.\n");
  EXPECT_FALSE(taken);
  std::string huge(100000, '8');
  EXPECT_EQ(setup(&b, huge.c_str()), "Illegal position.\n");
}

TEST(FenSetup, RefusedTextsLeaveTheOldPosition) {
  const char *cases[] = {
      "",
      " ",
      "8/8/8/8/8/8/8/8 w - - 0 1",                                       // no kings
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",             // EPD fields only
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0",           // no full-move number
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 ",          // sixth field outside the text
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq  0 1",          // empty field shifts the rest
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1",          // 63 squares
      "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",         // number above 8
      "rnbqkbnr/pppppppp/0/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // number below 1
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",         // unknown letter
      "4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1",                           // nine pawns
      "nnnnnnnn/nnn1k3/8/8/8/8/8/4K3 w - - 0 1",                         // eleven knights
      "4k3/8/8/8/8/8/QQQQQQQQ/QQQ1K3 w - - 0 1",                         // eleven queens
      "4k3/8/8/8/NNNNNNNN/8/PPPPPPPP/4K3 w - - 0 1",                     // 17 white pieces
      "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",                                  // two kings
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq a9 0 1",        // passant wraps above 63
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e 0 1",         // passant without rank
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -1 1",        // negative clock
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1",         // no clock
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0",         // full-move 0
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 -3",        // negative full-move
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 10001",     // full-move too large
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 99999999999999999999",
      "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",                                 // black in check, white to move
      "4k3/8/8/8/8/8/3p4/4K3 b - - 0 1",                                 // white in check by a pawn
      "4k3/8/5N2/8/8/8/8/4K3 w - - 0 1",                                 // black in check by a knight
      "4k3/3K4/8/8/8/8/8/8 w - - 0 1",                                   // kings side by side
  };
  for (const char *fen : cases) {
    board b;
    set_fen_board(&b, KIWIPETE_FEN);
    board before = b;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(try_set_fen_board(&b, fen)) << fen;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Illegal position.\n") << fen;
    EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0) << fen;
    // The plain form refuses the same way.
    testing::internal::CaptureStdout();
    set_fen_board(&b, fen);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Illegal position.\n") << fen;
    EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0) << fen;
  }
}

TEST(FenSetup, ProtocolModeMessage) {
  board b;
  int old_mode = mode;
  mode = XBOARD_MODE;
  std::string out = setup(&b, "8/8/8/8/8/8/8/8 w - - 0 1");
  mode = old_mode;
  EXPECT_EQ(out, "tellusererror Illegal position\n");
}

TEST(FenSetup, RepetitionMarksSurviveARefusedText) {
  board b;
  set_fen_board(&b, START_FEN);
  EXPECT_EQ(get_repetitions(&b), 1);
  new_position_on_board(&b);
  EXPECT_EQ(get_repetitions(&b), 2);

  testing::internal::CaptureStdout();
  set_fen_board(&b, "8/8/8/8/8/8/8/8 w - - 0 1");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(get_repetitions(&b), 2);

  // A new position clears the marks of the old game and marks itself once.
  board start = b;
  set_fen_board(&b, KIWIPETE_FEN);
  EXPECT_EQ(get_repetitions(&b), 1);
  EXPECT_EQ(get_repetitions(&start), 0);
}

std::string fen_of(const board &b) {
  char text[FEN_TEXT_SIZE];
  board2fen(&b, text);
  return text;
}

// The writer gives the setup's view of a text: what the setup drops or
// reads loosely comes out in its plain form.
TEST(FenWriter, WritesThePositionAsSetUp) {
  const char *cases[][2] = {
      {START_FEN, START_FEN},
      {KIWIPETE_FEN, KIWIPETE_FEN},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2",
       "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2"},
      // An en-passant square no pawn can just have passed is dropped.
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"},
      // Rights in the order KQkq; those without king or rook at home go.
      {"r3k2r/8/8/8/8/8/8/R3K3 w qkQK - 0 1", "r3k2r/8/8/8/8/8/8/R3K3 w Qkq - 0 1"},
      {"r2k3r/8/8/8/8/8/8/4K2R b KQkq - 0 1", "r2k3r/8/8/8/8/8/8/4K2R b K - 0 1"},
      // Side to move: anything but "w" is black.
      {"4k3/8/8/8/8/8/8/4K3 B - - 0 1", "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      // Clocks: a half-move clock past the limit is the limit; trailing
      // characters of a number go.
      {"4k3/8/8/8/8/8/8/4K3 w - - 99 80", "4k3/8/8/8/8/8/8/4K3 w - - 99 80"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 250 80", "4k3/8/8/8/8/8/8/4K3 w - - 100 80"},
      {"4k3/8/8/8/8/8/8/4K3 b - - 7abc 3x", "4k3/8/8/8/8/8/8/4K3 b - - 7 3"},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 10000", "4k3/8/8/8/8/8/8/4K3 b - - 0 10000"},
      // Placement: excess after 64 squares goes, empty runs are joined, a
      // short rank carried over is written on its own rank.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1", START_FEN},
      {"4k3/8/8/8/8/8/8/KR8 w - - 0 1", "4k3/8/8/8/8/8/8/KR6 w - - 0 1"},
      {"4k3/7/8/8/8/8/8/4K4 w - - 0 1", "4k3/8/8/8/8/8/8/3K4 w - - 0 1"},
      {"rnbqkbnr/pppppppp/08/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra", START_FEN},
      {"4k3/8/8/8/8/8/NNNNNNNN/NN2K3 w - - 0 1", "4k3/8/8/8/8/8/NNNNNNNN/NN2K3 w - - 0 1"},
  };
  for (const auto &c : cases) {
    const board b = position(c[0]);
    EXPECT_EQ(fen_of(b), c[1]) << c[0];
    // The written text sets up the very same record.
    const board again = position(c[1]);
    EXPECT_EQ(std::memcmp(&again, &b, sizeof b), 0) << c[0];
  }

  // A king that has castled keeps no rights; the mark is not written.
  board castled = position("r3k2r/8/8/8/8/8/8/R4RK1 w kq - 0 1");
  castled.castling[WHITE] = HAS_CASTLED;
  EXPECT_EQ(fen_of(castled), "r3k2r/8/8/8/8/8/8/R4RK1 w kq - 0 1");
}

// Every real-game position is written back as the very text it was set up
// from (which therefore sets up the same record again).
TEST(FenWriter, RealGamePositionsRoundTrip) {
  const std::vector<std::string> fens = lichess_fens();
  ASSERT_GE(fens.size(), 1000u);
  for (const std::string &fen : fens) EXPECT_EQ(fen_of(position(fen)), fen);
}

// Consistency check: each corruption of a good record is caught.
TEST(BoardCheck, CatchesEachKindOfCorruption) {
  board good;
  set_fen_board(&good, KIWIPETE_FEN);
  ASSERT_EQ(board_fault(&good), nullptr);
  EXPECT_TRUE(board_ok(&good));

  struct Case {
    const char *what;
    void (*corrupt)(board *);
  } cases[] = {
      {"piece in two sets", [](board *b) { b->pieces[WHITE][KNIGHT] |= b->pieces[WHITE][PAWN] & -b->pieces[WHITE][PAWN]; }},
      {"union missing a square", [](board *b) { b->all_pieces[BLACK] &= b->all_pieces[BLACK] - 1; }},
      {"colours overlap",
       [](board *b) {
         uint64_t s = square[sq("e4")];
         b->pieces[BLACK][PAWN] |= s;
         b->all_pieces[BLACK] |= s;
         b->rot90_pieces[BLACK] |= square[rotate0to90[sq("e4")]];
         b->rotNE_pieces[BLACK] |= square[rotate0toNE[sq("e4")]];
         b->rotNW_pieces[BLACK] |= square[rotate0toNW[sq("e4")]];
       }},
      {"rot90 stale", [](board *b) { b->rot90_pieces[WHITE] ^= 1; }},
      {"rotNE stale", [](board *b) { b->rotNE_pieces[BLACK] ^= uint64_t{1} << 63; }},
      {"rotNW stale", [](board *b) { b->rotNW_pieces[WHITE] ^= uint64_t{1} << 30; }},
      {"material", [](board *b) { b->material[WHITE] += 300; }},
      {"pawn material", [](board *b) { b->pawn_material[BLACK] -= 100; }},
      {"no king", [](board *b) { b->pieces[BLACK][KING] = 0; }},
      {"castling byte 5", [](board *b) { b->castling[WHITE] = 5; }},
      {"castling byte negative", [](board *b) { b->castling[BLACK] = -1; }},
      {"right without rook", [](board *b) { b->pieces[WHITE][ROOK] &= ~square[sq("h1")]; }},
      {"pawn key", [](board *b) { b->pawn_hash_key ^= 1; }},
      {"hash key", [](board *b) { b->hash_key ^= 1; }},
      // A key means one side to move: the other side's key is a fault.
      {"key of the other side to move", [](board *b) { b->hash_key ^= CHANGE_COLOR; }},
      {"passant", [](board *b) { b->passant = 64; }},
      {"side to move", [](board *b) { b->color_to_move = 2; }},
  };
  for (const Case &c : cases) {
    board b = good;
    c.corrupt(&b);
    EXPECT_FALSE(board_ok(&b)) << c.what;
  }
}

}  // namespace
