// korvalis-tool makebook OUT FILE...
//
// Builds the opening book from tab-separated opening lines (columns eco,
// name, pgn; a header line first): every line is replayed from the start
// position with the engine's SAN reader; lines that cannot be written in
// the book format are skipped; of the rest the 3144 with the most moves
// are kept (the earlier line first among lines of equal length) and
// written, one entry per line, in the order of the input. The same input
// always gives the same book.

#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "hash/hash.h"
#include "notation/book.h"
#include "notation/notation.h"
#include "tool.h"

int tool_makebook(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: korvalis-tool makebook OUT FILE...\n");
    return 2;
  }
  start_tables_quietly();

  std::vector<std::string> files(argv + 2, argv + argc);
  int skipped = 0;
  std::vector<std::string> book = build_book(files, BOOK_ENTRIES, &skipped);
  FILE *out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "makebook: cannot write %s\n", argv[1]);
    return 1;
  }
  for (const std::string &entry : book) std::fprintf(out, "%s\n", entry.c_str());
  std::fclose(out);
  std::fprintf(stderr, "makebook: %zu entries written, %d lines skipped\n", book.size(), skipped);
  return book.size() == static_cast<size_t>(BOOK_ENTRIES) ? 0 : 1;
}
