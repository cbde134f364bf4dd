// The command loop in console mode on arbitrary standard input ("xboard"
// may switch it to protocol mode on the way).
#include <cstring>
#include <string>

#include "driver/driver.h"
#include "fuzz_support.h"

namespace {

// A known fault, reported and reproduced by the program case
// tests/program/hostile_testsuite_logs.test: a test-suite run of one of the
// program's own logs never ends, since the runner reads the lines it
// appends to the file. Inputs that run a suite from a file named like a log
// are skipped until the runner reads a file as it was when opened.
bool runs_suite_from_a_log(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (line.compare(0, 9, "testsuite") == 0 && line.find("log.") != std::string::npos) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (runs_suite_from_a_log(data, size)) return 0;
  fuzz_command_loop(data, size, CONSOLE_MODE);
  return 0;
}
