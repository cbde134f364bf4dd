// korvalis-tool epdcheck (placeholder until the command is written).
#include <cstdio>

#include "tool.h"

int tool_epdcheck(int, char **) {
  std::fprintf(stderr, "epdcheck: not available yet\n");
  return 1;
}
