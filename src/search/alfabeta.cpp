// Alpha-beta and quiescence search: minimax with explicit node types. The
// engine's nodes (MAX_NODE) maximise, the opponent's (MIN_NODE) minimise, and
// every value is from the point of view of the colour to move at the root.
// Results are fail-soft.
#include "search/search.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "eval/eval.h"
#include "hash/hash.h"
#include "rules/rules.h"
#include "time/timectrl.h"

int NODES_TO_SEARCH_BETWEEN_TIME_CHECKS = 1000;
int zugswang = 0;
int searches = 0;
int64_t search_depth = 0;
int64_t tot_probes = 0;
int64_t tot_hits = 0;
alignas(64) search_state main_search;
// On a cache line of its own: every node of every thread reads it.
alignas(64) std::atomic<int> abort_search{0};

static input_check installed_input_check = nullptr;  // what looks at the input while thinking; nullptr reads nothing

void set_input_check(input_check check) { installed_input_check = check; }

int check_input() { return installed_input_check != nullptr ? installed_input_check() : INPUT_NONE; }

void watch_input(search_state *s, int on, int64_t node_limit) {
  s->watching_input = on;
  s->search_node_limit = node_limit;
  if (on) {
    s->move_now_requested = 0;
    s->search_abandoned = 0;
  }
}

int input_stops_search(search_state *s, int iteration_complete) {
  if (!s->watching_input) return 0;
  const int answer = check_input();
  if (answer == INPUT_ABANDON) {
    s->search_abandoned = 1;
    return 1;
  }
  if (answer == INPUT_MOVE_NOW) s->move_now_requested = 1;
  if (s->search_node_limit > 0 && s->visited_nodes >= s->search_node_limit) s->move_now_requested = 1;
  return s->move_now_requested && iteration_complete;
}

namespace {

// One ply deeper for the life of an alpha-beta node.
struct ply_step {
  search_state *s;
  explicit ply_step(search_state *state) : s(state) { ++s->ply; }
  ~ply_step() { s->ply--; }
  ply_step(const ply_step &) = delete;
  ply_step &operator=(const ply_step &) = delete;
};

// The line of the node at the current ply: m, then the line of the child
// it leads to, unless that child was a quiescence node (which keeps none).
// A line at ply p holds at most MAX_PLY - p moves.
// Out of line, so that the move loop of alphabeta stays small.
[[gnu::noinline]] void keep_line(search_state *s, const move &m, bool child_has_line) {
  const int p = s->ply;
  if (p >= MAX_PLY) return;
  pv_line &line = s->lines[p];
  line.moves[0] = line_move_of(m);
  int rest = 0;
  if (child_has_line && p + 1 < MAX_PLY) {
    rest = s->lines[p + 1].length;
    std::memcpy(&line.moves[1], s->lines[p + 1].moves, sizeof(line_move) * static_cast<size_t>(rest));
  }
  line.length = rest + 1;
}

// A node whose value comes from the tables keeps no line of its own, so the
// line ends there, moves short of the search's depth; while helper threads
// search, the main thread takes many such values that a helper stored.
// With the value inside the node's window, so that the node's parent keeps
// the line, the line goes on with the tables' moves while they are fresh,
// up to the node's remaining depth; not from a repetition, whose value is
// no stored one. Out of line, as keep_line.
[[gnu::noinline]] void keep_stored_line(search_state *s, const board *b, int depth, int repetitions) {
  const int p = s->ply;
  if (p >= MAX_PLY) return;
  // repetitions: the node's count (node_entry::repetitions).
  if (repetitions != 0) return;
  const int path = hashing.shared ? p + 1 : 0;
  s->lines[p].length = stored_line(b, s->path_keys.data(), path, s->lines[p].moves, std::min(depth, MAX_PLY - p));
}

// At a clock check: the progress report, when one is due.
void report_progress(search_state *s) {
  const uint32_t now = static_cast<uint32_t>(get_checkpoint_time());
  if (static_cast<int32_t>(now - static_cast<uint32_t>(s->progress_due)) < 0) return;
  s->progress_due = static_cast<int>(now + PROGRESS_REPORT_MS);
  search_report().search_progress(figures_of(*s));
}

// The shallowest remaining depth whose results a helper thread stores: the
// many shallow nodes of the helpers would mostly rewrite entries the other
// threads are reading, which costs every thread more than it gives.
constexpr int HELPER_STORE_DEPTH = 3;

// Starts loading the table entries of a child, given by its key, and those
// of the child's null-move child (the key with the turn passed; exact
// unless the move leaves an en-passant square), which the child searches
// first when it tries the null move.
[[gnu::always_inline]] inline void prefetch_child_entries(uint64_t key) {
  prefetch_hash_entries(key);
  prefetch_hash_entries(key ^ CHANGE_COLOR);
}

// The key of the child a move leads to, for a prefetch: exact for quiet
// moves and plain captures.
inline uint64_t child_key(const board *b, const move &m) {
  return (m.to_square & b->all_pieces[1 - b->color_to_move]) ? move_key(b, m.from_square, m.to_square)
                                                              : quiet_move_key(b, m);
}

// While helper threads search (the tables shared, no marks kept), for the
// main thread and the helpers alike: how often the position stands before
// on the thread's path (same side to move) and in the game, its repetition
// count.
int path_repetitions(const search_state *s, const board *b) {
  const uint64_t key = b->hash_key;
  int n = 0;
  for (int p = std::min(s->ply, MAX_PLY) - 2; p >= 1; p -= 2) n += s->path_keys[static_cast<size_t>(p)] == key;
  for (const game_mark &g : s->game) n += g.key == key ? g.mark : 0;
  return n;
}

// The node's transposition entry in whichever bookkeeping of repetitions
// runs: the open marks with one thread, the thread's path and the game's
// positions while helper threads search (hashing.shared); the tables apply
// the one repetition rule to either count. A probe that does not settle
// the node leaves it open, and every exit from then on closes it exactly
// once (the checked build verifies it as the node returns). While the
// search is being stopped (or a helper gives its iteration up) the entry
// keeps nothing usable, and a helper stores only its deeper results.
class node_entry {
 public:
  node_entry(const search_state *s, const board *b) : s_(s), b_(b) {}
  ~node_entry() {
#ifdef KORVALIS_CHECKS
    assert(open_ == closes_);
#endif
  }
  node_entry(const node_entry &) = delete;
  node_entry &operator=(const node_entry &) = delete;

