// Helpers shared by the evaluation tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "eval/eval.h"
#include "rules/rules.h"
#include "support/boards.h"
#include "support/positions.h"

// Prepares b as a search root; the classification line as the search
// prints it, empty for no class.
inline std::string prepare_quietly(const board *b) {
  const char *line = prepare_evaluation(b);
  return line != nullptr ? std::string(line) + "\n" : std::string();
}
