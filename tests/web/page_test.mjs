// The browser page in Debian's Chromium, driven by puppeteer-core with the
// mouse as a person plays:
//   load      the page opens with no console error, the board is the 8 x 8
//             squares with White at the bottom, and the engine is ready;
//             a new game as Black, flip, set-up from a FEN, copy FEN and PGN;
//             a strength level and back to full strength, each sent to the
//             engine before its next move;
//   game      a game against the engine at 0.2 s a move, the person's
//             moves made by drag and by click-click, every move checked in
//             chess.js, takebacks on the way, and every result shown checked
//             against the native engine's own verdict for the same moves;
//   analysis  three lines of four and more SAN moves, an isready answered
//             while the engine thinks, stop answered within a second, and
//             a ponder search that goes on until ponderhit; where isolated,
//             more threads than the engine has workers are refused.
// Each runs with the page cross-origin isolated (commands in shared memory)
// and as a plain static host serves it (commands as messages).
//
//   node page_test.mjs CASE WEB_DIR NODE_MODULES SERVE_SCRIPT ARTEFACTS KORVALIS
//
// NODE_MODULES holds puppeteer-core and chess.js (the page's npm folder);
// ARTEFACTS gets the screenshots; KORVALIS is the native engine.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';

const [testCase, webDir, nodeModules, serveScript, artefacts, engineArg] = process.argv.slice(2);
const korvalis = engineArg && path.resolve(engineArg);
if (!korvalis) {
  console.error('usage: node page_test.mjs CASE WEB_DIR NODE_MODULES SERVE_SCRIPT ARTEFACTS KORVALIS');
  process.exit(2);
}
const require = createRequire(path.join(path.resolve(nodeModules), 'index.js'));
const puppeteer = require('puppeteer-core');
const { Chess } = require('chess.js');

const CHROMIUM = '/usr/bin/chromium';
const failures = [];
function check(condition, what) {
  if (!condition) {
    failures.push(what);
    console.error('FAILED: ' + what);
  }
  return condition;
}

// The page's folder on 127.0.0.1, with or without the isolation headers.
function serve(isolated) {
  const args = [serveScript, webDir, '0'];
  if (!isolated) args.push('--plain');
  const server = spawn('python3', args, { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    server.stdout.once('data', (data) => {
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(String(data));
      if (m) resolve({ server, url: `http://127.0.0.1:${m[1]}/` });
      else reject(new Error('the server said: ' + data));
    });
    server.once('exit', (code) => reject(new Error('the server ended with ' + code)));
  });
}

async function openBrowser() {
  const profile = mkdtempSync(path.join(tmpdir(), 'korvalis-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`, '--window-size=1100,760'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args,
                                           defaultViewport: { width: 1100, height: 760 } });
  return { browser, profile };
}

// Opens the page and waits for the engine; every console error, page error
// and failed request is a failure.
async function openPage(browser, url, label) {
  const page = await browser.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error') check(false, `${label}: console error: ${m.text()}`);
  });
  page.on('pageerror', (e) => check(false, `${label}: page error: ${e.message}`));
  page.on('requestfailed', (r) => check(false, `${label}: request failed: ${r.url()}`));
  const opened = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.engine === 'ready', { timeout: 30000 });
  return { page, opened };
}

const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const sans = (page) => page.$$eval('#moves .san', (list) => list.map((e) => e.textContent));
const RESULT = /^(1-0|0-1|1\/2-1\/2) \{.*\}$/;

// The centre of a square on the page, White at the bottom.
async function squareCentre(page, square) {
  const box = await (await page.$('#board')).boundingBox();
  const file = square.charCodeAt(0) - 97;
  const rank = Number(square[1]) - 1;
  return { x: box.x + (file + 0.5) * box.width / 8, y: box.y + (7.5 - rank) * box.height / 8 };
}

async function mouseMove(page, from, to, byDrag) {
  const a = await squareCentre(page, from);
  const b = await squareCentre(page, to);
  if (byDrag) {
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(b.x, b.y, { steps: 6 });
    await page.mouse.up();
  } else {
    await page.mouse.click(a.x, a.y);
    await page.mouse.click(b.x, b.y);
  }
}

// A small seeded generator for the person's ties.
function generator(seed) {
  let x = seed >>> 0 || 1;
  return () => {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    return x / 4294967296;
  };
}

const VALUE = { p: 1, n: 3, b: 3, r: 5, q: 9, k: 0 };

