#!/usr/bin/env python3
"""Calibration of Korvalis's strength levels (UCI_LimitStrength, UCI_Elo)
on Stockfish's Elo scale.

Each point is a fastchess gauntlet: Korvalis at one UCI_Elo setting (or at
full strength) against a few opponents, every opening played twice with
the colours swapped. The opponents are Stockfish with UCI_LimitStrength at
its own UCI_Elo levels, whose numbers are taken as fixed, or Korvalis at
settings measured by other points: below Stockfish's lowest level the
scale is carried down through Korvalis's own levels. The fit takes every
game of every point at once (a logistic Elo model, a draw half a win),
with the Stockfish levels fixed, and gives each Korvalis setting its Elo
with a 95% interval.

    tools/calibrate_strength.py run --fastchess PATH [--stockfish PATH] \\
        --out DIR --point 1200:sf1350,sf1500,k1400 [--point ...] \\
        [--rounds 25] [--tc 10+0.1] [--concurrency 6]
    tools/calibrate_strength.py fit --out DIR [--tc 10+0.1] [--markdown]

A point is SETTING:OPPONENT,...; SETTING is a UCI_Elo value or "full"
(UCI_LimitStrength off), an opponent is sfN (Stockfish at UCI_Elo N) or kN /
kfull (Korvalis). --rounds is the number of openings per opponent (two
games each). The games go to DIR as one PGN file per point and time
control; "fit" reads every PGN file in DIR with the time control asked for,
so points can be run one after another, or again to add games. Games
between two Korvalis settings count only where one of them has fewer
than --chain (40) games against Stockfish: they carry the scale down, and
are not a second scale beside Stockfish's. The
environment variables FASTCHESS and STOCKFISH stand in for the options.

The openings are the lines of 8 to 14 plies of data/openings/*.tsv (the
lichess opening lines, real games' openings), written as a PGN file into
DIR; fastchess takes them in random order.
"""

import argparse
import glob
import math
import os
import re
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def opening_file(out):
    """The opening lines as a PGN file in out; returns its path."""
    path = os.path.join(out, "openings.pgn")
    lines = []
    for tsv in sorted(glob.glob(os.path.join(REPO, "data", "openings", "*.tsv"))):
        with open(tsv, encoding="utf-8") as f:
            next(f)
            for row in f:
                eco, name, pgn = row.rstrip("\n").split("\t")
                plies = [t for t in pgn.split() if not re.match(r"^\d+\.", t)]
                if 8 <= len(plies) <= 14:
                    lines.append('[Event "%s"]\n[ECO "%s"]\n\n%s *\n' % (name.replace('"', "'"), eco, pgn))
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    return path


def player_name(who):
    """The PGN name of an engine entry: K1200, Kfull, SF1350."""
    if who.startswith("sf"):
        return "SF" + str(int(who[2:]))
    if who.startswith("k"):
        who = who[1:]
    return "K" + ("full" if who == "full" else str(int(who)))


def engine_args(who, korvalis, stockfish, scratch):
    name = player_name(who)
    if name.startswith("SF"):
        return ["-engine", "cmd=" + stockfish, "name=" + name, "option.UCI_LimitStrength=true",
                "option.UCI_Elo=" + name[2:]]
    # Korvalis writes its logs in its working directory: a scratch one.
    directory = os.path.join(scratch, "engine-dir")
    os.makedirs(directory, exist_ok=True)
    args = ["-engine", "cmd=" + korvalis, "name=" + name, "dir=" + directory, "option.OwnBook=false"]
    if name == "Kfull":
        return args + ["option.UCI_LimitStrength=false"]
    return args + ["option.UCI_LimitStrength=true", "option.UCI_Elo=" + name[1:]]


