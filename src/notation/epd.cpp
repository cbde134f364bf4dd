// EPD records: the first four FEN fields (placement, side to move, castling,
// en passant) followed by operations such as `bm Nf3; id "test 1";`.
#include <cstdio>
#include <cstring>
#include <string>

#include "notation/notation.h"
#include "rules/rules.h"

namespace {

constexpr size_t MAX_FIELD = 94;
constexpr size_t MAX_OPCODE = 15;
constexpr size_t MAX_OPERAND = 255;

// Splits the four position fields off the line; *rest is set to the text
// after the fourth field (its separating space included, or the empty
// text). A field runs to the next space; fields 2 to 4 must begin inside
// the text.
bool split_position_fields(const char *line, std::string fields[4], const char **rest) {
  const char *p = line;
  for (int f = 0; f < 4; f++) {
    if (f > 0) {
      // p stands on the space ending the previous field.
      if (*p != ' ' || p[1] == '\0') return false;
      p++;
    }
    const char *end = std::strchr(p, ' ');
    if (end == nullptr) end = p + std::strlen(p);
    if (static_cast<size_t>(end - p) > MAX_FIELD) return false;
    fields[f].assign(p, end);
    p = end;
  }
  *rest = p;
  return true;
}

void print_line(const char *text) { std::printf("%s\n", text); }

// First pass: counts the operations; 0 after printing why there are none
// that can be read.
int count_operations(const char *text, const char **start) {
  const char *p = text;
  while (*p == ' ') p++;
  if (*p == ';') {
    p++;
    while (*p == ' ') p++;
  }
  *start = p;
  int count = 0;
  for (;;) {
    if (p[0] == '\0' || p[1] == '\0') {
      if (count == 0) {
        print_line("No operations for EPD entry.");
        return 0;
      }
      break;
    }
    const char *semi = std::strchr(p, ';');
    if (semi == p) {
      if (count == 0) {
        print_line("No operations for EPD entry.");
        return 0;
      }
      break;
    }
    if (semi == nullptr) {
      print_line("EPD operation not ended with semicolon.");
      return 0;
    }
    p = semi + 1;
    while (*p == ' ') p++;
    count++;
    if (*p == '\0' || *p == '\n' || *p == '\r') break;
  }
  int semicolons = 0;
  for (const char *q = *start; *q != '\0'; q++)
    if (*q == ';') semicolons++;
  if (semicolons != count) {
    print_line("Malformed EPD entry.");
    return 0;
  }
  return count;
}

// Second pass: reads one operation at *pos into op; false after printing
// the error.
bool read_operation(const char *text, const char **pos, epd_operation *op) {
  const char *p = *pos;
  while (*p == ' ') p++;
  const char *end = p + std::strcspn(p, " ;");
  size_t len = static_cast<size_t>(end - p);
  if (len == 0) {
    print_line("Malformed EPD entry.");
    return false;
  }
  if (len > MAX_OPCODE) {
    print_line("EPD op_code to large.");
    return false;
  }
  if (*p < 'a' || *p > 'z') {
    std::printf("Malformed EPD entry (op_pos = %d, row = %s).\n", static_cast<int>(p - text), p);
    return false;
  }
  std::string opcode(p, end);
  p = end;
  if (*p == ';') {
    op->opcode = opcode;
    *pos = p + 1;
    return true;
  }
  if (*p != ' ') {
    print_line("Malformed EPD entry.");
    return false;
  }
  p++;
  std::vector<std::string> operands;
  for (;;) {
    if (*p == '"') {
      // A quoted operand, spaces included; only the ";" may follow it.
      const char *close = std::strchr(p + 1, '"');
      if (close == nullptr || close == p + 1 || close[1] != ';') {
        print_line("Malformed EPD entry.");
        return false;
      }
      if (static_cast<size_t>(close - p - 1) > MAX_OPERAND) {
        print_line("EPD format error: Operand too long.");
        return false;
      }
      operands.emplace_back(p + 1, close);
      p = close + 1;
      break;
    }
    const char *stop = p + std::strcspn(p, " ;");
    if (stop == p || *stop == '\0') {
      print_line("Malformed EPD entry.");
      return false;
    }
    if (static_cast<size_t>(stop - p) > MAX_OPERAND) {
      print_line("EPD format error: Operand too long.");
      return false;
    }
    operands.emplace_back(p, stop);
    p = stop;
    if (*p == ';') break;
    p++;  // the one space before the next operand
  }
  op->opcode = opcode;
  op->operand_count = static_cast<int>(operands.size());
  op->operands = std::move(operands);
  *pos = p + 1;
  return true;
}

}  // namespace

std::unique_ptr<epd_operations> get_epd_operations(const char *text) {
  const char *start = nullptr;
  int count = count_operations(text, &start);
  if (count == 0) return nullptr;

  auto list = std::make_unique<epd_operations>();
  list->operations.resize(static_cast<size_t>(count));
  const char *pos = start;
  for (int i = 0; i < count; i++)
    if (!read_operation(text, &pos, &list->operations[static_cast<size_t>(i)])) return nullptr;
  list->operation_count = count;
  return list;
}

void free_epd_operations(std::unique_ptr<epd_operations> &list) { list.reset(); }

std::unique_ptr<epd_operations> set_epd_board(board *b, const char *line) {
  // Step 1: the new position is built in a scratch record, so any error
  // leaves *b as it was.
  board nb{};

  // Step 2: the four position fields and what follows them.
  std::string fields[4];
  const char *rest = nullptr;
  if (!split_position_fields(line, fields, &rest)) return nullptr;

  // Steps 3 to 5: the rules of FEN setup for the four fields; the record
  // has no clocks.
  if (!set_position_fields(&nb, fields[0].c_str(), fields[1].c_str(), fields[2].c_str(),
                           fields[3].c_str()))
    return nullptr;
  nb.moves_left_to_draw = 100;
  nb.move_number = 0;
  *b = nb;

  // Step 6: the operations after the position.
  return get_epd_operations(rest);
}
