// The page's result lines (web/src/game.js) against the engine's own: for
// each case a position and the move that ends the game there (or does not),
// the page's verdict after the move must be the line that the native engine
// prints when the same move is played to it in xboard's force mode.
//
//   node verdict_test.mjs SOURCE_DIR NODE_MODULES KORVALIS
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync, symlinkSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [sourceDir, nodeModules, engineArg] = process.argv.slice(2);
const korvalis = engineArg && path.resolve(engineArg);
if (!korvalis) {
  console.error('usage: node verdict_test.mjs SOURCE_DIR NODE_MODULES KORVALIS');
  process.exit(2);
}

// game.js imports chess.js by name: beside a link to the page's packages.
const scratch = mkdtempSync(path.join(tmpdir(), 'korvalis-verdicts-'));
symlinkSync(path.resolve(nodeModules), path.join(scratch, 'node_modules'));
copyFileSync(path.join(sourceDir, 'web/src/game.js'), path.join(scratch, 'game.mjs'));
const { verdict } = await import(pathToFileURL(path.join(scratch, 'game.mjs')));
const { Chess } = createRequire(path.join(path.resolve(nodeModules), 'index.js'))('chess.js');

const CASES = [
  ['back-rank mate by White', '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', 'd1d8'],
  ['back-rank mate by Black', '3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1', 'd8d1'],
  ['stalemate', 'k7/8/1Q6/8/8/8/8/7K w - - 0 1', 'b6c7'],
  ['king takes the last rook', '4k3/8/8/8/8/8/3r4/4K3 w - - 0 1', 'e1d2'],
  ['a lone bishop left', '4k3/8/8/8/8/8/3r4/2B1K3 w - - 0 1', 'e1d2'],
  ['two bishops on one colour', '4k3/8/8/8/8/4B3/3r4/2B1K3 w - - 0 1', 'e1d2'],
  ['bishops on both colours play on', '4k3/8/8/8/8/3B4/3r4/2B1K3 w - - 0 1', 'e1d2'],
  ['two knights play on', '4k3/8/8/8/8/8/3r4/1NN1K3 w - - 0 1', 'e1d2'],
  ['bishop and knight play on', '4k3/8/8/8/8/8/3r4/1NB1K3 w - - 0 1', 'e1d2'],
  ['the hundredth half-move without capture or pawn', '4k3/8/8/8/8/8/R7/4K3 w - - 99 80', 'a2a3'],
  ['the ninety-ninth plays on', '4k3/8/8/8/8/8/R7/4K3 w - - 98 80', 'a2a3'],
  ['a mate on the hundredth half-move is a mate', '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 99 80', 'd1d8'],
  ['a capture restarts the count', '4k3/8/8/8/8/8/r7/R3K3 w - - 99 80', 'a1a2'],
];

function nativeVerdict(fen, move) {
  const input = ['xboard', 'protover 2', 'new', 'force', `setboard ${fen}`, move, 'quit', ''].join('\n');
  const run = spawnSync(korvalis, [], { input, cwd: scratch, encoding: 'utf8', timeout: 30000 });
  if (run.error) throw new Error(`cannot run ${korvalis}: ${run.error.message}`);
  const line = run.stdout.split('\n').find((l) => /^(1-0|0-1|1\/2-1\/2) \{/.test(l));
  return line || null;
}

let failed = 0;
try {
  for (const [name, fen, move] of CASES) {
    const game = new Chess(fen);
    game.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] });
    const page = verdict(game);
    const engine = nativeVerdict(fen, move);
    if (page !== engine) {
      console.error(`FAILED: ${name}: the page says ${page}, the engine ${engine}`);
      ++failed;
    }
  }
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
if (failed) process.exit(1);
console.log("verdicts: passed");