def run(args):
    fastchess = args.fastchess or os.environ.get("FASTCHESS")
    stockfish = args.stockfish or os.environ.get("STOCKFISH") or "/usr/games/stockfish"
    if not fastchess:
        sys.exit("calibrate_strength: give --fastchess PATH or set FASTCHESS")
    korvalis = os.path.abspath(args.engine)
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    openings = opening_file(out)
    for n, point in enumerate(args.point):
        setting, _, opponents = point.partition(":")
        if not opponents:
            sys.exit("calibrate_strength: a point needs opponents: " + point)
        me = player_name("k" + setting)
        tag = "%s-%s" % (me, args.tc.replace("+", "_"))
        command = [fastchess, "-tournament", "gauntlet", "-seeds", "1"]
        command += engine_args("k" + setting, korvalis, stockfish, out)
        for o in opponents.split(","):
            command += engine_args(o, korvalis, stockfish, out)
        command += ["-each", "tc=" + args.tc, "option.Hash=16", "option.Threads=1",
                    "-rounds", str(args.rounds), "-repeat", "-concurrency", str(args.concurrency),
                    "-openings", "file=" + openings, "format=pgn", "order=random",
                    "-srand", str(args.seed + n),
                    # Games decided or dead drawn by both engines' scores end early.
                    "-resign", "movecount=3", "score=600", "twosided=true",
                    "-draw", "movenumber=40", "movecount=8", "score=10", "-maxmoves", "200",
                    "-recover", "-ratinginterval", "0",
                    "-pgnout", "file=" + os.path.join(out, "%s-%d.pgn" % (tag, args.seed + n))]
        print("point %s against %s" % (me, opponents), flush=True)
        with open(os.path.join(out, "%s-%d.log" % (tag, args.seed + n)), "w") as log:
            subprocess.run(command, cwd=out, stdout=log, stderr=subprocess.STDOUT, check=False)
        fit(argparse.Namespace(out=out, tc=args.tc, markdown=False, chain=args.chain))


def games(out, tc):
    """(white, black, score of white) of every finished game at tc."""
    found = []
    for path in sorted(glob.glob(os.path.join(out, "*.pgn"))):
        if os.path.basename(path) == "openings.pgn":
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        # A file written without the tag has the control in its name.
        named = re.search(r"-(\d+(?:\.\d+)?)_(\d+(?:\.\d+)?)(?:-|\.pgn$)", os.path.basename(path))
        named_tc = "%s+%s" % named.groups() if named else ""
        for block in re.split(r"\n(?=\[Event )", text):
            tags = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', block, re.M))
            result = tags.get("Result")
            if result not in ("1-0", "0-1", "1/2-1/2"):
                continue
            if tags.get("TimeControl", named_tc) not in (tc, tc_tag(tc)):
                continue
            found.append((tags["White"], tags["Black"], {"1-0": 1.0, "0-1": 0.0}.get(result, 0.5)))
    return found


def tc_tag(tc):
    """The TimeControl tag of a fastchess tc (10+0.1 -> 10+0.1, 60+0.6 -> 60+0.6)."""
    base, _, inc = tc.partition("+")
    base = float(base)
    return ("%g" % base) + ("+%g" % float(inc) if inc else "")


def expected(diff):
    return 1.0 / (1.0 + 10.0 ** (-diff / 400.0))


def solve(matrix, vector):
    """matrix^-1 and matrix^-1 vector by Gauss-Jordan elimination."""
    n = len(vector)
    a = [row[:] + [1.0 if i == j else 0.0 for j in range(n)] + [vector[i]] for i, row in enumerate(matrix)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(a[r][c]))
        if abs(a[p][c]) < 1e-12:
            raise ValueError("a setting is not linked to Stockfish's scale")
        a[c], a[p] = a[p], a[c]
        pivot = a[c][c]
        a[c] = [x / pivot for x in a[c]]
        for r in range(n):
            if r != c and a[r][c] != 0.0:
                f = a[r][c]
                a[r] = [x - f * y for x, y in zip(a[r], a[c])]
    return [row[n:2 * n] for row in a], [row[2 * n] for row in a]


