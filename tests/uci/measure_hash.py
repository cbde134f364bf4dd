#!/usr/bin/env python3
"""What the size of the transposition table (the UCI option Hash) costs, as
a GUI sees it through a pipe:

- "setoption name Hash value N" followed by "isready", less "isready" alone,
  for each size in turn;
- a game's searches: the positions after each of the first PLIES moves of a
  game, each sent as "position startpos moves ..." and searched with
  "go depth DEPTH", one engine per run, at each size; the wall time of the
  whole series, the nodes and how full the table ended. The sizes run in
  turn, several times, and the medians are compared.

    measure_hash.py --engine build/korvalis --data tests/data
                    [--sizes 24,1024] [--plies 60] [--depth 7] [--runs 3]

A benchmark, not a test: it prints the figures and checks nothing.
"""

import argparse
import os
import statistics
import sys
import time

# The source tree stays as it is: no compiled copy of the driver beside it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from uci_session import Session, info_fields  # noqa: E402


def round_trip(e, line):
    start = time.monotonic()
    if line:
        e.send(line)
    e.send("isready")
    seen, _ = e.read_until(lambda l: l == "readyok", 120)
    return (time.monotonic() - start) * 1000, seen[:-1]


def setoption_times(engine, sizes, runs):
    e = Session(engine)
    e.handshake()
    times = {size: [] for size in sizes}
    alone = []
    for _ in range(runs):
        for size in sizes + [sizes[0]]:
            alone.append(round_trip(e, None)[0])
            took, replies = round_trip(e, "setoption name Hash value %d" % size)
            if replies:
                print("  Hash %d: %s" % (size, replies))
            times.setdefault(size, []).append(took)
    e.close()
    base = statistics.median(alone)
    for size in sizes:
        values = sorted(t - base for t in times[size])
        print("setoption Hash %6d + isready: median %8.3f ms, max %8.3f ms (isready alone %.3f ms)" % (
            size, statistics.median(values), values[-1], base))


def game_series(engine, size, game, plies, depth):
    e = Session(engine)
    e.handshake()
    e.send("setoption name OwnBook value false")
    e.send("setoption name Hash value %d" % size)
    e.sync(120)
    nodes = 0
    last = {}
    start = time.monotonic()
    first = None
    for n in range(plies):
        e.send("position startpos moves " + " ".join(game[:n]))
        e.send("go depth %d" % depth)
        seen, _, _ = e.bestmove(120)
        if first is None:
            first = time.monotonic() - start
        infos = [info_fields(l) for l in seen if l.startswith("info depth")]
        if infos:
            last = infos[-1]
            nodes += last["nodes"]
    took = time.monotonic() - start
    e.close()
    return took, nodes, last.get("hashfull", 0), first


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--sizes", default="24,1024")
    parser.add_argument("--plies", type=int, default=60)
    parser.add_argument("--depth", type=int, default=7)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    with open(os.path.join(args.data, "game300.txt")) as f:
        game = f.read().split()

    setoption_times(args.engine, sizes, args.runs * 3)
    results = {size: [] for size in sizes}
    for _ in range(args.runs):
        for size in sizes:
            results[size].append(game_series(args.engine, size, game, args.plies, args.depth))
    # The first search after a change of size also pays for the pages it
    # touches first; it is given apart.
    reference = None
    for size in sizes:
        took = statistics.median(r[0] for r in results[size])
        first = statistics.median(r[3] for r in results[size])
        nodes = statistics.median(r[1] for r in results[size])
        full = results[size][-1][2]
        reference = reference or (took, took - first)
        print("Hash %6d: %d positions to depth %d in %.3f s (median of %d; %s), the first %.3f s, %d nodes, "
              "hashfull at the end %d; time ratio to Hash %d: %.3f, without the first search %.3f" % (
                  size, args.plies, args.depth, took, args.runs,
                  " ".join("%.3f" % r[0] for r in results[size]), first, nodes, full, sizes[0],
                  took / reference[0], (took - first) / reference[1]))


if __name__ == "__main__":
    main()
