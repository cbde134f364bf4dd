// Helpers shared by the evaluation tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "eval/eval.h"
#include "rules/rules.h"
#include "support/positions.h"

// Sets up a FEN into a fresh record; a refused text leaves it without kings.
inline board fen_board(const char *fen) {
  board b;
  std::memset(&b, 0, sizeof b);
  set_fen_board(&b, fen);
  return b;
}

// Prepares b as a search root, keeping the printed classification line.
inline std::string prepare_quietly(const board *b) {
  testing::internal::CaptureStdout();
  prepare_evaluation(b);
  return testing::internal::GetCapturedStdout();
}

inline int square_of(const char *name) { return (8 - (name[1] - '0')) * 8 + (name[0] - 'a'); }
