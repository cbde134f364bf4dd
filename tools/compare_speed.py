#!/usr/bin/env python3
"""Side-by-side speed comparisons of Korvalis, printed as ratios.

usage: tools/compare_speed.py BASELINE_TOOL [options]

BASELINE_TOOL is a korvalis-tool binary of an earlier build (for instance one
built from an older commit in a worktree). In one run the script

 1. builds the release binaries of this checkout (cmake, Release; --build DIR,
    default build-release; --no-build uses what is there),
 2. bench: runs `korvalis-tool bench` of the baseline and of this build in
    turn (--bench-depth, --bench-runs), checks that both visit the same nodes,
    and prints the median nodes per second of each and their ratio,
 3. perft: times `korvalis-tool perft` against Stockfish's `go perft` on the
    start position (depth 6) and Kiwipete (depth 5), each process timed from
    start to exit with the time of a depth-1 run (start-up) taken off, the
    best of --perft-runs, and prints the time ratio (Korvalis / Stockfish),
 4. search: searches the same positions for the same fixed time (xboard
    `st`, --st seconds) with Korvalis and with fairymax, phalanx, gnuchess,
    hoichess and sjeng, and prints each engine's nodes per second and
    Korvalis's ratio to it.

How the nodes of a search are counted:
 - Korvalis: the engine itself (build/korvalis in xboard mode) prints, after
   each search, "Elapsed time = MS" (the thinking time) and "Visited nodes
   tot = N" (every node of the alpha-beta and quiescence searches, its own
   counter). Its thinking line carries 0 in the node field, so that line is
   not used. nps = N / MS.
 - The other engines: their own node counts from their own thinking lines,
   read by the referee's nps.mjs (node count and time of the last thinking
   line with a time above 0). What a node is differs from engine to engine;
   each is taken as it reports it.
Positions are set with `setboard`, so no opening book is consulted.

The peer part needs Node.js and the referee folder (the match referee with
its nps.mjs) with its packages installed (`npm ci` in it), named by
--referee DIR; without it the search part is skipped.
--cpu N runs every engine and tool pinned to core N (taskset), which makes
the figures steadier on a busy machine when that core is free.
Parts can be skipped with --skip bench,perft,search.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"

# Positions for the search comparison: two middlegames, Kiwipete and a rook
# endgame, none of them in an opening book.
SEARCH_POSITIONS = [
    "r2q1rk1/pp2bppp/2n1bn2/2pp4/3P4/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 9",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/2P2N1P/PPBN1PP1/R1BQR1K1 w - - 0 13",
    KIWIPETE,
    "8/5pk1/6p1/R7/5P2/6PK/r7/8 w - - 0 1",
]

# Command line and initial commands of each peer (binaries of Debian's
# packages in /usr/games).
PEERS = [
    ("fairymax", "/usr/games/fairymax", []),
    ("phalanx", "/usr/games/phalanx -l-", []),
    ("gnuchess", "/usr/games/gnuchess", ["book off"]),
    ("hoichess", "/usr/games/hoichess -x", ["book off"]),
    ("sjeng", "/usr/games/sjeng", []),
]


def pinned(cmd, cpu):
    return (["taskset", "-c", str(cpu)] if cpu is not None else []) + cmd


def wall(cmd, stdin_text=None, cwd=None):
    """Runs cmd, returns (seconds from start to exit, standard output)."""
    t0 = time.perf_counter()
    p = subprocess.run(cmd, input=stdin_text, capture_output=True, text=True, cwd=cwd)
    t = time.perf_counter() - t0
    if p.returncode != 0:
        sys.exit(f"failed ({p.returncode}): {' '.join(cmd)}\n{p.stderr}")
    return t, p.stdout


def build(build_dir):
    subprocess.run(["cmake", "-S", REPO, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j4", "--target", "korvalis", "korvalis-tool"], check=True,
                   stdout=subprocess.DEVNULL)


def bench_once(tool, depth, cpu):
    _, out = wall(pinned([tool, "bench", str(depth)], cpu), cwd=tempfile.gettempdir())
    m = re.search(r"^bench: (\d+) nodes (\d+) nps", out, re.M)
    if not m:
        sys.exit(f"no bench line from {tool}")
    return int(m.group(1)), int(m.group(2))


def compare_bench(baseline, tool, args):
    print(f"== bench, depth {args.bench_depth}, {args.bench_runs} runs each, in turn")
    runs = {baseline: [], tool: []}
    nodes = {}
    for _ in range(args.bench_runs):
        for t in (baseline, tool):
            n, nps = bench_once(t, args.bench_depth, args.cpu)
            nodes[t] = n
            runs[t].append(nps)
    if nodes[baseline] != nodes[tool]:
        print(f"  NODE COUNTS DIFFER: baseline {nodes[baseline]}, this build {nodes[tool]}")
    b, c = statistics.median(runs[baseline]), statistics.median(runs[tool])
    print(f"  baseline   {b:12.0f} nps  (runs {runs[baseline]})")
    print(f"  this build {c:12.0f} nps  (runs {runs[tool]})  nodes {nodes[tool]}")
    print(f"  ratio this/baseline: {c / b:.2f}")


def korvalis_perft(tool, fen, depth, cpu):
    t, out = wall(pinned([tool, "perft", fen, str(depth)], cpu))
    return t, int(out.split()[-1])


def stockfish_perft(fen, depth, cpu):
    t, out = wall(pinned([shutil.which("stockfish") or "/usr/games/stockfish"], cpu),
                  stdin_text=f"position fen {fen}\ngo perft {depth}\nquit\n")
    m = re.search(r"Nodes searched: (\d+)", out)
    return t, int(m.group(1)) if m else -1


def compare_perft(tool, args):
    print(f"== perft, best of {args.perft_runs}, start-up (depth 1) taken off")
    for name, fen, depth in (("start position", START, 6), ("Kiwipete", KIWIPETE, 5)):
        ko = min(korvalis_perft(tool, fen, 1, args.cpu)[0] for _ in range(3))
        so = min(stockfish_perft(fen, 1, args.cpu)[0] for _ in range(3))
        kt, st = [], []
        for _ in range(args.perft_runs):
            t, kn = korvalis_perft(tool, fen, depth, args.cpu)
            kt.append(t - ko)
            t, sn = stockfish_perft(fen, depth, args.cpu)
            st.append(t - so)
        flag = "" if kn == sn else f"  COUNTS DIFFER ({kn} vs {sn})"
        k, s = min(kt), min(st)
        print(f"  {name} depth {depth}: Korvalis {k:.3f} s, Stockfish {s:.3f} s, "
              f"ratio {k / s:.2f} ({kn} nodes){flag}")


def korvalis_search(engine, fen, st, cpu):
    """One fixed-time search by the engine in xboard mode; (nodes, ms)."""
    work = tempfile.mkdtemp(prefix="korvalis-speed-")
    commands = f"xboard\nprotover 2\nnew\nst {st}\npost\neasy\nforce\nsetboard {fen}\ngo\n"
    p = subprocess.Popen(pinned([engine], cpu), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True, cwd=work)
    p.stdin.write(commands)
    p.stdin.flush()
    nodes = ms = None
    deadline = time.time() + 3 * st + 10
    for line in p.stdout:
        if line.startswith("Elapsed time = "):
            ms = int(line.split("=")[1])
        elif line.startswith("Visited nodes tot = "):
            nodes = int(line.split("=")[1])
        elif line.startswith("move ") or time.time() > deadline:
            break
    p.stdin.write("quit\n")
    p.stdin.close()
    p.wait(timeout=10)
    shutil.rmtree(work, ignore_errors=True)
    return nodes, ms


def peer_search(referee, cmd, init, fen, st, cpu):
    """One fixed-time search by a peer through nps.mjs; (nodes, ms)."""
    if cpu is not None:
        cmd = f"taskset -c {cpu} {cmd}"
    argv = ["node", os.path.join(referee, "nps.mjs"), "--st", str(st), "--runs", "1", "--fen", fen,
            "--engine", cmd]
    for c in init:
        argv += ["--init", c]
    p = subprocess.run(argv, capture_output=True, text=True, cwd=referee)
    rows = [json.loads(line) for line in p.stdout.splitlines() if line.startswith("{")]
    if not rows or not rows[0].get("nodes"):
        return None, None
    return rows[0]["nodes"], rows[0]["last_line_s"] * 1000


def compare_search(engine, args):
    print(f"== search, {len(SEARCH_POSITIONS)} positions, st {args.st}")
    results = {}
    for name, cmd, init in [("korvalis", None, [])] + PEERS:
        if name != "korvalis" and not os.path.exists(cmd.split()[0]):
            print(f"  {name}: not installed")
            continue
        total_nodes = total_ms = 0
        per = []
        for fen in SEARCH_POSITIONS:
            if name == "korvalis":
                n, ms = korvalis_search(engine, fen, args.st, args.cpu)
            else:
                n, ms = peer_search(args.referee, cmd, init, fen, args.st, args.cpu)
            if n and ms:
                total_nodes += n
                total_ms += ms
                per.append(round(n / ms * 1000))
            else:
                per.append(None)
        nps = total_nodes / total_ms * 1000 if total_ms else 0
        results[name] = nps
        print(f"  {name:9s} {nps:12.0f} nps  (per position {per})")
    k = results.get("korvalis", 0)
    for name, nps in results.items():
        if name != "korvalis" and nps:
            print(f"  ratio korvalis/{name}: {k / nps:.2f}")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("baseline", help="korvalis-tool binary of the build to compare with")
    ap.add_argument("--build", default=os.path.join(REPO, "build-release"), help="release build directory")
    ap.add_argument("--no-build", action="store_true", help="use the binaries already in the build directory")
    ap.add_argument("--bench-depth", type=int, default=9)
    ap.add_argument("--bench-runs", type=int, default=3)
    ap.add_argument("--perft-runs", type=int, default=3)
    ap.add_argument("--st", type=int, default=5, help="seconds per search in the peer comparison")
    ap.add_argument("--referee", help="referee folder with nps.mjs, after npm ci (needed for the search part)")
    ap.add_argument("--cpu", type=int, help="pin every process to this core")
    ap.add_argument("--skip", default="", help="comma-separated parts to leave out: bench,perft,search")
    args = ap.parse_args()
    skip = set(filter(None, args.skip.split(",")))

    if not args.no_build:
        build(args.build)
    tool = os.path.join(args.build, "korvalis-tool")
    engine = os.path.join(args.build, "korvalis")
    print(f"this build: {tool}\nbaseline:   {args.baseline}")
    if "bench" not in skip:
        compare_bench(os.path.abspath(args.baseline), tool, args)
    if "perft" not in skip:
        compare_perft(tool, args)
    if "search" not in skip:
        if args.referee:
            compare_search(engine, args)
        else:
            print("search: skipped (no --referee folder given)")


if __name__ == "__main__":
    main()