// The native engine over UCI, a shallow search, as the person's adviser:
// the person holds out long enough for a real game.
function adviser() {
  const scratch = mkdtempSync(path.join(tmpdir(), 'korvalis-adviser-'));
  const child = spawn(korvalis, [], { cwd: scratch, stdio: ['pipe', 'pipe', 'ignore'] });
  let buffered = '';
  let waiting = null;
  child.stdout.on('data', (data) => {
    buffered += data;
    const m = /^bestmove (\S+)/m.exec(buffered);
    if (m && waiting) {
      buffered = '';
      const resolve = waiting;
      waiting = null;
      resolve(m[1]);
    }
  });
  child.stdin.write('uci\nsetoption name OwnBook value false\n');
  return {
    best(fen) {
      return new Promise((resolve) => {
        waiting = resolve;
        child.stdin.write(`position fen ${fen}\ngo depth 4\n`);
      });
    },
    close() {
      child.stdin.end('quit\n');
      child.once('exit', () => rmSync(scratch, { recursive: true, force: true }));
    },
  };
}

// The greedy person: the move that keeps most material after the engine's best
// capture in reply (two plies), ties broken at random.
function choose(fen, random) {
  const game = new Chess(fen);
  let best = null;
  let bestScore = -Infinity;
  for (const m of game.moves({ verbose: true })) {
    game.move(m);
    let score = (m.captured ? VALUE[m.captured] : 0) + (m.promotion ? VALUE[m.promotion] - 1 : 0);
    if (game.isCheckmate()) score += 100;
    let worst = 0;
    for (const r of game.moves({ verbose: true })) {
      let loss = r.captured ? VALUE[r.captured] : 0;
      if (r.san.endsWith('#')) loss = 100;
      worst = Math.max(worst, loss);
    }
    game.undo();
    score -= worst;
    score += random() * 0.5;
    if (score > bestScore) {
      bestScore = score;
      best = m;
    }
  }
  return best;
}

// The native engine's verdict for the moves: the result line it prints
// when they are played to it in xboard's force mode.
function nativeVerdict(moves) {
  const input = ['xboard', 'protover 2', 'new', 'force', ...moves, 'quit', ''].join('\n');
  const scratch = mkdtempSync(path.join(tmpdir(), 'korvalis-verdict-'));
  const run = spawnSync(korvalis, [], { input, cwd: scratch, encoding: 'utf8', timeout: 60000 });
  rmSync(scratch, { recursive: true, force: true });
  const lines = run.stdout.split('\n').filter((line) => RESULT.test(line));
  return lines.length ? lines[lines.length - 1] : null;
}

// Waits until the page shows the position after n half-moves with the
// person to move, or a result; returns the move list and the status.
async function waitForTurn(page, halfMoves) {
  await page.waitForFunction((n) => {
    const status = document.getElementById('status').textContent;
    const count = document.querySelectorAll('#moves .san').length;
    return /^(1-0|0-1|1\/2-1\/2) /.test(status) || (count >= n && status === 'White to move');
  }, { timeout: 60000 }, halfMoves);
  return { moves: await sans(page), status: await text(page, '#status') };
}

// The page's move list replayed in chess.js: every move legal, and the
// page's FEN that of the position reached.
async function checkMoves(page, label) {
  const list = await sans(page);
  const game = new Chess();
  for (const san of list) {
    try {
      game.move(san);
    } catch (e) {
      check(false, `${label}: ${san} is not legal after ${game.fen()}`);
      return game;
    }
  }
  check(game.fen() === await text(page, '#fen'), `${label}: #fen is not the position of the moves`);
  return game;
}

async function takeBack(page, label) {
  const before = await sans(page);
  await page.click('#takeback');
  await page.waitForFunction((n) => document.querySelectorAll('#moves .san').length < n &&
                             document.getElementById('status').textContent === 'White to move',
                             { timeout: 10000 }, before.length);
  const after = await sans(page);
  check(after.length === before.length - 2 || (before.length % 2 === 1 && after.length === before.length - 1),
        `${label}: a takeback from ${before.length} half-moves left ${after.length}`);
  check(after.join(' ') === before.slice(0, after.length).join(' '), `${label}: the takeback changed earlier moves`);
  await checkMoves(page, label + ' after the takeback');
}

