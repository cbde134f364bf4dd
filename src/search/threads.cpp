// Helper threads of a UCI search (Lazy SMP): while the main thread runs
// the search of the game, each helper searches the same root over the
// shared transposition and refutation tables with a state of its own,
// taking the root moves in an order of its own, so that the tables fill
// with results the main search then finds. Each helper searches the
// iteration the main thread is in, every other helper the one after it,
// in a window around the main thread's last value, and gives an iteration
// up once the main thread has completed it. Helpers read no clock and no
// input, report nothing and keep no open marks; they stop when the main
// thread stops, and the move played is the main thread's. The threads are
// started once and wait between searches; a search wakes no more of them
// than there are processors to run them beside the main thread.
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "hash/hash.h"
#include "movegen/movegen.h"
#include "platform/platform.h"
#include "rules/rules.h"
#include "search/search.h"

namespace {

struct helper_thread {
  int index = 0;                     // 0 for the first helper
  search_state state;                // what its search writes
  std::vector<pawn_entry> pawns;     // its own pawn table
  std::atomic<int64_t> nodes{0};     // its node count as the main thread may read it
  // Under pool.mutex: the searches it has been given, and set when it is to
  // end. Each helper waits on a wake of its own, so a search wakes only the
  // helpers it gives work to.
  int jobs = 0;
  bool leaving = false;
  std::condition_variable wake;
  std::thread thread;
};

// The pool and the job it is given, under pool_mutex.
struct helper_pool {
  std::mutex mutex;
  std::condition_variable idle;      // the last helper of a search has stopped
  std::vector<std::unique_ptr<helper_thread>> threads;
  int searching = 0;                 // helpers still searching the current job
  int active = 0;                    // helpers given the current job
  // The job: the root position and its moves, and the iteration limit.
  board root{};
  std::vector<move> root_moves;
  std::vector<game_mark> game;
  int max_depth = 2;
  int root_order = 0;                // root_moves published by the main thread so far
  int completed_value = 0;           // the value of the main thread's last completed iteration
  int counted = 0;                   // helpers whose nodes count in the last search's total (read by the main thread)
  int refuse_after = -1;             // tests: helpers beyond this many are refused, -1 for none
  refusal_kind refusal = REFUSE_THREAD;
};
helper_pool pool;
// The depth of the main thread's last completed iteration, which every
// helper reads every so many nodes: on a cache line of its own.
struct alignas(64) completed_iteration {
  std::atomic<int> depth{0};
};
completed_iteration main_completed;

// One pass of a helper over the root moves at depth in the window (alpha,
// beta), in the main thread's order but starting elsewhere: first every
// helpers-th move from the one after its index on, then the others. So
// while the main thread searches its first move, each helper searches moves
// it comes to later, which it then finds settled in the tables. The window
// is raised by each value found; returns the best value.
int helper_root_pass(search_state *s, board *root, std::vector<move> &moves, int depth, int index, int helpers,
                     int alpha, int beta) {
  const int n = static_cast<int>(moves.size());
  std::array<int, MAX_MOVES> order;
  std::array<int, MAX_MOVES> taken{};
  int stage = ROOT_STAGE_MORE_VALUABLE_CAPTURES;
  int best = -INFINITE_SCORE;
  for (int k = 0; k < n; k++) {
    order[k] = get_next_root_move(root, moves.data(), n, &stage, taken.data());
    if (order[k] < 0) return best;
    taken[order[k]] = 1;
  }
  std::array<int, MAX_MOVES> pass_order;
  int count = 0;
  taken.fill(0);
  for (int k = index + 1; k < n; k += helpers) {
    pass_order[count++] = order[k];
    taken[order[k]] = 1;
  }
  for (int k = 0; k < n; k++)
    if (!taken[order[k]]) pass_order[count++] = order[k];
  board child;
  for (int k = 0; k < count && best < beta; k++) {
    s->ply = 0;
    makemove(root, &child, moves[pass_order[k]], depth);
    const int v = alphabeta(s, &child, root->color_to_move, MIN_NODE, alpha, beta, depth - 1, depth, 1);
    if (abort_search.load(std::memory_order_relaxed) || s->abandoned) return best;
    if (v == ILLEGAL_SCORE) continue;
    if (v > best) best = v;
    if (best > alpha) alpha = best;
  }
  return best;
}

// The window of a helper's pass: around the main thread's last value, as
// the main thread's first pass of an iteration; a side the pass fails on
// is opened.
constexpr int HELPER_WINDOW = 50;

// One helper's search: iterative deepening over its copy of the root
// moves, each iteration at least the one the main thread is in (the first
// helper and every other one after it one further: with a single helper,
// the next iteration's later moves are settled while the main thread
// completes its iteration and searches the next one's first move), up to
// one past the main thread's limit, until the main thread stops it.
void helper_search(helper_thread *h) {
  search_state &s = h->state;
  s = search_state{};
  s.helper = 1;
  s.pawns.table = h->pawns.data();
  s.published_nodes = &h->nodes;
  s.main_completed = &main_completed.depth;
  board root;
  std::vector<move> moves;
  int max_depth;
  int helpers;
  {
    const std::lock_guard<std::mutex> lock(pool.mutex);
    root = pool.root;
    moves = pool.root_moves;
    s.game = pool.game;
    max_depth = pool.max_depth;
    helpers = pool.active;
  }
  s.killers.assign(static_cast<size_t>(max_depth) + 2, killer_entry{});
  s.path_keys[0] = root.hash_key;
  int root_order = 0;
  int depth = 1;
  while (!abort_search.load(std::memory_order_relaxed)) {
    int value;
    {
      // The root moves with the values of the main thread's last iteration,
      // which order them, and that iteration's depth and value.
      const std::lock_guard<std::mutex> lock(pool.mutex);
      if (pool.root_order != root_order) {
        moves = pool.root_moves;
        root_order = pool.root_order;
      }
      value = pool.completed_value;
    }
    depth = std::max(depth + 1, main_completed.depth.load(std::memory_order_relaxed) + 1 + (h->index + 1) % 2);
    if (depth > max_depth + 1) break;
    s.abandoned = 0;
    int alpha = value - HELPER_WINDOW;
    int beta = value + HELPER_WINDOW;
    for (;;) {
      const int best = helper_root_pass(&s, &root, moves, depth, h->index, helpers, alpha, beta);
      if (abort_search.load(std::memory_order_relaxed) || s.abandoned) break;
      if (best <= alpha && alpha > -INFINITE_SCORE)
        alpha = -INFINITE_SCORE;
      else if (best >= beta && beta < INFINITE_SCORE)
        beta = INFINITE_SCORE;
      else
        break;
    }
  }
  h->nodes.store(s.visited_nodes, std::memory_order_relaxed);
}

void helper_main(helper_thread *h) {
  std::unique_lock<std::mutex> lock(pool.mutex);
  int done = 0;
  for (;;) {
    h->wake.wait(lock, [&] { return h->leaving || h->jobs != done; });
    if (h->leaving) return;
    done = h->jobs;
    lock.unlock();
    // A helper that cannot get the memory of a search leaves it to the
    // others rather than end the program.
    try {
      helper_search(h);
    } catch (const std::bad_alloc &) {
    }
    lock.lock();
    if (--pool.searching == 0) pool.idle.notify_all();
  }
}

// Ends the helpers from the index-th on (none of them is searching).
void end_helpers(size_t index) {
  if (index >= pool.threads.size()) return;
  {
    const std::lock_guard<std::mutex> lock(pool.mutex);
    for (size_t i = index; i < pool.threads.size(); i++) {
      pool.threads[i]->leaving = true;
      pool.threads[i]->wake.notify_one();
    }
  }
  for (size_t i = index; i < pool.threads.size(); i++) pool.threads[i]->thread.join();
  pool.threads.resize(index);
}

// At the end of the program: a search still running (an exit in the middle
// of one) stops first.
void shut_down_pool() {
  abort_search = 1;
  end_helpers(0);
}

// Starts one more helper; false when the system refuses the thread or its
// memory, the pool then as it was.
bool add_helper() {
  try {
    if (pool.refuse_after >= 0 && static_cast<int>(pool.threads.size()) >= pool.refuse_after) {
      if (pool.refusal == REFUSE_MEMORY) throw std::bad_alloc();
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    // Room for every helper there can be, so that keeping the new one
    // cannot fail once its thread runs.
    pool.threads.reserve(MAX_SEARCH_THREADS);
    auto h = std::make_unique<helper_thread>();
    h->index = static_cast<int>(pool.threads.size());
    h->pawns.assign(PAWN_TABLE_SIZE, pawn_entry{});
    h->thread = std::thread(helper_main, h.get());
    pool.threads.push_back(std::move(h));
    return true;
  } catch (const std::system_error &) {
    return false;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

}  // namespace

int set_search_threads(int n) {
  n = std::clamp(n, 1, MAX_SEARCH_THREADS);
  static bool registered = false;
  if (!registered) {
    // Threads still waiting when the program ends are ended first.
    std::atexit(shut_down_pool);
    registered = true;
  }
  const size_t helpers = static_cast<size_t>(n - 1);
  end_helpers(helpers);
  while (pool.threads.size() < helpers && add_helper()) {
  }
  check_entries(!pool.threads.empty());
  return static_cast<int>(pool.threads.size()) + 1;
}

void refuse_helper_threads(int after, refusal_kind kind) {
  pool.refuse_after = after;
  pool.refusal = kind;
}

void start_helper_search(search_state *main, const board *root, const std::vector<move> &root_moves, int max_depth,
                         int helpers) {
  // Helpers beyond the processors there are would only take turns with
  // the main thread, which then reads its clock and its input late: as many
  // search as there are processors.
  helpers = std::min({helpers, static_cast<int>(pool.threads.size()), platform_processors() - 1});
  if (helpers < 0) helpers = 0;
  pool.counted = helpers;
  if (helpers == 0) return;
  for (auto &h : pool.threads) h->nodes.store(0, std::memory_order_relaxed);
  {
    const std::lock_guard<std::mutex> lock(pool.mutex);
    pool.root = *root;
    pool.root_moves = root_moves;
    pool.game = game_positions();
    pool.max_depth = max_depth;
    pool.completed_value = 0;
    main_completed.depth.store(1, std::memory_order_relaxed);
    // The main thread finds repetitions as the helpers do.
    main->game = pool.game;
    main->path_keys[0] = root->hash_key;
    pool.active = helpers;
    pool.searching = helpers;
    share_tables(1);
    for (int i = 0; i < helpers; i++) {
      helper_thread &h = *pool.threads[static_cast<size_t>(i)];
      h.jobs++;
      h.wake.notify_one();
    }
  }
}

void publish_root_moves(const std::vector<move> &root_moves, int depth, int value) {
  const std::lock_guard<std::mutex> lock(pool.mutex);
  if (pool.active == 0) return;
  pool.root_moves = root_moves;
  pool.root_order++;
  pool.completed_value = value;
  main_completed.depth.store(depth, std::memory_order_relaxed);
}

void stop_helper_search() {
  std::unique_lock<std::mutex> lock(pool.mutex);
  if (pool.active == 0) return;
  abort_search = 1;
  pool.idle.wait(lock, [] { return pool.searching == 0; });
  pool.active = 0;
  share_tables(0);
}

int64_t searched_nodes(const search_state &s) {
  int64_t nodes = s.visited_nodes;
  for (int i = 0; i < pool.counted; i++) nodes += pool.threads[static_cast<size_t>(i)]->nodes.load(std::memory_order_relaxed);
  return nodes;
}

int search_helpers() { return pool.counted; }
