// Search: iterative deepening with aspiration windows, alpha-beta,
// quiescence, and the work before and after each search.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "board/board.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "platform/platform.h"
#include "search/limits.h"
#include "time/timectrl.h"

// INFINITE_SCORE and the mate values: board.h.
constexpr int ILLEGAL_SCORE = 500000;
constexpr int MAX_NODE = 1;
constexpr int MIN_NODE = 2;

// The deepest ply whose position a search thread keeps on its path, and
// whose line it keeps (nodes below it keep none, so a line is at most this
// long).
constexpr int MAX_PLY = 128;
// A move of a kept line in four bytes, so that copying lines costs little:
// the numbers of its two squares, the piece and the type.
struct line_move {
  uint8_t from, to, piece, type;
};
inline line_move line_move_of(const move &m) {
  return line_move{static_cast<uint8_t>(__builtin_ctzll(m.from_square)),
                   static_cast<uint8_t>(__builtin_ctzll(m.to_square)), static_cast<uint8_t>(m.piece),
                   static_cast<uint8_t>(m.type)};
}
inline move move_of(const line_move &m) { return move{square[m.from], square[m.to], m.piece, m.type, 0}; }
// A line of moves from a node on, the node's own move first.
struct pv_line {
  int length = 0;
  line_move moves[MAX_PLY];
};

// What one search thread writes as it searches, in one record: passed to
// the root pass, alphabeta and quiescence, and read by the clock (root
// progress) and the reports (counters). Counters that can pass 2^31 in long
// runs are 64-bit; "per search" ones are reset by preanalysis, "per run"
// ones never. Tests build a fresh record for each search they run.
struct alignas(64) search_state {
  int64_t visited_nodes = 0;             // nodes per search, alpha-beta and quiescence
  int64_t node_count_at_last_check = 0;  // visited_nodes at the last look at the clock
  int64_t quiescence_nodes = 0;          // quiescence nodes per search
  int probes = 0;                        // transposition probes per search
  int sc_hits = 0;                       // nodes per search settled by a stored value
  int m_hits = 0;                        // nodes per search that got a stored move
  int b_hits = 0;                        // nodes per search whose window a stored bound narrowed
  int misses = 0;                        // nodes per search the tables knew nothing of
  int64_t cutoffs = 0;                   // cutoffs per run
  int64_t cutoffs_first = 0;             // cutoffs per run by the first move tried
  // One killer record per remaining depth, zero-filled at the start of each
  // search.
  std::vector<killer_entry> killers;
  root_progress progress;  // the root moves done in the pass and the re-searches, for the clock
  pawn_scratch pawns;      // the evaluation's pawn record and the pawn table's counters per search
  // The input watch of iterative deepening (watch_input).
  int watching_input = 0;         // 1 while iterative deepening runs: its clock checks read the input
  int move_now_requested = 0;     // 1 once a request to move now has come during the running search
  int64_t search_node_limit = 0;  // nodes after which the running search moves now, 0 for no limit
  int search_abandoned = 0;       // 1 when the last search ended by INPUT_ABANDON
  // Where the search is: the ply of the node being searched (0 at the root,
  // 1 at the root moves' positions) and the deepest ply of the iteration.
  int ply = 0;
  int seldepth = 0;  // the deepest quiescence ply reached since the last root pass began
  // A helper thread of a UCI search: it reads no clock and no input,
  // reports nothing and shows its node count to the main thread. While
  // helpers search no thread keeps open marks: each finds repetitions from
  // the keys of its path (path_keys[p] at ply p, the root at 0) and the
  // game's positions.
  int helper = 0;
  std::array<uint64_t, MAX_PLY> path_keys{};
  std::vector<game_mark> game;
  std::atomic<int64_t> *published_nodes = nullptr;
  // A helper's: the main thread's last completed iteration; and 1 while the
  // helper gives up an iteration of that depth or less, its nodes
  // returning at once and storing nothing. Always 0 in the main thread.
  const std::atomic<int> *main_completed = nullptr;
  int abandoned = 0;
  // The principal variation as the search finds it: lines[p] is the line of
  // the alpha-beta node at ply p, emptied when the node is entered and set
  // to the move and its child's line whenever a move becomes the node's best
  // inside its window. A quiescence child adds nothing, a value from the
  // tables ends the line there.
  pv_line lines[MAX_PLY];
  // The line of each root move of the last pass, in the order of the root
  // list; a move whose value was only a bound has itself alone.
  std::vector<pv_line> root_lines;
  // When iterative deepening began and when the next progress report is
  // due (timestamps), while it runs.
  int search_started = 0;
  int progress_due = 0;
};
// The search of the engine's moves, for the whole run.
extern search_state main_search;
// The nodes the running (or last) search of s has visited, its helper
// threads' included; and the helpers it gave work to.
int64_t searched_nodes(const search_state &s);
int search_helpers();

