// The engine's benchmark in Chromium: "korvalis bench" run in the page's
// Web Worker, both builds (shared-memory input, and Asyncify), one after the
// other; prints each build's output.
//
//   node tools/web_bench.mjs WEB_DIR NODE_MODULES [DEPTH]
//
// WEB_DIR is what "cmake --build build-web --target web" made; NODE_MODULES
// holds puppeteer-core (build-web/web-build/npm/node_modules). Compare with
// the native build side by side (see README).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const [webDir, nodeModules, depth] = process.argv.slice(2);
if (!nodeModules) {
  console.error('usage: node tools/web_bench.mjs WEB_DIR NODE_MODULES [DEPTH]');
  process.exit(2);
}
const require = createRequire(path.join(path.resolve(nodeModules), 'index.js'));
const puppeteer = require('puppeteer-core');
const serveScript = path.join(path.dirname(fileURLToPath(import.meta.url)), 'serve-web.py');

const server = spawn('python3', [serveScript, webDir, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const url = await new Promise((resolve) => server.stdout.once('data', (d) => resolve(/http:\S+/.exec(String(d))[0])));
const profile = mkdtempSync(path.join(tmpdir(), 'korvalis-chromium-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
try {
  const page = await browser.newPage();
  await page.goto(url);
  for (const shared of [true, false]) {
    const lines = await page.evaluate((sharedInput, benchArgs) => new Promise((resolve) => {
      const worker = new Worker('engine-worker.js');
      const out = [];
      worker.onmessage = (e) => {
        if (e.data.line !== undefined) out.push(e.data.line);
        if (e.data.error !== undefined) out.push('error: ' + e.data.error);
        if (/^\d+ nodes \d+ nps$/.test(e.data.line || "") || e.data.error) {
          setTimeout(() => { worker.terminate(); resolve(out); }, 200);
        }
      };
      worker.postMessage({ shared: sharedInput ? new SharedArrayBuffer(1024) : null, arguments: benchArgs });
    }), shared, depth ? ['bench', depth] : ['bench']);
    console.log(`${shared ? 'korvalis-web (shared-memory input)' : 'korvalis-web-async (Asyncify)'}:`);
    for (const line of lines) console.log('  ' + line);
  }
} finally {
  await browser.close();
  server.kill();
  rmSync(profile, { recursive: true, force: true });
}