  int probe(int8_t depth, move *tt_move, int *alpha, int *beta, int *best) {
    if (hashing.shared) repetitions_ = path_repetitions(s_, b_);
    const int tt = hashing.shared ? probe_shared_transposition(depth, b_, tt_move, alpha, beta, best, repetitions_)
                                  : probe_transposition(depth, b_, tt_move, alpha, beta, best);
#ifdef KORVALIS_CHECKS
    open_ = tt == NO_HASH_VALUE || tt == HASH_MOVE_FOUND;
#endif
    return tt;
  }

  // How often the position stands open before the node, in the game and on
  // the path, in either bookkeeping; asked once the node is closed or its
  // probe settled it, when its own mark no longer counts.
  int repetitions() const { return hashing.shared ? repetitions_ : get_repetitions(b_); }

  void close(int8_t depth, const move *m, int has_move, int value, int status) {
#ifdef KORVALIS_CHECKS
    closes_++;
#endif
    const int stopping = abort_search.load(std::memory_order_relaxed) | s_->abandoned;
    if (s_->helper && depth < HELPER_STORE_DEPTH) return;
    if (hashing.shared)
      close_shared_transposition(depth, b_, m, has_move, value, status, stopping);
    else
      close_transposition(depth, b_, m, has_move, value, status, stopping);
  }

 private:
  const search_state *s_;
  const board *b_;
  int repetitions_ = 0;  // the path's count, while helper threads search
#ifdef KORVALIS_CHECKS
  int open_ = 0;
  int closes_ = 0;
#endif
};

}  // namespace

int quiescence(search_state *s, const board *b, int color, int node_type, int alpha, int beta, int ply) {
  // The deepest ply of the iteration is a quiescence node's.
  if (ply > s->seldepth) s->seldepth = ply;
  // The evaluation's pawn probe comes soon; start loading its entry now.
  prefetch_pawn_entry(&s->pawns, b->pawn_hash_key);
  // Step 1: the previous move left the mover's king en prise.
  if (king_capturable(b)) return ILLEGAL_SCORE;
  // Step 2: count the node.
  s->visited_nodes++;
  s->quiescence_nodes++;

  // The captures are generated only by a node that does not stand pat; the
  // selector here hands out captures only.
  piece_moves list[MAX_PIECE_MOVES];
  int count;
  move_selection sel{QUIESCENCE_STAGE_MORE_VALUABLE_CAPTURES, 0, 0};
  move m;
  board child;
  if (node_type == MAX_NODE) {
    // Step 3: stand pat on the static value, then try the good captures.
    int best = eval(color, b, &s->pawns);
    if (best < -999999) best = -INFINITE_SCORE;
    if (best >= beta) return best;
    int a = alpha > best ? alpha : best;
    generate_captures(b, list, &count);
    while (get_next_quiet_move(b, list, count, &m, &sel)) {
      makemove(b, &child, m, 0);
      const int v = quiescence(s, &child, color, MIN_NODE, a, beta, ply + 1);
      if (v == ILLEGAL_SCORE) continue;
      if (v > best) best = v;
      if (best >= beta) return best;
      if (best > a) a = best;
    }
    return best;
  }
  // Step 4: the mirror image.
  int best = eval(color, b, &s->pawns);
  if (best > INFINITE_SCORE) best = INFINITE_SCORE;
  if (best <= alpha) return best;
  int bb = beta < best ? beta : best;
  generate_captures(b, list, &count);
  while (get_next_quiet_move(b, list, count, &m, &sel)) {
    makemove(b, &child, m, 0);
    const int v = quiescence(s, &child, color, MAX_NODE, alpha, bb, ply + 1);
    if (v == ILLEGAL_SCORE) continue;
    if (v < best) best = v;
    if (best <= alpha) return best;
    if (best < bb) bb = best;
  }
  return best;
}

