// Korvalis in a browser: a game against the engine on a chessground board,
// with chess.js keeping the moves (legal moves, SAN, FEN, PGN), and the
// engine's analysis of the position on the board.
import { Chessground } from 'chessground';
import { Chess } from 'chess.js';
import { Engine } from './engine.js';
import { verdict, pvToSan, parseInfo, formatScore } from './game.js';

const $ = (id) => document.getElementById(id);

const page = {
  game: new Chess(),
  startFen: null, // null: the usual start position
  human: 'white',
  analysing: false,
  result: null,
  control: { kind: 'move', ms: 1000 },
  clock: null,
  thinking: null,
  lines: [],
  firstEngineMove: true,
  strength: 'full', // 'full' or the UCI_Elo of a level, for the engine's moves
  engineStrength: 'full', // what the engine was last told
};

// The engine's measured strength levels (UCI_Elo), offered where its range
// takes them.
const LEVELS = [700, 920, 1120, 1290, 1410, 1550, 1680];

const engine = new Engine();
engine.onError = (text) => {
  $('engine-state').textContent = 'engine error: ' + text;
  console.error('Korvalis: ' + text);
};

const board = Chessground($('board'), {
  orientation: 'white',
  movable: { free: false, color: undefined, showDests: true, events: { after: userMoved } },
  draggable: { enabled: true, showGhost: true },
  highlight: { lastMove: true, check: true },
  animation: { enabled: true, duration: 120 },
  premovable: { enabled: false },
});

function colourToMove() {
  return page.game.turn() === 'w' ? 'white' : 'black';
}

function legalDests() {
  const dests = new Map();
  for (const m of page.game.moves({ verbose: true })) {
    if (!dests.has(m.from)) dests.set(m.from, []);
    dests.get(m.from).push(m.to);
  }
  return dests;
}

function personMoves() {
  if (page.result) return false;
  if (page.analysing) return true;
  return colourToMove() === page.human && !page.thinking;
}

function refresh() {
  const game = page.game;
  const history = game.history({ verbose: true });
  const last = history[history.length - 1];
  board.set({
    fen: game.fen(),
    turnColor: colourToMove(),
    check: game.inCheck() ? colourToMove() : false,
    lastMove: last ? [last.from, last.to] : undefined,
    movable: { color: personMoves() ? (page.analysing ? 'both' : page.human) : undefined, dests: legalDests() },
  });
  $('fen').textContent = game.fen();
  $('status').textContent = page.result || (colourToMove() === 'white' ? 'White to move' : 'Black to move');
  const list = $('moves');
  list.replaceChildren();
  for (let i = 0; i < history.length; i += 2) {
    const item = document.createElement('li');
    for (const m of history.slice(i, i + 2)) {
      const san = document.createElement('span');
      san.className = 'san';
      san.textContent = m.san;
      item.append(san, ' ');
    }
    list.appendChild(item);
  }
  $('result').textContent = page.result || '';
  $('analyse').textContent = page.analysing ? 'Stop analysis' : 'Start analysis';
  showClocks();
}

function positionCommand() {
  const moves = page.game.history({ verbose: true }).map((m) => m.from + m.to + (m.promotion || ''));
  const start = page.startFen ? 'position fen ' + page.startFen : 'position startpos';
  return moves.length ? start + ' moves ' + moves.join(' ') : start;
}

// After every move and every new position: the result, the board, and then
// the engine's move or analysis.
function positionChanged() {
  page.result = verdict(page.game);
  if (!page.result && page.clock) page.clock.since = performance.now();
  refresh();
  if (page.result) {
    engine.stopAll(true);
    page.thinking = null;
    page.analysing = false;
    refresh();
    return;
  }
  if (page.analysing) startAnalysis();
  else if (colourToMove() !== page.human) engineMoves();
}

function goCommand() {
  if (page.control.kind === 'move') return 'go movetime ' + page.control.ms;
  const c = page.clock;
  return `go wtime ${Math.max(1, Math.round(c.white))} btime ${Math.max(1, Math.round(c.black))} ` +
         `winc ${page.control.inc} binc ${page.control.inc}`;
}

// The setoption lines that put the engine at a strength ('full' or a level's
// Elo), none when it is there already.
function strengthCommands(strength) {
  if (strength === page.engineStrength) return [];
  page.engineStrength = strength;
  if (strength === 'full') return ['setoption name UCI_LimitStrength value false'];
  return ['setoption name UCI_Elo value ' + strength, 'setoption name UCI_LimitStrength value true'];
}

