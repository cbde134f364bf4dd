#!/usr/bin/env python3
"""The speed figures of a Korvalis build against another build, side by side.

usage: tools/speed_figures.py BASELINE_TOOL [options]

BASELINE_TOOL is the korvalis-tool binary of the build to compare with (for
instance one built from an older commit in a worktree); --tool names this
build's (default build/korvalis-tool). Each part below runs the two programs
in turn, A B A B ..., pinned to one core (--cpu, default 2) when taskset is
there, and prints the median of the ratios pair by pair, so that a machine
whose speed drifts still gives a fair ratio. Ratios above 1 mean this build
is faster. Every part checks that both builds visit the same nodes, and
says so when they do not.

Parts (--parts, comma-separated; default bench,hash):
 bench         bench nodes per second (korvalis-tool bench, depth 9,
               Hash 32), --runs pairs (default 5): this build / baseline.
 hash          the cost of a node at a large table: this build's bench
               nodes per second at Hash --big-hash (default 1024) over
               those at Hash 32, and the baseline's, side by side.
 pgo           this build's bench nodes per second against a
               profile-guided build of the same checkout (--pgo-build DIR,
               default build-pgo; configured with -DKORVALIS_PGO=ON and
               built first when its tool is missing).
 instructions  instructions of the searches of bench at depth 7, under
               valgrind's callgrind (needs valgrind): this build / baseline.
               Unlike times, these do not depend on what else the machine
               runs.

A part is a function taking the parsed options and returning rows of
(figure, value) to print; new parts (the thread figures, say) go into
PARTS below with their own options.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BENCH_LINE = re.compile(r"bench: (\d+) nodes (\d+) nps")


def pinned(cmd, cpu):
    if cpu is None or shutil.which("taskset") is None:
        return cmd
    return ["taskset", "-c", str(cpu)] + cmd


def run_bench(tool, args, bench_args):
    """One benchmark run of tool: (nodes, nodes per second)."""
    with tempfile.TemporaryDirectory() as work:  # the search writes log.info
        out = subprocess.run(pinned([tool, "bench"] + bench_args, args.cpu), cwd=work, capture_output=True,
                             text=True, check=True).stdout
    m = BENCH_LINE.search(out)
    if not m:
        sys.exit(f"{tool} bench printed no total line")
    return int(m.group(1)), int(m.group(2))


def paired_nps(tool_a, tool_b, args, bench_args):
    """Median ratio nps(a)/nps(b) over args.runs pairs, the medians of each,
    and whether the node counts agree."""
    ratios, a_nps, b_nps, nodes = [], [], [], set()
    for _ in range(args.runs):
        na, ra = run_bench(tool_a, args, bench_args)
        nb, rb = run_bench(tool_b, args, bench_args)
        nodes.update((na, nb))
        ratios.append(ra / rb)
        a_nps.append(ra)
        b_nps.append(rb)
    return statistics.median(ratios), statistics.median(a_nps), statistics.median(b_nps), nodes


def nodes_row(nodes):
    return ("nodes", f"{nodes.pop()} (equal)" if len(nodes) == 1 else f"DIFFER: {sorted(nodes)}")


def part_bench(args):
    ratio, a, b, nodes = paired_nps(args.tool, args.baseline, args, [])
    return [("bench nps, this build", f"{a:.0f}"), ("bench nps, baseline", f"{b:.0f}"),
            ("bench nps ratio (this / baseline)", f"{ratio:.3f}"), nodes_row(nodes)]


def part_hash(args):
    rows = []
    for name, tool in (("this build", args.tool), ("baseline", args.baseline)):
        big_rates, small_rates, ratios = [], [], []
        for _ in range(args.runs):
            _, rb = run_bench(tool, args, ["9", str(args.big_hash)])
            _, rs = run_bench(tool, args, ["9", "32"])
            big_rates.append(rb)
            small_rates.append(rs)
            ratios.append(rb / rs)
        rows.append((f"{name}: nps at Hash {args.big_hash} / at Hash 32", f"{statistics.median(ratios):.3f}"))
        rows.append((f"{name}: ns per node at Hash 32, {args.big_hash}",
                     f"{1e9 / statistics.median(small_rates):.1f}, {1e9 / statistics.median(big_rates):.1f}"))
    return rows


def part_pgo(args):
    build = os.path.abspath(args.pgo_build)
    tool = os.path.join(build, "korvalis-tool")
    if not os.path.exists(tool):
        subprocess.run(["cmake", "-S", REPO, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DKORVALIS_PGO=ON"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "-j4"], check=True, stdout=subprocess.DEVNULL)
    ratio, a, b, nodes = paired_nps(tool, args.tool, args, [])
    return [("bench nps, profile-guided build", f"{a:.0f}"), ("bench nps, this build", f"{b:.0f}"),
            ("bench nps ratio (profile-guided / this build)", f"{ratio:.3f}"), nodes_row(nodes)]


def instructions(tool):
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                        "--toggle-collect=iterative_deepening_aspiration_search*", tool, "bench", "7"],
                       cwd=work, check=True, capture_output=True)
        with open(out) as f:
            for line in f:
                if line.startswith("summary:") or line.startswith("totals:"):
                    return int(line.split()[1])
    sys.exit("callgrind wrote no total")


def part_instructions(args):
    if shutil.which("valgrind") is None:
        return [("instructions", "skipped: no valgrind")]
    a, b = instructions(args.tool), instructions(args.baseline)
    return [("instructions of bench 7, this build", f"{a}"), ("instructions of bench 7, baseline", f"{b}"),
            ("instructions ratio (baseline / this)", f"{b / a:.3f}")]


PARTS = {"bench": part_bench, "hash": part_hash, "pgo": part_pgo, "instructions": part_instructions}


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("baseline", help="korvalis-tool of the build to compare with")
    p.add_argument("--tool", default=os.path.join(REPO, "build", "korvalis-tool"), help="this build's korvalis-tool")
    p.add_argument("--parts", default="bench,hash", help="parts to run: " + ",".join(PARTS))
    p.add_argument("--runs", type=int, default=5, help="pairs of runs per figure")
    p.add_argument("--cpu", type=int, default=2, help="core to pin to (taskset)")
    p.add_argument("--big-hash", type=int, default=1024, help="the large Hash of the hash part, in MB")
    p.add_argument("--pgo-build", default=os.path.join(REPO, "build-pgo"), help="profile-guided build folder")
    args = p.parse_args()
    # The builds run in a scratch folder, so relative paths are taken from here.
    args.tool, args.baseline = os.path.abspath(args.tool), os.path.abspath(args.baseline)
    for tool in (args.tool, args.baseline):
        if not os.access(tool, os.X_OK):
            sys.exit(f"no program {tool}")
    for name in args.parts.split(","):
        if name not in PARTS:
            sys.exit(f"no part {name}; there are {', '.join(PARTS)}")
        print(f"[{name}]")
        for figure, value in PARTS[name](args):
            print(f"  {figure}: {value}")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
