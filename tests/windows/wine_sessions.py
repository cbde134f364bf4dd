#!/usr/bin/env python3
"""Live sessions with the Windows build under wine, its input on a pipe and
every line ended by "\\r\\n" as some Windows interfaces send it: a UCI
session (options, a fixed depth, stop, ponder and ponderhit, quit) and an
xboard session (a game, force, setboard); a UCI session on a console; and
the logs' folder when the engine starts in the Windows folder. Stop must
answer within a second; the other bounds are generous, wine starts slowly.

    wine_sessions.py KORVALIS_WRAPPER SOURCE_DIR
"""

import os
import re
import select
import subprocess
import sys
import time
import tty
import unittest

sys.dont_write_bytecode = True
ENGINE = sys.argv[1]
SOURCE = sys.argv[2]
sys.path.insert(0, os.path.join(SOURCE, "tests", "uci"))
from uci_session import HANDSHAKE, Session, info_fields  # noqa: E402


class CrlfSession(Session):
    def send(self, line):
        self.process.stdin.write((line + "\r\n").encode())
        self.process.stdin.flush()
        return time.monotonic()


class Uci(unittest.TestCase):
    def test_a_uci_session(self):
        e = CrlfSession(ENGINE)
        try:
            seen = e.handshake()
            self.assertEqual(seen[-len(HANDSHAKE):], HANDSHAKE)
            e.send("setoption name Hash value 64")
            e.send("setoption name Threads value 2")
            e.send("setoption name Ponder value true")
            self.assertEqual(e.sync(30), [])

            e.send("position startpos moves e2e4 e7e5")
            e.send("go depth 6")
            seen, move, _ = e.bestmove(60)
            depths = [info_fields(l)["depth"] for l in seen if l.startswith("info depth")]
            self.assertEqual(max(depths), 6, seen)
            self.assertRegex(move, "^[a-h][1-8][a-h][1-8]$")

            e.send("go infinite")
            time.sleep(1.0)
            asked = e.send("stop")
            _, move, answered = e.bestmove(10)
            self.assertLess(answered - asked, 1.0, "stop answered late")

            # Pondering on the expected reply, then the reply comes.
            e.send("position startpos moves e2e4 e7e5 g1f3 b8c6")
            e.send("go ponder wtime 60000 btime 60000")
            time.sleep(0.5)
            asked = e.send("ponderhit")
            _, move, answered = e.bestmove(30)
            self.assertLess(answered - asked, 20)
            self.assertEqual(e.sync(10), [])
        finally:
            self.assertEqual(e.close(30), 0)


class Xboard(unittest.TestCase):
    def read_until(self, process, predicate, timeout=60):
        end = time.monotonic() + timeout
        seen = []
        while time.monotonic() < end:
            line = process.stdout.readline()
            if not line:
                break
            line = line.decode().rstrip("\n")
            self.assertFalse(line.endswith("\r"), "output line ends in \\r\\n")
            seen.append(line)
            if predicate(line):
                return seen
        self.fail("no such line; seen: %r" % seen[-5:])

    def test_an_xboard_session(self):
        p = subprocess.Popen([ENGINE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, cwd=os.path.dirname(ENGINE))
        send = lambda line: (p.stdin.write((line + "\r\n").encode()), p.stdin.flush())
        try:
            send("xboard")
            send("protover 2")
            seen = self.read_until(p, lambda l: l.startswith("feature "))
            self.assertIn("done=1", seen[-1])
            send("new")
            send("sd 4")
            send("e2e4")
            self.read_until(p, lambda l: l.startswith("move "))
            send("force")
            send("d2d4")
            send("setboard 7k/8/6K1/8/8/8/8/R7 w - - 0 1")
            send("go")
            seen = self.read_until(p, lambda l: l.startswith("move "))
            self.assertEqual(seen[-1], "move a1a8")
            self.read_until(p, lambda l: l.startswith("1-0"))
            send("quit")
            self.assertEqual(p.wait(30), 0)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
            p.stdin.close()
            p.stdout.close()


class Console(unittest.TestCase):
    """A terminal as standard input: wine makes it a Windows console, which
    the engine reads on a thread of its own. wine draws the output with
    cursor movements; without them the words are still there."""

    def read_until(self, terminal, text, timeout):
        end = time.monotonic() + timeout
        shown = ""
        while time.monotonic() < end:
            ready, _, _ = select.select([terminal], [], [], 0.05)
            if ready:
                try:
                    chunk = os.read(terminal, 65536)
                except OSError:
                    break
                shown += re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", chunk.decode("utf-8", "replace"))
                if text in shown:
                    return time.monotonic()
        self.fail("no %r within %s s; shown: %r" % (text, timeout, shown[-200:]))

    def test_a_uci_session_on_a_console(self):
        terminal, engine_side = os.openpty()
        # The keys as typed (Enter is "\r"), whether or not wine has set up
        # its console yet.
        tty.setraw(engine_side)
        p = subprocess.Popen([ENGINE], stdin=engine_side, stdout=engine_side, stderr=engine_side,
                             cwd=os.path.dirname(ENGINE))
        os.close(engine_side)
        try:
            self.read_until(terminal, "Type", 60)
            os.write(terminal, b"uci\r")
            self.read_until(terminal, "uciok", 30)
            os.write(terminal, b"go infinite\r")
            time.sleep(1.0)
            asked = time.monotonic()
            os.write(terminal, b"stop\r")
            self.assertLess(self.read_until(terminal, "bestmove", 10) - asked, 1.0, "stop answered late")
            os.write(terminal, b"quit\r")
            self.assertEqual(p.wait(30), 0)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
            os.close(terminal)


class LogFolder(unittest.TestCase):
    def test_from_the_windows_folder_the_logs_go_to_local_app_data(self):
        prefix = os.path.join(os.path.dirname(ENGINE), "wineprefix")
        windows = os.path.join(prefix, "drive_c", "windows")
        users = os.path.join(prefix, "drive_c", "users")
        logs = [os.path.join(users, u, "AppData", "Local", "korvalis", "log.info") for u in os.listdir(users)]
        for log in logs:
            if os.path.exists(log):
                os.remove(log)
        p = subprocess.run([ENGINE], input=b"quit\r\n", stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           cwd=windows, timeout=60)
        self.assertEqual(p.returncode, 0)
        self.assertFalse(os.path.exists(os.path.join(windows, "log.info")))
        written = [log for log in logs if os.path.exists(log)]
        self.assertEqual(len(written), 1, logs)
        with open(written[0], "rb") as f:
            self.assertTrue(f.read().startswith(b"------------------------------\n"))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
