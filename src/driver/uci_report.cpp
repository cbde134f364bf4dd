// The lines of a UCI search: "info ... pv ..." for each completed
// iteration (several numbered lines with MultiPV), "info currmove" and about
// once a second "info nodes ..." once the search has run a second, the line
// of the move played where the last iteration named another, and the ponder
// move of "bestmove".
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/uci.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "rules/rules.h"
#include "search/search.h"
#include "time/timectrl.h"

namespace {

// What the reporter keeps of the running search.
struct report_state {
  // The options of its "go", read once: the lines of MultiPV and whether
  // "bestmove" names the reply expected (Ponder).
  int lines = 1;
  bool ponder_move = false;
  // Its last completed iteration: the depth (0 before the first), the
  // deepest ply it reached, the root moves with their values and their
  // lines (the same order), and the moves that lead its reported lines,
  // line 1 first.
  int reported_depth = 0;
  int reported_seldepth = 0;
  std::vector<move> reported_values;
  std::vector<pv_line> reported_root_lines;
  std::vector<move> reported_lines;
  // The first move of the last line 1 (or the one line) that went out, and
  // the second (the reply expected), empty when the line has none.
  std::string first_line_head;
  std::string first_line_reply;
  // The same of the last line 1 that had a reply.
  std::string replied_head;
  std::string replied_reply;
};

report_state report;

// The longest principal variation printed.
constexpr int MAX_PV_LENGTH = 64;

// The number of moves to the mate the value announces, from the side to
// move: counted along the principal variation when it ends in the mate,
// otherwise estimated from the remaining depth the value carries.
int mate_in_moves(const board *root, int depth, int value, const move *pv, int length) {
  board position = *root;
  board next;
  for (int i = 0; i < length; i++) {
    makemove(&position, &next, pv[i], 0);
    position = next;
  }
  int plies = !has_legal_move(&position) && in_check(&position) ? length : plies_to_mate(value, depth);
  if (plies < 1) plies = 1;
  const int moves = (plies + 1) / 2;
  return value > 0 ? moves : -moves;
}

// The same move of the search's root list: squares and the whole type (a
// root move's piece follows from them).
bool same_squares_and_type(const move &a, const move &b) {
  return a.from_square == b.from_square && a.to_square == b.to_square && a.type == b.type;
}

// The line the last completed iteration found for the root move m, written
// to line; m alone when it has none. Returns its length.
int line_of(const move &m, move *line) {
  line[0] = m;
  for (size_t i = 0; i < report.reported_values.size() && i < report.reported_root_lines.size(); i++) {
    const pv_line &found = report.reported_root_lines[i];
    if (!same_squares_and_type(report.reported_values[i], m) || found.length == 0 || !same_squares_and_type(move_of(found.moves[0]), m))
      continue;
    for (int k = 1; k < found.length; k++) line[k] = move_of(found.moves[k]);
    return found.length;
  }
  return 1;
}

// One "info" line with the principal variation of the root move first, of
// the given value; line is its number among several (MultiPV), 0 for the
// one line.
void print_pv_line(const board *root, int depth, int value, const move &first, int line_number,
                   const report_figures &figures) {
  move found[MAX_PLY];
  const int found_length = line_of(first, found);
  move pv[MAX_PV_LENGTH];
  int length = principal_variation(root, found, found_length, pv, MAX_PV_LENGTH);
  if (length == 0) {
    pv[0] = first;
    length = 1;
  }
  char score[32];
  if (is_mate_score(value))
    std::snprintf(score, sizeof score, "mate %d", mate_in_moves(root, depth, value, pv, length));
  else
    std::snprintf(score, sizeof score, "cp %d", value);
  const long long elapsed = figures.elapsed;
  const long long nodes = figures.nodes;
  const long long nps = nodes * 1000 / (elapsed > 0 ? elapsed : 1);

  char line[160 + MAX_PV_LENGTH * 6];
  int used = line_number > 0 ? std::snprintf(line, sizeof line, "info multipv %d ", line_number)
                             : std::snprintf(line, sizeof line, "info ");
  used += std::snprintf(line + used, sizeof line - static_cast<size_t>(used),
                        "depth %d seldepth %d score %s time %lld nodes %lld nps %lld hashfull %d pv", depth,
                        std::max(report.reported_seldepth, length), score, elapsed, nodes, nps, figures.hashfull);
  // Each move is printed for the side that plays it.
  int color = root->color_to_move;
  char text[8];
  const bool first_line = line_number <= 1;
  if (first_line) report.first_line_reply.clear();
  for (int i = 0; i < length && used < static_cast<int>(sizeof line) - 8; i++) {
    move2str(color, pv[i], text);
    if (first_line && i == 0) report.first_line_head = text;
    if (first_line && i == 1) {
      report.first_line_reply = text;
      report.replied_head = report.first_line_head;
      report.replied_reply = text;
    }
    used += std::snprintf(line + used, sizeof line - static_cast<size_t>(used), " %s", text);
    color = 1 - color;
  }
  std::printf("%s\n", line);
}

// The lines of a completed iteration: with one line, the first root move
// with the best value leads it; with MultiPV N, the N best root moves, best
// first (moves of equal value in list order), one numbered line each.
void report_iteration(const board *root, int depth, int best, const std::vector<move> &root_moves,
                      const std::vector<pv_line> &root_lines, int seldepth, const report_figures &figures) {
  report.reported_depth = depth;
  report.reported_seldepth = seldepth;
  report.reported_values = root_moves;
  report.reported_root_lines = root_lines;
  if (report.lines <= 1) {
    size_t first = 0;
    while (first + 1 < root_moves.size() && root_moves[first].value != best) first++;
    report.reported_lines.assign(1, root_moves[first]);
    report.reported_lines[0].value = best;
    print_pv_line(root, depth, best, root_moves[first], 0, figures);
    return;
  }
  std::vector<move> ranked;
  for (const move &m : root_moves)
    if (m.value != ILLEGAL_SCORE) ranked.push_back(m);
  std::stable_sort(ranked.begin(), ranked.end(), [](const move &a, const move &b) { return a.value > b.value; });
  const size_t lines = std::min(ranked.size(), static_cast<size_t>(report.lines));
  report.reported_lines.assign(ranked.begin(), ranked.begin() + static_cast<long>(lines));
  for (size_t k = 0; k < lines; k++)
    print_pv_line(root, depth, ranked[k].value, ranked[k], static_cast<int>(k) + 1, figures);
}

// Once a search has run a second, each root move it starts is named.
constexpr int CURRMOVE_AFTER_MS = 1000;

void report_root_move(const board *root, const move &m, int number, int elapsed) {
  if (elapsed < CURRMOVE_AFTER_MS || !legal_move(m, root)) return;
  char text[8];
  move2str(root->color_to_move, m, text);
  std::printf("info currmove %s currmovenumber %d\n", text, number);
}

// About once a second, beside the root moves: how far the search has come,
// its helper threads included.
void report_progress(const report_figures &figures) {
  const long long elapsed = figures.elapsed;
  const long long nodes = figures.nodes;
  std::printf("info nodes %lld nps %lld time %lld hashfull %d\n", nodes, nodes * 1000 / (elapsed > 0 ? elapsed : 1),
              elapsed, figures.hashfull);
}

}  // namespace

