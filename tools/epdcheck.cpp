// korvalis-tool epdcheck FILE
//
// Reads every record of an EPD file as the test-suite runner does, searches
// nothing, and prints for each record its position (the four FEN fields
// as set up) and every move of its "bm" and "am" operations in coordinate
// notation, or why it could not be read. The last line is
// "records N, parse errors P, unparsable moves U".

#include <cstdio>
#include <fstream>
#include <string>

#include "board/board.h"
#include "hash/hash.h"
#include "notation/notation.h"
#include "notation/testsuite.h"
#include "tool.h"

namespace {

// The first four FEN fields of a position: the EPD record's position.
std::string position_fields(const board *b) {
  char fen[FEN_TEXT_SIZE];
  board2fen(b, fen);
  std::string text = fen;
  size_t cut = 0;
  for (int field = 0; field < 4 && cut != std::string::npos; field++) cut = text.find(' ', cut + 1);
  return text.substr(0, cut);
}

std::string chomp(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace

int tool_epdcheck(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: korvalis-tool epdcheck FILE\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "epdcheck: cannot open %s\n", argv[1]);
    return 2;
  }
  start_tables_quietly();

  board b{};
  int records = 0, parse_errors = 0, unparsable = 0, line_number = 0;
  std::string line;
  while (std::getline(file, line)) {
    line_number++;
    if (!file.eof()) line.push_back('\n');
    if (!suite_record_line(line)) continue;
    records++;
    std::printf("line %d: ", line_number);
    std::fflush(stdout);
    std::unique_ptr<epd_operations> ops = set_epd_board(&b, line.c_str());
    if (!ops) {
      // The reader has printed why, unless the position itself was refused.
      std::printf("not parsable: %s\n", chomp(line).c_str());
      parse_errors++;
      continue;
    }
    std::printf("%s\n", position_fields(&b).c_str());
    bool any = false;
    for (const epd_operation &op : ops->operations) {
      if (op.opcode != "bm" && op.opcode != "am") continue;
      any = true;
      if (op.operands.empty()) std::printf("  %s: no move\n", op.opcode.c_str());
      for (const std::string &operand : op.operands) {
        move m{};
        if (read_suite_move(operand, &b, &m)) {
          char coord[8];
          move2str(b.color_to_move, m, coord);
          std::printf("  %s %s = %s\n", op.opcode.c_str(), operand.c_str(), coord);
        } else {
          std::printf("  %s %s: unparsable move\n", op.opcode.c_str(), operand.c_str());
          unparsable++;
        }
      }
    }
    if (!any) std::printf("  no bm or am operation\n");
  }
  std::printf("records %d, parse errors %d, unparsable moves %d\n", records, parse_errors,
              unparsable);
  return 0;
}