async function testLoad(browser, url, label, isolated) {
  const { page } = await openPage(browser, url, label);
  check(await text(page, '#status') === 'White to move', `${label}: the status at the start`);
  check(await text(page, '#fen') === new Chess().fen(), `${label}: the FEN at the start`);
  const state = await text(page, '#engine-state');
  check(state.includes(isolated ? 'shared memory' : 'messages'), `${label}: the engine's input: ${state}`);
  // Threads: up to the cores when isolated, otherwise 1, said on the page.
  const threads = await page.$$eval('#threads option', (list) => list.map((o) => Number(o.value)));
  const cores = await page.evaluate(() => navigator.hardwareConcurrency);
  const note = await text(page, '#threads-note');
  if (isolated) {
    check(threads.length === Math.min(cores, 33) && /^Up to \d+ threads/.test(note),
          `${label}: threads ${threads} on ${cores} cores: "${note}"`);
  } else {
    check(threads.join() === '1' && /1 thread/.test(note), `${label}: threads ${threads}: "${note}"`);
  }
  // The board's box is the 8 x 8 squares, White's first rank at the bottom.
  const box = await (await page.$('#board')).boundingBox();
  const squares = await page.$eval('#board cg-board', (e) => e.getBoundingClientRect().toJSON());
  check(Math.abs(box.width - box.height) < 1 && Math.abs(squares.width - box.width) < 1 &&
        Math.abs(squares.height - box.height) < 1, `${label}: the board's box is not its squares`);
  const e1 = await squareCentre(page, 'e1');
  const under = await page.evaluate(({ x, y }) => {
    const piece = [...document.querySelectorAll('#board piece')].find((p) => {
      const r = p.getBoundingClientRect();
      return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    });
    return piece ? piece.className : '';
  }, e1);
  check(under === 'white king', `${label}: on e1 the page shows "${under}"`);
  await testControls(page, label);
  await testStrength(page, label);
  await page.close();
}

// The native engine's range of UCI_Elo, from its uci reply.
function nativeEloRange() {
  const scratch = mkdtempSync(path.join(tmpdir(), 'korvalis-uci-'));
  const run = spawnSync(korvalis, [], { input: 'uci\nquit\n', cwd: scratch, encoding: 'utf8', timeout: 60000 });
  rmSync(scratch, { recursive: true, force: true });
  const m = /^option name UCI_Elo type spin .*\bmin (\d+) max (\d+)/m.exec(run.stdout);
  return m ? { min: Number(m[1]), max: Number(m[2]) } : null;
}

// The engine's reply to one move of the person's from the position on the
// page: the commands the page sent the engine meanwhile, the depths of its
// info lines, and the move, checked legal.
async function engineReply(page, label, from, to) {
  const fen = await text(page, '#fen');
  const before = (await sans(page)).length;
  await page.evaluate(() => { window.korvalisSent.length = 0; window.korvalisDepths.length = 0; });
  await mouseMove(page, from, to, false);
  const { moves } = await waitForTurn(page, before + 2);
  const game = new Chess(fen);
  for (const san of moves.slice(before)) {
    try {
      game.move(san);
    } catch (e) {
      check(false, `${label}: ${san} is not legal after ${game.fen()}`);
    }
  }
  check(moves.length === before + 2 && game.fen() === await text(page, '#fen'),
        `${label}: after ${from}${to} the page shows ${moves.slice(before)}`);
  return page.evaluate(() => ({ sent: window.korvalisSent.slice(), depths: window.korvalisDepths.slice() }));
}

