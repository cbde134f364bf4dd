// Korvalis: a chess engine for the console and for chess interfaces that
// speak the xboard protocol (version 2, after the console line "xboard") or
// UCI (after the console line "uci").
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "driver/driver.h"
#include "log/log.h"
#include "hash/hash.h"
#include "notation/book.h"
#include "platform/platform.h"
#include "search/search.h"

// The one line that says how the program is called.
static const char USAGE[] = "usage: korvalis [bench [DEPTH] | --help | --version]\n";

static void show_command_line_help() {
  std::printf("%s", USAGE);
  std::printf(
      "\n"
      "A chess engine. Without an argument it starts at the console: type\n"
      "'help' there for its commands; 'xboard' and 'uci' switch to the protocol\n"
      "of a chess interface, which sends them first. It reads openings.bok (or\n"
      "the installed book) and appends to its logs log.info, log.result and\n"
      "log.testsuite in the working directory.\n"
      "\n"
      "  bench [DEPTH]  search the fixed benchmark positions to DEPTH (default %d)\n"
      "                 and end with the line \"NODES nodes NPS nps\"\n"
      "  --help         show this text\n"
      "  --version      show the version\n"
      "\n"
      "See korvalis(6).\n",
      BENCH_DEFAULT_DEPTH);
}

// The fixed benchmark, as "korvalis-tool bench" runs it; the last line is
// the form testing frameworks read.
static int run_bench(int depth) {
  set_bitboards();
  init_hashtables();
  const bench_totals totals = bench_run(depth);
  std::printf("%lld nodes %lld nps\n", static_cast<long long>(totals.nodes),
              static_cast<long long>(totals.nps));
  return 0;
}

// Any argument: the benchmark, the help, the version, or the usage line on
// standard error and status 2.
static int run_command_line(int argc, char **argv) {
  const char *first = argv[1];
  const bool help = std::strcmp(first, "--help") == 0;
  const bool version = std::strcmp(first, "--version") == 0;
  const bool bench = std::strcmp(first, "bench") == 0;
  if (argc == 2 && help) {
    show_command_line_help();
    return 0;
  }
  if (argc == 2 && version) {
    std::printf("Korvalis 0.50\n");
    return 0;
  }
  if (bench && argc <= 3) {
    int depth = BENCH_DEFAULT_DEPTH;
    if (argc == 2 || (depth = bench_depth(argv[2])) != 0) return run_bench(depth);
    std::fprintf(stderr, "korvalis: the bench depth must be a number from 2 to %d\n", BENCH_MAX_DEPTH);
  } else {
    // The first word that has no place: the word after a known option, or
    // the first one.
    const char *unknown = bench ? argv[3] : help || version ? argv[2] : first;
    std::fprintf(stderr, "korvalis: unknown option '%s'\n", unknown);
  }
  std::fprintf(stderr, "%s", USAGE);
  return 2;
}

int main(int argc, char **argv) {
  platform_start_program();
  if (argc > 1) return close_standard_output("korvalis", run_command_line(argc, argv));

  // Step 1: every character in and out goes through at once, so an
  // interface on a pipe sees each reply as soon as it is written.
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  // Steps 2 to 5: mark the session in the info log, seed the generator, fill the
  // tables, build the hash tables.
  infolog("------------------------------");
  init_random_seed();
  set_bitboards();
  init_hashtables();
  // The installed book stands in for a missing "openings.bok".
  set_installed_book();

  // Step 6: the banner.
  std::printf("\nThis is Korvalis v. 0.50 VQ\n");
  std::printf("A chess engine for the console, xboard and UCI; moves go as e2e4 or a7a8q.\n");
  std::printf("\nType 'help' for a list of commands.\n");

  // Step 7: the command loop, until quit (or until standard output can no
  // longer be written: then status 1, with the one message on standard
  // error).
  parse();
  return close_standard_output("korvalis", 0);
}
