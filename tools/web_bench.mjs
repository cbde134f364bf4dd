// The engine's benchmark in Chromium: "korvalis bench" run in the page's
// Web Worker by each build of the engine in the web folder (every
// korvalis-web*.js: the threads build with its input in shared memory, the
// Asyncify build with its input by messages, and any other build put there
// to compare), one after the other; prints each build's output.
//
//   node tools/web_bench.mjs WEB_DIR NODE_MODULES [DEPTH]
//
// WEB_DIR is what "cmake --build build-web --target web" made; NODE_MODULES
// holds puppeteer-core (build-web/web-build/npm/node_modules). Compare with
// the native build side by side (see README).
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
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
  const builds = readdirSync(webDir).filter((name) => /^korvalis-web.*\.js$/.test(name) && !name.includes('.worker.'));
  for (const script of builds.sort()) {
    const shared = !script.includes('async');
    const lines = await page.evaluate((engineScript, sharedInput, benchArgs) => new Promise((resolve) => {
      const worker = new Worker('engine-worker.js');
      const out = [];
      worker.onmessage = (e) => {
        if (e.data.line !== undefined) out.push(e.data.line);
        if (e.data.error !== undefined) out.push('error: ' + e.data.error);
        if (/^\d+ nodes \d+ nps$/.test(e.data.line || '') || e.data.error) {
          setTimeout(() => { worker.terminate(); resolve(out); }, 200);
        }
      };
      worker.postMessage({ shared: sharedInput ? new SharedArrayBuffer(1024) : null, arguments: benchArgs,
                           script: engineScript });
    }), script, shared, depth ? ['bench', depth] : ['bench']);
    console.log(`${script} (input ${shared ? 'in shared memory' : 'by messages'}):`);
    for (const line of lines) console.log('  ' + line);
  }
} finally {
  await browser.close();
  server.kill();
  rmSync(profile, { recursive: true, force: true });
}
