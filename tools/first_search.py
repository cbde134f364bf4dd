#!/usr/bin/env python3
"""Start-up and first-search times of fresh engine processes.

usage: tools/first_search.py ENGINE [BASELINE_ENGINE] [--runs N] [--depths 2,4,6,8]

Each measurement starts a new process, as a GUI or a test harness does:
 - start-up: "xboard" and "quit", timed from start to exit (wall clock);
 - first search at depth D: "xboard", "new", "sd D", a middlegame set-up and
   "go"; the engine's own "Elapsed time = MS" of that one search.
The first search of a process also pays for the memory the hash tables use,
which a later search of the same process finds ready. Each figure is given
as median and maximum over --runs processes (default 15), the engines taken
in turn so that both see the same machine. Processes run in a scratch
directory, so no book is found and the logs land there.
"""
import argparse
import os
import re
import statistics
import subprocess
import tempfile
import time

FEN = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1"


def run(engine, text, cwd):
    start = time.perf_counter()
    out = subprocess.run([engine], input=text.encode(), capture_output=True, cwd=cwd).stdout.decode()
    return (time.perf_counter() - start) * 1000, out


def startup(engine, cwd):
    return run(engine, "xboard\nquit\n", cwd)[0]


def first_search(engine, depth, cwd):
    # "quit" only after the move: a command that arrives while the engine
    # thinks ends the search.
    p = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, cwd=cwd, text=True)
    p.stdin.write("xboard\nnew\nsd %d\nsetboard %s\ngo\n" % (depth, FEN))
    p.stdin.flush()
    elapsed = float("nan")
    for line in p.stdout:
        found = re.match(r"Elapsed time = (\d+)", line)
        if found:
            elapsed = float(found.group(1))
        if line.startswith("move "):
            break
    p.stdin.write("quit\n")
    p.stdin.close()
    p.wait()
    return elapsed


def label(engine):
    # build/korvalis of a checkout is named after the checkout
    name = os.path.basename(engine)
    return os.path.basename(os.path.dirname(os.path.dirname(engine))) if name == "korvalis" else name


def summary(values):
    return "%7.1f %7.1f" % (statistics.median(values), max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engines", nargs="+", help="ENGINE [BASELINE_ENGINE]")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--depths", default="2,4,6,8")
    args = parser.parse_args()
    engines = [os.path.abspath(e) for e in args.engines]
    depths = [int(d) for d in args.depths.split(",")]
    with tempfile.TemporaryDirectory() as cwd:
        rows = [("start-up (ms)", lambda e: startup(e, cwd))]
        for d in depths:
            rows.append(("first search, depth %d (ms)" % d, lambda e, d=d: first_search(e, d, cwd)))
        print("%-30s" % "" + "".join("%16s" % label(e)[-15:] for e in engines))
        print("%-30s" % "" + "  median     max" * len(engines))
        for name, measure in rows:
            values = {e: [] for e in engines}
            for _ in range(args.runs):
                for e in engines:
                    values[e].append(measure(e))
            print("%-30s" % name + "".join(" " + summary(values[e]) for e in engines))


if __name__ == "__main__":
    main()
