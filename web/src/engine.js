// The page's side of the engine: the Web Worker that runs korvalis, the
// commands sent to it and its lines back. Commands go through a ring in
// shared memory when the page is cross-origin isolated (the engine reads
// them from inside its search), otherwise as messages to the worker, whose
// engine (built with Asyncify) yields to receive them.

const RING_BYTES = 1 << 16;

export class Engine {
  constructor() {
    this.listeners = [];
    this.searches = [];
    this.shared = typeof SharedArrayBuffer !== 'undefined' && self.crossOriginIsolated === true;
    this.worker = new Worker('engine-worker.js');
    this.worker.onmessage = (event) => this.received(event.data);
    this.worker.onerror = (event) => this.failed(event.message || 'the engine did not start');
    if (this.shared) {
      this.buffer = new SharedArrayBuffer(8 + RING_BYTES);
      this.header = new Int32Array(this.buffer, 0, 2);
      this.ring = new Uint8Array(this.buffer, 8);
      this.worker.postMessage({ shared: this.buffer });
    } else {
      this.worker.postMessage({ shared: null });
    }
    this.encoder = new TextEncoder();
    this.onError = () => {};
    this.threadsAtMost = 1;
  }

  failed(text) {
    this.onError(text);
  }

  received(data) {
    if (data.error !== undefined) {
      this.failed(data.error);
      return;
    }
    if (data.started !== undefined) this.threadsAtMost = data.threads;
    if (data.line === undefined) return;
    const line = data.line;
    for (const listener of this.listeners.slice()) listener(line);
    const words = line.split(/\s+/);
    const search = this.searches[0];
    if (!search) return;
    if (words[0] === 'info' && !search.dropped && search.onInfo) {
      search.onInfo(line);
    } else if (words[0] === 'bestmove') {
      this.searches.shift();
      if (!search.dropped && search.onBest) search.onBest(words[1], line);
    }
  }

  send(command) {
    if (!this.shared) {
      this.worker.postMessage({ command });
      return;
    }
    const bytes = this.encoder.encode(command + '\n');
    const written = Atomics.load(this.header, 0);
    const read = Atomics.load(this.header, 1);
    if (((written - read) >>> 0) + bytes.length > RING_BYTES) {
      this.failed('the engine is not reading its input');
      return;
    }
    for (let i = 0; i < bytes.length; ++i) this.ring[(written + i) % RING_BYTES] = bytes[i];
    Atomics.store(this.header, 0, (written + bytes.length) | 0);
    Atomics.notify(this.header, 0);
  }

  // Resolves with the first line that passes test.
  waitFor(test) {
    return new Promise((resolve) => {
      const listener = (line) => {
        if (!test(line)) return;
        this.listeners.splice(this.listeners.indexOf(listener), 1);
        resolve(line);
      };
      this.listeners.push(listener);
    });
  }

  async start() {
    const identity = [];
    const collect = (line) => identity.push(line);
    this.listeners.push(collect);
    this.send('uci');
    await this.waitFor((line) => line === 'uciok');
    this.listeners.splice(this.listeners.indexOf(collect), 1);
    this.send('isready');
    await this.waitFor((line) => line === 'readyok');
    const name = identity.find((line) => line.startsWith('id name '));
    const threads = identity.find((line) => line.startsWith('option name Threads '));
    const max = threads && /max (\d+)/.exec(threads);
    const maxThreads = Math.min(this.threadsAtMost, max ? Number(max[1]) : 1);
    // The strength levels: the range of UCI_Elo, where the engine has them.
    const limit = identity.find((line) => /^option name UCI_LimitStrength type check\b/.test(line));
    const elo = identity.find((line) => line.startsWith('option name UCI_Elo type spin '));
    const range = elo && /\bmin (\d+) max (\d+)/.exec(elo);
    const strength = limit && range ? { min: Number(range[1]), max: Number(range[2]) } : null;
    return { name: name ? name.slice(8) : 'Korvalis', maxThreads, strength };
  }

  // Starts a search: the commands (ending in a "go"), with handlers for its
  // info lines and its bestmove. A search still running is stopped first and
  // its lines are dropped.
  search(commands, onInfo, onBest) {
    this.stopAll(true);
    const search = { onInfo, onBest, dropped: false };
    this.searches.push(search);
    for (const command of commands) this.send(command);
    return search;
  }

  // Stops the running search: with drop, its bestmove is ignored.
  stopAll(drop) {
    if (this.searches.length === 0) return;
    if (drop) for (const search of this.searches) search.dropped = true;
    this.send('stop');
  }

  get searching() {
    return this.searches.some((search) => !search.dropped);
  }
}
