#!/usr/bin/env python3
"""Live UCI sessions with Korvalis: the handshake, commands read while the
engine thinks (isready, stop, quit), position lists as GUIs send them,
every clock form of "go", the options (Hash, Clear Hash, Threads, the
strength levels), the
lines of timed searches with their ponder move, and the progress report. The
time bounds are generous: they catch an engine that does not read its input
while thinking, not a slow machine.

    uci_transcripts.py --engine build/korvalis --data tests/data [TestName ...]
"""

import argparse
import os
import re
import resource
import sys
import time
import unittest

# The source tree stays as it is: no compiled copy of the driver beside it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from uci_session import HANDSHAKE, Session, info_fields  # noqa: E402

ENGINE = None
DATA = None

# A game with castling on both sides, en passant and a promotion.
RICH_GAME = ("e2e4 d7d5 e4e5 f7f5 e5f6 b8c6 f6g7 d8d6 g7h8q c8e6 g1f3 e8c8 "
             "f1e2 d5d4 e1g1 d4d3").split()
MIDDLEGAME = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"
# Real-game middlegames (Lichess puzzles 00S6j and 00V4d, tests/data/lichess_positions.csv).
REAL_MIDDLEGAMES = ("3rr1k1/pp1q1pp1/1n1P1b1p/1Np5/8/1Q3N1P/PP3PP1/3R1RK1 b - - 2 20",
                    "b2r2k1/p2rqpp1/n2Npb1p/2Q1N3/1P6/P5P1/3RPPBP/3R2K1 w - - 3 23")
MATE_IN_ONE = "7k/8/6K1/8/8/8/8/R7 w - - 0 1"
# UCI_Elo: its default, the weakest level and the engine's own strength.
ELO_RANGE = (1500, 700, 1760)
# 1. Kb6 Kb8 2. Rh8# (or 1. Kc7 Ka7 2. Ra1#).
MATE_IN_TWO = "k7/8/2K5/8/8/8/8/7R w - - 0 1"


def iterations(infos):
    """The info fields of the completed iterations: without the lines for
    the move played that may follow the last one (same depth, not a further
    line of several: line 1 for the move played, after the line that the
    former line 1 moves to)."""
    end = len(infos)
    while (end >= 2 and infos[end - 1]["depth"] == infos[end - 2]["depth"]
           and infos[end - 1].get("multipv", 1) <= infos[end - 2].get("multipv", 1)):
        end -= 1
    return infos[:end]


class UciCase(unittest.TestCase):
    def setUp(self):
        self.engine = Session(ENGINE)
        self.engine.handshake()
        self.engine.send("setoption name OwnBook value false")

    def tearDown(self):
        self.assertEqual(self.engine.close(), 0)

    def assert_legal(self, position, move):
        """The move is legal in the position (a "position" command): the
        engine takes it as the next move of the list without complaint."""
        self.engine.send(position + (" moves " if " moves " not in position else " ") + move)
        self.assertEqual(self.engine.sync(), [], "%s after %s" % (move, position))

    def think(self, position, go, seconds):
        """Sends the position and the go, then reads for the time: nothing
        but info lines may come while it thinks. Returns them."""
        e = self.engine
        e.send(position)
        e.send(go)
        thinking = []
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            t, line = e.read(max(deadline - time.monotonic(), 0))
            if t is not None:
                self.assertTrue(line.startswith("info "), line)
                thinking.append(line)
        return thinking

    def search_infinite_then_stop(self, position, think):
        e = self.engine
        thinking = self.think(position, "go infinite", think)
        sent = e.send("stop")
        seen, move, arrived = e.bestmove(5)
        return thinking + seen, move, arrived - sent


class Handshake(UciCase):
    def test_identity_option_and_replies(self):
        e = Session(ENGINE)
        try:
            seen = e.handshake()
            self.assertEqual(seen[-len(HANDSHAKE):], HANDSHAKE)
            self.assertEqual(e.sync(), [])
            e.send("setoption name No Such Option value 4")
            self.assertEqual(e.sync(), ["info string unknown option: No Such Option"])
            e.send("ucinewgame")
            e.send("position startpos")
            e.send("go depth 3")
            seen, move, _ = e.bestmove(30)
            self.assertEqual(seen[-1], "bestmove " + move)
            self.assertEqual([i["depth"] for i in iterations([info_fields(l) for l in seen[:-1]
                                                              if not l.startswith("info string")])], [2, 3])
        finally:
            self.assertEqual(e.close(), 0)


