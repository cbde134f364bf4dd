// korvalis-tool eval (placeholder until the command is written).
#include <cstdio>

#include "tool.h"

int tool_eval(int, char **) {
  std::fprintf(stderr, "eval: not available yet\n");
  return 1;
}
