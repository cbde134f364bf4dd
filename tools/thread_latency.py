#!/usr/bin/env python3
"""What many search threads cost when the cores are few: the time from
"stop" to "bestmove", from "quit" to the end of the process, the shortest
move on a tiny clock, and moves over the clock in quick games.

usage: tools/thread_latency.py ENGINE [OTHER_ENGINE ...] [--runs N]
           [--stop-threads 256] [--stop-cores 0,1]
           [--floor-threads 64] [--floor-core 0] [--floor-clock 100]
           [--soak-threads 16] [--soak-core 0] [--opponent-core 1]
           [--games 6] [--base 1000] [--inc 10] [--skip stop,quit,floor,soak]

Every engine is a UCI engine (Korvalis, Stockfish, ...), run pinned with
taskset to the cores named, each measurement in a fresh process in a scratch
directory, the engines taken in turn so that all see the same machine:
 - stop: "go infinite" at Threads --stop-threads on --stop-cores, "stop"
   after half a second; milliseconds until "bestmove".
 - quit: the same search ended by "quit"; milliseconds until the process
   has ended.
 - floor: "go wtime C btime C" (C = --floor-clock ms) at Threads
   --floor-threads on one core, from a few positions; milliseconds until
   "bestmove", and how many replies came after C.
 - soak: games at --base ms + --inc ms a move, the engine at Threads
   --soak-threads on one core against the first engine at Threads 1 on
   another (each engine plays both colours); the harness keeps both clocks
   and counts the engine's moves that came after its clock ran out. A game
   ends at the end of the game (bestmove 0000 or (none)), or after 200
   plies.
Each figure is the median and the maximum over the runs.
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time

POSITIONS = [
    "startpos",
    "fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "fen 2r3k1/pp3ppp/2n1b3/3p4/3P4/2PB1N2/P4PPP/R5K1 b - - 0 20",
]


class Engine:
    def __init__(self, path, cores, cwd):
        self.p = subprocess.Popen(["taskset", "-c", cores, path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, cwd=cwd, text=True, bufsize=1)

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def until(self, prefix):
        for line in self.p.stdout:
            if line.startswith(prefix):
                return line.split()
        raise RuntimeError("engine ended before " + prefix)

    def start(self, threads):
        self.send("uci")
        self.until("uciok")
        self.send("setoption name Threads value %d" % threads)
        # No book move: every reply is a search.
        self.send("setoption name OwnBook value false")
        self.send("isready")
        self.until("readyok")

    def close(self):
        try:
            self.send("quit")
            self.p.stdin.close()
        except BrokenPipeError:
            pass
        self.p.wait()


def stop_time(path, threads, cores, cwd):
    e = Engine(path, cores, cwd)
    e.start(threads)
    e.send("position " + POSITIONS[1])
    e.send("go infinite")
    time.sleep(0.5)
    start = time.perf_counter()
    e.send("stop")
    e.until("bestmove")
    ms = (time.perf_counter() - start) * 1000
    e.close()
    return ms


def quit_time(path, threads, cores, cwd):
    e = Engine(path, cores, cwd)
    e.start(threads)
    e.send("position " + POSITIONS[1])
    e.send("go infinite")
    time.sleep(0.5)
    start = time.perf_counter()
    e.send("quit")
    e.p.stdin.close()
    e.p.wait()
    return (time.perf_counter() - start) * 1000


def floor_times(path, threads, core, clock, cwd):
    e = Engine(path, core, cwd)
    e.start(threads)
    times = []
    for position in POSITIONS:
        e.send("position " + position)
        start = time.perf_counter()
        e.send("go wtime %d btime %d" % (clock, clock))
        e.until("bestmove")
        times.append((time.perf_counter() - start) * 1000)
    e.close()
    return times


def soak_game(path, threads, core, opponent, opponent_core, engine_white, base, inc, cwd):
    """The engine's moves over its clock in one game, and its moves."""
    players = [Engine(path, core, cwd), Engine(opponent, opponent_core, cwd)]
    players[0].start(threads)
    players[1].start(1)
    for p in players:
        p.send("ucinewgame")
    clocks = [base, base]  # white, black
    moves = []
    late = 0
    played = 0
    for ply in range(200):
        side = ply % 2
        mover = 0 if (side == 0) == engine_white else 1
        e = players[mover]
        e.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))
        start = time.perf_counter()
        e.send("go wtime %d btime %d winc %d binc %d" % (clocks[0], clocks[1], inc, inc))
        reply = e.until("bestmove")
        spent = (time.perf_counter() - start) * 1000
        if len(reply) < 2 or reply[1] in ("0000", "(none)"):
            break
        if mover == 0:
            played += 1
            if spent > clocks[side]:
                late += 1
        # A flag fall does not end the game: the rest still counts.
        clocks[side] = max(clocks[side] - int(spent), 1) + inc
        moves.append(reply[1])
    for p in players:
        p.close()
    return late, played


