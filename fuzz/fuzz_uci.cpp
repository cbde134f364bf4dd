// The command loop in UCI mode on arbitrary standard input, as a UCI GUI
// drives it after "uci".
#include <vector>

#include "driver/driver.h"
#include "fuzz_support.h"
#include "search/search.h"
#include "time/timectrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const char switch_line[] = "uci\n";
  std::vector<uint8_t> input(switch_line, switch_line + sizeof switch_line - 1);
  input.insert(input.end(), data, data + size);
  fuzz_command_loop(input.data(), input.size(), CONSOLE_MODE);
  // What UCI mode switched on, off again for the next run.
  set_iteration_report(nullptr);
  moves_to_go = 0;
  return 0;
}
