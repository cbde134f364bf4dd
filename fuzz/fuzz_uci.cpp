// The command loop in UCI mode on arbitrary standard input, as a UCI GUI
// drives it after "uci".
#include <vector>

#include "driver/driver.h"
#include "hash/hash.h"
#include "fuzz_support.h"
#include "search/search.h"
#include "time/timectrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const char switch_line[] = "uci\n";
  std::vector<uint8_t> input(switch_line, switch_line + sizeof switch_line - 1);
  input.insert(input.end(), data, data + size);
  // "setoption name Hash" may ask for gigabytes: above 256 MB a table is
  // refused as by a system without the memory, which the fuzzer's memory
  // limit would otherwise report as a fault.
  hashing.table_allocation_limit = uint64_t{256} << 20;
  // "setoption name Threads" gets at most 8 threads, more refused as by a
  // system that has no more to give, so that a run stays quick.
  refuse_helper_threads(7, REFUSE_THREAD);
  fuzz_command_loop(input.data(), input.size(), CONSOLE_MODE);
  // What UCI mode switched on, off again for the next run.
  set_search_reporter(&text_reporter);
  set_search_threads(1);
  return 0;
}
