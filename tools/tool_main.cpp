// korvalis-tool: developer commands (perft, eval, bench, epdcheck, makebook,
// puzzles, suite, suitemerge).
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "log/log.h"
#include "hash/hash.h"
#include "platform/platform.h"
#include "search/search.h"
#include "tool.h"

// Neither main nor run_tool calls this directly, so --help, --version and usage errors are
// answered without going through it.
void start_tables_quietly() {
  set_bitboards();
  allocate_hashtables();
  set_search_reporter(&silent_reporter);
}

static const char USAGE[] =
    "usage: korvalis-tool perft FEN DEPTH [divide]\n"
    "       korvalis-tool eval FEN [verbose]\n"
    "       korvalis-tool bench [DEPTH [HASH_MB]]\n"
    "       korvalis-tool epdcheck FILE\n"
    "       korvalis-tool makebook OUT FILE...\n"
    "       korvalis-tool puzzles CSV COUNT\n"
    "       korvalis-tool suite FILE [-j JOBS] [-t SECONDS]\n"
    "       korvalis-tool suitemerge NAME LOG...\n"
    "       korvalis-tool --help | --version\n";

// Picks the command by exact, case-sensitive match on argv[1] and returns the exit status: the
// command's own result, 0 for --help and --version, 2 for a usage error.
static int run_tool(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "%s", USAGE);
    return 2;
  }
  // Matches only when the option stands alone: "--help perft" has argc 3, falls through every
  // comparison and ends at the usage text with status 2.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("%s\nThe developer commands of the Korvalis chess engine. See korvalis-tool(6).\n", USAGE);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("korvalis-tool 0.50\n");
    return 0;
  }
  // The shift makes the command name the callee's argv[0]: "korvalis-tool perft FEN 5" arrives
  // with argc 3, FEN in argv[1] and "5" in argv[2].
  if (std::strcmp(argv[1], "perft") == 0) return tool_perft(argc - 1, argv + 1);
  if (std::strcmp(argv[1], "eval") == 0) return tool_eval(argc - 1, argv + 1);
  if (std::strcmp(argv[1], "bench") == 0) return tool_bench(argc - 1, argv + 1);
  if (std::strcmp(argv[1], "epdcheck") == 0) return tool_epdcheck(argc - 1, argv + 1);
  if (std::strcmp(argv[1], "makebook") == 0) return tool_makebook(argc - 1, argv + 1);
  if (std::strcmp(argv[1], "puzzles") == 0) return tool_puzzles(argc - 1, argv + 1);
  if (std::strcmp(argv[1], "suite") == 0) return tool_suite(argc - 1, argv + 1);
  if (std::strcmp(argv[1], "suitemerge") == 0) return tool_suitemerge(argc - 1, argv + 1);
  std::fprintf(stderr, "%s", USAGE);
  return 2;
}

int main(int argc, char **argv) {
  platform_start_program();
  // run_tool is an argument here, so the command has finished before close_standard_output starts
  // and receives its status.
  return close_standard_output("korvalis-tool", run_tool(argc, argv));
}
