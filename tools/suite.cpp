// korvalis-tool suite FILE [-j JOBS] [-t SECONDS]
// korvalis-tool suitemerge NAME LOG...
//
// suite runs an EPD test suite with the engine's own runner on JOBS worker
// processes (default: one per core), searching each position SECONDS
// (default 10). A worker is a forked copy of this program working in a
// directory of its own: it is given one record at a time, runs it as a
// suite of one line and hands back the "log.testsuite" (and "log.info")
// lines the runner wrote. The parent appends to "log.testsuite" in the
// working directory what one serial run of the whole file writes: the
// header, each record's verdict in file order, and the summary, in one
// piece when the run ends, so that runs side by side never interleave. A
// log that cannot take it (a full disk, a file size limit) fails the run,
// which then keeps its log in the scratch directory and says where. The position's lines for "log.info"
// follow the same order as they come. While it runs, a progress line on
// standard error is updated in place (on a terminal; otherwise one plain
// line at the end). An interrupt (Ctrl-C), SIGTERM or SIGHUP (a closed
// terminal) stops the workers; the verdicts of the positions finished and
// their summary are still written.
//
// suitemerge reads the "log.testsuite" runs of the parts of a suite, in the
// order given (a file may hold several runs, taken in order), and appends
// to "log.testsuite" in the working directory the log of one run named
// NAME: the header, all verdicts in order and the summed summary. All parts
// are read before anything is written.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "hash/hash.h"
#include "log/log.h"
#include "notation/testsuite.h"
#include "rules/rules.h"
#include "tool.h"

namespace {

namespace fs = std::filesystem;

// The console's default depth limit: the clock ends the search.
constexpr int SUITE_DEPTH = 40;

// The log that holds a run's result.
const char *const SUITE_LOG = "log.testsuite";

const char *const SUMMARY_MARK = "\nSummary:\n--------\n";
const char *const CLOSING_LINE = "---------------------------------------------\n\n\n";

// One run as "log.testsuite" holds it: the text between the header and the
// summary, and the summary's numbers.
struct suite_run {
  std::string verdicts;
  int positions = 0;
  int solved = 0;
  int unsolved = 0;
  int parse_errors = 0;
};

std::string read_whole(const std::string &name, bool *ok) {
  std::ifstream in(name, std::ios::binary);
  *ok = static_cast<bool>(in);
  std::stringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

// Reads "LABEL N\n" at *pos.
bool read_count(const std::string &text, size_t *pos, const char *label, int *value) {
  size_t n = std::strlen(label);
  if (text.compare(*pos, n, label) != 0) return false;
  size_t p = *pos + n;
  size_t digits = p;
  long long v = 0;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9' && v <= INT_MAX) v = v * 10 + (text[p++] - '0');
  if (p == digits || v > INT_MAX || p >= text.size() || text[p] != '\n') return false;
  *value = static_cast<int>(v);
  *pos = p + 1;
  return true;
}

// Splits a "log.testsuite" text into its runs; false unless the text is
// nothing but complete runs.
bool parse_runs(const std::string &text, std::vector<suite_run> *runs) {
  size_t pos = 0;
  while (pos < text.size()) {
    if (text.compare(pos, 11, "Testsuite: ") != 0) return false;
    size_t header_end = text.find('\n', pos);
    if (header_end == std::string::npos) return false;
    header_end++;
    size_t mark = text.find(SUMMARY_MARK, header_end);
    if (mark == std::string::npos) return false;
    suite_run run;
    run.verdicts = text.substr(header_end, mark - header_end);
    size_t p = mark + std::strlen(SUMMARY_MARK);
    if (!read_count(text, &p, "Total positions: ", &run.positions) ||
        !read_count(text, &p, "Solved positions: ", &run.solved) ||
        !read_count(text, &p, "Unsolved positions: ", &run.unsolved))
      return false;
    if (text.compare(p, 14, "Parse errors: ") == 0 &&
        !read_count(text, &p, "Parse errors: ", &run.parse_errors))
      return false;
    if (text.compare(p, std::strlen(CLOSING_LINE), CLOSING_LINE) != 0) return false;
    pos = p + std::strlen(CLOSING_LINE);
    runs->push_back(run);
  }
  return true;
}

// Appends the text to "log.info" line by line through the engine's writer.
void info_lines(const std::string &text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    infolog(text.substr(start, end - start).c_str());
    start = end + 1;
  }
}

// The records of a suite as the runner reads them: each line with its line
// end (the last without one if the file ends without it), if the runner
// takes it as a record. line_numbers gets each record's line.
std::vector<std::string> suite_records(const std::string &text, std::vector<int> *line_numbers) {
  std::vector<std::string> records;
  size_t start = 0;
  int line = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    line++;
    std::string record = text.substr(start, end - start);
    if (suite_record_line(record)) {
      records.push_back(record);
      line_numbers->push_back(line);
    }
    start = end;
  }
  return records;
}

int cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

std::string clock_text(double seconds) {
  long s = std::lround(seconds < 0 ? 0 : seconds);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// Set by SIGINT, SIGTERM and SIGHUP.
volatile sig_atomic_t interrupted = 0;

void on_interrupt(int) { interrupted = 1; }

struct worker {
  pid_t pid = -1;
  int task_fd = -1;    // the parent writes record numbers, one a line
  int result_fd = -1;  // the worker writes the numbers of finished records
  int record = -1;     // the record being searched, -1 when idle
  std::string dir;
  std::string pending;  // a partial line read from result_fd
};

// A worker's life: one record after another as a one-line suite, until its
// task pipe closes.
[[noreturn]] void worker_main(int task_fd, int result_fd, const std::string &dir,
                              const std::vector<std::string> &records, int thinking_ms) {
  // The parent stops its workers; a closed terminal is its to handle.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGHUP, SIG_IGN);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGPIPE, SIG_DFL);
  if (chdir(dir.c_str()) != 0 || std::freopen("/dev/null", "w", stdout) == nullptr) _exit(3);
  // Its logs are the ones in its own directory, wherever the parent's go.
  forget_log_folder();
  // What a worker that ended before may have left half-written.
  std::remove("log.testsuite");
  std::remove("log.info");
  set_bitboards();
  init_hashtables();
  testsuite_thinking_time = thinking_ms;
  board b{};
  set_fen_board(&b, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  FILE *tasks = fdopen(task_fd, "r");
  if (tasks == nullptr) _exit(3);
  int i;
  while (std::fscanf(tasks, "%d", &i) == 1 && i >= 0 && i < static_cast<int>(records.size())) {
    FILE *f = std::fopen("record.epd", "wb");
    if (f == nullptr) _exit(3);
    std::fwrite(records[i].data(), 1, records[i].size(), f);
    if (std::fclose(f) != 0) _exit(3);
    testsuite(&b, "testsuite record.epd", SUITE_DEPTH);
    std::string n = std::to_string(i);
    if (std::rename("log.testsuite", (n + ".suite").c_str()) != 0) _exit(3);
    std::rename("log.info", (n + ".info").c_str());
    if (dprintf(result_fd, "%d\n", i) < 0) _exit(3);
  }
  _exit(0);
}

// The state of a parallel run.
struct suite_runner {
  std::string name;
  std::vector<std::string> records;
  std::vector<int> lines;  // each record's line in the file
  int jobs = 1;
  int thinking_ms = 10000;
  std::vector<int> state;  // PENDING, DONE or LOST for each record
  std::vector<suite_run> results;
  std::vector<std::string> info;  // each record's lines for "log.info"
  std::string log;                // the run's text for "log.testsuite" so far
  std::vector<worker> workers;
  std::string base_dir;  // the workers' directories are in here
  size_t next = 0;       // the next record to hand out
  size_t written = 0;    // the records before this one are in the log
  int finished = 0;
  int solved = 0;
  bool failed = false;
  bool stopping = false;
  bool tty = false;
  std::chrono::steady_clock::time_point start;
};

enum { PENDING, DONE, LOST };

double elapsed(const suite_runner *r) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - r->start).count();
}

bool spawn_worker(suite_runner *r, worker *w) {
  int task[2], result[2];
  if (pipe(task) != 0) return false;
  if (pipe(result) != 0) {
    close(task[0]);
    close(task[1]);
    return false;
  }
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    for (int fd : {task[0], task[1], result[0], result[1]}) close(fd);
    return false;
  }
  if (pid == 0) {
    close(task[1]);
    close(result[0]);
    // The other workers' pipes stay with the parent only, or a worker
    // would never see its task pipe close.
    for (const worker &other : r->workers) {
      if (other.task_fd >= 0) close(other.task_fd);
      if (other.result_fd >= 0) close(other.result_fd);
    }
    worker_main(task[0], result[1], w->dir, r->records, r->thinking_ms);
  }
  close(task[0]);
  close(result[1]);
  w->pid = pid;
  w->task_fd = task[1];
  w->result_fd = result[0];
  w->record = -1;
  w->pending.clear();
  return true;
}

