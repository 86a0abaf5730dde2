"""The game loop: one loop for every game, over two sides that each speak their protocol
(soaklib.xboard, soaklib.uci). The loop keeps the clocks, asks the arbiter about every position,
and ends the game on an illegal move, a time loss or the rules; the sides raise GameEnds for
what only their protocol shows (a hang, a crash, a resignation, a false claim)."""
import collections
import re
import time

from soaklib.arbiter import Position

RESULT_RE = re.compile(r"(1-0|0-1|1/2-1/2)\s*\{([^}]*)\}")


class GameEnds(Exception):
    def __init__(self, result, termination):
        super().__init__(termination)
        self.ending = (result, termination)


class Game:
    """One game's record: the moves, the result, the anomalies and notes, and kestrova's figures."""

    def __init__(self, index, opponent, weWhite, ponder, uci, start=None):
        self.index, self.opponent, self.weWhite, self.ponder = index, opponent, weWhite, ponder
        self.uci = uci
        self.start = start  # the FEN of a Chess960 game's start, None for the usual one
        self.opponentElo = None  # the UCI_Elo the opponent played at, if limited
        self.moves = []
        self.result, self.termination = "*", "unfinished"
        self.anomalies = []  # (kind, text)
        self.notes = []
        self.ourMoves = 0
        self.bookMoves = 0
        self.minClock = None  # (ms left after our move, before the increment; ply)
        self.longestThink = 0.0
        self.maxShare = 0.0  # largest part of its clock one move of kestrova took
        self.readyLatency = None  # slowest "readyok" to an "isready" during a search, seconds
        self.ponderHits = self.ponderMisses = 0
        self.oppOverruns = 0  # opponent moves over the fixed time per move (--st)
        self.seconds = 0.0

    def anomaly(self, kind, text):
        self.anomalies.append((kind, f"ply {len(self.moves)}: {text}"))

    def note(self, text):
        self.notes.append(f"ply {len(self.moves)}: {text}")

    def describe(self):
        colour = "white" if self.weWhite else "black"
        extra = (" uci" if self.uci else "") + (" ponder" if self.ponder else "") + (
            f" from {self.start}" if self.start else "")
        return f"game {self.index + 1} vs {self.opponent} (kestrova {colour}{extra})"

    def recordThink(self, used, left, clock):
        """A move of kestrova that took used ms of the clock ms it had, leaving left."""
        self.ourMoves += 1
        self.longestThink = max(self.longestThink, used / 1000.0)
        self.maxShare = max(self.maxShare, used / max(clock, 1.0))
        if self.minClock is None or left < self.minClock[0]:
            self.minClock = (left, len(self.moves) + 1)


class Table:
    """What both sides of a game see: the record, the options, the clocks (ms, True for white)
    and the arbiter's view after each ply (positions, index = ply)."""

    def __init__(self, game, options, arbiter):
        self.game, self.o, self.arbiter = game, options, arbiter
        self.clocks = {True: options.base * 1000.0, False: options.base * 1000.0}
        self.seen = collections.Counter()
        self.positions = []
        self.lost = "0-1" if game.weWhite else "1-0"  # kestrova loses
        self.won = "1-0" if game.weWhite else "0-1"

    def arbitrate(self):
        legal, fen, inCheck = self.arbiter.query(self.game.moves, self.game.start)
        key = " ".join(fen.split()[:4])
        self.seen[key] += 1
        self.positions.append(Position(legal, fen, inCheck, self.seen[key]))
        return self.positions[-1]

    def lookAhead(self, moves):
        """The arbiter's view after moves, not recorded: its repetitions count as if played."""
        legal, fen, inCheck = self.arbiter.query(moves, self.game.start)
        key = " ".join(fen.split()[:4])
        return Position(legal, fen, inCheck, self.seen[key] + 1)


