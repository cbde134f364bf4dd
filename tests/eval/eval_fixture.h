// Helpers shared by the evaluation tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "eval/eval.h"
#include "rules/rules.h"
#include "support/boards.h"
#include "support/positions.h"

// Prepares b as a search root, keeping the printed classification line.
inline std::string prepare_quietly(const board *b) {
  testing::internal::CaptureStdout();
  prepare_evaluation(b);
  return testing::internal::GetCapturedStdout();
}
