#!/usr/bin/env python3
"""Live sessions: commands that arrive while the engine thinks.

Each case starts the engine on a pipe in a scratch directory, lets it begin
a 30-second search in protocol mode and, once the search is well under way,
sends a command and times the answer. A command that stops the search must
be answered within half a second; every other line waits for the move, in
order. At the console nothing is read while the engine thinks.

    live_session.py KORVALIS
"""
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

BOUND = 0.5      # seconds from the command to its answer
PATIENCE = 10.0  # seconds to wait for anything else

# Not in the opening book: the engine searches.
FEN = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"
# e2e4 is legal here and not in FEN.
OTHER_FEN = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"
START = ["xboard", "protover 2", "new", "force", "setboard " + FEN, "st 30", "post", "go"]


class Engine:
    def __init__(self, binary, directory):
        self.proc = subprocess.Popen([binary], cwd=directory, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.put((time.monotonic(), raw.decode("latin-1").rstrip("\n")))
        self.lines.put((time.monotonic(), None))

    def send(self, *lines):
        self.proc.stdin.write("".join(line + "\n" for line in lines).encode())
        return time.monotonic()

    def expect(self, wanted, within, forbidden=()):
        """The time of the first line starting with wanted, within seconds;
        fails on a line starting with one of forbidden before it."""
        deadline = time.monotonic() + within
        while True:
            left = deadline - time.monotonic()
            try:
                stamp, line = self.lines.get(timeout=max(left, 0))
            except queue.Empty:
                raise AssertionError(f"no {wanted!r} within {within} s")
            if line is None:
                raise AssertionError(f"output ended before {wanted!r}")
            self.seen.append(line)
            for f in forbidden:
                if line.startswith(f):
                    raise AssertionError(f"{line!r} before {wanted!r}")
            if line.startswith(wanted):
                return stamp

    def silent(self, seconds, forbidden):
        """Nothing starting with one of forbidden for this many seconds."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            try:
                _, line = self.lines.get(timeout=left)
            except queue.Empty:
                return
            if line is None:
                return
            self.seen.append(line)
            for f in forbidden:
                if line.startswith(f):
                    raise AssertionError(f"{line!r} while the engine should still think")

    def thinking(self):
        """Starts the 30-second search and waits until it is well under way."""
        self.send(*START)
        self.expect("depth = 3", PATIENCE, forbidden=("move ",))
        time.sleep(0.3)

    def finish(self):
        try:
            self.send("quit")
        except BrokenPipeError:
            pass
        try:
            self.proc.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError("the engine did not end")


def answered(engine, sent, stamp, what):
    took = stamp - sent
    if took > BOUND:
        raise AssertionError(f"{what} took {took:.3f} s")
    return took


def move_now(e):
    """'?' plays the best move found so far at once; the game goes on."""
    e.thinking()
    sent = e.send("?")
    took = answered(e, sent, e.expect("move ", BOUND + 2), "the move")
    e.send("ping 1")
    e.expect("pong 1", PATIENCE)
    return took


def abandoned(command):
    """The command stops the search: no move is made, the command is handled,
    and the next lines are answered at once."""
    def case(e):
        e.thinking()
        sent = e.send(command, "ping 2")
        took = answered(e, sent, e.expect("pong 2", BOUND + 2, forbidden=("move ",)), "the answer")
        # White is still to move in the engine's game.
        e.send("force", "b1c3", "ping 3")
        e.expect("pong 3", PATIENCE, forbidden=("move ", "Illegal move", "Error"))
        return took
    return case


def quit_at_once(e):
    """'quit' stops the search and ends the program, with no move."""
    e.thinking()
    sent = e.send("quit")
    e.proc.stdin.close()
    try:
        e.proc.wait(timeout=BOUND + 2)
    except subprocess.TimeoutExpired:
        raise AssertionError("the engine did not end")
    took = time.monotonic() - sent
    e.silent(0.2, forbidden=("move ",))
    if e.proc.returncode != 0:
        raise AssertionError(f"exit status {e.proc.returncode}")
    if took > BOUND:
        raise AssertionError(f"quitting took {took:.3f} s")
    return took


def new_board(e):
    """'setboard' stops the search and sets the position."""
    e.thinking()
    sent = e.send("setboard " + OTHER_FEN, "ping 4")
    took = answered(e, sent, e.expect("pong 4", BOUND + 2, forbidden=("move ",)), "the answer")
    e.send("force", "e2e4", "ping 5")  # legal only in the new position
    e.expect("pong 5", PATIENCE, forbidden=("move ", "Illegal move", "Error"))
    return took


def others_wait(e):
    """Other lines wait for the move and keep their order: the ping is
    answered after the move it waited for, the clock lines come first."""
    e.thinking()
    e.send("time 6000", "otim 5000", "ping 6")
    e.silent(1.0, forbidden=("pong", "move "))
    sent = e.send("?")
    took = answered(e, sent, e.expect("move ", BOUND + 2, forbidden=("pong",)), "the move")
    e.expect("pong 6", PATIENCE)
    return took


def move_then_force(e):
    """A move and "force" sent while the engine thinks: the first search
    stops at "force"; the move is then taken and the engine's answer to it
    stops at once too, since "force" waits behind it."""
    e.thinking()
    sent = e.send("b1c3", "force", "ping 7")
    took = answered(e, sent, e.expect("pong 7", BOUND + 2, forbidden=("move ",)), "the answer")
    # Black is to move after b1c3.
    e.send("d7d6", "ping 8")
    e.expect("pong 8", PATIENCE, forbidden=("move ", "Illegal move", "Error"))
    return took


def console_reads_nothing(e):
    """At the console the engine thinks its full time: a 'quit' typed
    meanwhile is read after the move."""
    e.send("play -t 2")
    e.expect("depth = 3", PATIENCE)
    e.send("quit")
    e.expect("Value = ", PATIENCE)
    e.expect("    A   B   C   D   E   F   G   H", PATIENCE)
    e.proc.stdin.close()
    e.proc.wait(timeout=PATIENCE)
    return None


CASES = [
    ("move now", move_now),
    ("force", abandoned("force")),
    ("new", abandoned("new")),
    ("result", abandoned("result 1-0 {White resigns}")),
    ("undo", abandoned("undo")),
    ("remove", abandoned("remove")),
    ("setboard", new_board),
    ("quit", quit_at_once),
    ("others wait", others_wait),
    ("move and force", move_then_force),
    ("console", console_reads_nothing),
]


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    failed = 0
    for name, case in CASES:
        directory = tempfile.mkdtemp(prefix="korvalis-live.")
        e = Engine(binary, directory)
        try:
            took = case(e)
            if e.proc.poll() is None:
                e.finish()
            print(f"PASS: {name}" + (f" ({took:.3f} s)" if took is not None else ""))
        except AssertionError as error:
            failed += 1
            print(f"FAIL: {name}: {error}")
            print("  last lines: " + " | ".join(e.seen[-8:]))
            if e.proc.poll() is None:
                e.proc.kill()
                e.proc.wait()
        finally:
            shutil.rmtree(directory, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
