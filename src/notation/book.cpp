// The opening book "openings.bok": one opening line per entry, written as
// consecutive four-character coordinate moves (e2e4e7e5g1f3...). The engine
// plays the next move of a line, chosen at random among the lines that
// begin with the moves of the game so far.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "hash/hash.h"
#include "log/log.h"
#include "notation/book.h"
#include "notation/notation.h"
#include "platform/platform.h"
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
  const std::filesystem::path program = platform_program_path();
  if (program.empty()) return;
  installed_book = (program.parent_path() / KORVALIS_INSTALLED_BOOK).lexically_normal().string();
}

// The line buffer of an entry holds 199 characters; longer entries are
// read to their end and passed over.
static constexpr size_t MAX_BOOK_ENTRY = 199;

// The book as last read: the game reads it once and asks the copy. The
// file's identity tells a changed file from the one read.
struct book_copy {
  bool valid = false;
  std::string name;
  platform_file_stamp stamp;
  // The entries read, in file order, each kept up to one character beyond
  // the line buffer (too long to fit any game).
  std::vector<std::string> entries;
};

// The book read for the current game; forgotten at each set-up.
static book_copy book_read;

static bool same_file(const book_copy &copy, const char *name, const platform_file_stamp &stamp) {
  return copy.valid && copy.name == name && copy.stamp == stamp;
}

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
  // A new game reads the book afresh.
  book_read.valid = false;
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

// Splits the text into its white-space-delimited entries, at most
// BOOK_ENTRIES of them. An entry longer than the line buffer is kept only up
// to one character beyond it. White space is that of the C locale (blank,
// tab, line feed, vertical tab, form feed, carriage return), so a carriage
// return is white space like the line feed after it.
static bool white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

static void split_entries(const std::string &text, std::vector<std::string> *entries) {
  entries->clear();
  size_t i = 0;
  while (entries->size() < static_cast<size_t>(BOOK_ENTRIES)) {
    while (i < text.size() && white_space(text[i])) i++;
    if (i == text.size()) return;
    const size_t start = i;
    while (i < text.size() && !white_space(text[i])) i++;
    entries->push_back(text.substr(start, std::min(i - start, MAX_BOOK_ENTRY + 1)));
  }
}

// The entries of the book file name, read unless the copy already holds
// that file as it is. Only a regular file of at most MAX_BOOK_BYTES is a
// book: a directory holds no entries, a FIFO would block the engine at its
// move, a device such as /dev/zero never ends, and a file far larger than
// any book would cost its whole length at the first look-up. false for
// those and for a file that cannot be read.
static bool read_book(const char *name, book_copy *copy) {
  platform_file_stamp stamp;
  if (!platform_regular_file(name, &stamp) || stamp.size > MAX_BOOK_BYTES) return false;
  if (same_file(*copy, name, stamp)) return true;
  // What was opened is looked at again: the name may have changed hands.
  const int fd = platform_open_read(name, &stamp);
  if (fd < 0) return false;
  std::string text;
  bool ok = stamp.size <= MAX_BOOK_BYTES;
  if (ok) {
    // A file that grows while it is read is read only up to the bound.
    text.resize(static_cast<size_t>(stamp.size) + 1);
    size_t got = 0;
    while (got < text.size()) {
      const long n = platform_read(fd, text.data() + got, text.size() - got);
      if (n < 0) ok = false;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
      if (got > static_cast<size_t>(MAX_BOOK_BYTES)) ok = false;
    }
    text.resize(got);
  }
  platform_close(fd);
  if (!ok) return false;
  split_entries(text, &copy->entries);
  copy->valid = true;
  copy->name = name;
  copy->stamp = stamp;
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

  // Step 1: the book, the working directory's or failing that the
  // installed one; read once a game.
  if (!read_book("openings.bok", &book_read) &&
      (installed_book.empty() || !read_book(installed_book.c_str(), &book_read))) {
    book_read.valid = false;
    infolog("Could not open book file.");
    std::fprintf(stderr, "Could not open book file.\n");
    *use_book = 0;
    return 0;
  }

  // Steps 2 and 3: the entries that continue the game, in file order. Only
  // entries actually read take part.
  std::vector<const std::string *> fitting;
  for (const std::string &entry : book_read.entries)
    if (entry_fits(entry, b->move_number)) fitting.push_back(&entry);

  // Step 4: with no fitting entry the book is done.
  if (fitting.empty()) {
    *use_book = 0;
    return 0;
  }

  // Step 5: lines that continue the same way are chosen in proportion to how
  // often they occur.
  const std::string &chosen = *fitting[get_random_number(static_cast<int>(fitting.size()) - 1)];

  // Step 6: the next move of the chosen line, played only if it is a legal
  // move here.
  std::string text = chosen.substr(4 * static_cast<size_t>(b->move_number), 4);
  if (!str2move(text.c_str(), b, m) || !legal_move(*m, b)) {
    *use_book = 0;
    return 0;
  }
  return *use_book;
}
