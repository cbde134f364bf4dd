#!/usr/bin/env python3
"""Standard output that can no longer be written ends the session.

Each case starts the engine on pipes with the broken-pipe signal ignored, as
chess interfaces leave it, holds a session until the point of the case and
then closes the reading end of the engine's standard output while its
standard input stays open: a search without a limit stops, the program
writes one message on standard error and ends with status 1. A full disk
(/dev/full) does the same from the first line on. The bound is generous: it
catches an engine that searches on, not a slow machine.

    output_gone.py KORVALIS
"""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BOUND = 15.0  # seconds from the closed pipe to the end of the program
MESSAGE = "korvalis: cannot write standard output\n"
MIDDLEGAME = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"


def ignore_broken_pipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


class Engine:
    def __init__(self, binary, directory, stdout=subprocess.PIPE):
        self.err_path = os.path.join(directory, "stderr")
        with open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen([binary], cwd=directory, stdin=subprocess.PIPE, stdout=stdout,
                                         stderr=err, bufsize=0, preexec_fn=ignore_broken_pipe)
        self.out = self.proc.stdout.fileno() if self.proc.stdout else None
        self.buffer = b""

    def send(self, *lines):
        self.proc.stdin.write("".join(line + "\n" for line in lines).encode())

    def expect(self, wanted, within=10.0):
        """Reads lines until one starts with wanted."""
        deadline = time.monotonic() + within
        while True:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                if line.decode("latin-1").startswith(wanted):
                    return
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.out], [], [], left)[0]:
                raise AssertionError(f"no {wanted!r} within {within} s")
            chunk = os.read(self.out, 65536)
            if not chunk:
                raise AssertionError(f"output ended before {wanted!r}")
            self.buffer += chunk

    def close_output(self):
        """The interface goes away: nobody reads standard output any more."""
        self.proc.stdout.close()

    def ended(self):
        """Waits for the end with status 1 and one message on standard error
        (after the console's prompts, which go there too)."""
        try:
            status = self.proc.wait(timeout=BOUND)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"still running {BOUND} s after standard output went away")
        with open(self.err_path) as f:
            err = f.read().lstrip(">")
        if status != 1 or err != MESSAGE:
            raise AssertionError(f"status {status}, standard error {err!r}")


def uci_infinite(e):
    e.send("uci", "setoption name OwnBook value false", "position fen " + MIDDLEGAME, "go infinite")
    e.expect("info depth 3")
    e.close_output()


def uci_idle(e):
    e.send("uci")
    e.expect("uciok")
    e.close_output()
    e.send("isready")


def uci_ponder(e):
    e.send("uci", "setoption name Ponder value true", "setoption name OwnBook value false",
           "position fen " + MIDDLEGAME, "go ponder wtime 60000 btime 60000")
    e.expect("info depth 3")
    e.close_output()


def uci_threads(e):
    e.send("uci", "setoption name Threads value 3", "setoption name OwnBook value false",
           "position fen " + MIDDLEGAME, "go infinite")
    e.expect("info depth 3")
    e.close_output()


def xboard_search(e):
    # Thirty seconds a move, posting each iteration: the first line after
    # the pipe has gone ends the search.
    e.send("xboard", "protover 2", "new", "force", "setboard " + MIDDLEGAME, "st 30", "post", "ping 1")
    e.expect("pong 1")
    e.close_output()
    e.send("go")


def console(e):
    e.expect("Type 'help'")
    e.close_output()
    e.send("show")


CASES = [
    ("uci go infinite", uci_infinite),
    ("uci between searches", uci_idle),
    ("uci go ponder", uci_ponder),
    ("uci go infinite with threads", uci_threads),
    ("xboard search", xboard_search),
    ("console", console),
]


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    failed = 0
    for name, case in CASES + [("a full disk", None)]:
        directory = tempfile.mkdtemp(prefix="korvalis-output.")
        e = None
        try:
            if case is None:
                # The banner already fails: the program ends without
                # reading a line.
                with open("/dev/full", "wb") as full:
                    e = Engine(binary, directory, stdout=full)
            else:
                e = Engine(binary, directory)
                case(e)
            e.ended()
            print(f"PASS: {name}")
        except (AssertionError, OSError) as error:
            failed += 1
            print(f"FAIL: {name}: {error}")
        finally:
            if e is not None and e.proc.poll() is None:
                e.proc.kill()
                e.proc.wait()
            shutil.rmtree(directory, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