// Helper threads of a search in UCI mode (Lazy SMP): n - 1 of them beside
// the main thread, n from 1 to MAX_SEARCH_THREADS, started here once and
// kept waiting between searches; changed only between searches. Returns
// the threads there are now, the main one included: fewer than n when the
// system refused a thread (or its memory), the ones it gave kept.
constexpr int MAX_SEARCH_THREADS = PLATFORM_HAS_THREADS ? 256 : 1;
int set_search_threads(int n);
// Tests: every helper beyond the first after ones is refused as the system
// refuses a thread (REFUSE_THREAD) or memory (REFUSE_MEMORY); -1 for none.
enum refusal_kind { REFUSE_THREAD, REFUSE_MEMORY };
void refuse_helper_threads(int after, refusal_kind kind);
// Iterative deepening starts up to helpers of them on its root, at most
// one fewer than the processors the process may run on, after the tables
// are prepared, and stops them before it ends (stop_helper_search sets
// abort_search and waits for every helper).
void start_helper_search(search_state *main, const board *root, const std::vector<move> &root_moves, int max_depth,
                         int helpers);
void stop_helper_search();
// After each completed iteration: the root moves with their new values,
// which order the helpers' next passes, the iteration's depth and its
// value, around which the helpers set their windows.
void publish_root_moves(const std::vector<move> &root_moves, int depth, int value);

// Set to 1 when the clock or the input stops a search, cleared by the
// search framing; while it is set every search node returns 0 and the
// stores keep nothing usable.
extern std::atomic<int> abort_search;

// Settings and statistics of the run, outside any one search.
extern int NODES_TO_SEARCH_BETWEEN_TIME_CHECKS;  // nodes between two looks at the clock
extern int post;                                 // 1 when each finished iteration prints its line; set by commands
extern int zugswang;                             // 1 when a side has at most one piece: no null move; set by preanalysis
extern int searches;                             // searches per run
extern int64_t search_depth;                     // sum of the final depths of those searches
extern int64_t tot_probes;                       // probes per run
extern int64_t tot_hits;                         // sc_hits, m_hits and b_hits per run
// The colour to move at the root of the last search, -1 before the first
// and after reset_search_memory. The stored values are from its point of
// view, so a search for the other colour first marks them all stale.
extern int previous_root_color;

// Forgets every earlier search: empty hash tables, as after start-up, and
// no previous root colour. For runs that must not depend on what came
// before, such as the benchmark.
void reset_search_memory();

// Input read while the engine thinks. A check function looks at the input
// that has arrived and says what the search is to do:
constexpr int INPUT_NONE = 0;      // go on searching
constexpr int INPUT_MOVE_NOW = 1;  // stop and play the best move of the last completed iteration
constexpr int INPUT_ABANDON = 2;   // stop and play no move (the command is handled afterwards)
using input_check = int (*)();
// nullptr (the default): nothing is read while thinking.
void set_input_check(input_check check);
// The installed check's answer, INPUT_NONE without one; called by the search
// at each clock check.
int check_input();

