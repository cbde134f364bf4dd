"""A small UCI driver for Korvalis: runs the engine in a scratch directory,
sends it lines and reads its replies with the time each one arrived.

Every line the engine writes after "uciok" must be a UCI reply (id, option,
uciok, readyok, info, bestmove); anything else fails the session, so a
stray diagram or statistics line is caught wherever it appears.
"""

import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

UCI_REPLIES = ("id ", "option ", "uciok", "readyok", "info ", "bestmove ")

# The engine's reply to "uci": its id lines, its options and "uciok", as the
# program tests expect it too.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "handshake.txt")) as _f:
    HANDSHAKE = _f.read().splitlines()


class SessionError(AssertionError):
    pass


class Session:
    def __init__(self, engine, book=None, **popen):
        """popen: further arguments of subprocess.Popen (user, preexec_fn,
        env, ...); with user, the scratch directory is open to everyone."""
        self.directory = tempfile.mkdtemp(prefix="korvalis-uci-")
        if "user" in popen:
            os.chmod(self.directory, 0o777)
        if book:
            shutil.copy(book, os.path.join(self.directory, "openings.bok"))
        self.process = subprocess.Popen(
            [os.path.abspath(engine)], cwd=self.directory, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0, **popen)
        self.lines = queue.Queue()
        self.handshake_done = False
        self.foreign = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        buffer = b""
        while True:
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                break
            buffer += chunk
            while b"\n" in buffer:
                raw, buffer = buffer.split(b"\n", 1)
                self.lines.put((time.monotonic(), raw.decode("utf-8", "replace")))
        self.lines.put((time.monotonic(), None))

    def send(self, line):
        """Sends one line; returns the time it was written."""
        self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()
        return time.monotonic()

    def read(self, timeout):
        """The next line and its arrival time; (None, None) on a timeout,
        (t, None) at the end of output."""
        try:
            t, line = self.lines.get(timeout=timeout)
        except queue.Empty:
            return None, None
        if line is not None and self.handshake_done and not line.startswith(UCI_REPLIES):
            self.foreign.append(line)
            raise SessionError("not a UCI reply: %r" % line)
        if line == "uciok":
            self.handshake_done = True
        return t, line

    def read_until(self, predicate, timeout):
        """Lines up to and including the first that satisfies predicate, with
        the arrival time of that one. Fails on a timeout or the end of output."""
        end = time.monotonic() + timeout
        seen = []
        while True:
            left = end - time.monotonic()
            t, line = self.read(max(left, 0))
            if t is None:
                raise SessionError("no reply within %.3f s; seen: %r" % (timeout, seen[-5:]))
            if line is None:
                raise SessionError("the engine ended; seen: %r" % seen[-5:])
            seen.append(line)
            if predicate(line):
                return seen, t

    def expect_silence(self, seconds):
        """Fails when a line arrives within the time."""
        t, line = self.read(seconds)
        if t is not None:
            raise SessionError("unexpected line: %r" % line)

    def handshake(self):
        self.send("uci")
        seen, _ = self.read_until(lambda l: l == "uciok", 10)
        return seen

    def sync(self, timeout=10):
        """isready, and every line before readyok."""
        self.send("isready")
        seen, _ = self.read_until(lambda l: l == "readyok", timeout)
        return seen[:-1]

    def bestmove(self, timeout):
        """Lines up to bestmove, the move and its arrival time."""
        seen, t = self.read_until(lambda l: l.startswith("bestmove "), timeout)
        return seen, seen[-1].split()[1], t

    def close(self, timeout=10):
        """quit; returns the exit status."""
        try:
            self.send("quit")
        except (BrokenPipeError, OSError, ValueError):
            pass
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            status = self.process.wait()
        self.reader.join(timeout)
        for pipe in (self.process.stdin, self.process.stdout):
            try:
                pipe.close()
            except OSError:
                pass
        shutil.rmtree(self.directory, ignore_errors=True)
        return status

    def log(self):
        with open(os.path.join(self.directory, "log.info"), encoding="utf-8", errors="replace") as f:
            return f.read()


def info_fields(line):
    """The fields of an info line as a dict: multipv, depth, score ("cp N"
    or "mate N"), time, nodes, nps, pv (a list), currmove (a move),
    currmovenumber."""
    words = line.split()
    fields = {}
    i = 1
    while i < len(words):
        w = words[i]
        if w == "score":
            fields["score"] = (words[i + 1], int(words[i + 2]))
            i += 3
        elif w == "pv":
            fields["pv"] = words[i + 1:]
            break
        elif w == "string":
            fields["string"] = " ".join(words[i + 1:])
            break
        elif w == "currmove":
            fields["currmove"] = words[i + 1]
            i += 2
        else:
            fields[w] = int(words[i + 1])
            i += 2
    return fields
