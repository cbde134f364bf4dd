// EPD records: the first four FEN fields (placement, side to move, castling,
// en passant) followed by operations such as `bm Nf3; id "test 1";`.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hash/hash.h"
#include "movegen/movegen.h"
#include "notation/notation.h"

namespace {

constexpr size_t MAX_FIELD = 94;
constexpr size_t MAX_OPCODE = 15;
constexpr size_t MAX_OPERAND = 255;
constexpr int MAX_PIECES_OF_A_COLOUR = 16;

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

// Piece placement: the squares from a8 in reading order.
bool read_placement(const std::string &field, board *b) {
  int sq = 0;
  const char *p = field.c_str();
  while (*p != '\0' && sq < 64) {
    static const char letters[] = "PNBRQKpnbrqk";
    const char *hit = std::strchr(letters, *p);
    if (hit != nullptr) {
      int code = static_cast<int>(hit - letters);
      b->pieces[code / 6][code % 6] |= square[sq];
      sq++;
      p++;
    } else if (*p == '/') {
      p++;
    } else {
      char *after = nullptr;
      long run = std::strtol(p, &after, 10);
      if (after == p || run < 1 || run > 8) return false;
      sq += static_cast<int>(run);
      p = after;
    }
  }
  return sq >= 64;
}

bool piece_counts_ok(const board *b) {
  static constexpr int most[6] = {8, 10, 10, 10, 10, 1};
  for (int c = WHITE; c <= BLACK; c++) {
    int total = 0;
    for (int p = PAWN; p <= KING; p++) {
      int n = bitcount(b->pieces[c][p]);
      if (n > most[p]) return false;
      total += n;
    }
    if (bitcount(b->pieces[c][KING]) != 1) return false;
    // A move list has room for one entry per piece, 16 of them.
    if (total > MAX_PIECES_OF_A_COLOUR) return false;
  }
  return true;
}

void set_occupancy(board *b) {
  for (int c = WHITE; c <= BLACK; c++) {
    b->all_pieces[c] = 0;
    for (int p = PAWN; p <= KING; p++) b->all_pieces[c] |= b->pieces[c][p];
    b->rot90_pieces[c] = b->rotNE_pieces[c] = b->rotNW_pieces[c] = 0;
    for (int i = 0; i < 64; i++) {
      if (b->all_pieces[c] & square[rotate90to0[i]]) b->rot90_pieces[c] |= square[i];
      if (b->all_pieces[c] & square[rotateNEto0[i]]) b->rotNE_pieces[c] |= square[i];
      if (b->all_pieces[c] & square[rotateNWto0[i]]) b->rotNW_pieces[c] |= square[i];
    }
  }
}

// Castling letters; a right whose king or rook is not on its home square
// is dropped, since castling would move pieces that are not there.
void read_castling(const std::string &field, board *b) {
  b->castling[WHITE] = b->castling[BLACK] = 0;
  for (char ch : field) {
    if (ch == 'K') b->castling[WHITE] |= KING_SIDE;
    if (ch == 'Q') b->castling[WHITE] |= QUEEN_SIDE;
    if (ch == 'k') b->castling[BLACK] |= KING_SIDE;
    if (ch == 'q') b->castling[BLACK] |= QUEEN_SIDE;
  }
  static constexpr int king_home[2] = {60, 4};
  static constexpr int queen_rook_home[2] = {56, 0};
  static constexpr int king_rook_home[2] = {63, 7};
  for (int c = WHITE; c <= BLACK; c++) {
    if (!(b->pieces[c][KING] & square[king_home[c]])) b->castling[c] = 0;
    if (!(b->pieces[c][ROOK] & square[queen_rook_home[c]])) b->castling[c] &= ~QUEEN_SIDE;
    if (!(b->pieces[c][ROOK] & square[king_rook_home[c]])) b->castling[c] &= ~KING_SIDE;
  }
}

// En-passant field; false when the square lies off the board. A square
// that no double step of the side not to move can have left behind
// becomes 0.
bool read_passant(const std::string &field, board *b) {
  b->passant = 0;
  if (field[0] == '-') return true;
  char second = field.size() > 1 ? field[1] : '\0';
  uint8_t sq = static_cast<uint8_t>((field[0] - 'a') + ('8' - second) * 8);
  if (sq > 63) return false;
  int mover = b->color_to_move;
  int pusher = 1 - mover;
  int row = sq / 8;
  int behind = mover == WHITE ? sq - 8 : sq + 8;  // where the pawn started
  int front = mover == WHITE ? sq + 8 : sq - 8;   // where it stands now
  uint64_t occupied = b->all_pieces[WHITE] | b->all_pieces[BLACK];
  bool plausible = row == (mover == WHITE ? 2 : 5) && !(occupied & square[sq]) &&
                   !(occupied & square[behind]) && (b->pieces[pusher][PAWN] & square[front]);
  if (plausible) b->passant = static_cast<int8_t>(sq);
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
  // Step 1: the new position is built in a copy, so any error leaves *b as
  // it was.
  board nb = *b;
  for (int c = WHITE; c <= BLACK; c++) {
    for (int p = PAWN; p <= KING; p++) nb.pieces[c][p] = 0;
    nb.all_pieces[c] = nb.rot90_pieces[c] = nb.rotNE_pieces[c] = nb.rotNW_pieces[c] = 0;
  }

  // Step 2.
  std::string fields[4];
  const char *rest = nullptr;
  if (!split_position_fields(line, fields, &rest)) return nullptr;

  // Steps 3 and 4.
  if (!read_placement(fields[0], &nb) || !piece_counts_ok(&nb)) return nullptr;
  set_occupancy(&nb);
  nb.color_to_move = fields[1] == "w" ? WHITE : BLACK;
  read_castling(fields[2], &nb);
  if (!read_passant(fields[3], &nb)) return nullptr;
  nb.depth_credit[WHITE] = nb.depth_credit[BLACK] = 0;
  nb.moves_left_to_draw = 100;
  nb.move_number = 0;

  // No game reaches a position whose side not to move stands in check.
  board probe = nb;
  probe.color_to_move = static_cast<int8_t>(1 - nb.color_to_move);
  if (in_check(&probe)) return nullptr;

  // Step 5.
  nb.hash_key = get_zobrist_key_for_board(&nb);
  nb.pawn_hash_key = get_zobrist_pawn_key_for_board(&nb);
  for (int c = WHITE; c <= BLACK; c++) {
    nb.material[c] = 300 * (bitcount(nb.pieces[c][KNIGHT]) + bitcount(nb.pieces[c][BISHOP])) +
                     500 * bitcount(nb.pieces[c][ROOK]) + 900 * bitcount(nb.pieces[c][QUEEN]) +
                     10000 * bitcount(nb.pieces[c][KING]);
    nb.pawn_material[c] = 100 * bitcount(nb.pieces[c][PAWN]);
  }
  *b = nb;

  // Step 6.
  return get_epd_operations(rest);
}
