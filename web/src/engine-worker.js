// The engine's Web Worker: runs korvalis in UCI, its standard input fed by
// the page's messages and each line of its standard output sent back as a
// message. The first message says how input comes:
//   {shared: SharedArrayBuffer}  the page writes commands into the shared
//                                ring (see engine.js); the engine (built
//                                with threads) reads it straight from the
//                                search, with no yield;
//   {shared: null}               commands come as messages {command}; the
//                                engine built with Asyncify yields to this
//                                worker's event loop to receive them.
// It may also give the engine's command line ({arguments: ['bench']}) and
// another build of the engine to load ({script}, for benchmarks).
'use strict';

// How often (ms) the Asyncify engine's input check lets messages in.
const YIELD_INTERVAL_MS = 20;

function sharedInput(buffer) {
  // Header of two counters (bytes written, bytes read), then the ring.
  const header = new Int32Array(buffer, 0, 2);
  const ring = new Uint8Array(buffer, 8);
  return {
    waiting: () => Atomics.load(header, 0) !== Atomics.load(header, 1),
    take(size) {
      let written = Atomics.load(header, 0);
      const read = Atomics.load(header, 1);
      while (written === read) {
        Atomics.wait(header, 0, written);
        written = Atomics.load(header, 0);
      }
      const count = Math.min(size, (written - read) >>> 0);
      const bytes = new Uint8Array(count);
      for (let i = 0; i < count; ++i) bytes[i] = ring[(read + i) % ring.length];
      Atomics.store(header, 1, (read + count) | 0);
      return bytes;
    },
  };
}

function messageInput() {
  let queued = new Uint8Array(0);
  let waiter = null;
  let lastYield = performance.now();
  const channel = new MessageChannel();
  let afterYield = null;
  channel.port1.onmessage = () => {
    lastYield = performance.now();
    const next = afterYield;
    afterYield = null;
    next();
  };
  const input = {
    waiting: () => queued.length > 0,
    take(size) {
      const bytes = queued.slice(0, size);
      queued = queued.slice(bytes.length);
      return bytes;
    },
    whenWaiting(callback) {
      if (queued.length > 0) callback();
      else waiter = callback;
    },
    dueForYield: () => performance.now() - lastYield >= YIELD_INTERVAL_MS,
    // A message to this worker's own port comes after those already sent by
    // the page, so they land first.
    yieldThen(callback) {
      afterYield = callback;
      channel.port2.postMessage(0);
    },
    add(text) {
      const bytes = new TextEncoder().encode(text);
      const joined = new Uint8Array(queued.length + bytes.length);
      joined.set(queued);
      joined.set(bytes, queued.length);
      queued = joined;
      if (waiter) {
        const next = waiter;
        waiter = null;
        next();
      }
    },
  };
  return input;
}

let input = null;

self.onmessage = (event) => {
  const message = event.data;
  if (input) {
    input.add(message.command + '\n');
    return;
  }
  const shared = message.shared;
  input = shared ? sharedInput(shared) : messageInput();
  const script = message.script || (shared ? 'korvalis-web-threads.js' : 'korvalis-web-async.js');
  importScripts(script);
  const send = (line) => self.postMessage({ line });
  self.Korvalis({
    korvalisInput: input,
    arguments: message.arguments || [],
    print: send,
    printErr: (line) => self.postMessage({ error: line }),
    locateFile: (name) => name,
    // The helper threads' workers load the engine from here.
    mainScriptUrlOrBlob: script,
    onAbort: (what) => self.postMessage({ error: 'engine stopped: ' + what }),
  });
  // The threads build starts a worker for each core, up to 32, for the
  // main thread's helpers.
  const threads = shared ? Math.min(navigator.hardwareConcurrency || 1, 32) + 1 : 1;
  self.postMessage({ started: shared ? 'shared memory' : 'messages', threads });
};