// Input read while thinking, at the clock checks of iterative deepening only
// (the other searches, the tie-break of postanalysis among them, read
// nothing). watch_input(s, 1, nodes) at the start of iterative deepening
// also clears search_abandoned and an earlier request to move now, and sets
// the search's node limit (0 for none); watch_input(s, 0, 0) at its end.
void watch_input(search_state *s, int on, int64_t node_limit);
// At a clock check: reads the input (check_input) and returns 1 when the
// search is to stop here. A command that abandons the search stops it at
// once and sets search_abandoned; a request to move now, or reaching the
// node limit, stops it at the first check where an iteration is complete
// (iteration_complete non-zero), so that there is a move to play.
int input_stops_search(search_state *s, int iteration_complete);

int alphabeta(search_state *s, const board *b, int color, int node_type, int alpha, int beta, int depth,
              int iteration_depth, int null_allowed);
// ply: the node's distance from the root, for the deepest ply reached.
int quiescence(search_state *s, const board *b, int color, int node_type, int alpha, int beta, int ply = 1);

// The figures a report shows, from the search that makes it.
struct report_figures {
  int64_t nodes = 0;  // nodes visited so far, the helper threads' included
  int elapsed = 0;    // milliseconds since iterative deepening began
  int hashfull = 0;   // per mille of the transposition table in use (hashfull)
};
// The figures of the search of s as they stand.
report_figures figures_of(const search_state &s);

// The callbacks a reporter leaves out: they report nothing.
namespace no_report {
inline void endgame_class(const char *) {}
inline void time_budget(int) {}
inline void iteration_complete(const board *, int, int, const std::vector<move> &, const std::vector<pv_line> &, int,
                               const report_figures &) {}
inline void root_move_started(const board *, const move &, int, int) {}
inline void search_progress(const report_figures &) {}
inline void window_failed(bool, int) {}
inline void search_aborted() {}
inline void search_finished(int) {}
inline void statistics(const search_state &) {}
inline void move_chosen(const move &) {}
}  // namespace no_report

// What a search reports while it runs, one callback per report, none of
// them nullptr; the ones a reporter leaves out report nothing. The driver
// installs the reporter of its mode, the benchmark and the tools the silent
// one.
struct search_reporter {
  // preanalysis: the endgame class line ("KRK-endgame", ...).
  void (*endgame_class)(const char *line) = no_report::endgame_class;
  // The start of iterative deepening: the budget of the move, when the
  // clocks give one (CLOCK_NORMAL).
  void (*time_budget)(int ms) = no_report::time_budget;
  // A completed iteration: the root position, the depth, the best value,
  // the root moves with the iteration's values, in list order, the line of
  // each (the same order; only a value inside the window has more than its
  // move), the deepest ply the iteration reached and the search's figures.
  void (*iteration_complete)(const board *root, int depth, int best, const std::vector<move> &root_moves,
                             const std::vector<pv_line> &lines, int seldepth,
                             const report_figures &figures) = no_report::iteration_complete;
  // A root move is about to be searched: the root position, the move
  // (pseudo-legal), the number it has in the pass if it is legal (the
  // legal moves searched before it, plus 1) and the milliseconds since
  // iterative deepening began.
  void (*root_move_started)(const board *root, const move &m, int number, int elapsed) = no_report::root_move_started;
  // While iterative deepening runs, at the first clock check after each
  // PROGRESS_REPORT_MS: the search's figures so far.
  void (*search_progress)(const report_figures &figures) = no_report::search_progress;
  // A pass outside its window: the direction and the next aspiration state.
  void (*window_failed)(bool failed_low, int new_state) = no_report::window_failed;
  // The clock or the input broke an iteration off.
  void (*search_aborted)() = no_report::search_aborted;
  // The end of iterative deepening, with the depth of the last completed
  // iteration.
  void (*search_finished)(int depth) = no_report::search_finished;
  // postanalysis: the counters of the search and of the run.
  void (*statistics)(const search_state &s) = no_report::statistics;
  // postanalysis: the move to play, with its value.
  void (*move_chosen)(const move &chosen) = no_report::move_chosen;
};
// The time between two progress reports of a search.
constexpr int PROGRESS_REPORT_MS = 1000;
// The lines of the console and the engine protocol: "depth = ", the posting
// line while post is set, "Failed low ", "Search aborted.", the elapsed
// time, "Ply = ", the statistics and "Value = ".
extern const search_reporter text_reporter;
// Reports nothing.
extern const search_reporter silent_reporter;
// Installs the reporter of the searches that follow (text_reporter at
// start-up); returns the one it replaces.
const search_reporter *set_search_reporter(const search_reporter *reporter);
// The reporter in use.
const search_reporter &search_report();