def fit_ratings(found):
    """Maximum-likelihood Elo of every Korvalis player, Stockfish levels
    fixed at their numbers: {name: (elo, error95, games, score)}."""
    free = sorted({p for g in found for p in g[:2] if not p.startswith("SF")})
    index = {p: i for i, p in enumerate(free)}
    fixed = lambda p: float(p[2:])
    rating = [1500.0] * len(free)
    k = math.log(10) / 400.0
    for _ in range(100):
        grad = [0.0] * len(free)
        hess = [[0.0] * len(free) for _ in free]
        for w, b, s in found:
            rw = rating[index[w]] if w in index else fixed(w)
            rb = rating[index[b]] if b in index else fixed(b)
            e = expected(rw - rb)
            for p, sign in ((w, 1), (b, -1)):
                if p in index:
                    grad[index[p]] += sign * k * (s - e)
            info = k * k * e * (1 - e)
            for p in (w, b):
                for q in (w, b):
                    if p in index and q in index:
                        hess[index[p]][index[q]] += info if p == q else -info
        # A wide prior around 1500 keeps a setting that won or lost every
        # game finite; beside real games it weighs nothing.
        for i, r in enumerate(rating):
            grad[i] -= (r - 1500.0) / 1000.0 ** 2
            hess[i][i] += 1.0 / 1000.0 ** 2
        covariance, step = solve(hess, grad)
        # Bounded steps keep a lopsided result (all won or all lost) finite.
        step = [max(-200.0, min(200.0, x)) for x in step]
        rating = [r + x for r, x in zip(rating, step)]
        if max(abs(x) for x in step) < 0.01:
            break
    result = {}
    for p, i in index.items():
        played = [g for g in found if p in g[:2]]
        score = sum(s if w == p else 1 - s for w, b, s in played)
        result[p] = (rating[i], 1.96 * math.sqrt(max(covariance[i][i], 0.0)), len(played), score)
    return result


def chain_games(found, least):
    """The games the fit takes: every game against Stockfish, and a game
    between two Korvalis settings only where one of them has fewer than
    least games against Stockfish. Korvalis's own levels carry the scale
    below Stockfish's lowest level; above it they would make a second
    scale beside Stockfish's, since gaps between levels of one engine come
    out wider than against another."""
    against = {}
    for w, b, _ in found:
        for p, q in ((w, b), (b, w)):
            if q.startswith("SF"):
                against[p] = against.get(p, 0) + 1
    rated = {p for p, n in against.items() if n >= least}
    return [g for g in found if g[0].startswith("SF") or g[1].startswith("SF")
            or not (g[0] in rated and g[1] in rated)]


def fit(args):
    found = games(os.path.abspath(args.out), args.tc)
    if not found:
        print("no games at %s in %s" % (args.tc, args.out))
        return
    found = chain_games(found, args.chain)
    result = fit_ratings(found)
    order = sorted(result, key=lambda p: (p == "Kfull", int(p[1:]) if p[1:].isdigit() else 0))
    if args.markdown:
        print("| Setting | Measured Elo | Games |")
        print("|---|---|---|")
    else:
        print("%d games at %s" % (len(found), args.tc))
        print("%-8s %8s %7s %6s %7s" % ("setting", "elo", "+-95%", "games", "score"))
    for p in order:
        elo, err, n, score = result[p]
        setting = "off" if p == "Kfull" else p[1:]
        if args.markdown:
            print("| %s | %.0f ± %.0f | %d |" % (setting, elo, err, n))
        else:
            print("%-8s %8.0f %7.0f %6d %6.1f%%" % (setting, elo, err, n, 100.0 * score / n))
    if not args.markdown:
        pairs = {}
        for w, b, s in found:
            key = tuple(sorted((w, b)))
            pairs.setdefault(key, [0.0, 0])
            pairs[key][0] += s if w == key[0] else 1 - s
            pairs[key][1] += 1
        for (a, b), (score, n) in sorted(pairs.items()):
            print("  %-6s - %-6s %5.1f / %d" % (a, b, score, n))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    r = sub.add_parser("run", help="play the points' gauntlets, then fit")
    r.add_argument("--fastchess")
    r.add_argument("--stockfish")
    r.add_argument("--engine", default=os.path.join(REPO, "build", "korvalis"))
    r.add_argument("--out", required=True)
    r.add_argument("--point", action="append", required=True)
    r.add_argument("--rounds", type=int, default=25)
    r.add_argument("--tc", default="10+0.1")
    r.add_argument("--concurrency", type=int, default=6)
    r.add_argument("--seed", type=int, default=1)
    r.add_argument("--chain", type=int, default=40)
    f = sub.add_parser("fit", help="fit the games in --out")
    f.add_argument("--out", required=True)
    f.add_argument("--tc", default="10+0.1")
    f.add_argument("--markdown", action="store_true")
    f.add_argument("--chain", type=int, default=40,
                   help="games against Stockfish that rate a setting on its own (default 40)")
    args = parser.parse_args()
    run(args) if args.command == "run" else fit(args)


if __name__ == "__main__":
    main()
