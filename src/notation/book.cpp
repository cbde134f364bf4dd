// The opening book "openings.bok": one opening line per entry, written as
// consecutive four-character coordinate moves (e2e4e7e5g1f3...). The engine
// plays the next move of a line, chosen at random among the lines that
// begin with the moves of the game so far.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "hash/hash.h"
#include "log/log.h"
#include "notation/book.h"
#include "notation/notation.h"
#include "rules/rules.h"

int book_game_from_start = 1;
std::string installed_book;

// Where an installed program finds its book, relative to its own directory;
// the build sets it from the install layout (bin/ and share/korvalis/).
#ifndef KORVALIS_INSTALLED_BOOK
#define KORVALIS_INSTALLED_BOOK "../share/korvalis/openings.bok"
#endif

void set_installed_book() {
  installed_book.clear();
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return;
  installed_book = (program.parent_path() / KORVALIS_INSTALLED_BOOK).lexically_normal().string();
}

// The line buffer of an entry holds 199 characters; longer entries are
// read to their end and passed over.
static constexpr size_t MAX_BOOK_ENTRY = 199;

// The set of two squares (the same square twice gives one).
static constexpr uint64_t two_squares(int a, int b) { return (1ULL << a) | (1ULL << b); }

void set_book_game_start(const board *b) {
  static constexpr uint64_t start_pieces[2][6] = {
      {0x00FF000000000000ULL, two_squares(57, 62), two_squares(58, 61), two_squares(56, 63),
       two_squares(59, 59), two_squares(60, 60)},
      {0x000000000000FF00ULL, two_squares(1, 6), two_squares(2, 5), two_squares(0, 7),
       two_squares(3, 3), two_squares(4, 4)}};
  int same = b->move_number == 0 && b->color_to_move == WHITE && b->passant == 0 &&
             b->castling[WHITE] == (QUEEN_SIDE | KING_SIDE) &&
             b->castling[BLACK] == (QUEEN_SIDE | KING_SIDE);
  for (int c = 0; c < 2 && same; c++)
    for (int p = PAWN; p <= KING && same; p++)
      if (b->pieces[c][p] != start_pieces[c][p]) same = 0;
  book_game_from_start = same;
}

// Whether the entry continues the game held in the history.
static bool entry_fits(const std::string &entry, int move_number) {
  if (entry.size() > MAX_BOOK_ENTRY) return false;
  if (entry.size() <= 4 * static_cast<size_t>(move_number)) return false;
  char text[8];
  for (int i = 0; i < move_number; i++) {
    move2str(i % 2, historik[i], text);
    if (entry.compare(4 * static_cast<size_t>(i), 4, text, 4) != 0) return false;
  }
  return true;
}

// Opens the book for reading. Only a regular file is a book: a directory
// holds no entries, a FIFO would block the engine at its move and a device
// such as /dev/zero never ends.
static bool open_book(const char *name, std::ifstream *file) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(name, ignored)) return false;
  file->open(name);
  return file->is_open();
}

// Reads the next white-space-delimited entry; false at the end of the file.
// An entry longer than the line buffer is read to its end but kept only up
// to one character beyond the buffer, too long to fit any game, so the
// memory used stays the same whatever the file holds. A carriage return is
// white space like the line feed after it.
static bool read_entry(std::istream &in, std::string *entry) {
  using traits = std::istream::traits_type;
  std::streambuf *buf = in.rdbuf();
  entry->clear();
  traits::int_type c = buf->sbumpc();
  while (!traits::eq_int_type(c, traits::eof()) && std::isspace(c)) c = buf->sbumpc();
  if (traits::eq_int_type(c, traits::eof())) return false;
  do {
    if (entry->size() <= MAX_BOOK_ENTRY) entry->push_back(traits::to_char_type(c));
    c = buf->sbumpc();
  } while (!traits::eq_int_type(c, traits::eof()) && !std::isspace(c));
  return true;
}

int bookmove(int *use_book, const board *b, move *m) {
  // Lines start at the start position, so the book has nothing to say about
  // a game that began elsewhere, or whose history is not there.
  if (!book_game_from_start || b->move_number < 0 ||
      (b->move_number > 0 && (historik == nullptr || b->move_number > hlistsize))) {
    *use_book = 0;
    return 0;
  }

  // Step 1: open the book, the working directory's or failing that the
  // installed one.
  std::ifstream file;
  if (!open_book("openings.bok", &file) &&
      (installed_book.empty() || !open_book(installed_book.c_str(), &file))) {
    infolog("Could not open book file.");
    std::fprintf(stderr, "Could not open book file.\n");
    *use_book = 0;
    return 0;
  }

  // Steps 2 and 3: the entries that continue the game, in file order. Only
  // entries actually read take part.
  std::vector<std::string> fitting;
  std::string entry;
  for (int i = 0; i < BOOK_ENTRIES && read_entry(file, &entry); i++)
    if (entry_fits(entry, b->move_number)) fitting.push_back(entry);
  file.close();

  // Step 4: with no fitting entry the book is done.
  if (fitting.empty()) {
    *use_book = 0;
    return 0;
  }

  // Step 5: lines that continue the same way are chosen in proportion to how
  // often they occur.
  const std::string &chosen = fitting[get_random_number(static_cast<int>(fitting.size()) - 1)];

  // Step 6: the next move of the chosen line, played only if it is a legal
  // move here.
  std::string text = chosen.substr(4 * static_cast<size_t>(b->move_number), 4);
  if (!str2move(text.c_str(), b, m) || !legal_move(*m, b)) {
    *use_book = 0;
    return 0;
  }
  return *use_book;
}
