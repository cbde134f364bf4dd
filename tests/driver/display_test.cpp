// Board diagram and settings, compared byte for byte. (The help text is
// pinned by the whole-program case for "help" and "?".)
#include <string>

#include <gtest/gtest.h>

#include "board/board.h"
#include "driver/driver.h"
#include "support/boards.h"
#include "support/positions.h"

namespace {

std::string board_text(const char *fen) {
  const board b = position(fen);
  // The capture starts after the position is set up, so only the diagram's bytes are returned. It
  // has to be fetched before another one begins, as Google Test allows a single stdout capture at
  // a time.
  testing::internal::CaptureStdout();
  showboard(&b);
  return testing::internal::GetCapturedStdout();
}

// One cell as the diagram prints it: reverse video for White.
std::string cell(char letter, bool white_piece) {
  std::string s = "|";
  // The bar comes before the colour switch and stays in normal video. The reset at the end follows
  // every cell, black and empty ones too, so it must appear in all expected text.
  if (white_piece) s += "\x1b[7m";
  s += ' ';
  s += letter;
  s += ' ';
  s += "\x1b[0m";
  return s;
}

TEST(Display, PieceLetters) {
  // Letters do not depend on colour, which the diagram shows by reverse video alone. Code 7 prints
  // as a blank, while 6, 8 and -1 give a question mark.
  const struct {
    int code;
    char letter;
  } cases[] = {{PAWN, 'p'}, {KNIGHT, 'N'}, {BISHOP, 'B'}, {ROOK, 'R'}, {QUEEN, 'Q'},
               {KING, 'K'}, {7, ' '},      {6, '?'},      {-1, '?'},   {8, '?'}};
  for (const auto &c : cases) EXPECT_EQ(getPieceLetter(c.code), c.letter) << c.code;
}

TEST(Display, StartPositionDiagram) {
  const std::string rule = "  ---------------------------------\n";
  const std::string between = "  |---+---+---+---+---+---+---+---|\n";
  const char *back = "RNBQKBNR";
  std::string expected = rule;
  for (int rank = 8; rank >= 1; rank--) {
    expected += std::to_string(rank) + " ";
    for (int file = 0; file < 8; file++) {
      if (rank == 8 || rank == 1)
        expected += cell(back[file], rank == 1);
      else if (rank == 7 || rank == 2)
        expected += cell('p', rank == 2);
      else
        expected += cell(' ', false);
    }
    expected += "|\n";
    // Separators stand between ranks only, seven in all; below rank 1 the full rule closes the
    // diagram.
    if (rank > 1) expected += between;
  }
  expected += rule + "    A   B   C   D   E   F   G   H\n";
  EXPECT_EQ(board_text(START_FEN), expected);

  // Spot checks written out in full.
  const std::string out = board_text(START_FEN);
  // These literals do not go through cell(), so they would expose a mistake that the helper and
  // the expected diagram share.
  EXPECT_NE(out.find("8 | R \x1b[0m| N \x1b[0m| B \x1b[0m| Q \x1b[0m| K \x1b[0m| B \x1b[0m| N \x1b[0m| R \x1b[0m|\n"),
            std::string::npos);
  EXPECT_NE(out.find("2 |\x1b[7m p \x1b[0m|\x1b[7m p \x1b[0m|"), std::string::npos);
  EXPECT_NE(out.find("5 |   \x1b[0m|   \x1b[0m|"), std::string::npos);
}

TEST(Display, MixedColoursOnOneRank) {
  // White king e1, black rook h1, white pawn a1 (pawns on the first rank are accepted).
  const std::string out = board_text("4k3/8/8/8/8/8/8/P3K2r w - - 0 1");
  // The black rook prints as a capital R like a white one and differs only in lacking the reverse
  // video code.
  const std::string rank1 = "1 " + cell('p', true) + cell(' ', false) + cell(' ', false) + cell(' ', false) +
                            cell('K', true) + cell(' ', false) + cell(' ', false) + cell('R', false) + "|\n";
  EXPECT_NE(out.find(rank1), std::string::npos) << out;
  EXPECT_NE(out.find("8 " + cell(' ', false) + cell(' ', false) + cell(' ', false) + cell(' ', false) +
                     cell('K', false)),
            std::string::npos);
}

TEST(Display, Settings) {
  board b;
  set_fen_board(&b, START_FEN);
  // A game that has not started adds a blank line and a notice, and a started one adds nothing.
  // The spacing before the two colons differs and is part of the compared text.
  const struct {
    int white, black, color, started;
    const char *expected;
  } cases[] = {
      {HUMAN, ENGINE, WHITE, 0, "White     : human\nBlack   : engine\nWhose turn: white\n\nGame not started.\n"},
      {ENGINE, HUMAN, BLACK, 1, "White     : engine\nBlack   : human\nWhose turn: black\n"},
      {ENGINE, ENGINE, WHITE, 1, "White     : engine\nBlack   : engine\nWhose turn: white\n"},
      {HUMAN, HUMAN, BLACK, 0, "White     : human\nBlack   : human\nWhose turn: black\n\nGame not started.\n"},
  };
  for (const auto &c : cases) {
    // Only the side to move is overwritten between cases; the rest of the board still describes
    // the start position, so it is fit for this display and not for play.
    b.color_to_move = static_cast<int8_t>(c.color);
    testing::internal::CaptureStdout();
    showsettings(&b, c.white, c.black, c.started);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
  }
}

}  // namespace
