// A game against the engine in which the user takes moves back, sent as
// xboard 4.9 sends it and checked move by move with chess.js:
//  - "Retract move" with the user on move: "remove" (two half-moves);
//  - "Back" one move and the engine set to play on: "force", "undo", then
//    the colour switch of colors=1 ("white", time, otim, "black", "go");
//  - "Back" two moves, another move of the user's in force mode, then the
//    engine set to play on as above.
// Every engine move must be legal in chess.js's game (which takes the same
// moves back), every user move must be accepted (no "Illegal move" or
// "Error" line), and a result the engine announces must be what chess.js
// sees on the board. The user's moves come from a greedy player with a
// seeded generator for its ties.
//
//   node tests/gui/takeback_session.mjs KORVALIS CHESS_JS_DIR [SEED]
//
// CHESS_JS_DIR: a folder with chess.js 1.4.0 in its node_modules/, as
// "npm install --prefix CHESS_JS_DIR chess.js@1.4.0" leaves it
// (tests/gui/xboard_match.sh makes one in a scratch folder). Exit status 0
// when the session passed.
import { spawn } from 'node:child_process';
import { mkdtempSync, copyFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [enginePath, chessJsDir, seedText] = process.argv.slice(2);
if (!enginePath || !chessJsDir) {
  console.error('usage: node takeback_session.mjs KORVALIS CHESS_JS_DIR [SEED]');
  process.exit(2);
}
const chessModule = path.join(chessJsDir, 'node_modules/chess.js/dist/esm/chess.js');
if (!existsSync(chessModule)) {
  console.error(`no chess.js at ${chessModule} (npm install --prefix ${chessJsDir} chess.js@1.4.0)`);
  process.exit(2);
}
const { Chess } = await import(pathToFileURL(chessModule).href);

const WAIT_MS = 60000;
const MAX_PLIES = 160;

// A small seeded generator (mulberry32), so a failing session can be rerun.
let seed = Number(seedText ?? 1) >>> 0;
function random() {
  seed = (seed + 0x6d2b79f5) >>> 0;
  let t = seed;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}

// The engine, in a scratch directory with the opening book.
const work = mkdtempSync(path.join(tmpdir(), 'korvalis-takeback-'));
const repoBook = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../openings.bok');
if (existsSync(repoBook)) copyFileSync(repoBook, path.join(work, 'openings.bok'));
const engine = spawn(path.resolve(enginePath), [], { cwd: work, stdio: ['pipe', 'pipe', 'ignore'] });
let exited = null;
const exitPromise = new Promise((resolve) => engine.on('exit', (code) => { exited = code; resolve(code); }));

const lines = [];
let waiting = null;
let buffered = '';
engine.stdout.on('data', (chunk) => {
  buffered += chunk.toString();
  let end;
  while ((end = buffered.indexOf('\n')) >= 0) {
    lines.push(buffered.slice(0, end).replace(/\r$/, ''));
    buffered = buffered.slice(end + 1);
  }
  if (waiting) waiting();
});

const game = new Chess();
let failed = false;
function fail(message) {
  console.log(`FAIL: ${message}`);
  console.log(game.pgn());
  failed = true;
  engine.kill();
  rmSync(work, { recursive: true, force: true });
  process.exit(1);
}

function send(text) {
  engine.stdin.write(text + '\n');
}

// Checks one line of the engine's that is not awaited: refusals are faults
// (but for "hard" and "easy", which the engine does not know and xboard
// sends anyway), announced results must be on the board.
function check(line) {
  if (/^(Illegal move|Error)/.test(line) && !/^Error \(unknown command\): (hard|easy)$/.test(line))
    fail(`the engine refused: ${line}`);
  const result = line.match(/^(1-0|0-1|1\/2-1\/2) \{/);
  if (!result) return;
  const sound =
    (result[1] === '1-0' && game.isCheckmate() && game.turn() === 'b') ||
    (result[1] === '0-1' && game.isCheckmate() && game.turn() === 'w') ||
    (result[1] === '1/2-1/2' &&
      (game.isStalemate() || game.isInsufficientMaterial() || game.isThreefoldRepetition() ||
        game.isDrawByFiftyMoves()));
  if (!sound) fail(`false claim "${line}" in ${game.fen()}`);
  claimed = line;
}
let claimed = null;

// The next engine line matching the pattern; the lines before it are checked.
async function waitFor(pattern) {
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    while (lines.length > 0) {
      const line = lines.shift();
      if (pattern.test(line)) return line;
      check(line);
    }
    if (exited !== null) fail(`the engine ended (status ${exited}) while ${pattern} was awaited`);
    const left = deadline - Date.now();
    if (left <= 0) fail(`nothing matching ${pattern} within ${WAIT_MS} ms`);
    await new Promise((resolve) => {
      waiting = resolve;
      setTimeout(resolve, Math.min(left, 1000));
    });
    waiting = null;
  }
}

let pings = 0;
async function sync() {
  pings++;
  send(`ping ${pings}`);
  await waitFor(new RegExp(`^pong ${pings}$`));
}

let clock = 6000;
function sendClocks() {
  clock = Math.max(clock - 7, 1000);
  send(`time ${clock}`);
  send(`otim ${clock}`);
}

function coordinate(move) {
  return move.from + move.to + (move.promotion ?? '');
}

// The engine's move: legal in chess.js's game, and made there.
async function engineMove() {
  const line = await waitFor(/^move /);
  const text = line.slice(5).trim();
  let made = null;
  try {
    made = game.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] });
  } catch {
    made = null;
  }
  if (!made) fail(`illegal engine move ${text} in ${game.fen()}`);
  engineMoves++;
  return text;
}
let engineMoves = 0;