class InputWhileThinking(UciCase):
    def test_isready_is_answered_during_a_search(self):
        e = self.engine
        e.send("position startpos")
        e.send("go infinite")
        time.sleep(0.3)
        for _ in range(3):
            sent = e.send("isready")
            seen, arrived = e.read_until(lambda l: l == "readyok", 5)
            self.assertTrue(all(l.startswith("info ") for l in seen[:-1]), seen)
            self.assertLess(arrived - sent, 0.25)
            time.sleep(0.1)
        e.send("stop")
        _, move, _ = e.bestmove(5)
        self.assert_legal("position startpos", move)

    def test_stop_after_a_second_of_infinite_search(self):
        seen, move, latency = self.search_infinite_then_stop("position fen " + MIDDLEGAME, 1.0)
        self.assertLess(latency, 0.1)
        depths = [info_fields(l)["depth"] for l in seen if l.startswith("info depth")]
        self.assertGreaterEqual(len(depths), 2)
        self.assertEqual(depths, sorted(depths))
        self.assert_legal("position fen " + MIDDLEGAME, move)

    def test_stop_at_once(self):
        # "stop" right after "go": the first iteration is still completed.
        e = self.engine
        e.send("position fen " + MIDDLEGAME)
        e.send("go infinite")
        e.send("stop")
        seen, move, _ = e.bestmove(5)
        self.assertIn("info depth 2", " ".join(seen))
        self.assert_legal("position fen " + MIDDLEGAME, move)

    def test_infinite_search_that_ends_by_itself_waits_for_stop(self):
        e = self.engine
        e.send("position fen " + MATE_IN_ONE)
        e.send("go infinite")
        seen, _ = e.read_until(lambda l: l.startswith("info depth"), 5)
        self.assertEqual(info_fields(seen[-1])["score"], ("mate", 1))
        e.expect_silence(0.5)
        self.assertEqual(e.sync(), [])
        e.send("stop")
        _, move, _ = e.bestmove(5)
        self.assertEqual(move, "a1a8")
        # A second stop has nothing to answer.
        e.send("stop")
        self.assertEqual(e.sync(), [])

    def test_quit_during_a_search_ends_the_program(self):
        e = self.engine
        e.send("position startpos")
        e.send("go infinite")
        time.sleep(0.3)
        sent = e.send("quit")
        status = e.process.wait(5)
        self.assertEqual(status, 0)
        # (The checked build's leak check at exit takes its time.)
        self.assertLess(time.monotonic() - sent, 2.0)
        while True:
            t, line = e.read(1)
            if t is None or line is None:
                break
            self.assertFalse(line.startswith("bestmove"), line)

    def test_quit_behind_a_queued_search_ends_that_one_too(self):
        # Read during the first search: a new search and then "quit". The
        # second search starts from the queue and must not outlive the quit.
        e = self.engine
        e.send("position startpos")
        e.send("go infinite")
        time.sleep(0.3)
        e.process.stdin.write(b"position fen " + MIDDLEGAME.encode() + b"\ngo infinite\nquit\n")
        e.process.stdin.flush()
        self.assertEqual(e.process.wait(5), 0)
        while True:
            t, line = e.read(1)
            if t is None or line is None:
                break
            self.assertFalse(line.startswith("bestmove"), line)

    def test_end_of_input_stops_a_search_without_limits(self):
        # The GUI has gone: "go infinite" cannot be stopped any more, so it
        # ends, answers and the program ends.
        e = self.engine
        e.send("position fen " + MIDDLEGAME)
        e.send("go infinite")
        time.sleep(0.3)
        e.process.stdin.close()
        _, move, _ = e.bestmove(5)
        self.assertEqual(e.process.wait(5), 0)
        self.assertEqual(len(move), 4)

    def test_other_commands_wait_for_the_bestmove(self):
        # A position and a go sent during a search are handled after it.
        e = self.engine
        e.send("position fen " + MIDDLEGAME)
        e.send("go infinite")
        time.sleep(0.2)
        e.send("position fen " + MATE_IN_ONE)
        e.send("go depth 3")
        e.send("stop")
        _, first, _ = e.bestmove(5)
        self.assertNotEqual(first, "a1a8")
        _, second, _ = e.bestmove(10)
        self.assertEqual(second, "a1a8")


