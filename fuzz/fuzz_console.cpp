// The command loop in console mode on arbitrary standard input ("xboard"
// may switch it to protocol mode on the way).
#include "driver/driver.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_command_loop(data, size, CONSOLE_MODE);
  return 0;
}
