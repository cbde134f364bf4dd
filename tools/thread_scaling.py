#!/usr/bin/env python3
"""How Korvalis's search scales with threads: time to depth and node rate.

usage: tools/thread_scaling.py [options]

Ten middlegames are searched to a fixed depth (--depth, default 12) in UCI
mode at each thread count (--threads, default 1,2,4), with Clear Hash before
every search, for --rounds rounds (default 3). One engine process per thread
count is started once and pinned with taskset to the same cores (--cpus,
default 0-3); within a round each position is searched by every process in
turn, the order rotating from round to round, so that a change in the
machine's speed falls on every thread count alike.

For every thread count N it prints, against one thread:
 - time to depth: the summed time over the positions, and the geometric
   mean of the per-position ratios (each position's median over the rounds);
 - node rate: nodes per second over all searches, as a ratio;
 - the same three figures for each round alone, whose spread is the noise.
The time of a search is the one the engine reports on its line of the last
depth, and the nodes are those of that line (all threads'). On a shared
machine the threads may not have their cores to themselves: the processor
time the engine used (from /proc) gives the nodes per processor second
against one thread's and the share of the cores the engine had, which tell
the engine's own cost per node apart from the machine's load. A search that
ends before the depth (a mate found) is reported and left out.

--baseline PATH measures another Korvalis binary (an earlier build) in the
same rounds, side by side, and --stockfish PATH measures Stockfish the same
way on the same cores and positions, to --sf-depth (default 22, where one thread takes about half as
long as Korvalis's at depth 12), for comparison. --hash sets both engines'
Hash; --verbose prints every search.

The positions are from real games: the Lichess puzzle database (CC0), by
puzzle id; the same ones are in tests/data/lichess_positions.csv. Each is
the position before the move that starts the puzzle, with both queens and
most pieces on the board, and none is decided.
"""

import argparse
import math
import os
import statistics
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

POSITIONS = [
    ("00734", "rn3bk1/2rqp2p/2p3p1/3p1p2/3P1P1B/pP1BP3/P1Q2PRP/1KR5 b - - 0 26"),
    ("00Ar2", "r2q1r2/1n4pk/p6p/1pp2pb1/3n1B2/P1NPN2P/1PPQ1PP1/R3R1K1 w - - 0 21"),
    ("00F5G", "2rqrbk1/pp3ppp/4n3/3p1N2/3NnBQ1/2P4P/PP3PP1/R4RK1 b - - 14 22"),
    ("00FH6", "r6r/1q2bpk1/7p/p1p1pPpn/Pp2P1nP/1P1B1N2/2P3P1/2BRR1QK w - - 7 30"),
    ("00kXF", "6rr/p1k1qp2/Ppn1p3/3pP1b1/QP1n1NNp/3P3P/3B2PK/1R2R3 b - - 2 32"),
    ("00N3B", "r2q1rk1/1bb2ppp/p1n1p3/4P3/Np1P4/1B2NP2/1P4PP/2RQ1RK1 b - - 0 20"),
    ("00aYp", "2rq1rk1/p1n1bp2/1p2p1pN/3nP2p/3P3P/P2Q1N2/1P4P1/RBB3K1 b - - 1 21"),
    ("00b7t", "r2qr1k1/pb3pp1/1p4n1/3p4/1P2p2p/P1P1N1P1/2Q1PPBP/3R1RK1 w - - 0 20"),
    ("00eix", "2r1r1k1/pb2qpbp/1p1p1np1/4P3/3B1P2/1P3BP1/PQ1N3P/1R2R1K1 b - - 0 21"),
    ("00pRN", "r3r1k1/1p3p1p/p1pq2p1/3pNn2/3P2b1/1PPQ4/P1B2PPP/R3R1K1 b - - 3 27"),
]