class Positions(UciCase):
    def test_a_game_sent_move_by_move_as_guis_do(self):
        e = self.engine
        for n in range(len(RICH_GAME) + 1):
            e.send("position startpos moves " + " ".join(RICH_GAME[:n]))
            self.assertEqual(e.sync(), [], "after %d moves" % n)
        # The pieces stand where the moves put them: the white rook castled
        # to f1, the promoted queen on h8, the black king on c8.
        after = "position startpos moves " + " ".join(RICH_GAME)
        for move in ("f1e1", "h8g8", "e2d3"):
            self.assert_legal(after, move)
        self.assert_legal(after + " e2d3", "c8b8")

    def test_en_passant_and_promotions_in_one_list(self):
        e = self.engine
        game = "e2e4 g8f6 e4e5 d7d5 e5d6 b8c6 d6c7 c6b4 c7d8n e8d8".split()
        e.send("position startpos moves " + " ".join(game))
        self.assertEqual(e.sync(), [])
        e.send("go depth 3")
        _, move, _ = e.bestmove(30)
        self.assert_legal("position startpos moves " + " ".join(game), move)

    def test_an_illegal_move_leaves_no_move_until_a_good_list(self):
        e = self.engine
        e.send("position startpos moves e2e4 e7e5 e1e3 g1f3")
        self.assertEqual(e.sync(), ["info string illegal move: e1e3"])
        # The board stands after 1. e4 e5, which is not the GUI's position:
        # a move for it would be an illegal move of the GUI's own game.
        e.send("go depth 3")
        _, move, _ = e.bestmove(30)
        self.assertEqual(move, "0000")
        # The next list goes on from the good moves, and "go" answers again.
        e.send("position startpos moves e2e4 e7e5 g1f3 b8c6")
        self.assertEqual(e.sync(), [])
        e.send("go depth 3")
        _, move, _ = e.bestmove(30)
        self.assert_legal("position startpos moves e2e4 e7e5 g1f3 b8c6", move)

    def test_jumping_back_and_forth_in_a_game(self):
        e = self.engine
        with open(os.path.join(DATA, "game300.txt")) as f:
            game = f.read().split()
        for n in (300, 120, 121, 40, 299, 300, 0, 300):
            e.send("position startpos moves " + " ".join(game[:n]))
            self.assertEqual(e.sync(), [], "after %d moves" % n)
        e.send("go depth 3")
        _, move, _ = e.bestmove(30)
        self.assert_legal("position startpos moves " + " ".join(game), move)


    def test_a_list_of_ten_thousand_quiet_plies(self):
        # Knights out and back: long past the fifty-move rule, which the
        # search sees (every line is a draw); a continuation of the list
        # goes on from there.
        e = self.engine
        shuffle = ("g1f3", "g8f6", "f3g1", "f6g8")
        listed = "position startpos moves " + " ".join(shuffle[i % 4] for i in range(10000))
        e.send(listed)
        self.assertEqual(e.sync(), [])
        e.send("go depth 3")
        seen, move, _ = e.bestmove(30)
        self.assertEqual(iterations([info_fields(l) for l in seen if l.startswith("info depth")])[-1]["score"],
                         ("cp", 0))
        self.assert_legal(listed, move)
        e.send(listed + " e2e3 e7e6")
        self.assertEqual(e.sync(), [])
        e.send("go depth 3")
        _, move, _ = e.bestmove(30)
        self.assert_legal(listed + " e2e3 e7e6", move)


class GoForms(UciCase):
    def go(self, command, bound):
        e = self.engine
        e.send("position fen " + MIDDLEGAME)
        sent = e.send(command)
        seen, move, arrived = e.bestmove(bound + 5)
        self.assertLess(arrived - sent, bound, command)
        self.assert_legal("position fen " + MIDDLEGAME, move)
        return [info_fields(l) for l in seen if l.startswith("info depth")], arrived - sent

    def test_clocks(self):
        for command, bound in (("go wtime 2000 btime 2000", 2.0),
                               ("go wtime 2000 btime 2000 winc 100 binc 100", 2.0),
                               ("go wtime 5000 btime 5000 movestogo 5", 3.0),
                               ("go btime 3000 wtime 3000 binc 0 winc 0 movestogo 1", 2.0)):
            with self.subTest(command=command):
                infos, _ = self.go(command, bound)
                self.assertTrue(infos)

    def test_movetime(self):
        infos, took = self.go("go movetime 300", 1.5)
        self.assertGreaterEqual(took, 0.29)

    def test_depth(self):
        infos, _ = self.go("go depth 5", 30)
        self.assertEqual([i["depth"] for i in iterations(infos)], [2, 3, 4, 5])

    def test_nodes(self):
        infos, _ = self.go("go nodes 20000", 30)
        # Checks come every 1000 nodes: an iteration completed past the
        # limit is reported only if it ended before the next check.
        self.assertLessEqual(iterations(infos)[-1]["nodes"], 22000)