int alphabeta(search_state *s, const board *b, int color, int node_type, int alpha, int beta, int depth,
              int iteration_depth, int null_allowed) {
  const ply_step step(s);
  if (hashing.shared && s->ply < MAX_PLY) s->path_keys[static_cast<size_t>(s->ply)] = b->hash_key;
  if (s->ply < MAX_PLY) s->lines[s->ply].length = 0;
  int best = node_type == MAX_NODE ? -INFINITE_SCORE : INFINITE_SCORE;
  const int orig_alpha = alpha;
  const int orig_beta = beta;
  const int8_t d8 = static_cast<int8_t>(depth);
  move current{};
  move ref_move{};
  move tt_move{};
  move best_move{};

  // Step 1: count the node; an aborted search, or an iteration a helper
  // gives up, unwinds with 0.
  s->visited_nodes++;
  if (abort_search.load(std::memory_order_relaxed) || s->abandoned) return 0;

  // Step 2: look at the input and the clock every so many nodes. Once the
  // first two iterations are done there is a move to play.
  if (s->visited_nodes - s->node_count_at_last_check >= NODES_TO_SEARCH_BETWEEN_TIME_CHECKS) {
    s->node_count_at_last_check = s->visited_nodes;
    if (s->helper) {
      // A helper reads neither; the main thread reads its count. An
      // iteration the main thread has completed meanwhile is given up.
      s->published_nodes->store(s->visited_nodes, std::memory_order_relaxed);
      if (s->main_completed->load(std::memory_order_relaxed) >= iteration_depth) {
        s->abandoned = 1;
        return 0;
      }
    } else if (input_stops_search(s, iteration_depth > 2) || time_is_up(&s->progress, iteration_depth, 1)) {
      abort_search = 1;
      return 0;
    }
    if (s->watching_input) report_progress(s);
  }

  // A node that may try the null move usually does, after its probes: load
  // the null child's entries meanwhile.
  if (null_allowed == 1 && zugswang == 0) prefetch_hash_entries(null_move_key(b));

  // Step 3: the probes. From here on every return closes the position's
  // transposition entry exactly once.
  s->probes++;
  node_entry entry(s, b);
  int tt = entry.probe(d8, &tt_move, &alpha, &beta, &best);
  if (tt != NO_HASH_VALUE && tt != HASH_MOVE_FOUND) {
    s->sc_hits++;
    if (tt > orig_alpha && tt < orig_beta && !s->helper) keep_stored_line(s, b, depth, entry.repetitions());
    return tt;
  }
  int8_t ref_depth = 0;
  int ref_status = 0;
  int ref = probe_refutation_entry(d8, b, &ref_move, &alpha, &beta, &best, &ref_depth, &ref_status);
  if (ref != NO_HASH_VALUE && ref != HASH_MOVE_FOUND) {
    s->sc_hits++;
    // The refutation's own depth and status go into the transposition entry.
    entry.close(ref_depth, &current, 0, ref, ref_status);
    if (ref > orig_alpha && ref < orig_beta && !s->helper) keep_stored_line(s, b, depth, entry.repetitions());
    return ref;
  }
  // The stored moves are tried first: load their children's entries now,
  // while the node's other work runs.
  if (ref == HASH_MOVE_FOUND) prefetch_child_entries(move_key(b, ref_move.from_square, ref_move.to_square));
  if (tt == HASH_MOVE_FOUND && (tt_move.from_square != ref_move.from_square || tt_move.to_square != ref_move.to_square))
    prefetch_child_entries(move_key(b, tt_move.from_square, tt_move.to_square));
  if (tt == HASH_MOVE_FOUND || ref == HASH_MOVE_FOUND)
    s->m_hits++;
  else if (alpha != orig_alpha || beta != orig_beta)
    s->b_hits++;
  else
    s->misses++;

  // Step 4: a position where the side to move can take the king.
  if (king_capturable(b)) {
    entry.close(d8, &current, 0, ILLEGAL_SCORE, EXACT_VALUE);
    return ILLEGAL_SCORE;
  }

  // Step 5: fifty-move rule.
  if (b->moves_left_to_draw <= 0) {
    entry.close(d8, &current, 0, draw_score(), EXACT_VALUE);
    return draw_score();
  }

  // Step 6: horizon, reached only through a null move.
  if (depth <= 0) {
    const int v = eval(color, b, &s->pawns);
    entry.close(d8, &current, 0, v, EXACT_VALUE);
    return v;
  }

  // Step 7: check extension.
  const int ext = in_check(b);

  board child;
  // Step 8: null move.
  if (ext == 0 && zugswang == 0 && null_allowed == 1) {
    if (node_type == MAX_NODE) {
      make_nullmove(b, &child);
      prefetch_hash_entries(child.hash_key);
      const int v = alphabeta(s, &child, color, MIN_NODE, beta - 1, beta, depth - 3, iteration_depth, 0);
      if (v >= beta) {
        best = v;
        entry.close(d8, &current, 0, v, LOWER_BOUND);
        return v;
      }
    } else if (depth < iteration_depth - 1) {
      make_nullmove(b, &child);
      prefetch_hash_entries(child.hash_key);
      const int v = alphabeta(s, &child, color, MAX_NODE, alpha, alpha + 1, depth - 3, iteration_depth, 0);
      if (v <= alpha) {
        entry.close(d8, &current, 0, v, UPPER_BOUND);
        return v;
      }
    }
  }

  // Step 9: the moves, one at a time from the staged selector. They are
  // generated only here: a node settled before needs none of them.
  piece_moves list[MAX_PIECE_MOVES];
  int count;
  generate_moves(b, list, &count);
  const int next = depth - 1 + ext;
  const int child_type = node_type == MAX_NODE ? MIN_NODE : MAX_NODE;
  killer_entry *killer = &s->killers[depth];
  move_selection sel{STAGE_REFUTATION_MOVE, 0, 0};
  int tried = 0;
  int has_move = 0;
  while (get_next_move(b, list, count, &ref, &ref_move, &tt, &tt_move, killer, &current, &sel, iteration_depth,
                       depth)) {
    tried++;
    makemove(b, &child, current, depth);
    if (next != 0) {
      prefetch_hash_entries(child.hash_key);
      // Where the selector knows its next move already, load that child's
      // entries, and its null-move child's, while this child is searched.
      move upcoming;
      if (peek_next_move(b, list, count, &sel, killer, &upcoming)) prefetch_child_entries(child_key(b, upcoming));
    }
    const int v = next == 0 ? quiescence(s, &child, color, child_type, alpha, beta, s->ply + 1)
                            : alphabeta(s, &child, color, child_type, alpha, beta, next, iteration_depth, 1);
    if (v == ILLEGAL_SCORE) continue;
    int bound;
    if (node_type == MAX_NODE) {
      if (v > best) {
        best = v;
        best_move = current;
        has_move = 1;
        if (v > alpha && v < beta) keep_line(s, current, next != 0);
      }
      if (best > alpha) alpha = best;
      if (best < beta) continue;
      bound = LOWER_BOUND;
    } else {
      if (v < best) {
        best = v;
        best_move = current;
        has_move = 1;
        if (v > alpha && v < beta) keep_line(s, current, next != 0);
      }
      if (best < beta) beta = best;
      if (best > alpha) continue;
      bound = UPPER_BOUND;
    }
    // Cutoff.
    s->cutoffs++;
    if (tried == 1) s->cutoffs_first++;
    killer->from_square = current.from_square;
    killer->to_square = current.to_square;
    killer->value = best;
    const int8_t rd = static_cast<int8_t>(depth + ext);
    if (!abort_search.load(std::memory_order_relaxed) && !s->abandoned && !(s->helper && depth < HELPER_STORE_DEPTH))
      record_refutation(rd, b, &current, best, bound);
    entry.close(rd, &current, 1, best, bound);
    return best;
  }

  // Step 10: no cutoff; no legal move at all is mate or stalemate.
  int status;
  if (node_type == MAX_NODE) {
    if (best == -INFINITE_SCORE) best = ext ? -mate_value(depth) : draw_score();
    status = orig_alpha >= best ? UPPER_BOUND : EXACT_VALUE;
  } else {
    if (best == INFINITE_SCORE) best = ext ? mate_value(depth) : draw_score();
    status = orig_beta <= best ? LOWER_BOUND : EXACT_VALUE;
  }
  entry.close(static_cast<int8_t>(depth + ext), &best_move, has_move, best, status);
  return best;
}