class Side:
    """What every side shares: its next line within a deadline, and the steps of a turn that
    do nothing unless the side's protocol needs them."""

    def nextLine(self, deadline):
        """(stamp, text) of the side's next line; hung() once the deadline has passed, ended()
        at its end of output."""
        got = self.player.get(deadline - time.monotonic())
        if got is None:
            self.hung()
        if got[1] is None:
            self.ended()
        return got

    def accepted(self, text):
        pass

    def played(self, text):
        pass

    def afterArbitrate(self, pos):
        pass

    def gameGoesOn(self):
        pass

    def sendResult(self):
        pass


class OurSide(Side):
    """What both protocols of kestrova share: its faults are anomalies and lose the game."""
    ours = True

    def lose(self, kind, text, termination):
        self.table.game.anomaly(kind, text)
        raise GameEnds(self.table.lost, termination)

    def crashed(self):
        self.lose("crash", f"kestrova ended ({self.player.exitText()})", "kestrova crashed")

    def timeLoss(self, used, clock):
        self.lose("time-forfeit", f"move took {used:.0f} ms with {clock:.0f} ms left",
                  "kestrova lost on time")


class TheirSide(Side):
    """What an opponent does wrong is noted and ends the game in kestrova's favour."""
    ours = False

    def end(self, note, termination):
        self.table.game.note(note)
        raise GameEnds(self.table.won, termination)

    def hung(self):
        name = self.player.name
        self.end(f"{name} hung", f"{name} hung")

    def ended(self):
        name = self.player.name
        self.end(f"{name} ended ({self.player.exitText()})", f"{name} crashed")

    def illegal(self, text, pos):
        name = self.player.name
        self.end(f"{name} played illegal '{text}' (FEN {pos.fen})", f"illegal move by {name}")

    def timeLoss(self, used, clock):
        name = self.player.name
        self.end(f"{name} lost on time ({used:.0f} ms with {clock:.0f} ms left)",
                 f"{name} lost on time")


def playGame(table, ours, opp):
    """Plays the game of table between ours (kestrova) and opp to its end.

    Each side has: ours (whether it is kestrova); newGame() (False when it is not ready);
    move(pos, white) -> (arrival, move text, when the turn was sent); illegal(text, pos) and
    timeLoss(used, clock), which raise GameEnds; accepted(text) before the move is recorded,
    played(text) after it; afterArbitrate(pos) once the arbiter has seen it; gameGoesOn() when
    the rules go on; sendResult() at the end. ours also has gameEnds(status, pos, moved), the
    ending when the rules end the game, and finish() after the result went out."""
    game, o = table.game, table.o
    if not ours.newGame():
        game.termination = "engine not ready"
        return
    opp.newGame()
    try:
        pos = table.arbitrate()
        while True:
            side = pos.white
            mover = ours if side == game.weWhite else opp
            stamp, text, sentAt = mover.move(pos, side)
            clock = table.clocks[side]
            used = (stamp - sentAt) * 1000.0
            left = clock - used
            if mover.ours:
                game.recordThink(used, left, clock)
            if text not in pos.legal:
                mover.illegal(text, pos)
            if left < 0 and not mover.ours and o.st:
                # a fixed time per move is kestrova's limit; the opponent's overrun is only noted
                game.oppOverruns += 1
            elif left < 0:
                mover.timeLoss(used, clock)
            mover.accepted(text)
            table.clocks[side] = o.st * 1000.0 if o.st else left + o.inc * 1000.0
            game.moves.append(text)
            mover.played(text)
            pos = table.arbitrate()
            mover.afterArbitrate(pos)
            status = pos.status()
            if status is None and len(game.moves) >= o.maxPlies:
                raise GameEnds("1/2-1/2", f"adjudicated after {o.maxPlies} plies")
            if status:
                raise GameEnds(*ours.gameEnds(status, pos, mover is ours))
            mover.gameGoesOn()
    except GameEnds as end:
        game.result, game.termination = end.ending
    ours.sendResult()
    opp.sendResult()
    ours.finish()