class Engine:
    """A UCI engine process pinned to cpus."""

    def __init__(self, cmd, cpus, threads, hash_mb, workdir):
        self.threads = threads
        self.proc = subprocess.Popen(["taskset", "-c", cpus] + cmd, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                     cwd=workdir, bufsize=1)
        self.send("uci")
        self.wait_for("uciok")
        self.send(f"setoption name Threads value {threads}")
        self.send(f"setoption name Hash value {hash_mb}")
        self.ready()

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def wait_for(self, word):
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                sys.exit(f"the engine ended while waiting for {word}")
            lines.append(line)
            if line.split()[:1] == [word]:
                return lines

    def ready(self):
        self.send("isready")
        self.wait_for("readyok")

    def cpu_ms(self):
        """The processor time the engine has used so far, all its threads."""
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")

    def search(self, fen, depth):
        """(time in ms, nodes, processor ms) of the last line at depth, or
        None."""
        self.send("setoption name Clear Hash")
        self.send("ucinewgame")
        self.send("position fen " + fen)
        self.ready()
        cpu = self.cpu_ms()
        self.send(f"go depth {depth}")
        found = None
        for line in self.wait_for("bestmove"):
            w = line.split()
            if w[:1] != ["info"] or "depth" not in w or "nodes" not in w or "time" not in w:
                continue
            if int(w[w.index("depth") + 1]) != depth:
                continue
            found = (int(w[w.index("time") + 1]), int(w[w.index("nodes") + 1]))
        return found and found + (self.cpu_ms() - cpu,)

    def quit(self):
        self.send("quit")
        self.proc.wait(timeout=30)


def geomean(xs):
    return math.exp(sum(math.log(x) for x in xs) / len(xs))


def figures(results, counts, positions):
    """Per thread count, against the first: the summed time ratio, the
    geometric mean of the per-position ratios, the node rate ratio, the
    nodes per processor second as a ratio, and the share of its cores the
    engine had (processor time / (time * threads)); over the positions every
    count finished. results maps (count, position index) to the list of
    (ms, nodes, processor ms) of the rounds."""
    done = [p for p in positions if all(results.get((n, p)) for n in counts)]
    if not done:
        return {}, done
    med = {(n, p): statistics.median(r[0] for r in results[(n, p)]) for n in counts for p in done}
    total = {}
    for n in counts:
        rs = [r for p in done for r in results[(n, p)]]
        total[n] = tuple(sum(r[i] for r in rs) for i in range(3))
    base = counts[0]
    base_sum = sum(med[(base, p)] for p in done)
    out = {}
    for n in counts:
        ms, nodes, cpu = total[n]
        bms, bnodes, bcpu = total[base]
        out[n] = (sum(med[(n, p)] for p in done) / base_sum,
                  geomean([max(med[(n, p)], 1) / max(med[(base, p)], 1) for p in done]),
                  (nodes / max(ms, 1)) / (bnodes / max(bms, 1)),
                  (nodes / max(cpu, 1)) / (bnodes / max(bcpu, 1)),
                  cpu / max(ms * n, 1))
    return out, done


def report(name, depth, args, counts, positions, results, rounds):
    """Prints one engine's figures."""
    print(f"\n{name}: depth {depth}, Threads {','.join(map(str, counts))}, {args.rounds} rounds, "
          f"cores {args.cpus}, Hash {args.hash}")
    f, done = figures(results, counts, range(len(positions)))
    if not done:
        print("  no position finished at every thread count")
        return
    print("  position  " + "".join(f"{'T' + str(n) + ' ms':>10}" for n in counts) +
          "".join(f"{'x' + str(n):>7}" for n in counts[1:]))
    for p in done:
        med = [statistics.median(r[0] for r in results[(n, p)]) for n in counts]
        print(f"  {positions[p][0]:8}  " + "".join(f"{m:10.0f}" for m in med) +
              "".join(f"{m / max(med[0], 1):7.2f}" for m in med[1:]))
    per_round = [x for x in (figures(rr, counts, range(len(positions)))[0] for rr in rounds) if x]

    def spread(n, i):
        return f"({min(x[n][i] for x in per_round):.2f}-{max(x[n][i] for x in per_round):.2f})"

    for n in counts[1:]:
        print(f"  Threads {n}: time to depth {f[n][0]:.2f} summed {spread(n, 0)}, "
              f"{f[n][1]:.2f} geometric mean {spread(n, 1)}; node rate {f[n][2]:.2f}x {spread(n, 2)}; "
              f"per processor second {f[n][3]:.2f} of one thread's, cores had {f[n][4]:.2f}")
    print(f"  (rounds' spread in brackets; Threads {counts[0]} had {f[counts[0]][4]:.2f} of its core)", flush=True)


