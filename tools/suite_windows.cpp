// korvalis-tool suite and suitemerge on Windows: the runner's workers are
// forked copies of the program, which Windows does not have. The engine's
// own "testsuite" command runs a suite on one core there.
#include <cstdio>

#include "tool.h"

static int not_here(const char *command) {
  std::fprintf(stderr,
               "korvalis-tool %s: not available on Windows (its workers are forked processes); "
               "use the engine's console command testsuite\n",
               command);
  return 2;
}

int tool_suite(int, char **) { return not_here("suite"); }

int tool_suitemerge(int, char **) { return not_here("suitemerge"); }