// Iterative deepening of *b over the root list (from preanalysis) up to
// limits.depth iterations (at least 2); leaves in the root list the values
// of the last completed iteration.
void iterative_deepening_aspiration_search(search_state *s, board *b, std::vector<move> &root_list,
                                           const search_limits &limits);
// The outcome of one pass over the root moves.
struct root_pass_result {
  int best;   // the best value found, -INFINITE_SCORE when no move was legal
  int legal;  // the number of legal moves searched
};
// The most principal variations a search reports (UCI MultiPV).
constexpr int MAX_MULTIPV_LINES = 64;
// One pass over the root moves at depth in the window (*alpha, beta): every
// move's value (ILLEGAL_SCORE for an illegal one) is written into moves, in
// the order of the root selector, until all are searched or one reaches
// beta. The window's lower bound *alpha rises to just below the lines-th
// highest value found, so the best lines moves come back with exact values
// (all within the window); the next window is built from the raised bound.
// Counts the root progress for the clock.
root_pass_result search_root_moves(search_state *s, board *b, std::vector<move> &moves, int *alpha, int beta, int depth,
                                   int lines = 1);
// Aspiration states of iterative deepening: the window a pass over the root
// moves runs in. next_state gives the state of the next pass, or
// ASPIRATION_DONE when the pass succeeded and the iteration is complete.
enum aspiration_state : int {
  ASPIRATION_DONE = 0,         // the iteration is complete
  ASPIRATION_WINDOW = 1,       // the first pass of an iteration, around the previous result
  ASPIRATION_BELOW = 2,        // after a fail low: just below the failed bound
  ASPIRATION_ALPHA_OPEN = 3,   // alpha opened to -INFINITE_SCORE
  ASPIRATION_FULL_WINDOW = 4,  // both bounds open; always succeeds
  ASPIRATION_ABOVE = 5,        // after a fail high: just above the failed bound
  ASPIRATION_BETA_OPEN = 6,    // beta opened to INFINITE_SCORE
  ASPIRATION_BOTH_WAYS = 7,    // after failing both ways: the iteration's first window and the current one
};
// The principal variation of a root move after an iteration: the length
// moves of line (the root move first, as the search collected them), then
// the moves the transposition table holds for the positions that follow, as
// long as each is legal there, no position of the line or the game comes
// back and the fifty-move rule has not ended the game. Writes at most max
// moves to pv and returns their number (0 when line[0] is not legal).
int principal_variation(const board *root, const move *line, int length, move *pv, int max);
// The line of the tables from *b on: the stored move of each position, the
// transposition table's or else the refutation table's, as long as it is
// legal there, up to max moves and ending before a position of path
// (path_length keys) or of the line itself would come back, or one with
// repetition marks (the game's, and without helper threads the open
// positions of the search's path). Writes the moves to line and returns
// their number.
int stored_line(const board *b, const uint64_t *path, int path_length, line_move *line, int max);
int next_state(int best, int *alpha, int *beta, int *lo_bound, int *hi_bound, int *state,
               int *research_count);