def measure(lineup, args, counts, positions, workdir):
    """lineup: (name, command, depth) of each engine to measure. Every round
    searches each position with every engine at every thread count, the
    order of the engines and of the counts rotating, so that all of them
    meet the machine's load alike."""
    engines = {(e, n): Engine(cmd, args.cpus, n, args.hash, workdir)
               for e, (_, cmd, _) in enumerate(lineup) for n in counts}
    # The first search of a process prepares its tables; not counted.
    for engine in engines.values():
        engine.search(positions[0][1], 4)
    results = [{} for _ in lineup]
    rounds = [[] for _ in lineup]
    jobs = [(e, n) for e in range(len(lineup)) for n in counts]
    for r in range(args.rounds):
        round_results = [{} for _ in lineup]
        for p, (pid, fen) in enumerate(positions):
            k = (r + p) % len(jobs)
            for e, n in jobs[k:] + jobs[:k]:
                name, _, depth = lineup[e]
                got = engines[(e, n)].search(fen, depth)
                if got is None:
                    print(f"  {name} {pid}: Threads {n} ended before depth {depth}; left out", flush=True)
                    continue
                if args.verbose:
                    print(f"    round {r + 1} {name} {pid} Threads {n}: {got[0]} ms, {got[1]} nodes, "
                          f"{got[2]:.0f} processor ms", flush=True)
                results[e].setdefault((n, p), []).append(got)
                round_results[e][(n, p)] = [got]
        for e, (name, _, _) in enumerate(lineup):
            rounds[e].append(round_results[e])
            f, _ = figures(round_results[e], counts, range(len(positions)))
            print(f"  round {r + 1} {name}: " + "; ".join(
                f"{n}: time {f[n][0]:.2f} geo {f[n][1]:.2f} rate {f[n][2]:.2f}x" for n in counts[1:] if n in f),
                  flush=True)
    for engine in engines.values():
        engine.quit()
    for e, (name, _, depth) in enumerate(lineup):
        report(name, depth, args, counts, positions, results[e], rounds[e])


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--engine", default=os.path.join(REPO, "build", "korvalis"), help="the korvalis binary")
    ap.add_argument("--baseline", help="another korvalis binary (an earlier build), measured side by side")
    ap.add_argument("--threads", default="1,2,4", help="thread counts, the first the base (default 1,2,4)")
    ap.add_argument("--depth", type=int, default=12)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--cpus", default="0-3", help="taskset's core list for every engine (default 0-3)")
    ap.add_argument("--hash", type=int, default=32, help="Hash in MB (default 32)")
    ap.add_argument("--positions", type=int, default=len(POSITIONS), help="only the first so many positions")
    ap.add_argument("--stockfish", help="also measure this Stockfish binary")
    ap.add_argument("--sf-depth", type=int, default=22)
    ap.add_argument("--skip-korvalis", action="store_true")
    ap.add_argument("--verbose", action="store_true", help="print every search's figures")
    args = ap.parse_args()
    counts = [int(x) for x in args.threads.split(",")]
    positions = POSITIONS[:args.positions]
    lineup = []
    if not args.skip_korvalis:
        lineup.append(("Korvalis", [args.engine], args.depth))
    if args.baseline:
        lineup.append(("Baseline", [args.baseline], args.depth))
    if args.stockfish:
        lineup.append(("Stockfish", [args.stockfish], args.sf_depth))
    if not lineup:
        sys.exit("nothing to measure")
    with tempfile.TemporaryDirectory() as workdir:
        # The scratch directory takes the engines' logs; no book there.
        measure(lineup, args, counts, positions, workdir)


if __name__ == "__main__":
    main()