// The user's move, avoiding the one given when there is a choice: a
// greedy player that takes what it can, keeps its pieces off attacked
// squares and never allows a mate in one, so that the game lasts.
const VALUE = { p: 1, n: 3, b: 3, r: 5, q: 9, k: 0 };
function userMove(avoid) {
  let choices = game.moves({ verbose: true });
  if (avoid && choices.length > 1) choices = choices.filter((m) => coordinate(m) !== avoid);
  let best = null;
  let bestScore = -Infinity;
  for (const m of choices) {
    game.move(m);
    const them = game.turn();
    let score = (m.captured ? VALUE[m.captured] : 0) + random();
    if (game.isAttacked(m.to, them)) score -= VALUE[m.piece];
    if (game.isCheckmate()) score += 100;
    else if (game.moves({ verbose: true }).some((r) => { game.move(r); const mate = game.isCheckmate(); game.undo(); return mate; }))
      score -= 100;
    game.undo();
    if (score > bestScore) {
      bestScore = score;
      best = m;
    }
  }
  game.move(best);
  return coordinate(best);
}

// The engine takes Black and is to move: colors=1 sends the other colour,
// the clocks, its own colour and "go".
async function engineTakesBlackAndMoves() {
  send('white');
  sendClocks();
  send('black');
  send('go');
  await engineMove();
}

send('xboard');
send('protover 2');
await waitFor(/^feature /);
for (const f of ['ping', 'setboard', 'variants', 'analyze', 'myname', 'colors', 'done']) send(`accepted ${f}`);
for (const text of ['new', 'random', 'level 40 1 0', 'sd 4', 'post', 'hard', 'easy']) send(text);
await sync();

// The user plays White, the engine Black.
let takebacks = 0;
let lastUser = null;
while (!game.isGameOver() && game.history().length < MAX_PLIES) {
  sendClocks();
  lastUser = userMove(null);
  send(lastUser);
  if (game.isGameOver()) break;
  await engineMove();
  if (game.isGameOver()) break;

  if (engineMoves === 3 || engineMoves === 12) {
    // Retract move: the engine's reply and the user's move go back; the
    // user plays another move and the engine answers it.
    send('remove');
    game.undo();
    game.undo();
    takebacks++;
    await sync();
    sendClocks();
    send(userMove(lastUser));
    if (game.isGameOver()) break;
    await engineMove();
  } else if (engineMoves === 6) {
    // Back one move: the engine's reply goes back and it moves again.
    send('force');
    send('undo');
    game.undo();
    takebacks++;
    await sync();
    await engineTakesBlackAndMoves();
  } else if (engineMoves === 9) {
    // Back two moves, another user move in force mode, then the engine.
    send('force');
    send('undo');
    send('undo');
    game.undo();
    game.undo();
    takebacks++;
    await sync();
    send(userMove(lastUser));
    if (game.isGameOver()) break;
    await engineTakesBlackAndMoves();
  }
}

// The end of the game as a GUI ends it.
await sync();
let result = '1/2-1/2 {Adjudicated}';
if (game.isCheckmate()) result = game.turn() === 'w' ? '0-1 {Black mates}' : '1-0 {White mates}';
else if (game.isGameOver()) result = '1/2-1/2 {Draw}';
send(`result ${result}`);
send('force');
await sync();
send('quit');
const status = await Promise.race([exitPromise, new Promise((r) => setTimeout(() => r('timeout'), WAIT_MS))]);
rmSync(work, { recursive: true, force: true });
if (status !== 0) fail(`the engine ended with ${status} after quit`);
if (takebacks < 4) fail(`the game ended after ${takebacks} of the 4 takebacks`);
console.log(game.pgn());
console.log(`${game.history().length} half-moves, ${engineMoves} engine moves, ${takebacks} takebacks, result ${result}` +
  (claimed ? `, engine announced "${claimed}"` : ''));
if (!failed) console.log('PASS: takeback session');