void give_task(suite_runner *r, worker *w) {
  if (w->task_fd < 0) return;
  if (r->stopping || r->next >= r->records.size()) {
    close(w->task_fd);
    w->task_fd = -1;
    return;
  }
  std::string line = std::to_string(r->next) + "\n";
  if (write(w->task_fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    // The worker is gone; its result pipe tells the rest.
    close(w->task_fd);
    w->task_fd = -1;
    return;
  }
  w->record = static_cast<int>(r->next++);
}

void write_finished_prefix(suite_runner *r) {
  while (r->written < r->records.size() && r->state[r->written] != PENDING) {
    if (r->state[r->written] == DONE) {
      r->log += r->results[r->written].verdicts;
      info_lines(r->info[r->written]);
    }
    r->written++;
  }
}

void collect(suite_runner *r, worker *w, int record) {
  if (record != w->record) return;
  w->record = -1;
  std::string base = w->dir + "/" + std::to_string(record);
  bool ok = false;
  std::string log = read_whole(base + ".suite", &ok);
  std::vector<suite_run> runs;
  if (ok && parse_runs(log, &runs) && runs.size() == 1) {
    bool has_info = false;
    r->info[record] = read_whole(base + ".info", &has_info);
    r->results[record] = runs[0];
    r->state[record] = DONE;
    r->finished++;
    r->solved += runs[0].solved;
  } else {
    std::fprintf(stderr, "%skorvalis-tool suite: no verdict for line %d\n", r->tty ? "\r\033[K" : "",
                 r->lines[record]);
    r->state[record] = LOST;
    r->failed = true;
  }
  std::remove((base + ".suite").c_str());
  std::remove((base + ".info").c_str());
  write_finished_prefix(r);
  give_task(r, w);
}

void worker_ended(suite_runner *r, worker *w) {
  close(w->result_fd);
  w->result_fd = -1;
  if (w->task_fd >= 0) close(w->task_fd);
  w->task_fd = -1;
  int status = 0;
  waitpid(w->pid, &status, 0);
  w->pid = -1;
  if (w->record < 0) return;
  // It ended in the middle of a record: by the interrupt, or by a fault the
  // record would cause again, so that record is given up.
  int record = w->record;
  w->record = -1;
  r->state[record] = LOST;
  if (!r->stopping) {
    std::fprintf(stderr, "%skorvalis-tool suite: a worker ended (status %d) on line %d\n",
                 r->tty ? "\r\033[K" : "", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                 r->lines[record]);
    r->failed = true;
    write_finished_prefix(r);
    if (r->next < r->records.size() && spawn_worker(r, w)) give_task(r, w);
  }
}

void read_results(suite_runner *r, worker *w) {
  char buffer[256];
  ssize_t n = read(w->result_fd, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return;
  if (n <= 0) {
    worker_ended(r, w);
    return;
  }
  w->pending.append(buffer, static_cast<size_t>(n));
  size_t end;
  while ((end = w->pending.find('\n')) != std::string::npos) {
    int record = std::atoi(w->pending.substr(0, end).c_str());
    w->pending.erase(0, end + 1);
    collect(r, w, record);
  }
}

void show_progress(const suite_runner *r, bool final) {
  if (!r->tty && !final) return;
  int total = static_cast<int>(r->records.size());
  double seconds = elapsed(r);
  std::string text = std::to_string(r->finished) + "/" + std::to_string(total) + " positions, " +
                     std::to_string(r->solved) + " solved, " + clock_text(seconds) + " elapsed";
  if (!final) {
    int left = total - r->finished;
    double estimate = r->finished > 0 ? seconds * left / r->finished
                                    : std::ceil(static_cast<double>(left) / r->jobs) * r->thinking_ms / 1000.0;
    text += ", about " + clock_text(estimate) + " left";
  } else if (r->stopping) {
    text += " (interrupted)";
  }
  if (r->tty)
    std::fprintf(stderr, "\r%s\033[K%s", text.c_str(), final ? "\n" : "");
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

int run_suite(suite_runner *r) {
  r->tty = isatty(STDERR_FILENO) != 0;
  r->start = std::chrono::steady_clock::now();

  // The handlers come before the scratch directory, so that no signal finds
  // a directory that nothing removes.
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  const char *tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/korvalis-suite.XXXXXX";
  std::vector<char> dir(pattern.begin(), pattern.end());
  dir.push_back('\0');
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("korvalis-tool suite: mkdtemp");
    return 1;
  }
  r->base_dir = dir.data();
  r->log = "Testsuite: " + r->name + "\n";

  r->workers.resize(static_cast<size_t>(std::min<size_t>(r->jobs, r->records.size())));
  for (size_t k = 0; k < r->workers.size(); k++) {
    r->workers[k].dir = r->base_dir + "/w" + std::to_string(k);
    std::error_code error;
    fs::create_directory(r->workers[k].dir, error);
    if (error || !spawn_worker(r, &r->workers[k])) {
      std::fprintf(stderr, "korvalis-tool suite: cannot start worker %zu\n", k);
      r->failed = true;
      r->workers[k].pid = -1;
    }
  }
  for (worker &w : r->workers) give_task(r, &w);

  auto last_shown = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  for (;;) {
    if (interrupted && !r->stopping) {
      r->stopping = true;
      for (worker &w : r->workers) {
        if (w.pid > 0) kill(w.pid, SIGTERM);
        if (w.task_fd >= 0) close(w.task_fd);
        w.task_fd = -1;
      }
    }
    std::vector<pollfd> fds;
    std::vector<worker *> owners;
    for (worker &w : r->workers)
      if (w.result_fd >= 0) {
        fds.push_back({w.result_fd, POLLIN, 0});
        owners.push_back(&w);
      }
    if (fds.empty()) break;
    if (std::chrono::steady_clock::now() - last_shown >= std::chrono::milliseconds(500)) {
      show_progress(r, false);
      last_shown = std::chrono::steady_clock::now();
    }
    int ready = poll(fds.data(), fds.size(), 500);
    if (ready < 0 && errno != EINTR) {
      // Stop as an interrupt would, keeping what has finished.
      std::perror("korvalis-tool suite: poll");
      r->failed = true;
      interrupted = 1;
      continue;
    }
    for (size_t k = 0; ready > 0 && k < fds.size(); k++)
      if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) read_results(r, owners[k]);
  }
  for (worker &w : r->workers)
    if (w.pid > 0) {
      waitpid(w.pid, nullptr, 0);
      w.pid = -1;
    }

  // The verdicts of records finished after one that was not, then the
  // summary of all finished ones.
  for (size_t i = r->written; i < r->records.size(); i++)
    if (r->state[i] == DONE) {
      r->log += r->results[i].verdicts;
      info_lines(r->info[i]);
    }
  suite_run sum;
  for (size_t i = 0; i < r->records.size(); i++)
    if (r->state[i] == DONE) {
      sum.positions += r->results[i].positions;
      sum.solved += r->results[i].solved;
      sum.unsolved += r->results[i].unsolved;
      sum.parse_errors += r->results[i].parse_errors;
    }
  r->log += testsuite_summary(sum.positions, sum.solved, sum.unsolved, sum.parse_errors);
  show_progress(r, true);

  std::string error;
  std::error_code ignored;
  if (!append_log_whole(SUITE_LOG, r->log, &error)) {
    // Hours of searching are not thrown away: the run's log stays in the
    // scratch directory, whose workers' folders go.
    for (const worker &w : r->workers) fs::remove_all(w.dir, ignored);
    const std::string kept = r->base_dir + "/" + SUITE_LOG;
    std::ofstream out(kept, std::ios::binary);
    out << r->log;
    out.close();
    if (out) {
      std::fprintf(stderr, "korvalis-tool suite: could not write %s (%s); this run's log is in %s\n", SUITE_LOG,
                   error.c_str(), kept.c_str());
    } else {
      fs::remove_all(r->base_dir, ignored);
      std::fprintf(stderr, "korvalis-tool suite: could not write %s (%s); this run's verdicts are lost\n",
                   SUITE_LOG, error.c_str());
    }
    return 1;
  }
  fs::remove_all(r->base_dir, ignored);
  if (r->stopping) return 130;
  return r->failed ? 1 : 0;
}

void suite_usage() {
  std::fprintf(stderr, "usage: korvalis-tool suite FILE [-j JOBS] [-t SECONDS]\n");
}

// A file size limit (ulimit -f) makes a write beyond it fail with EFBIG
// rather than end the process by SIGXFSZ: a log appended in one piece is
// then taken back whole, and no scratch directory stays behind.
void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace

int tool_suite(int argc, char **argv) {
  ignore_file_size_signal();
  const char *file = nullptr;
  int jobs = cores();
  double seconds = 10;
  for (int k = 1; k < argc; k++) {
    std::string arg = argv[k];
    if ((arg == "-j" || arg == "-t") && k + 1 < argc) {
      char *end = nullptr;
      const char *value = argv[++k];
      if (arg == "-j") {
        long n = std::strtol(value, &end, 10);
        if (end == value || *end != '\0' || n < 1 || n > 4096) {
          std::fprintf(stderr, "korvalis-tool suite: -j needs a number of jobs from 1 to 4096\n");
          return 2;
        }
        jobs = static_cast<int>(n);
      } else {
        double s = std::strtod(value, &end);
        if (end == value || *end != '\0' || !(s >= 0.001) || s > 2000000) {
          std::fprintf(stderr, "korvalis-tool suite: -t needs seconds from 0.001 to 2000000\n");
          return 2;
        }
        seconds = s;
      }
    } else if (file == nullptr && !arg.empty() && arg[0] != '-') {
      file = argv[k];
    } else {
      suite_usage();
      return 2;
    }
  }
  if (file == nullptr) {
    suite_usage();
    return 2;
  }

  // The file as the runner takes it: a directory or a device is no suite,
  // anything else that opens is read to its end.
  bool ok = false;
  std::string text;
  if (!suite_file_refused(file)) text = read_whole(file, &ok);
  if (!ok) {
    // What a serial run writes for a file it cannot open.
    std::string error;
    if (!append_log_whole(SUITE_LOG,
                          std::string("Testsuite: ") + file + "\nFile could not be opened.\n" +
                              testsuite_summary(0, 0, 0, 0),
                          &error))
      std::fprintf(stderr, "korvalis-tool suite: could not write %s (%s)\n", SUITE_LOG, error.c_str());
    std::fprintf(stderr, "korvalis-tool suite: cannot open %s\n", file);
    return 1;
  }
  // A run whose result has nowhere to go is not started.
  const int log = open_log_file(SUITE_LOG);
  if (log < 0) {
    std::fprintf(stderr, "korvalis-tool suite: cannot write %s (%s)\n", SUITE_LOG, std::strerror(errno));
    return 1;
  }
  close(log);
  std::vector<int> lines;
  std::vector<std::string> records = suite_records(text, &lines);
  suite_runner runner;
  runner.name = file;
  runner.lines = std::move(lines);
  runner.records = std::move(records);
  runner.jobs = jobs;
  runner.thinking_ms = static_cast<int>(std::lround(seconds * 1000));
  runner.state.assign(runner.records.size(), PENDING);
  runner.results.resize(runner.records.size());
  runner.info.resize(runner.records.size());
  return run_suite(&runner);
}

int tool_suitemerge(int argc, char **argv) {
  ignore_file_size_signal();
  if (argc < 3) {
    std::fprintf(stderr, "usage: korvalis-tool suitemerge NAME LOG...\n");
    return 2;
  }
  suite_run sum;
  std::string verdicts;
  for (int k = 2; k < argc; k++) {
    bool ok = false;
    std::string text = read_whole(argv[k], &ok);
    std::vector<suite_run> runs;
    if (!ok) {
      std::fprintf(stderr, "korvalis-tool suitemerge: cannot open %s\n", argv[k]);
      return 1;
    }
    if (!parse_runs(text, &runs) || runs.empty()) {
      std::fprintf(stderr, "korvalis-tool suitemerge: %s holds no complete test-suite runs\n", argv[k]);
      return 1;
    }
    for (const suite_run &run : runs) {
      verdicts += run.verdicts;
      sum.positions += run.positions;
      sum.solved += run.solved;
      sum.unsolved += run.unsolved;
      sum.parse_errors += run.parse_errors;
    }
  }
  std::string error;
  if (!append_log_whole(SUITE_LOG,
                        std::string("Testsuite: ") + argv[1] + "\n" + verdicts +
                            testsuite_summary(sum.positions, sum.solved, sum.unsolved, sum.parse_errors),
                        &error)) {
    std::fprintf(stderr, "korvalis-tool suitemerge: could not write %s (%s)\n", SUITE_LOG, error.c_str());
    return 1;
  }
  return 0;
}
