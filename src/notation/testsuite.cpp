// The test-suite runner: searches every position of an EPD file for ten
// seconds and compares the engine's move with the record's "bm" or "am"
// moves. Verdicts and a summary go to "log.testsuite".
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "log/log.h"
#include "movegen/movegen.h"
#include "notation/book.h"
#include "notation/notation.h"
#include "notation/testsuite.h"
#include "rules/rules.h"
#include "search/search.h"
#include "time/timectrl.h"

int testsuite_thinking_time = 10000;

namespace {

// testsuitelog with a format; any length.
void suitelogf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::vector<char> text(static_cast<size_t>(n > 0 ? n : 0) + 1);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  testsuitelog(text.data());
}

struct suite_counts {
  int positions = 0;
  int solved = 0;
  int unsolved = 0;
  int parse_errors = 0;
};

// The pieces of the summary that ends a run, its closing line last: the
// console writes each on its own, the developer tool all in one.
std::vector<std::string> summary_pieces(int positions, int solved, int unsolved, int parse_errors) {
  std::vector<std::string> pieces = {"\nSummary:\n--------\n",
                                     "Total positions: " + std::to_string(positions) + "\n",
                                     "Solved positions: " + std::to_string(solved) + "\n",
                                     "Unsolved positions: " + std::to_string(unsolved) + "\n"};
  if (parse_errors != 0) pieces.push_back("Parse errors: " + std::to_string(parse_errors) + "\n");
  static const std::string closing_line = "---------------------------------------------\n\n\n";
  pieces.push_back(closing_line);
  return pieces;
}

// The summary that ends a run, in the suite log: one write per line, so a
// log that takes none of them reports each.
void write_summary(const suite_counts &n) {
  for (const std::string &piece : summary_pieces(n.positions, n.solved, n.unsolved, n.parse_errors))
    testsuitelog(piece.c_str());
}

// The engine's move is the record's best move: the same squares and piece
// (the record's SAN gives no more to compare).
bool same_squares_and_piece(const move &a, const move &b) {
  return a.from_square == b.from_square && a.to_square == b.to_square && a.piece == b.piece;
}

// The line without its line end.
std::string chomp(const std::string &line) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) end--;
  return line.substr(0, end);
}

// Judges the engine's move by the first "bm" or "am" operation.
void judge(const board *b, const epd_operations &ops, const move &engine_move, suite_counts *n) {
  const epd_operation *op = nullptr;
  for (const epd_operation &o : ops.operations)
    if (o.opcode == "bm" || o.opcode == "am") {
      op = &o;
      break;
    }
  if (op == nullptr) {
    testsuitelog("No move operations found.\n");
    return;
  }
  bool best = op->opcode == "bm";
  if (op->operands.empty()) {
    testsuitelog(best ? "Unsolved.\n" : "Solved.\n");
    (best ? n->unsolved : n->solved)++;
    return;
  }
  for (const std::string &operand : op->operands) {
    move m{};
    if (!read_suite_move(operand, b, &m)) {
      testsuitelog("Unparsable move.\n");
      n->parse_errors++;
      return;
    }
    char coord[8];
    move2str(b->color_to_move, m, coord);
    std::printf(best ? "Best move according to epd: %s\n" : "Avoid move according to epd: %s\n",
                coord);
    if (same_squares_and_piece(m, engine_move)) {
      testsuitelog(best ? "Solved.\n" : "Unsolved.\n");
      (best ? n->solved : n->unsolved)++;
      return;
    }
  }
  testsuitelog(best ? "Unsolved.\n" : "Solved.\n");
  (best ? n->unsolved : n->solved)++;
}

// The room of the runner's line buffer: a record up to this long is echoed
// and logged whole, a longer one cut.
constexpr size_t SUITE_LINE_LENGTH = 1023;

// One record of the file (step 4).
void run_record(board *b, const std::string &line, int depth, suite_counts *n) {
  std::unique_ptr<epd_operations> ops = set_epd_board(b, line.c_str());
  if (!ops) {
    const std::string whole = chomp(line);
    const std::string text = whole.size() > SUITE_LINE_LENGTH ? shown_text(whole) : whole;
    // The line end stays inside the parentheses, as read.
    std::printf("EPD entry not parsable (%s%s).\n", text.c_str(), line.c_str() + whole.size());
    testsuitelog("EPD entry not parsable.\n");
    infolog(text.c_str());
    n->parse_errors++;
    n->positions++;
    return;
  }

  showboard(b);
  bool playable = has_legal_move(b) != 0;
  move engine_move{};
  if (playable) {
    std::printf("Thinking...\n");
    std::vector<move> root_list;
    preanalysis(&main_search, b, root_list);
    start_own_clock();
    iterative_deepening_aspiration_search(&main_search, b, root_list, search_limits{.depth = depth});
    stop_own_clock();
    postanalysis(&main_search, b, root_list, &engine_move);
    char coord[8];
    move2str(b->color_to_move, engine_move, coord);
    std::printf("Best move according to search: %s\n", coord);
  }

  if (ops->operation_count == 0) {
    testsuitelog("No move operations found.\n");
  } else {
    for (const epd_operation &o : ops->operations)
      if (o.opcode == "id" && o.operand_count > 0) suitelogf("%s: ", o.operands[0].c_str());
    if (playable) {
      judge(b, *ops, engine_move, n);
    } else {
      // Mate or stalemate on the board: nothing to search or judge.
      std::printf("No legal move in this position.\n");
      testsuitelog("No legal move in this position.\n");
    }
  }
  free_epd_operations(ops);
  n->positions++;
}

}  // namespace

