// Move notation: coordinate and SAN moves, and EPD records. The test-suite
// runner (notation/testsuite.h) and the opening book (notation/book.h) build
// on them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "board/board.h"

// Coordinate notation.
int str2move(const char *text, const board *b, move *m);
// 1 (the default) when str2move prints the errors it logs on standard
// output too; 0 under an interface that names a refused move in its own
// reply (UCI).
extern int move_errors_printed;

// SAN; text is cut in place at the first of "+!?#".
int san2move(char *text, const board *b, move *m);

// EPD records.
struct epd_operation {
  std::string opcode;
  int operand_count = 0;
  std::vector<std::string> operands;
};

struct epd_operations {
  int operation_count = 0;
  std::vector<epd_operation> operations;
};

// Sets *b from an EPD line; returns its operations, or nullptr when they
// cannot be read (the position is still set) or the position is invalid
// (the board is left as it was).
std::unique_ptr<epd_operations> set_epd_board(board *b, const char *line);
std::unique_ptr<epd_operations> get_epd_operations(const char *text);
void free_epd_operations(std::unique_ptr<epd_operations> &list);
