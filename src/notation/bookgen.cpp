// Building the opening book from opening lines in SAN: each line is
// replayed from the start position with the engine's own SAN reader and
// written as consecutive four-character coordinate moves.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "notation/book.h"
#include "notation/notation.h"
#include "rules/rules.h"

namespace {

constexpr const char *START_POSITION_RECORD =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - noop;";
constexpr size_t MAX_ENTRY = 199;
constexpr size_t MAX_SAN = 7;

// A move-number token: "1." or "12...".
bool is_move_number(const std::string &token) {
  return !token.empty() && token.back() == '.' &&
         std::isdigit(static_cast<unsigned char>(token[0]));
}

}  // namespace

int movetext_to_book_entry(const char *movetext, std::string *entry) {
  board b{};
  std::unique_ptr<epd_operations> ops = set_epd_board(&b, START_POSITION_RECORD);
  if (!ops) return 0;

  entry->clear();
  std::istringstream words(movetext);
  std::string token;
  int plies = 0;
  while (words >> token) {
    if (is_move_number(token)) continue;
    if (token.size() > MAX_SAN) return 0;
    char text[MAX_SAN + 1];
    std::strcpy(text, token.c_str());
    move m{};
    if (!san2move(text, &b, &m)) return 0;
    // Promotions have no place in four characters.
    if (m.type & PROMOTION_MASK) return 0;
    char coord[8];
    move2str(b.color_to_move, m, coord);
    entry->append(coord, 4);
    board next;
    makemove(&b, &next, m, 0);
    b = next;
    plies++;
  }
  return plies > 0 && entry->size() <= MAX_ENTRY;
}

std::vector<std::string> build_book(const std::vector<std::string> &files, int count,
                                    int *skipped) {
  struct line {
    std::string entry;
    size_t order;
  };
  std::vector<line> lines;
  *skipped = 0;
  for (const std::string &name : files) {
    std::ifstream in(name, std::ios::binary);
    std::string text;
    bool header = true;
    while (std::getline(in, text)) {
      if (header) {
        header = false;
        continue;
      }
      if (!text.empty() && text.back() == '\r') text.pop_back();
      // Columns eco, name, pgn.
      size_t first = text.find('\t');
      size_t second = first == std::string::npos ? first : text.find('\t', first + 1);
      std::string entry;
      if (second == std::string::npos ||
          !movetext_to_book_entry(text.c_str() + second + 1, &entry)) {
        (*skipped)++;
        continue;
      }
      lines.push_back({entry, lines.size()});
    }
  }

  // The lines with the most moves, the earlier line first among equals;
  // then back into the order of the files.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const line &a, const line &b) { return a.entry.size() > b.entry.size(); });
  if (lines.size() > static_cast<size_t>(count)) lines.resize(static_cast<size_t>(count));
  std::sort(lines.begin(), lines.end(),
            [](const line &a, const line &b) { return a.order < b.order; });

  std::vector<std::string> book;
  book.reserve(lines.size());
  for (line &l : lines) book.push_back(std::move(l.entry));
  return book;
}
