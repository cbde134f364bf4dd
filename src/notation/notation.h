// Move notation, test suites and opening book: coordinate and SAN moves,
// EPD records, the test-suite runner and the book.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "board/board.h"

// Coordinate notation.
int str2move(const char *text, const board *b, move *m);
void move2str(int color, move m, char *out);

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

// Runs the EPD file named from the eleventh character of line.
void testsuite(board *b, const char *line, int depth);

// Opening book "openings.bok": 1 with *m filled, 0 with *use_book cleared.
int bookmove(int *use_book, const board *b, move *m);

// Number of entries the book holds.
constexpr int BOOK_ENTRIES = 3144;

// 1 while the current game began at the start position; the book answers
// only then. The command loop calls set_book_game_start after every set-up
// ("new", start-up, "setboard"); a test-suite run clears the flag.
extern int book_game_from_start;
// Sets book_game_from_start: 1 exactly when *b is the start position with
// no move played (move_number 0).
void set_book_game_start(const board *b);

// Book building. Converts one SAN movetext ("1. e4 e5 2. Nf3") into a book
// entry of coordinate moves, replaying it from the start position with
// san2move; 0 when a move cannot be read, is illegal, or cannot be written
// in the book format (a promotion).
int movetext_to_book_entry(const char *movetext, std::string *entry);
// Reads the opening lines of tab-separated files with the columns
// eco, name, pgn (first line a header) and returns the book: the convertible
// lines with the most moves, count of them, in the order of the files.
// Sets *skipped to the number of lines that could not be converted.
std::vector<std::string> build_book(const std::vector<std::string> &files, int count, int *skipped);