// preanalysis fills the root list with the moves of *b; postanalysis picks
// the move to play from it.
void preanalysis(search_state *s, const board *b, std::vector<move> &root_list);
void postanalysis(search_state *s, const board *b, const std::vector<move> &root_list, move *chosen);
// Keeps of the root list only the moves of searchmoves (the same origin,
// destination and promotion); a searchmoves that names none of them keeps
// all.
void restrict_root_moves(std::vector<move> &root_list, const std::vector<move> &searchmoves);
// One whole search of *b under the limits: they go to the clock
// (set_search_limits), then preanalysis (restricted to limits.searchmoves),
// the iterative deepening and postanalysis. False, with no move chosen, when a command read while
// thinking abandoned the search.
bool search_move(search_state *s, board *b, const search_limits &limits, move *chosen);

// Playing strength below the engine's own (UCI_LimitStrength, UCI_Elo): a
// level from STRENGTH_ELO_MIN to STRENGTH_ELO_MAX on Stockfish's Elo scale,
// where STRENGTH_ELO_MAX is the engine's own strength and weakens nothing.
constexpr int STRENGTH_ELO_MIN = 700;
constexpr int STRENGTH_ELO_MAX = 1760;
constexpr int STRENGTH_ELO_DEFAULT = 1500;
// What a level does to a search; limited false: nothing.
struct strength_knobs {
  bool limited = false;
  int depth = 0;      // iteration limit
  int64_t nodes = 0;  // node limit
  int lines = 1;      // the best moves searched with exact values, the candidates
  int margin = 0;     // centipawns a candidate may lose to the best move
};
// The knobs of a level; 0 (no level) and STRENGTH_ELO_MAX or more limit
// nothing, a level below STRENGTH_ELO_MIN counts as that.
strength_knobs knobs_of_strength(int elo);
// The limits of a search at the knobs: the tighter depth and node limit,
// at least k.lines lines, one thread.
search_limits limits_at_strength(const search_limits &limits, const strength_knobs &k);
// The move a level plays after its search of *b left the values in
// root_list: a random pick, seeded by the position and the level, among
// the best k.lines moves that lose at most k.margin to the best and do
// not let the opponent mate at once, the better ones more likely; best
// (the search's own choice) when none is left.
move pick_at_strength(const board *b, const std::vector<move> &root_list, const strength_knobs &k, int elo,
                      const move &best);
// After a level's search of *b, unless the interface ended it: waits,
// reading the input, until a natural share of the move's budget has passed
// since the engine's clock started (nothing for a forced move or a search
// with no clock). Returns the input that ended the wait early, INPUT_NONE
// otherwise.
int think_naturally(const board *b, int elo);

// Fixed benchmark: a built-in set of positions searched to a fixed depth
// with fixed keys, empty tables and no clock able to stop a search, so the
// node counts are the same on every run and machine.
extern const char *const bench_positions[];  // FEN texts
extern const int bench_position_count;       // the number of them
// Seeds the generator with a fixed number and draws the keys anew.
void bench_prepare();
// Searches one position (FEN) to depth with cleared tables and the silent
// reporter. Returns the nodes visited, or -1 when the FEN is refused.
int64_t bench_search(const char *fen, int depth);

// The benchmark's default depth and the deepest a caller may ask for.
constexpr int BENCH_DEFAULT_DEPTH = 9;
constexpr int BENCH_MAX_DEPTH = 60;
// A depth given as text: the number, or 0 unless it is a whole number from
// 2 to BENCH_MAX_DEPTH.
int bench_depth(const char *text);
// Totals of one benchmark run.
struct bench_totals {
  int64_t nodes;  // nodes visited over all positions
  int64_t ms;     // milliseconds the searches took
  int64_t nps;    // nodes per second (0 when no time was measured)
};
// Runs the whole benchmark to depth, bench_prepare first: one line per
// position (nodes, milliseconds, FEN) and the totals on standard output.
// The tables must be set up.
bench_totals bench_run(int depth);
