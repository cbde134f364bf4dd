// The log writers.
#include "log/log.h"

#include <cstdio>

void append_log(const char *name, const char *format, const char *text) {
  FILE *f = std::fopen(name, "a");
  if (f == nullptr) {
    std::fprintf(stderr, "Could not open %s\n", name);
    return;
  }
  std::fprintf(f, format, text);
  std::fclose(f);
}

void infolog(const char *text) { append_log("log.info", "%s\n", text); }

void testsuitelog(const char *text) { append_log("log.testsuite", "%s", text); }