// The engine's move: at the chosen strength, on a clock (movetime or both
// clocks), so that a level takes the time it would take in a game.
function engineMoves() {
  const commands = [...strengthCommands(page.strength), 'setoption name MultiPV value 1', positionCommand(),
                    goCommand()];
  page.thinking = engine.search(commands, null, (best) => {
    page.thinking = null;
    $('engine-state').textContent = 'Korvalis is ready';
    if (!best || best === '(none)') return;
    chargeClock();
    page.game.move({ from: best.slice(0, 2), to: best.slice(2, 4), promotion: best[4] });
    if (page.firstEngineMove) {
      page.firstEngineMove = false;
      performance.mark('korvalis-first-engine-move');
    }
    positionChanged();
  });
  $('engine-state').textContent = 'Korvalis is thinking…';
  refresh();
}

function startAnalysis() {
  page.lines = [];
  showLines();
  const fen = page.game.fen();
  // Analysis is always at full strength: a level would cut its lines short.
  const commands = [...strengthCommands('full'), 'setoption name MultiPV value ' + $('multipv').value,
                    positionCommand(), 'go infinite'];
  page.thinking = engine.search(commands, (line) => {
    const info = parseInfo(line);
    if (!info || !info.pv.length) return;
    page.lines[info.multipv - 1] = {
      depth: info.depth,
      score: formatScore(info, fen),
      san: pvToSan(fen, info.pv),
    };
    showLines();
  }, () => {
    page.thinking = null;
    $('engine-state').textContent = 'Korvalis is ready';
    refresh();
  });
  $('engine-state').textContent = 'Korvalis is analysing…';
}

function showLines() {
  const list = $('lines');
  list.replaceChildren();
  for (const line of page.lines) {
    if (!line) continue;
    const item = document.createElement('li');
    item.textContent = `depth ${line.depth}  ${line.score}  ${line.san.join(' ')}`;
    list.appendChild(item);
  }
}

function userMoved(from, to) {
  const piece = page.game.get(from);
  const promotes = piece && piece.type === 'p' && (to[1] === '8' || to[1] === '1');
  if (promotes) {
    choosePromotion().then((kind) => playUserMove(from, to, kind));
  } else {
    playUserMove(from, to);
  }
}

function playUserMove(from, to, promotion) {
  try {
    chargeClock();
    page.game.move({ from, to, promotion });
  } catch (e) {
    // Not a legal move after all (the promotion was cancelled): back as it was.
  }
  positionChanged();
}

function choosePromotion() {
  const box = $('promotion');
  box.hidden = false;
  return new Promise((resolve) => {
    for (const button of box.querySelectorAll('button')) {
      button.onclick = () => {
        box.hidden = true;
        resolve(button.dataset.piece);
      };
    }
  });
}

// The clock of a game with a time control: the mover's time goes down from
// the start of its move and the increment comes after it.
function chargeClock() {
  const c = page.clock;
  if (!c || page.analysing) return;
  const side = colourToMove();
  c[side] -= performance.now() - c.since;
  c[side] += page.control.inc;
  c.since = performance.now();
}

