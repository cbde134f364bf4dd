// Standard input of the engine in a browser. In a Web Worker the page's
// commands arrive as messages, not on a file descriptor: the linker sends
// every read and poll of descriptor 0 here (--wrap=read, --wrap=poll), and
// these ask the worker's input queue (Module.korvalisInput, set up by
// engine-worker.js). Other descriptors (the book, the logs) go on to the C
// library.
//
// Two ways the queue is filled while the search runs:
//  - shared memory (the page is cross-origin isolated): the page writes the
//    commands into a SharedArrayBuffer, a poll only looks at it, and a read
//    waits on it with Atomics.wait;
//  - Asyncify (a plain static host): a poll returns to the worker's event
//    loop now and then, so that the page's messages can land, and a read
//    with nothing queued sleeps until a message comes.
#include <emscripten.h>
#include <poll.h>
#include <unistd.h>

extern "C" {

ssize_t __real_read(int fd, void *buf, size_t size);
int __real_poll(struct pollfd *fds, nfds_t count, int timeout);
ssize_t __wrap_read(int fd, void *buf, size_t size);
int __wrap_poll(struct pollfd *fds, nfds_t count, int timeout);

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

ssize_t __wrap_read(int fd, void *buf, size_t size) {
  if (fd != 0) return __real_read(fd, buf, size);
  return web_input_read(static_cast<char *>(buf), static_cast<int>(size));
}

int __wrap_poll(struct pollfd *fds, nfds_t count, int timeout) {
  if (count != 1 || fds[0].fd != 0) return __real_poll(fds, count, timeout);
  fds[0].revents = web_input_waiting() ? POLLIN : 0;
  return fds[0].revents ? 1 : 0;
}

}  // extern "C"
