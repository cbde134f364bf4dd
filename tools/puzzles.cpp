// korvalis-tool puzzles CSV COUNT
//
// Makes an EPD test suite of the first COUNT puzzles of a Lichess puzzle
// file (CSV with the columns PuzzleId, FEN, Moves, Rating, ..., Themes,
// ...). A puzzle's FEN is the position before the opponent's move, the
// first of Moves; the record is the position after it, with the next move,
// the solution, as "bm" in SAN and the puzzle id as "id". A mate in one
// (theme mateIn1) takes every mating move, as the puzzle does. Every move
// is replayed with the engine's rules, and every SAN text written is read
// back with the engine's SAN reader; a puzzle that fails either is left out
// and reported on standard error.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "notation/notation.h"
#include "rules/rules.h"
#include "tool.h"

namespace {

std::vector<std::string> split(const std::string &text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

int square_index(uint64_t sq) { return get_first_bitpos(sq); }

std::string square_name(int index) {
  return {static_cast<char>('a' + index % 8), static_cast<char>('8' - index / 8)};
}

// Every legal move of the position, a promotion once for each piece.
std::vector<move> legal_moves(board *b) {
  piece_moves list[MAX_PIECE_MOVES];
  int count = 0;
  generate_moves(b, list, &count);
  move moves[MAX_MOVES];
  const int n = expand_moves(b, list, count, moves);
  std::vector<move> legal;
  for (int i = 0; i < n; i++) {
    if (!legal_move(moves[i], b)) continue;
    if ((moves[i].type & PROMOTION_MASK) == 0) {
      legal.push_back(moves[i]);
      continue;
    }
    for (int promotion = QUEEN_PROMOTION; promotion <= KNIGHT_PROMOTION; promotion <<= 1) {
      move m = moves[i];
      m.type = (m.type & ~PROMOTION_MASK) | promotion;
      legal.push_back(m);
    }
  }
  return legal;
}

// The move in SAN, with "+" or "#" for a check or a mate.
std::string move_to_san(board *b, const move &m) {
  static const char letters[] = "PNBRQK";
  const int from = square_index(m.from_square);
  const int to = square_index(m.to_square);
  std::string san;
  if (m.type & CASTLING_MOVE) {
    san = to % 8 == 6 ? "O-O" : "O-O-O";
  } else {
    const bool capture = (m.type & (CAPTURE | PASSANT)) != 0;
    if (m.piece == PAWN) {
      if (capture) san += static_cast<char>('a' + from % 8);
    } else {
      san += letters[m.piece];
      // Disambiguation: the file if it tells the movers apart, else the
      // rank, else both.
      bool others = false, same_file = false, same_rank = false;
      for (const move &o : legal_moves(b)) {
        if (o.piece != m.piece || o.to_square != m.to_square || o.from_square == m.from_square) continue;
        others = true;
        const int other = square_index(o.from_square);
        if (other % 8 == from % 8) same_file = true;
        if (other / 8 == from / 8) same_rank = true;
      }
      if (others && (!same_file || same_rank)) san += static_cast<char>('a' + from % 8);
      if (others && same_file) san += static_cast<char>('8' - from / 8);
    }
    if (capture) san += 'x';
    san += square_name(to);
    if (m.type & QUEEN_PROMOTION) san += "=Q";
    if (m.type & ROOK_PROMOTION) san += "=R";
    if (m.type & BISHOP_PROMOTION) san += "=B";
    if (m.type & KNIGHT_PROMOTION) san += "=N";
  }
  board next;
  makemove(b, &next, m, 0);
  if (in_check(&next)) san += has_legal_move(&next) ? "+" : "#";
  return san;
}

// A move read back from SAN is the move written: the same squares, piece and
// promotion (the other type bits SAN does not carry).
bool same_squares_piece_and_promotion(const move &a, const move &b) {
  return a.from_square == b.from_square && a.to_square == b.to_square && a.piece == b.piece &&
         (a.type & PROMOTION_MASK) == (b.type & PROMOTION_MASK);
}

// The SAN text reads back as the move.
bool reads_back(const std::string &san, const board *b, const move &m) {
  std::vector<char> text(san.begin(), san.end());
  text.push_back('\0');
  move read{};
  return san2move(text.data(), b, &read) && same_squares_piece_and_promotion(read, m);
}

bool gives_mate(const board *b, const move &m) {
  board next;
  makemove(b, &next, m, 0);
  return in_check(&next) && !has_legal_move(&next);
}

// One puzzle as a record, or "" with *why set.
std::string puzzle_record(const std::vector<std::string> &columns, std::string *why) {
  if (columns.size() < 8) return *why = "too few columns", "";
  const std::string &id = columns[0];
  board b{};
  if (!try_set_fen_board(&b, columns[1].c_str())) return *why = "bad FEN", "";
  std::vector<std::string> moves = split(columns[2], ' ');
  if (moves.size() < 2) return *why = "no solution", "";
  move first{};
  if (!str2move(moves[0].c_str(), &b, &first) || !legal_move(first, &b)) return *why = "bad first move", "";
  board puzzle;
  makemove(&b, &puzzle, first, 0);
  move solution{};
  if (!str2move(moves[1].c_str(), &puzzle, &solution) || !legal_move(solution, &puzzle))
    return *why = "bad solution", "";

  std::vector<move> best = {solution};
  if ((" " + columns[7] + " ").find(" mateIn1 ") != std::string::npos) {
    if (!gives_mate(&puzzle, solution)) return *why = "mateIn1 without mate", "";
    best.clear();
    for (const move &m : legal_moves(&puzzle))
      if (gives_mate(&puzzle, m)) best.push_back(m);
  }
  std::string bm;
  for (const move &m : best) {
    std::string san = move_to_san(&puzzle, m);
    if (!reads_back(san, &puzzle, m)) return *why = "SAN " + san + " does not read back", "";
    bm += (bm.empty() ? "" : " ") + san;
  }

  char fen[FEN_TEXT_SIZE];
  board2fen(&puzzle, fen);
  std::vector<std::string> fields = split(fen, ' ');
  if (fields.size() < 4) return *why = "no FEN written", "";
  return fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3] + " bm " + bm + "; id \"" + id +
         "\";";
}

}  // namespace

int tool_puzzles(int argc, char **argv) {
  long count = 0;
  if (argc != 3 || (count = std::strtol(argv[2], nullptr, 10)) < 1) {
    std::fprintf(stderr, "usage: korvalis-tool puzzles CSV COUNT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "puzzles: cannot open %s\n", argv[1]);
    return 2;
  }
  // Position setup marks the position in the hash tables.
  start_tables_quietly();
  std::string line;
  std::getline(in, line);  // the header
  long written = 0;
  while (written < count && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> columns = split(line, ',');
    std::string why;
    std::string record = puzzle_record(columns, &why);
    if (record.empty()) {
      std::fprintf(stderr, "puzzles: %s left out: %s\n", columns.empty() ? "?" : columns[0].c_str(),
                   why.c_str());
      continue;
    }
    std::printf("%s\n", record.c_str());
    written++;
  }
  return written == count ? 0 : 1;
}