def name_of(path):
    name = os.path.basename(path)
    return os.path.basename(os.path.dirname(os.path.dirname(path))) if name == "korvalis" else name


def summary(values):
    return "%8.1f %8.1f" % (statistics.median(values), max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engines", nargs="+")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--stop-threads", type=int, default=256)
    parser.add_argument("--stop-cores", default="0,1")
    parser.add_argument("--floor-threads", type=int, default=64)
    parser.add_argument("--floor-core", default="0")
    parser.add_argument("--floor-clock", type=int, default=100)
    parser.add_argument("--soak-threads", type=int, default=16)
    parser.add_argument("--soak-core", default="0")
    parser.add_argument("--opponent-core", default="1")
    parser.add_argument("--games", type=int, default=6)
    parser.add_argument("--base", type=int, default=1000)
    parser.add_argument("--inc", type=int, default=10)
    parser.add_argument("--skip", default="")
    args = parser.parse_args()
    engines = [os.path.abspath(e) for e in args.engines]
    skip = set(args.skip.split(",")) - {""}
    with tempfile.TemporaryDirectory() as cwd:
        print("%-44s" % "" + "".join("%18s" % name_of(e)[-17:] for e in engines))
        print("%-44s" % "" + "    median      max" * len(engines))
        for part, measure, what in (("stop", stop_time, "stop -> bestmove"), ("quit", quit_time, "quit -> exit")):
            if part in skip:
                continue
            row = [[] for _ in engines]
            for _ in range(args.runs):
                for i, e in enumerate(engines):
                    row[i].append(measure(e, args.stop_threads, args.stop_cores, cwd))
            print("%-44s" % ("%s, Threads %d, cores %s (ms)" % (what, args.stop_threads, args.stop_cores)) +
                  "".join(" " + summary(r) for r in row), flush=True)
        if "floor" not in skip:
            row = [[] for _ in engines]
            for _ in range(max(1, args.runs // 3)):
                for i, e in enumerate(engines):
                    row[i] += floor_times(e, args.floor_threads, args.floor_core, args.floor_clock, cwd)
            print("%-44s" % ("go wtime %d, Threads %d, core %s (ms)" % (args.floor_clock, args.floor_threads,
                                                                          args.floor_core)) +
                  "".join(" " + summary(r) for r in row))
            print("%-44s" % ("  replies after %d ms" % args.floor_clock) +
                  "".join("%18s" % ("%d of %d" % (sum(t > args.floor_clock for t in r), len(r))) for r in row),
                  flush=True)
        if "soak" not in skip:
            late = [0 for _ in engines]
            played = [0 for _ in engines]
            lost = [0 for _ in engines]
            for g in range(args.games):
                for i, e in enumerate(engines):
                    n, moves = soak_game(e, args.soak_threads, args.soak_core, engines[0], args.opponent_core,
                                         g % 2 == 0, args.base, args.inc, cwd)
                    late[i] += n
                    played[i] += moves
                    lost[i] += n > 0
            print("%-44s" % ("%d+%d ms games, Threads %d, core %s" % (args.base, args.inc, args.soak_threads,
                                                                        args.soak_core)))
            print("%-44s" % "  moves over the clock" +
                  "".join("%18s" % ("%d of %d" % (late[i], played[i])) for i in range(len(engines))))
            print("%-44s" % "  games with a move over the clock" +
                  "".join("%18s" % ("%d of %d" % (lost[i], args.games)) for i in range(len(engines))))


if __name__ == "__main__":
    main()