function clockText(ms) {
  const s = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

function showClocks() {
  const c = page.clock;
  $('clocks').hidden = !c;
  if (!c) return;
  const running = page.result || page.analysing ? null : colourToMove();
  for (const side of ['white', 'black']) {
    const left = c[side] - (side === running ? performance.now() - c.since : 0);
    const element = $('clock-' + side);
    element.textContent = `${side === 'white' ? 'White' : 'Black'} ${clockText(left)}`;
    element.classList.toggle('running', side === running);
    if (side === running && left <= 0 && !page.result) {
      page.result = side === 'white' ? '0-1 {White ran out of time}' : '1-0 {Black ran out of time}';
      engine.stopAll(true);
      page.thinking = null;
      refresh();
    }
  }
}
setInterval(showClocks, 200);

function readControl() {
  const [kind, a, b] = $('time-control').value.split(':');
  page.control = kind === 'move' ? { kind, ms: Number(a) } : { kind, base: Number(a), inc: Number(b) };
  $('time-shown').textContent = kind === 'move'
    ? `Korvalis takes ${Number(a) / 1000} s a move`
    : `Clock: ${Number(a) / 60000} min + ${Number(b) / 1000} s a move`;
}

function readStrength() {
  const value = $('strength').value;
  page.strength = value === 'full' ? 'full' : Number(value);
  $('strength-shown').textContent = page.strength === 'full'
    ? 'Korvalis plays at full strength'
    : `Korvalis plays at level ${page.strength} (about ${page.strength} Elo)`;
}

// The levels within the engine's range of UCI_Elo; none (and the control
// off) for an engine without them.
function offerLevels(range) {
  const select = $('strength');
  if (!range) {
    $('strength-shown').textContent = 'This engine has no strength levels.';
    return;
  }
  for (const elo of LEVELS) {
    if (elo >= range.min && elo <= range.max) select.add(new Option(`level ${elo}`, String(elo)));
  }
  select.disabled = false;
}

function newGame(human, fen) {
  engine.stopAll(true);
  page.thinking = null;
  page.analysing = false;
  page.game = new Chess(fen || undefined);
  page.startFen = fen || null;
  page.human = human;
  readControl();
  page.clock = page.control.kind === 'clock'
    ? { white: page.control.base, black: page.control.base, since: performance.now() }
    : null;
  board.set({ orientation: human });
  engine.send('ucinewgame');
  positionChanged();
}

function takeBack() {
  engine.stopAll(true);
  page.thinking = null;
  const game = page.game;
  if (game.history().length === 0) return;
  game.undo();
  if (!page.analysing && colourToMove() !== page.human && game.history().length > 0) game.undo();
  page.result = null;
  if (!page.analysing && colourToMove() !== page.human) page.human = colourToMove();
  positionChanged();
}

function toggleAnalysis() {
  if (page.analysing) {
    // Stop: the lines stay; the person plays on from here with the side to move.
    page.analysing = false;
    page.human = colourToMove();
    board.set({ orientation: page.human });
    engine.stopAll(false);
    refresh();
    return;
  }
  if (page.result) return;
  page.analysing = true;
  engine.stopAll(true);
  page.thinking = null;
  positionChanged();
}

function copyText(text) {
  if (navigator.clipboard && window.isSecureContext) {
    navigator.clipboard.writeText(text).catch(() => {});
  }
  $('fen-input').value = text;
}

function pgnText() {
  const game = page.game;
  game.header('Event', 'Game in the browser', 'White', page.human === 'white' ? 'Person' : 'Korvalis',
              'Black', page.human === 'black' ? 'Person' : 'Korvalis');
  const result = page.result && /^(1-0|0-1|1\/2-1\/2)/.exec(page.result);
  if (result) game.header('Result', result[1]);
  return game.pgn();
}

function setUp() {
  const fen = $('fen-input').value.trim();
  try {
    const test = new Chess(fen);
    $('setup-error').textContent = '';
    newGame(test.turn() === 'w' ? 'white' : 'black', fen);
  } catch (e) {
    $('setup-error').textContent = 'Not a position: ' + e.message;
  }
}

function threadsNote(maxThreads) {
  const note = $('threads-note');
  const select = $('threads');
  if (!self.crossOriginIsolated) {
    note.textContent = 'The page is not cross-origin isolated: the engine searches on 1 thread.';
  } else if (maxThreads <= 1) {
    note.textContent = 'This build of the engine searches on 1 thread.';
  } else {
    const cores = Math.min(maxThreads, navigator.hardwareConcurrency || 1);
    for (let n = 2; n <= cores; ++n) select.add(new Option(String(n), String(n)));
    note.textContent = `Up to ${cores} threads.`;
    select.onchange = () => engine.send('setoption name Threads value ' + select.value);
  }
}

$('new-white').onclick = () => newGame('white');
$('new-black').onclick = () => newGame('black');
$('takeback').onclick = takeBack;
$('flip').onclick = () => board.toggleOrientation();
$('copy-fen').onclick = () => copyText(page.game.fen());
$('copy-pgn').onclick = () => copyText(pgnText());
$('setup').onclick = setUp;
$('analyse').onclick = toggleAnalysis;
$('multipv').onchange = () => { if (page.analysing) startAnalysis(); };
$('time-control').onchange = readControl;
$('strength').onchange = readStrength;

// ?movetime=MS: another time a move for the engine (the tests play fast games).
const movetime = Number(new URLSearchParams(location.search).get('movetime'));
if (movetime > 0) {
  const option = new Option(`${movetime / 1000} s a move`, 'move:' + movetime);
  $('time-control').add(option, 0);
  $('time-control').value = option.value;
}
// For the browser's console: the engine (send it UCI commands) and the game.
window.korvalis = { engine, page };

readControl();
readStrength();
refresh();
engine.start().then((identity) => {
  threadsNote(identity.maxThreads);
  offerLevels(identity.strength);
  $('engine-state').textContent =
    `${identity.name} is ready (${engine.shared ? 'input in shared memory' : 'input by messages'})`;
  performance.mark('korvalis-engine-ready');
  document.body.dataset.engine = 'ready';
  if (colourToMove() !== page.human && !page.result) engineMoves();
});
