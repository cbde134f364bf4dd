// The opening book "openings.bok" and the builder that makes it from opening
// lines in SAN.
#pragma once

#include <string>
#include <vector>

#include "board/board.h"

// Opening book "openings.bok" of the working directory, or the installed
// book when that is missing: 1 with *m filled, 0 with *use_book cleared.
int bookmove(int *use_book, const board *b, move *m);

// The installed book's file, read when the working directory has no
// "openings.bok"; empty for none. Set by set_installed_book.
extern std::string installed_book;
// Sets installed_book to the book installed with the running program: the
// place relative to the program's directory is fixed at build time.
void set_installed_book();

// Number of entries the book holds.
constexpr int BOOK_ENTRIES = 3144;
// The largest book file read, in bytes (4 MiB): 3144 entries of the longest
// kind with their line ends take 628,800 bytes, the shipped book 141,056.
// A larger file is reported as a book that could not be opened, so that no
// look-up costs more than reading this much once.
constexpr long long MAX_BOOK_BYTES = 4LL << 20;

// 1 while the current game began at the start position; the book answers
// only then. The command loop calls set_book_game_start after every set-up
// ("new", start-up, "setboard"), which also makes the next look-up read the
// book afresh (a game reads it once, or again when the file changes); a
// test-suite run clears the flag.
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
