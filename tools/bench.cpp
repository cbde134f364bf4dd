// korvalis-tool bench (placeholder until the command is written).
#include <cstdio>

#include "tool.h"

int tool_bench(int, char **) {
  std::fprintf(stderr, "bench: not available yet\n");
  return 1;
}
