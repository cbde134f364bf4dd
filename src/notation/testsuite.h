// The test-suite runner: an EPD file searched position by position, the
// verdicts and a summary written to "log.testsuite".
#pragma once

#include "board/board.h"

// Runs the EPD file named from the eleventh character of line.
void testsuite(board *b, const char *line, int depth);
