// The rules of the page's game that are the engine's own: when it ends and
// what the result line says, and the engine's lines read for a person.
import { Chess } from 'chess.js';

// The engine's rule: without pawns, rooks and queens, a lone minor piece or
// bishops all on squares of one colour cannot mate.
function insufficientMaterial(game) {
  let knights = 0;
  const bishopColours = new Set();
  let minors = 0;
  const rows = game.board();
  for (let r = 0; r < 8; ++r) {
    for (let f = 0; f < 8; ++f) {
      const square = rows[r][f];
      if (!square) continue;
      if (square.type === 'p' || square.type === 'r' || square.type === 'q') return false;
      if (square.type === 'n') { ++knights; ++minors; }
      if (square.type === 'b') { bishopColours.add((r + f) % 2); ++minors; }
    }
  }
  if (minors <= 1) return true;
  if (knights > 0) return false;
  return bishopColours.size === 1;
}

// The result line that the engine prints when the game is over, in the
// engine's order of tests; null while the game goes on. A repetition ends
// the game at its third time whoever makes it (the engine claims it so
// after its own moves, and after the opponent's only when it stands worse,
// which the page cannot see).
export function verdict(game) {
  if (insufficientMaterial(game)) return '1/2-1/2 {Insufficient material}';
  if (game.moves().length > 0) {
    if (Number(game.fen().split(' ')[4]) >= 100) return '1/2-1/2 {50 move rule}';
    if (game.isThreefoldRepetition()) return '1/2-1/2 {Draw by repetition}';
    return null;
  }
  if (!game.inCheck()) return '1/2-1/2 {Stalemate}';
  return game.turn() === 'b' ? '1-0 {White mates}' : '0-1 {Black mates}';
}

// The fields of a UCI info line with a principal variation; null for other
// info lines.
export function parseInfo(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] !== 'info') return null;
  const info = { multipv: 1, depth: 0, cp: null, mate: null, pv: [] };
  for (let i = 1; i < words.length; ++i) {
    const word = words[i];
    if (word === 'multipv') info.multipv = Number(words[++i]);
    else if (word === 'depth') info.depth = Number(words[++i]);
    else if (word === 'score') {
      const kind = words[++i];
      const value = Number(words[++i]);
      if (kind === 'cp') info.cp = value;
      else if (kind === 'mate') info.mate = value;
    } else if (word === 'pv') {
      info.pv = words.slice(i + 1);
      break;
    } else if (word === 'string') return null;
  }
  if (!(info.multipv >= 1) || (info.cp === null && info.mate === null)) return null;
  return info;
}

// The score from White's side (UCI gives it from the mover's): pawns with
// two decimals, or "#N" / "#-N" for a mate.
export function formatScore(info, fen) {
  const sign = fen.split(' ')[1] === 'b' ? -1 : 1;
  if (info.mate !== null) return '#' + sign * info.mate;
  const pawns = (sign * info.cp) / 100;
  return (pawns > 0 ? '+' : '') + pawns.toFixed(2);
}

// The line's moves in SAN, numbered as in a game from fen; it ends at the
// first move that is not legal there.
export function pvToSan(fen, pv) {
  const game = new Chess(fen);
  const words = [];
  let number = Number(fen.split(' ')[5]) || 1;
  let white = game.turn() === 'w';
  if (!white) words.push(number + '...');
  for (const uci of pv) {
    let move;
    try {
      move = game.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
    } catch (e) {
      break;
    }
    if (white) words.push(number + '.');
    words.push(move.san);
    if (!white) ++number;
    white = !white;
  }
  return words;
}