// A level, then full strength again: the options reach the engine before
// the clocked go of its next move, the level's search stays within its
// depth, and the moves are legal. Out of the book, so that it searches.
async function testStrength(page, label) {
  const range = nativeEloRange();
  const levels = await page.$$eval('#strength option', (list) => list.map((o) => o.value));
  check(range && levels[0] === 'full' && levels.length > 1 &&
        levels.slice(1).every((v) => Number(v) >= range.min && Number(v) <= range.max),
        `${label}: the levels offered ${levels} for the range ${JSON.stringify(range)}`);
  const lowest = Math.min(...levels.slice(1).map(Number));
  await page.evaluate(() => {
    const engine = window.korvalis.engine;
    window.korvalisSent = [];
    window.korvalisDepths = [];
    const send = engine.send.bind(engine);
    engine.send = (command) => {
      window.korvalisSent.push(command);
      send(command);
    };
    engine.listeners.push((line) => {
      const m = /^info depth (\d+)/.exec(line);
      if (m) window.korvalisDepths.push(Number(m[1]));
    });
  });
  await page.$eval('#fen-input', (e) => { e.value = '4k3/pp3ppp/2n5/8/8/2N5/PP3PPP/4K3 w - - 0 1'; });
  await page.click('#setup');
  await page.select('#strength', String(lowest));
  const shown = await text(page, '#strength-shown');
  check(shown.includes(`level ${lowest}`), `${label}: at level ${lowest} the page shows "${shown}"`);
  const clocked = /^go (movetime \d+|wtime \d+ btime \d+)/;
  const level = await engineReply(page, `${label} at level ${lowest}`, 'a2', 'a3');
  const go = level.sent.findIndex((c) => c.startsWith('go '));
  const on = level.sent.indexOf('setoption name UCI_LimitStrength value true');
  const elo = level.sent.indexOf(`setoption name UCI_Elo value ${lowest}`);
  check(on >= 0 && elo >= 0 && on < go && elo < go && clocked.test(level.sent[go]),
        `${label}: at level ${lowest} the page sent ${JSON.stringify(level.sent)}`);
  // The lowest level searches 3 plies: a deeper line means it played at full strength.
  check(level.depths.length > 0 && Math.max(...level.depths) <= 3,
        `${label}: at level ${lowest} the engine searched to depths ${level.depths}`);
  await page.select('#strength', 'full');
  check(await text(page, '#strength-shown') === 'Korvalis plays at full strength',
        `${label}: at full strength the page shows "${await text(page, '#strength-shown')}"`);
  const full = await engineReply(page, `${label} at full strength`, 'h2', 'h3');
  const fullGo = full.sent.findIndex((c) => c.startsWith('go '));
  const off = full.sent.indexOf('setoption name UCI_LimitStrength value false');
  check(off >= 0 && off < fullGo && clocked.test(full.sent[fullGo]),
        `${label}: at full strength the page sent ${JSON.stringify(full.sent)}`);
  check(Math.max(...full.depths) > 3, `${label}: at full strength the engine searched to depths ${full.depths}`);
}

// The piece drawn on the square where White's e1 is with White at the bottom.
async function pieceAtE1Corner(page) {
  const e1 = await squareCentre(page, 'e1');
  return page.evaluate(({ x, y }) => {
    const piece = [...document.querySelectorAll('#board piece')].find((p) => {
      const r = p.getBoundingClientRect();
      return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    });
    return piece ? piece.className : '';
  }, e1);
}

// New game as Black, flip, set up from a FEN (a good one and a bad one),
// copy FEN and PGN.
async function testControls(page, label) {
  await page.click('#new-black');
  await page.waitForFunction(() => document.querySelectorAll('#moves .san').length === 1 &&
                             document.getElementById('status').textContent === 'Black to move',
                             { timeout: 30000 });
  await checkMoves(page, `${label} as Black`);
  // As Black the board has Black at the bottom: where e1 was, d8 is now.
  const corner = await pieceAtE1Corner(page);
  check(corner === 'black queen', `${label}: as Black the board shows "${corner}" there`);
  await page.click('#flip');
  const flipped = await pieceAtE1Corner(page);
  check(/^white /.test(flipped), `${label}: after a flip the board shows "${flipped}" there`);

  const fen = '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1';
  await page.$eval('#fen-input', (e, value) => { e.value = value; }, fen);
  await page.click('#setup');
  check(await text(page, '#fen') === fen && await text(page, '#status') === 'White to move' &&
        (await sans(page)).length === 0, `${label}: the position set up`);
  await page.$eval('#fen-input', (e) => { e.value = 'not a position'; });
  await page.click('#setup');
  check(await text(page, '#setup-error') !== '' && await text(page, '#fen') === fen,
        `${label}: a bad FEN changed the position or said nothing`);
  // The mate in one: the result and the PGN that says it.
  await mouseMove(page, 'd1', 'd8', true);
  await page.waitForFunction(() => document.getElementById('status').textContent === '1-0 {White mates}',
                             { timeout: 10000 });
  await page.click('#copy-pgn');
  const pgn = await page.$eval('#fen-input', (e) => e.value);
  check(/\[SetUp "1"\]/.test(pgn) && /\[Result "1-0"\]/.test(pgn) && /1\. Rd8# 1-0\s*$/.test(pgn),
        `${label}: the PGN copied: ${pgn}`);
  await page.click('#copy-fen');
  check(await page.$eval('#fen-input', (e) => e.value) === await text(page, '#fen'), `${label}: the FEN copied`);
}

