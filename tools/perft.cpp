// korvalis-tool perft (placeholder until the command is written).
#include <cstdio>

#include "tool.h"

int tool_perft(int, char **) {
  std::fprintf(stderr, "perft: not available yet\n");
  return 1;
}
