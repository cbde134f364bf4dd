#!/usr/bin/env python3
"""How soon a big Hash is ready: the time from "setoption name Hash value
MB" to readyok, and the memory the engine then holds, for each engine given
(side by side, so that builds can be compared in one run).

    tools/hash_ready.py [--runs N] MB ENGINE...
"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time


def one_run(engine, mb):
    with tempfile.TemporaryDirectory(prefix="korvalis-hash-") as scratch:
        p = subprocess.Popen([os.path.abspath(engine)], cwd=scratch, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

        def send(line):
            p.stdin.write((line + "\n").encode())
            p.stdin.flush()

        def wait_for(word):
            while p.stdout.readline().strip() != word:
                pass

        send("uci")
        wait_for(b"uciok")
        start = time.monotonic()
        send("setoption name Hash value %d" % mb)
        send("isready")
        wait_for(b"readyok")
        seconds = time.monotonic() - start
        rss_kb = 0
        with open("/proc/%d/status" % p.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    rss_kb = int(line.split()[1])
        send("quit")
        p.wait()
        return seconds, rss_kb


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("mb", type=int)
    parser.add_argument("engines", nargs="+")
    args = parser.parse_args()
    for engine in args.engines:
        runs = [one_run(engine, args.mb) for _ in range(args.runs)]
        print("%s: Hash %d: isready %.3f s (median of %d), %d MB resident" %
              (engine, args.mb, statistics.median(r[0] for r in runs), args.runs, runs[-1][1] // 1024))


if __name__ == "__main__":
    main()