async function testGame(browser, url, label, isolated) {
  const advice = adviser();
  try {
    await playGame(browser, url, label, advice, isolated ? 'isolated' : 'plain');
  } finally {
    advice.close();
  }
}

async function playGame(browser, url, label, advice, mode) {
  const random = generator(20260104);
  const { page, opened } = await openPage(browser, url + '?movetime=200', label);
  const ready = Date.now() - opened;
  let halfMoves = 0;
  let byDrag = true;
  let verdicts = 0;
  let takebacks = 0;
  let firstReply = null;
  for (let turn = 0; turn < 200; ++turn) {
    const fen = await text(page, '#fen');
    // Mostly the adviser's move, now and then the greedy one, for variety.
    let move = choose(fen, random);
    if (random() < 0.8) {
      const best = await advice.best(fen);
      move = new Chess(fen).move({ from: best.slice(0, 2), to: best.slice(2, 4), promotion: best[4] });
    }
    await mouseMove(page, move.from, move.to, byDrag);
    byDrag = !byDrag;
    if (move.promotion) {
      await page.waitForSelector('#promotion:not([hidden])', { timeout: 5000 });
      await page.click(`#promotion button[data-piece="${move.promotion}"]`);
    }
    const { moves, status } = await waitForTurn(page, halfMoves + 2);
    if (firstReply === null) firstReply = Date.now() - opened;
    if (!check(moves[halfMoves] === move.san, `${label}: the person's ${move.san} became ${moves[halfMoves]}`)) break;
    const game = await checkMoves(page, `${label} at half-move ${moves.length}`);
    halfMoves = moves.length;
    if (turn === 3) {
      mkdirSync(artefacts, { recursive: true });
      await new Promise((resolve) => setTimeout(resolve, 400)); // the move's animation
      await page.screenshot({ path: path.join(artefacts, `web-page-${mode}.png`) });
      await (await page.$('#play-area')).screenshot({ path: path.join(artefacts, `web-board-${mode}.png`) });
    }
    if (RESULT.test(status)) {
      const coordinates = game.history({ verbose: true }).map((m) => m.from + m.to + (m.promotion || ''));
      const expected = nativeVerdict(coordinates);
      if (status === '1/2-1/2 {Draw by repetition}' && expected === null) {
        // Played to it in force mode the engine claims a repetition only
        // when it stands worse; the page ends the game at the third time.
        check(game.isThreefoldRepetition(), `${label}: the page says "${status}" without a repetition`);
      } else {
        check(status === expected, `${label}: the page says "${status}", the engine "${expected}"`);
      }
      check(await text(page, '#result') === status, `${label}: the move list's result`);
      ++verdicts;
      console.log(`${label}: the game ended after ${halfMoves} half-moves: ${status}`);
      if (halfMoves >= 40) break;
    } else if (halfMoves < 20 || turn % 10 !== 9) {
      continue;
    }
    // Back to the person's move (after a result, or now and then).
    await takeBack(page, label);
    ++takebacks;
    halfMoves = (await sans(page)).length;
  }
  check(halfMoves >= 40, `${label}: the game had ${halfMoves} half-moves`);
  check(takebacks > 0, `${label}: no takeback was made`);
  const marks = await page.evaluate(() => performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]));
  console.log(`${label}: engine ready ${ready} ms after the page was opened, its first move at ` +
              `${firstReply} ms (page's marks: ${JSON.stringify(marks)}); ${verdicts} result(s) checked, ` +
              `${takebacks} takeback(s)`);
  await page.close();
}