class Pondering(UciCase):
    """"go ponder" thinks on the opponent's time with no clock; "ponderhit"
    puts that same search on the clock of its go, from the ponderhit on;
    "stop" ends it with a bestmove."""

    @staticmethod
    def iterations(lines):
        return [info_fields(l) for l in lines if l.startswith("info depth")]

    def test_ponderhit_goes_on_with_the_same_search(self):
        # The iterations after the ponderhit go on from the depth reached,
        # with the nodes counted since the go.
        e = self.engine
        before = self.iterations(self.think("position fen " + MIDDLEGAME, "go ponder movetime 3000", 0.5))
        self.assertTrue(before)
        self.assertEqual([i["depth"] for i in before], list(range(2, 2 + len(before))))
        e.send("ponderhit")
        seen, move, _ = e.bestmove(8)
        after = [i for i in self.iterations(seen) if i["depth"] > before[-1]["depth"]]
        self.assertTrue(after, seen)
        self.assertEqual([i["depth"] for i in after],
                         list(range(before[-1]["depth"] + 1, before[-1]["depth"] + 1 + len(after))))
        self.assertGreater(after[0]["nodes"], before[-1]["nodes"])
        self.assert_legal("position fen " + MIDDLEGAME, move)

    def test_pondering_is_not_charged_to_the_clock(self):
        # Pondering outlasts the whole clock of the go: had the clock run,
        # the reply would have come long before; after the ponderhit it
        # comes within the clock, and the search has not started again.
        e = self.engine
        before = self.iterations(self.think("position fen " + MIDDLEGAME, "go ponder wtime 1000 btime 1000", 2.0))
        self.assertGreaterEqual(len(before), 3)
        sent = e.send("ponderhit")
        seen, move, arrived = e.bestmove(5)
        self.assertLess(arrived - sent, 1.0)
        for i in self.iterations(seen):
            self.assertGreaterEqual(i["depth"], before[-1]["depth"])
        self.assert_legal("position fen " + MIDDLEGAME, move)

    def test_the_clock_starts_at_the_ponderhit(self):
        # A fixed time counts from the ponderhit, not from the go: the reply
        # takes the whole second after it, however long the pondering was.
        e = self.engine
        self.think("position fen " + MIDDLEGAME, "go ponder movetime 1000", 1.5)
        sent = e.send("ponderhit")
        _, move, arrived = e.bestmove(5)
        self.assertGreaterEqual(arrived - sent, 0.95)
        self.assertLess(arrived - sent, 3.0)
        self.assert_legal("position fen " + MIDDLEGAME, move)

    def test_stop_during_pondering_answers_bestmove(self):
        # (polyglot puts "ponder" last.)
        e = self.engine
        before = self.iterations(self.think("position fen " + MIDDLEGAME, "go wtime 60000 btime 60000 ponder", 0.5))
        self.assertTrue(before)
        sent = e.send("stop")
        _, move, arrived = e.bestmove(5)
        self.assertLess(arrived - sent, 0.2)
        self.assert_legal("position fen " + MIDDLEGAME, move)
        # The search is over: a ponderhit now has nothing to answer.
        e.send("ponderhit")
        self.assertEqual(e.sync(), [])

    def test_a_ponder_search_that_ends_by_itself_waits(self):
        # A mate in one ends the search at once; the reply waits for the
        # ponderhit or the stop, then comes at once, and only once.
        for ending in ("ponderhit", "stop"):
            with self.subTest(ending=ending):
                e = self.engine
                before = self.iterations(self.think("position fen " + MATE_IN_ONE,
                                                     "go ponder wtime 1000 btime 1000", 0.5))
                self.assertEqual(before[-1]["score"], ("mate", 1))
                self.assertEqual(e.sync(), [])
                sent = e.send(ending)
                _, move, arrived = e.bestmove(5)
                self.assertLess(arrived - sent, 0.2)
                self.assertEqual(move, "a1a8")
                e.send("stop")
                e.send("ponderhit")
                self.assertEqual(e.sync(), [])

    def test_quit_while_pondering(self):
        e = self.engine
        self.think("position startpos", "go ponder wtime 1000 btime 1000", 0.3)
        e.send("quit")
        self.assertEqual(e.process.wait(5), 0)

    def test_bestmove_names_the_expected_reply_with_ponder_on(self):
        e = self.engine
        for setting, named in ((None, False), ("true", True), ("false", False)):
            with self.subTest(setting=setting):
                if setting is not None:
                    e.send("setoption name Ponder value " + setting)
                e.send("position fen " + MIDDLEGAME)
                e.send("go depth 5")
                seen, move, _ = e.bestmove(30)
                words = seen[-1].split()
                if not named:
                    self.assertEqual(words, ["bestmove", move])
                    continue
                self.assertEqual(words[2], "ponder")
                self.assertEqual(len(words), 4)
                # It is the reply of the line that went out last, the move's.
                last_pv = [info_fields(l)["pv"] for l in seen if " pv " in l][-1]
                self.assertEqual(last_pv[:2], [move, words[3]])
                # The reply is legal after the move, and the GUI's ponder
                # position (the game with both) is searched.
                self.assert_legal("position fen " + MIDDLEGAME + " moves " + move, words[3])
                e.send("go ponder wtime 1000 btime 1000")
                e.send("stop")
                _, reply, _ = e.bestmove(5)
                self.assert_legal("position fen " + MIDDLEGAME + " moves " + move + " " + words[3], reply)


    def test_timed_searches_show_whole_lines_and_a_ponder_move(self):
        # A second of search fills the tables many times over; the lines are
        # those the search found all the same: legal, more than a move or
        # two long, no shorter than seldepth says, and the reply names the
        # expected answer.
        e = self.engine
        e.send("setoption name Ponder value true")
        for fen in (MIDDLEGAME,) + REAL_MIDDLEGAMES:
            with self.subTest(fen=fen):
                e.send("position fen " + fen)
                e.send("go movetime 1000")
                seen, move, _ = e.bestmove(10)
                lines = [info_fields(l) for l in seen if l.startswith("info depth")]
                for line in lines:
                    self.assertGreaterEqual(line["seldepth"], len(line["pv"]), line)
                    self.assert_legal("position fen " + fen, " ".join(line["pv"]))
                last = lines[-1]["pv"]
                self.assertGreaterEqual(len(last), 4, last)
                words = seen[-1].split()
                self.assertEqual(words, ["bestmove", move, "ponder", last[1]])


