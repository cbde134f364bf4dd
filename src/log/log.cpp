// The log writers.
#include "log/log.h"

#include <cstdio>

void append_log(const char *name, const char *format, const char *text) {
  FILE *f = std::fopen(name, "a");
  if (f == nullptr) {
    std::fprintf(stderr, "Could not open %s\n", name);
    return;
  }
  // A full disk shows at the write or, with the line still in the stream's
  // buffer, only at the close; either way the line is lost.
  bool written = std::fprintf(f, format, text) >= 0;
  if (std::fclose(f) != 0) written = false;
  if (!written) std::fprintf(stderr, "Could not write %s\n", name);
}

void infolog(const char *text) { append_log("log.info", "%s\n", text); }

void testsuitelog(const char *text) { append_log("log.testsuite", "%s", text); }
