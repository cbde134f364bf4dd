#!/usr/bin/env python3
"""How long the principal variations of timed UCI searches are, and how
often a bestmove has no ponder move, at a thread count and a MultiPV:

- the last main line (line 1) of each search of real middlegames from
  tests/data/lichess_positions.csv (positions with both queens and at least
  20 men, in file order), one "go movetime" each,
- with --repeat N, the same position N times over, each search after
  "ucinewgame".

    measure_lines.py --engine build/korvalis --data tests/data
                     [--threads 4] [--multipv 3] [--movetime 1000]
                     [--positions 24] [--repeat N]

Run it under taskset to give the engine one core or several. A benchmark,
not a test: it prints the figures and checks nothing.
"""

import argparse
import csv
import os
import statistics
import sys

# The source tree stays as it is: no compiled copy of the driver beside it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from uci_session import Session, info_fields  # noqa: E402


def middlegames(path, count):
    found = []
    with open(path) as f:
        for row in csv.DictReader(f):
            placement = row["FEN"].split()[0]
            if sum(c.isalpha() for c in placement) >= 20 and "q" in placement and "Q" in placement:
                found.append(row["FEN"])
            if len(found) == count:
                break
    return found


def search(e, fen, movetime):
    """The length of the last line 1 and whether the bestmove has a ponder move."""
    e.send("position fen " + fen)
    e.send("go movetime %d" % movetime)
    seen, _, _ = e.bestmove(movetime / 1000 + 30)
    lines = [info_fields(l) for l in seen if l.startswith("info ") and " pv " in l]
    main = [i for i in lines if i.get("multipv", 1) == 1]
    return len(main[-1]["pv"]) if main else 0, " ponder " in seen[-1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--multipv", type=int, default=3)
    parser.add_argument("--movetime", type=int, default=1000)
    parser.add_argument("--positions", type=int, default=24)
    parser.add_argument("--repeat", type=int, default=0)
    args = parser.parse_args()
    fens = middlegames(os.path.join(args.data, "lichess_positions.csv"), args.positions)

    e = Session(args.engine)
    e.handshake()
    for option in ("OwnBook value false", "Ponder value true", "Threads value %d" % args.threads,
                   "MultiPV value %d" % args.multipv):
        e.send("setoption name " + option)
    e.sync()
    results = []
    if args.repeat:
        for _ in range(args.repeat):
            e.send("ucinewgame")
            results.append(search(e, fens[0], args.movetime))
    else:
        results = [search(e, fen, args.movetime) for fen in fens]
    e.close()

    lengths = [n for n, _ in results]
    s = sorted(lengths)
    print("Threads %d MultiPV %d, %d searches of %d ms: line 1 length min %d median %.1f max %d; "
          "at most 1: %d, at most 3: %d; no ponder move: %d" % (
              args.threads, args.multipv, len(s), args.movetime, s[0], statistics.median(s), s[-1],
              sum(n <= 1 for n in s), sum(n <= 3 for n in s), sum(not p for _, p in results)))
    print("lengths: " + " ".join(str(n) for n in lengths))


if __name__ == "__main__":
    main()
