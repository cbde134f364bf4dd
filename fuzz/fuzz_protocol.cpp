// The command loop in protocol mode on arbitrary standard input, as a chess
// interface drives it after "xboard".
#include "driver/driver.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_command_loop(data, size, XBOARD_MODE);
  return 0;
}