bool suite_record_line(const std::string &line) {
  // A carriage return before the line feed belongs to the line end, which
  // counts as one character.
  size_t length = line.size();
  if (length >= 2 && line.compare(length - 2, 2, "\r\n") == 0) length--;
  return length > 5;
}

bool suite_file_refused(const std::string &name) {
  std::error_code ignored;
  const std::filesystem::file_status status = std::filesystem::status(name, ignored);
  return std::filesystem::is_directory(status) || std::filesystem::is_character_file(status) ||
         std::filesystem::is_block_file(status);
}

bool read_suite_move(const std::string &operand, const board *b, move *m) {
  // SAN cuts the copy at its first "+!?#"; the coordinate reader gets the
  // text so cut.
  std::vector<char> text(operand.begin(), operand.end());
  text.push_back('\0');
  if (san2move(text.data(), b, m)) return true;
  // A coordinate move is taken as written, legal or not, when a piece of the
  // side to move stands on its origin: it then names a move that can only
  // fail to match the engine's, and the next operand is still compared.
  return str2move(text.data(), b, m) && m->piece >= PAWN;
}

std::string testsuite_summary(int positions, int solved, int unsolved, int parse_errors) {
  std::string text;
  for (const std::string &piece : summary_pieces(positions, solved, unsolved, parse_errors)) text += piece;
  return text;
}

void testsuite(board *b, const char *line, int depth) {
  // The file name follows "testsuite "; without one the name is empty, a
  // path that cannot be opened.
  std::string name;
  if (std::char_traits<char>::length(line) > 10) name = chomp(line + 10);

  // Step 1: a fixed thinking time per position; the clock mode stays fixed
  // after the run.
  set_clock_limits(clock_limits{.clock_mode = CLOCK_FIXED_TIME, .fixed_thinking_time = testsuite_thinking_time});

  // Step 2: name the file.
  std::printf("Opening file %s\n", name.c_str());
  suitelogf("Testsuite: %s\n", name.c_str());

  // The board leaves the run holding a test position, not a game begun at
  // the start position.
  book_game_from_start = 0;

  suite_counts n;
  // A directory or a device is no suite; any other file that opens is read.
  std::error_code ignored;
  const std::filesystem::file_status status = std::filesystem::status(name, ignored);
  std::ifstream file;
  if (!suite_file_refused(name)) file.open(name, std::ios::binary);
  if (!file.is_open()) {
    // Step 3: a file that cannot be opened (or is refused) ends the run
    // with an empty summary.
    std::printf("File could not be opened.\n");
    testsuitelog("File could not be opened.\n");
    std::printf("positions = %d\n", 0);
    write_summary(n);
    return;
  }

  // The run reads a regular file as it was when opened: the runner's own
  // log lines must not become records of the same run (a suite read from
  // "log.info" or "log.testsuite" would otherwise never end). A pipe or a
  // FIFO has no size and cannot be rewound: it is read once, to its end.
  std::streamoff size_at_open = -1;
  if (std::filesystem::is_regular_file(status)) {
    file.seekg(0, std::ios::end);
    size_at_open = file.tellg();
    file.clear();
    file.seekg(0, std::ios::beg);
  }
  std::streamoff consumed = 0;

  // Step 4: one record per line, of any length. A carriage return before
  // the line feed, or at the very end, belongs to the line end, so a file
  // with CRLF line ends reads as the same file with LF ones.
  std::string line_read;
  while ((size_at_open < 0 || consumed < size_at_open) && std::getline(file, line_read)) {
    consumed += static_cast<std::streamoff>(line_read.size()) + 1;
    bool line_end = !file.eof();
    if (!line_read.empty() && line_read.back() == '\r') {
      line_read.pop_back();
      line_end = true;
    }
    if (line_end) line_read.push_back('\n');
    if (!suite_record_line(line_read)) continue;
    run_record(b, line_read, depth, &n);
  }
  file.close();

  // Steps 5 to 7: the number of positions and the summary.
  std::printf("positions = %d\n", n.positions);
  write_summary(n);
}