async function testAnalysis(browser, url, label, isolated) {
  const { page } = await openPage(browser, url, label);
  // Where the page has threads, the analysis runs on two.
  if (isolated) await page.select('#threads', '2');
  await mouseMove(page, 'e2', 'e4', false);
  await waitForTurn(page, 2);
  const fen = await text(page, '#fen');
  await page.click('#analyse');
  // Three lines of at least four SAN moves, each legal from the position.
  const lines = await page.waitForFunction(() => {
    const items = [...document.querySelectorAll('#lines li')].map((e) => e.textContent);
    const long = items.filter((t) => t.split(/\s+/).filter((w) => /^[KQRBNa-hO]/.test(w)).length >= 4);
    return items.length >= 3 && long.length >= 3 ? items : null;
  }, { timeout: 60000 }).then((h) => h.jsonValue());
  for (const line of lines) {
    const m = /^depth (\d+)\s+([+-]?\d+\.\d\d|#-?\d+)\s+(.*)$/.exec(line);
    if (!check(m, `${label}: the line "${line}"`)) continue;
    const game = new Chess(fen);
    for (const word of m[3].split(/\s+/).filter((w) => !/^\d+\.+$/.test(w))) {
      try {
        game.move(word);
      } catch (e) {
        check(false, `${label}: ${word} in "${line}" is not legal`);
        break;
      }
    }
  }
  // While it thinks the engine still answers isready.
  const readyMs = await page.evaluate(() => new Promise((resolve) => {
    const sent = performance.now();
    window.korvalis.engine.waitFor((l) => l === 'readyok').then(() => resolve(performance.now() - sent));
    window.korvalis.engine.send('isready');
  }));
  check(readyMs < 1000, `${label}: isready while analysing took ${readyMs} ms`);
  check(await text(page, '#analyse') === 'Stop analysis', `${label}: the analysis had stopped by itself`);
  const stopMs = await page.evaluate(() => new Promise((resolve) => {
    const sent = performance.now();
    window.korvalis.engine.waitFor((l) => l.startsWith('bestmove')).then(() => resolve(performance.now() - sent));
    document.getElementById('analyse').click();
  }));
  check(stopMs < 1000, `${label}: stop took ${stopMs} ms`);
  await page.waitForFunction(() => document.getElementById('analyse').textContent === 'Start analysis',
                             { timeout: 5000 });
  // Pondering: no move before ponderhit, then one on the clock.
  const ponder = await page.evaluate(() => new Promise((resolve) => {
    const engine = window.korvalis.engine;
    let hit = null;
    engine.waitFor((l) => l.startsWith('bestmove')).then((line) => resolve({
      early: hit === null, afterHit: performance.now() - hit, line }));
    engine.send('position startpos moves e2e4 e7e5');
    engine.send('go ponder wtime 3000 btime 3000');
    setTimeout(() => {
      hit = performance.now();
      engine.send('ponderhit');
    }, 1500);
  }));
  check(!ponder.early, `${label}: "${ponder.line}" came before ponderhit`);
  check(/^bestmove [a-h][1-8][a-h][1-8]/.test(ponder.line) && ponder.afterHit < 3000,
        `${label}: after ponderhit "${ponder.line}" in ${ponder.afterHit} ms`);
  if (isolated) {
    // More threads than the workers started with the engine: refused, and
    // the engine goes on.
    const answer = await page.evaluate(() => new Promise((resolve) => {
      const engine = window.korvalis.engine;
      const said = [];
      const listen = (l) => said.push(l);
      engine.listeners.push(listen);
      engine.waitFor((l) => l === 'readyok').then(() => resolve(said));
      engine.send('setoption name Threads value 200');
      engine.send('isready');
      setTimeout(() => resolve(said.concat('(no readyok)')), 20000);
    }));
    check(answer.some((l) => /^info string Threads: the system gave \d+ of the 200 threads/.test(l)) &&
          answer.includes('readyok'), `${label}: Threads 200 was answered with ${JSON.stringify(answer)}`);
  }
  console.log(`${label}: ${lines.length} lines, isready answered in ${readyMs.toFixed(0)} ms, ` +
              `stop in ${stopMs.toFixed(0)} ms, the move ${ponder.afterHit.toFixed(0)} ms after ponderhit`);
  await page.close();
}

const CASES = { load: testLoad, game: testGame, analysis: testAnalysis };
const run = CASES[testCase];
if (!run) {
  console.error('unknown case ' + testCase);
  process.exit(2);
}
const { browser, profile } = await openBrowser();
try {
  for (const isolated of [true, false]) {
    const { server, url } = await serve(isolated);
    const label = `${testCase} (${isolated ? 'isolated' : 'plain host'})`;
    try {
      await run(browser, url, label, isolated);
    } catch (e) {
      check(false, `${label}: ${e.message}`);
    } finally {
      server.kill();
    }
  }
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
if (failures.length) {
  console.error(`${failures.length} failure(s)`);
  process.exit(1);
}
console.log(`${testCase}: passed`);
