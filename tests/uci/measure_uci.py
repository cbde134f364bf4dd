#!/usr/bin/env python3
"""Response times of Korvalis in UCI mode, as a GUI sees them through a pipe:

- "readyok" after "isready" sent during a search,
- "bestmove" after "stop" sent during "go infinite",
- "position startpos moves ..." of a 300-move game followed by "isready",
  set up afresh (after "ucinewgame") and as the continuation of the list
  before it, against "isready" alone,
- the same for lists of 1,000, 3,000 and 10,000 quiet half-moves (knights
  going out and back), set up afresh: the time must grow with the length,
  not with its square.

    measure_uci.py --engine build/korvalis --data tests/data [--runs N]

A benchmark, not a test: it prints the figures and checks nothing.
"""

import argparse
import os
import random
import statistics
import sys
import time

# The source tree stays as it is: no compiled copy of the driver beside it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from uci_session import Session  # noqa: E402

MIDDLEGAME = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"


def summary(name, values_ms):
    values = sorted(values_ms)
    print("%-44s n=%3d  min %7.3f  median %7.3f  max %7.3f ms" % (
        name, len(values), values[0], statistics.median(values), values[-1]))


def ready_latency(e, runs):
    e.send("position fen " + MIDDLEGAME)
    e.send("go infinite")
    time.sleep(0.2)
    latencies = []
    for _ in range(runs):
        time.sleep(random.uniform(0.01, 0.05))
        sent = e.send("isready")
        _, arrived = e.read_until(lambda l: l == "readyok", 5)
        latencies.append((arrived - sent) * 1000)
    e.send("stop")
    e.bestmove(5)
    return latencies


def stop_latency(e, runs):
    latencies = []
    for _ in range(runs):
        e.send("position fen " + MIDDLEGAME)
        e.send("go infinite")
        time.sleep(random.uniform(0.2, 1.0))
        sent = e.send("stop")
        _, _, arrived = e.bestmove(5)
        latencies.append((arrived - sent) * 1000)
    return latencies


def round_trip(e, line):
    sent = e.send(line) if line else None
    t = e.send("isready")
    e.read_until(lambda l: l == "readyok", 10)
    return (time.monotonic() - (sent if sent is not None else t)) * 1000


def position_times(e, game, runs):
    alone, fresh, continued = [], [], []
    full = "position startpos moves " + " ".join(game)
    before = "position startpos moves " + " ".join(game[:-1])
    for _ in range(runs):
        alone.append(round_trip(e, None))
        e.send("ucinewgame")
        fresh.append(round_trip(e, full))
        round_trip(e, before)
        continued.append(round_trip(e, full))
    return alone, fresh, continued


def long_list_times(e, runs):
    shuffle = ("g1f3", "g8f6", "f3g1", "f6g8")
    figures = []
    for plies in (1000, 3000, 10000):
        full = "position startpos moves " + " ".join(shuffle[i % 4] for i in range(plies))
        times = []
        for _ in range(runs):
            e.send("ucinewgame")
            times.append(round_trip(e, full))
        figures.append((plies, times))
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()
    with open(os.path.join(args.data, "game300.txt")) as f:
        game = f.read().split()

    e = Session(args.engine)
    e.handshake()
    e.send("setoption name OwnBook value false")
    e.sync()
    # One search first: the tables' pages are touched once per run.
    e.send("position startpos")
    e.send("go depth 6")
    e.bestmove(30)

    summary("readyok after isready during a search", ready_latency(e, args.runs * 5))
    summary("bestmove after stop during go infinite", stop_latency(e, args.runs))
    alone, fresh, continued = position_times(e, game, args.runs)
    summary("isready alone", alone)
    summary("position + isready, %d moves, set up afresh" % len(game), fresh)
    summary("position + isready, %d moves, continuing" % len(game), continued)
    print("per move, set up afresh: %.4f ms (median, less isready alone)" % (
        (statistics.median(fresh) - statistics.median(alone)) / len(game)))
    for plies, times in long_list_times(e, args.runs):
        summary("position + isready, %d quiet plies, afresh" % plies, times)
    e.close()


if __name__ == "__main__":
    main()