class Options(UciCase):
    def search(self, depth=6):
        """(depth, nodes, hashfull) of each iteration of a search of the
        middlegame, and its move."""
        e = self.engine
        e.send("position fen " + MIDDLEGAME)
        e.send("go depth %d" % depth)
        seen, move, _ = e.bestmove(60)
        self.assertEqual(seen[-1], "bestmove " + move)
        infos = iterations([info_fields(l) for l in seen if l.startswith("info depth")])
        self.assertEqual([i["depth"] for i in infos], list(range(2, depth + 1)))
        for i in infos:
            self.assertTrue(0 <= i["hashfull"] <= 1000, i)
        self.assert_legal("position fen " + MIDDLEGAME, move)
        return [(i["depth"], i["nodes"], i["hashfull"]) for i in infos]

    def test_hash_resizing_between_searches(self):
        e = self.engine
        fresh = self.search()
        # The same search again finds the first one's results.
        self.assertLess(self.search()[-1][1], fresh[-1][1])
        # The smallest tables (2 MB in all) are new and empty, and a search
        # fills a good part of them.
        e.send("setoption name Hash value 2")
        self.assertEqual(e.sync(), [])
        small = self.search()
        self.assertGreater(small[-1][1], fresh[-1][1] // 2)
        self.assertGreater(small[-1][2], 50)
        self.assertGreater(small[-1][2], fresh[-1][2])
        # Back at 32 MB, empty again: the search of a fresh start, node for
        # node.
        e.send("setoption name hash value 32")
        self.assertEqual(e.sync(), [])
        self.assertEqual(self.search(), fresh)
        # Setting the size it has keeps the tables.
        e.send("setoption name Hash value 32")
        self.assertEqual(e.sync(), [])
        self.assertLess(self.search()[-1][1], fresh[-1][1])
        e.send("setoption name Hash value 64")
        self.assertEqual(e.sync(), [])
        self.search(7)

    def test_hash_values_out_of_range_change_nothing(self):
        e = self.engine
        self.search()
        for value in ("0", "1", "65537", "-5", "many", ""):
            with self.subTest(value=value):
                e.send("setoption name Hash value " + value)
                self.assertEqual(e.sync(), ["info string Hash takes a number from 2 to 65536, not: " + value])
        # The tables are still those of the first search.
        self.assertLess(self.search()[-1][1], 1000)

    def test_clear_hash_gives_the_tables_of_a_fresh_start(self):
        e = self.engine
        fresh = self.search()
        e.send("setoption name Clear Hash")
        self.assertEqual(e.sync(), [])
        self.assertEqual(self.search(), fresh)
        # A value, if any, is of no account for a button.
        e.send("setoption name Clear Hash value true")
        self.assertEqual(e.sync(), [])
        self.assertEqual(self.search(), fresh)

    def test_threads(self):
        """Helper threads search beside the main one; the pool can change
        size between searches, and values outside 1 to 256 are refused."""
        e = self.engine
        for value in ("0", "257", "two"):
            e.send("setoption name Threads value " + value)
            self.assertEqual(e.sync(), ["info string Threads takes a number from 1 to 256, not: " + value])
        for value in ("4", "2", "1", "3"):
            e.send("setoption name Threads value " + value)
            self.assertEqual(e.sync(), [])
            self.search(6)
        # "go infinite" with helpers ends at "stop" with a legal move, and
        # pondering ends at "ponderhit" as with one thread.
        _, move, _ = self.search_infinite_then_stop("position fen " + MIDDLEGAME, 0.5)
        self.assert_legal("position fen " + MIDDLEGAME, move)
        e.send("position fen " + MIDDLEGAME)
        e.send("go ponder wtime 2000 btime 2000")
        time.sleep(0.3)
        e.send("ponderhit")
        _, move, _ = e.bestmove(30)
        self.assert_legal("position fen " + MIDDLEGAME, move)
        e.send("setoption name Threads value 1")
        self.assertEqual(e.sync(), [])


class Threads(UciCase):
    """Many helper threads: refused by the system, and stopped at once."""

    def test_many_threads_answer_stop_and_quit_at_once(self):
        """On one processor, where 256 threads could only take turns."""
        one = min(os.sched_getaffinity(0))
        self.engine.close()
        self.engine = e = Session(ENGINE, preexec_fn=lambda: os.sched_setaffinity(0, {one}))
        e.handshake()
        e.send("setoption name OwnBook value false")
        e.send("setoption name Threads value 256")
        self.assertEqual(e.sync(), [])
        for _ in range(2):
            _, move, delay = self.search_infinite_then_stop("position fen " + MIDDLEGAME, 0.5)
            self.assert_legal("position fen " + MIDDLEGAME, move)
            self.assertLess(delay, 1.0)
        e.send("position fen " + MIDDLEGAME)
        e.send("go infinite")
        time.sleep(0.3)
        sent = e.send("quit")
        self.assertEqual(e.process.wait(5), 0)
        self.assertLess(time.monotonic() - sent, 3.0)

    def test_threads_the_system_refuses(self):
        """Under a limit on processes (the threads of one user, as containers
        set it) the engine keeps the threads it got, says how many, and
        searches with them."""
        # The limit holds for an ordinary user only: as root the engine runs
        # as nobody.
        popen = {"preexec_fn": lambda: resource.setrlimit(resource.RLIMIT_NPROC, (12, 12)),
                 # The leak check stops the threads with one more.
                 "env": dict(os.environ, ASAN_OPTIONS="detect_leaks=0")}
        if os.geteuid() == 0:
            popen.update(user=65534, group=65534, extra_groups=[])
            path = os.path.abspath(ENGINE)
            if not all(os.stat(p).st_mode & 0o001 for p in [path] + parents(path)):
                self.skipTest("nobody cannot run the engine where it lies")
        e = Session(ENGINE, **popen)
        try:
            e.handshake()
            e.send("setoption name OwnBook value false")
            e.send("setoption name Threads value 64")
            said = e.sync()
            self.assertEqual(len(said), 1, said)
            found = re.fullmatch(r"info string Threads: the system gave (\d+) of the 64 threads asked for", said[0])
            self.assertIsNotNone(found, said)
            got = int(found.group(1))
            self.assertTrue(1 <= got < 64, got)
            for position in ("position fen " + MIDDLEGAME, "position startpos"):
                e.send(position)
                e.send("go depth 6")
                _, move, _ = e.bestmove(60)
                e.send(position + " moves " + move)
                self.assertEqual(e.sync(), [])
            # Asking again gives nothing more; fewer are always given.
            e.send("setoption name Threads value 64")
            self.assertEqual(e.sync(), ["info string Threads: the system gives no more threads, "
                                        "Threads stays at %d" % got])
            e.send("position fen " + MIDDLEGAME)
            e.send("go infinite")
            time.sleep(0.3)
            e.send("stop")
            e.bestmove(10)
            e.send("setoption name Threads value 2")
            self.assertEqual(e.sync(), [])
            e.send("position startpos")
            e.send("go depth 5")
            e.bestmove(60)
        finally:
            self.assertEqual(e.close(), 0)


def parents(path):
    """The folders that hold path, innermost first."""
    folders = []
    while True:
        path = os.path.dirname(path)
        folders.append(path)
        if path == os.path.dirname(path):
            return folders


class SearchOptions(UciCase):
    """MultiPV, searchmoves, mate and currmove. Every search here runs in a
    fresh session, so that no table holds an earlier search's values."""

    def search(self, commands, bound=60):
        """A fresh session's lines of one search: the info lines with a pv,
        the currmove lines and the move."""
        e = Session(ENGINE)
        try:
            e.handshake()
            e.send("setoption name OwnBook value false")
            for c in commands:
                e.send(c)
            seen, move, _ = e.bestmove(bound)
            self.assertEqual(e.sync(), [])
        finally:
            self.assertEqual(e.close(), 0)
        lines = [info_fields(l) for l in seen if l.startswith("info ") and " pv " in l]
        # The last line 1 (or the one line) before bestmove names the move
        # played.
        self.assertEqual([l for l in lines if l.get("multipv", 1) == 1][-1]["pv"][0], move, seen[-3:])
        return lines, [info_fields(l) for l in seen if " currmove " in l], move

    def test_multipv_lists_the_best_moves_best_first(self):
        single, _, _ = self.search(["position fen " + MIDDLEGAME, "go depth 6"])
        lines, _, move = self.search(["setoption name MultiPV value 3", "position fen " + MIDDLEGAME, "go depth 6"])
        for depth in range(2, 7):
            at = [l for l in lines if l["depth"] == depth][:3]
            self.assertEqual([l["multipv"] for l in at], [1, 2, 3], depth)
            scores = [l["score"][1] for l in at]
            self.assertEqual(scores, sorted(scores, reverse=True), depth)
            self.assertEqual(len({l["pv"][0] for l in at}), 3, depth)
        # The first line of the last iteration is the one-line result.
        last = [l for l in lines if l["depth"] == 6][0]
        last_single = [l for l in single if l["depth"] == 6][0]
        self.assertEqual(last["score"], last_single["score"])
        self.assertEqual(last["pv"][0], last_single["pv"][0])
        # The move played is one of the lines with the first line's value.
        self.assertIn(move, [l["pv"][0] for l in lines if l["depth"] == 6 and l["score"] == last["score"]])

    def test_multipv_1_is_the_search_without_the_option(self):
        # Both searches in one session with the tables cleared between: the
        # keys are drawn afresh by every process, so node counts compare only
        # within one.
        e = Session(ENGINE)
        runs = []
        try:
            e.handshake()
            e.send("setoption name OwnBook value false")
            for setup in ([], ["setoption name Clear Hash", "setoption name MultiPV value 1"]):
                for c in setup + ["position fen " + MIDDLEGAME, "go depth 6"]:
                    e.send(c)
                seen, _, _ = e.bestmove(60)
                runs.append([info_fields(l) for l in seen if l.startswith("info ") and " pv " in l])
        finally:
            self.assertEqual(e.close(), 0)
        plain, one = runs
        strip = lambda ls: [(l["depth"], l["score"], l["nodes"], l["pv"]) for l in iterations(ls)]
        self.assertEqual(strip(one), strip(plain))
        self.assertTrue(all("multipv" not in l for l in one))

    def test_multipv_with_fewer_moves_than_lines(self):
        # Two legal moves: two lines.
        lines, _, _ = self.search(["setoption name MultiPV value 5", "position fen 7k/8/8/8/8/8/8/K6q w - - 0 1",
                                   "go depth 3"])
        self.assertEqual(sorted({l["pv"][0] for l in lines}), ["a1a2", "a1b2"])
        self.assertEqual(max(l["multipv"] for l in lines), 2)

    def test_multipv_values_out_of_range_are_refused(self):
        e = self.engine
        for value in ("0", "65", "x", ""):
            e.send("setoption name MultiPV value " + value)
            self.assertEqual(e.sync(), ["info string MultiPV takes a number from 1 to 64, not: " + value])
        e.send("setoption name multipv value 64")
        self.assertEqual(e.sync(), [])

    def test_searchmoves_searches_only_those(self):
        lines, _, move = self.search(["position startpos", "go depth 4 searchmoves a2a3 h2h4"])
        self.assertIn(move, ("a2a3", "h2h4"))
        self.assertTrue(all(l["pv"][0] in ("a2a3", "h2h4") for l in lines))
        # One move alone is still searched to the depth asked for, and words
        # that are no legal move are named and skipped.
        e = self.engine
        e.send("position startpos")
        e.send("go searchmoves e2e5 g1f3 depth 4")
        seen, move, _ = e.bestmove(30)
        self.assertEqual(seen[0], "info string searchmoves: not a legal move here: e2e5")
        self.assertEqual(move, "g1f3")
        self.assertEqual([i["depth"] for i in iterations([info_fields(l) for l in seen if l.startswith("info depth")])],
                         [2, 3, 4])
        # Several lines of the moves given.
        lines, _, _ = self.search(["setoption name MultiPV value 4", "position startpos",
                                   "go depth 3 searchmoves b1c3 g1f3"])
        self.assertEqual(max(l["multipv"] for l in lines), 2)

    def test_mate_stops_at_the_mate_or_after_2n_plies(self):
        for fen, n, move in ((MATE_IN_ONE, 1, "a1a8"), (MATE_IN_TWO, 2, None)):
            lines, _, played = self.search(["position fen " + fen, "go mate %d" % n])
            if move:
                self.assertEqual(played, move)
            self.assertEqual(lines[-1]["score"], ("mate", n))
            self.assertLessEqual(lines[-1]["depth"], 2 * n)
        # No mate in 2 here: the search ends after depth 4.
        lines, _, _ = self.search(["position fen " + MIDDLEGAME, "go mate 2"])
        self.assertEqual(max(l["depth"] for l in lines), 4)

    def test_multipv_lines_of_a_timed_search_are_whole(self):
        lines, _, _ = self.search(["setoption name MultiPV value 3", "position fen " + REAL_MIDDLEGAMES[0],
                                   "go movetime 1000"])
        e = self.engine
        last_depth = max(l["depth"] for l in lines)
        last = [l for l in lines if l["depth"] == last_depth][:3]
        self.assertEqual([l["multipv"] for l in last], [1, 2, 3])
        for line in lines:
            self.assert_legal("position fen " + REAL_MIDDLEGAMES[0], " ".join(line["pv"]))
        for line in last:
            self.assertGreaterEqual(len(line["pv"]), 4, line)

    def test_progress_about_once_a_second(self):
        # Beside the currmove lines, "info nodes N nps N time T hashfull H"
        # about once a second, so that a GUI's display moves on between
        # iterations; none in a search shorter than a second.
        e = self.engine
        e.send("position fen " + MIDDLEGAME)
        sent = e.send("go movetime 3500")
        progress = []
        while True:
            t, line = e.read(10)
            self.assertIsNotNone(t, "no bestmove")
            if line.startswith("bestmove"):
                break
            if line.startswith("info nodes "):
                progress.append((t, info_fields(line)))
        self.assertTrue(2 <= len(progress) <= 4, progress)
        self.assertEqual([sorted(f) for _, f in progress], [["hashfull", "nodes", "nps", "time"]] * len(progress))
        self.assertGreaterEqual(progress[0][0] - sent, 0.9)
        for (t0, a), (t1, b) in zip(progress, progress[1:]):
            self.assertTrue(0.5 <= t1 - t0 <= 2.0, (t0, t1))
            self.assertGreater(b["nodes"], a["nodes"])
            self.assertGreater(b["time"], a["time"])
        for _, f in progress:
            self.assertGreaterEqual(f["time"], 900)
            self.assertGreater(f["nps"], 0)
            self.assertTrue(0 <= f["hashfull"] <= 1000, f)
        e.send("position fen " + MIDDLEGAME)
        e.send("go movetime 500")
        seen, _, _ = e.bestmove(10)
        self.assertEqual([l for l in seen if l.startswith("info nodes ")], [])

    def test_currmove_once_the_search_has_run_a_second(self):
        e = self.engine
        e.send("position fen " + MIDDLEGAME)
        sent = e.send("go movetime 3000")
        first = None
        numbers = []
        named = set()
        while True:
            t, line = e.read(10)
            self.assertIsNotNone(t, "no bestmove")
            if line.startswith("bestmove"):
                break
            fields = info_fields(line)
            if "currmove" in fields:
                first = first or t
                named.add(fields["currmove"])
                numbers.append(fields["currmovenumber"])
        self.assertIsNotNone(first)
        self.assertGreaterEqual(first - sent, 0.95)
        # Counted through each pass over the root moves, from 1.
        self.assertGreaterEqual(numbers[0], 1)
        for before, n in zip(numbers, numbers[1:]):
            self.assertIn(n, (1, before + 1), numbers)
        # Only legal moves are named.
        for move in named:
            self.assert_legal("position fen " + MIDDLEGAME, move)


class Strength(UciCase):
    """UCI_LimitStrength and UCI_Elo: off, the search is the one without
    them; on, a level plays other moves, in a natural time."""

    POSITIONS = (MIDDLEGAME,) + REAL_MIDDLEGAMES

    def searches(self, e, setups, go="go depth 7"):
        """In one session (node counts compare only within one), each
        setup's search of every position, the tables cleared before each:
        the lines of each search with the times and speeds left out, and
        without the lines that a search that has run a second adds
        (currmove and progress), which depend on the machine's speed."""
        runs = []
        for setup in setups:
            lines = []
            for fen in self.POSITIONS:
                for c in setup + ["setoption name Clear Hash", "position fen " + fen, go]:
                    e.send(c)
                seen, _, _ = e.bestmove(60)
                lines.append([re.sub(r" (time|nps) \d+", "", l) for l in seen
                              if not l.startswith("info nodes ") and " currmove " not in l])
            runs.append(lines)
        return runs

    def test_off_is_the_search_without_the_options(self):
        e = self.engine
        plain, set_off, off_again = self.searches(e, [
            [],
            ["setoption name UCI_Elo value 900"],
            ["setoption name UCI_LimitStrength value true", "setoption name UCI_LimitStrength value false"]])
        self.assertEqual(set_off, plain)
        self.assertEqual(off_again, plain)
        # The engine's own strength, the top of the scale, weakens nothing.
        top, = self.searches(e, [["setoption name UCI_LimitStrength value true",
                                  "setoption name UCI_Elo value %d" % ELO_RANGE[2]]])
        self.assertEqual(top, plain)
        # Out of the range: refused, nothing changes.
        for value in (str(ELO_RANGE[1] - 1), str(ELO_RANGE[2] + 1), "strong"):
            e.send("setoption name UCI_Elo value " + value)
            self.assertEqual(e.sync(), ["info string UCI_Elo takes a number from %d to %d, not: %s"
                                        % (ELO_RANGE[1], ELO_RANGE[2], value)])

    def test_a_level_changes_the_move_choice(self):
        e = self.engine
        level = ["setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value %d" % ELO_RANGE[1]]
        full, weak, weak_again = self.searches(e, [[], level, level], "go depth 8")
        moves = lambda run: [lines[-1].split()[1] for lines in run]
        # Another move in some positions; the same again for the same
        # position and level (the pick is seeded by them).
        self.assertNotEqual(moves(weak), moves(full))
        self.assertEqual(moves(weak_again), moves(weak))
        for fen, lines, move in zip(self.POSITIONS, weak, moves(weak)):
            self.assert_legal("position fen " + fen, move)
            infos = [info_fields(l) for l in lines if l.startswith("info ") and " pv " in l]
            # A shallow search, and the last line names the move played.
            self.assertLessEqual(max(i["depth"] for i in infos), 4)
            self.assertEqual(infos[-1]["pv"][0], move)
        # A mate in one is never missed.
        e.send("position fen " + MATE_IN_ONE)
        e.send("go depth 8")
        self.assertEqual(e.bestmove(30)[1], "a1a8")

    def test_a_level_thinks_a_natural_time_and_reads_its_input(self):
        e = self.engine
        e.send("setoption name UCI_LimitStrength value true")
        e.send("setoption name UCI_Elo value %d" % ELO_RANGE[1])
        # Its limits end the search at once; the move still takes a good
        # part of the time it has.
        e.send("position fen " + MIDDLEGAME)
        sent = e.send("go movetime 1500")
        _, _, arrived = e.bestmove(10)
        self.assertGreater(arrived - sent, 0.4)
        self.assertLess(arrived - sent, 5)
        # While it waits it answers isready, and stop plays the move now.
        e.send("go movetime 60000")
        time.sleep(0.3)
        sent = e.send("isready")
        _, ready = e.read_until(lambda l: l == "readyok", 2)
        self.assertLess(ready - sent, 1)
        sent = e.send("stop")
        _, _, arrived = e.bestmove(2)
        self.assertLess(arrived - sent, 1)
        # A move without a clock comes at once.
        sent = e.send("go depth 6")
        _, _, arrived = e.bestmove(10)
        self.assertLess(arrived - sent, 1)


def main():
    global ENGINE, DATA
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    parser.add_argument("--data", required=True)
    args, rest = parser.parse_known_args()
    ENGINE, DATA = args.engine, args.data
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