// Before "bestmove": when line 1 of the last completed iteration (or its
// one line) names another move than the one played (a tie broken at
// random), a line 1 for the move played, with its value in that iteration.
// When the move played led a further line K of several, the move of line 1
// takes line K first, so that no move stands in two lines.
void report_move_played(const board *root, const move &played, const report_figures &figures) {
  if (report.reported_depth == 0) return;
  char text[8];
  move2str(root->color_to_move, played, text);
  if (report.first_line_head == text) return;
  int value = played.value;
  for (const move &m : report.reported_values)
    if (same_squares_and_type(m, played)) value = m.value;
  const std::vector<move> &lines = report.reported_lines;
  for (size_t k = 1; k < lines.size(); k++)
    if (same_squares_and_type(lines[k], played))
      print_pv_line(root, report.reported_depth, lines[0].value, lines[0], static_cast<int>(k) + 1, figures);
  print_pv_line(root, report.reported_depth, value, played, report.lines > 1 ? 1 : 0, figures);
}

// UCI reports the completed iterations, the root moves and the progress;
// the other lines of the search are not part of the protocol.
const search_reporter uci_reporter = {.iteration_complete = report_iteration,
                                      .root_move_started = report_root_move,
                                      .search_progress = report_progress};

void start_report(int lines, bool ponder_move) {
  report = report_state{};
  report.lines = lines;
  report.ponder_move = ponder_move;
}

std::string bestmove_reply(const board *root, const move &m) {
  char text[8];
  move2str(root->color_to_move, m, text);
  std::string reply = std::string("bestmove ") + text;
  if (!report.ponder_move) return reply;
  // The reply of the last line 1, when it is m's; else that of an earlier
  // line 1 of m; else, when the position after m has a legal move, the
  // first of them, so that the GUI always has a move to ponder on.
  std::string ponder;
  if (report.first_line_head == text) ponder = report.first_line_reply;
  if (ponder.empty() && report.replied_head == text) ponder = report.replied_reply;
  if (ponder.empty()) {
    board after;
    makemove(root, &after, m, 0);
    move r{};
    if (first_legal_move(&after, &r)) {
      char answer[8];
      move2str(after.color_to_move, r, answer);
      ponder = answer;
    }
  }
  if (!ponder.empty()) reply += " ponder " + ponder;
  return reply;
}
