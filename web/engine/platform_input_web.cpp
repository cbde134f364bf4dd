// Standard input of the engine in the browser page's Web Worker, for the
// platform layer (platform.h): the page's commands arrive as messages, not
// on a file descriptor, and these functions ask the worker's queue of them
// (Module.korvalisInput, set up by engine-worker.js).
//
// Two ways the queue is filled while the search runs:
//  - shared memory (the page is cross-origin isolated): the page writes the
//    commands into a SharedArrayBuffer, the check for input only looks at
//    it, and a read waits on it with Atomics.wait;
//  - Asyncify (a plain static host): the check for input returns to the
//    worker's event loop now and then, so that the page's messages can
//    land, and a read with nothing queued sleeps until a message comes.
#include <emscripten.h>

#include "platform/platform.h"

extern "C" {

// The bytes queued, up to size, copied to buf; 0 at the end of input. Waits
// while nothing is queued.
EM_JS(int, web_input_read, (char *buf, int size), {
  var input = Module['korvalisInput'];
  var copy = function() {
    var bytes = input.take(size);
    HEAPU8.set(bytes, buf);
    return bytes.length;
  };
  if (typeof Asyncify === 'undefined') return copy();
  if (Asyncify.state === Asyncify.State.Normal && input.waiting()) return copy();
  return Asyncify.handleSleep(function(wakeUp) {
    input.whenWaiting(function() { wakeUp(copy()); });
  });
});

// 1 when a read would return at once. Under Asyncify the first check after
// a while yields to the event loop before it looks.
EM_JS(int, web_input_waiting, (), {
  var input = Module['korvalisInput'];
  if (typeof Asyncify === 'undefined' ||
      (Asyncify.state === Asyncify.State.Normal && !input.dueForYield())) {
    return input.waiting() ? 1 : 0;
  }
  return Asyncify.handleSleep(function(wakeUp) {
    input.yieldThen(function() { wakeUp(input.waiting() ? 1 : 0); });
  });
});

}  // extern "C"

// The page's commands are never a file: the engine always checks for them
// while it thinks.
bool platform_input_is_file() { return false; }

bool platform_input_ready() { return web_input_waiting() != 0; }

long platform_read_input(char *buf, size_t size) {
  const int chunk = size > (1u << 20) ? 1 << 20 : static_cast<int>(size);
  return web_input_read(buf, chunk);
}
