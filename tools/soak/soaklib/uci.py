"""Kestrova's side in its UCI games: "position startpos moves ..." and "go" for each of its
moves. In a ponder game it searches the reply it expects with "go ponder" while the opponent
thinks, then gets "ponderhit" (the expected reply, its clock running from there) or "stop"
(another reply: the answer to the stop is checked and dropped). During each search it is sent
"isready", which it must answer at once."""
import re
import time

from soaklib.game import RESULT_RE, GameEnds, OurSide, TheirSide

UCI_INFO_RE = re.compile(r"^info\b.*\bdepth \d+.*\bscore (cp|mate) -?\d+.*\bnodes \d+.*\bpv \S")


def positionCommand(moves, start=None):
    """The position line of a game: from the usual start, or from a Chess960 start's FEN."""
    return (f"position fen {start}" if start else "position startpos") + (
        " moves " + " ".join(moves) if moves else "")


def goCommand(o, clocks, extra=""):
    """"go" with the clocks (ms, True for white), or with the fixed time per move."""
    if o.st:
        return f"go {extra}movetime {int(o.st * 1000)}"
    inc = int(round(o.inc * 1000))
    return (f"go {extra}wtime {max(0, int(clocks[True]))} btime {max(0, int(clocks[False]))}"
            f" winc {inc} binc {inc}")


class UciEngine(OurSide):
    def __init__(self, table, player, sync):
        self.table, self.player, self.sync = table, player, sync
        self.info = 0  # thinking lines of the running search
        self.book = False  # it said "book move"
        self.ready = None  # when an "isready" went out that has no "readyok" yet
        self.search = None  # "go", "ponder" or None
        self.position = None  # the arbiter's view of the searched position
        self.ponder = {}  # the running ponder search: move, moves, legal
        self.ponderMove = None  # the ponder move of its last bestmove
        self.words = []  # its last bestmove line
        self.sentAt, self.lastSent = time.monotonic(), ""

    def newGame(self):
        game = self.table.game
        self.player.send(f"setoption name Ponder value {'true' if game.ponder else 'false'}",
                         f"setoption name UCI_Chess960 value {'true' if game.start else 'false'}",
                         "ucinewgame")
        return self.sync()

    def go(self, moves, extra=""):
        self.lastSent = goCommand(self.table.o, self.table.clocks, extra)
        self.sentAt = self.player.send(positionCommand(moves, self.table.game.start), self.lastSent)

    def engineLine(self, stamp, text):
        """Checks one line of kestrova; the words of a bestmove line, else None."""
        game = self.table.game
        words = text.split()
        if words[:1] == ["bestmove"]:
            if self.search is None:
                game.anomaly("stray-bestmove", f"'{text}' with no search running")
                return None
            if len(words) < 2:
                game.anomaly("bad-bestmove", f"'{text}'")
            return words
        if words[:2] == ["info", "string"]:
            m = RESULT_RE.search(text)
            searched = self.position
            if text.strip() == "info string book move" and self.search == "go":
                self.book = True
            elif m and searched is not None:
                # the end of the game in the searched position, announced
                ok, why = searched.supports(m.group(1), m.group(2))
                if not ok:
                    game.anomaly("wrong-result", f"'{text}', arbiter: "
                                 f"{searched.status() or 'game goes on'}"
                                 f"{', ' + why if why else ''} (FEN {searched.fen})")
            else:
                game.anomaly("info-string", f"'{text}'")
        elif words[:1] == ["info"] and UCI_INFO_RE.match(text):
            self.info += 1
        elif words == ["readyok"] and self.ready is not None:
            latency = stamp - self.ready
            game.readyLatency = max(game.readyLatency or 0.0, latency)
            if latency > self.table.o.readySecs:
                game.anomaly("slow-readyok", f"'readyok' {latency:.3f} s after 'isready' "
                             "during the search")
            self.ready = None
        return None

    def drain(self):
        """Reads what kestrova printed; False at its end of output. A bestmove of a ponder
        search before ponderhit or stop ends that search."""
        while True:
            got = self.player.get(0)
            if got is None:
                return True
            if got[1] is None:
                return False
            words = self.engineLine(*got)
            if words and self.search == "ponder":
                self.table.game.anomaly("ponder-bestmove", f"'{got[1]}' while pondering, before "
                                        "ponderhit or stop")
                self.search = None
                self.ponder.clear()

    def bestmove(self, until, isreadyAt=None):
        """Reads up to kestrova's bestmove: (arrival, words); None on a crash or hang."""
        game = self.table.game
        while True:
            readyDue = isreadyAt is not None and self.ready is None
            got = self.player.get((min(until, isreadyAt) if readyDue else until) - time.monotonic())
            if got is None:
                if readyDue and time.monotonic() < until:
                    # still searching: it must answer "isready" while it searches
                    self.ready = self.player.send("isready")
                    isreadyAt = None
                    continue
                game.anomaly("hang", f"no bestmove {until - self.sentAt:.1f} s after "
                             f"'{self.lastSent}'")
                return None
            if got[1] is None:
                game.anomaly("crash", f"kestrova ended ({self.player.exitText()})")
                return None
            words = self.engineLine(*got)
            if words:
                self.search = None
                return got[0], words

    def stopPonder(self):
        """Ends the ponder search; the answer must be a legal move of the pondered position.
        False when kestrova crashed or hung."""
        self.lastSent = "stop"
        self.sentAt = self.player.send("stop")
        got = self.bestmove(self.sentAt + self.table.o.hangSecs)
        if got is None:
            return False
        move = got[1][1] if len(got[1]) > 1 else None
        legal = self.ponder["legal"]
        if move not in legal and not (move == "(none)" and not legal):
            self.table.game.anomaly("illegal-move", f"'{' '.join(got[1])}' after stop in the "
                                    f"pondered position {positionCommand(self.ponder['moves'], self.table.game.start)}")
        self.ponder.clear()
        return True

    def checkReady(self):
        # an "isready" of the last search still unanswered: it gets a last second
        if self.ready is None:
            return
        deadline = self.ready + 1.0
        while self.ready is not None:
            got = self.player.get(deadline - time.monotonic())
            if got is None or got[1] is None:
                self.table.game.anomaly("no-readyok", "no 'readyok' to 'isready' sent during the search")
                self.ready = None
                return
            self.engineLine(*got)

    def gone(self):
        """The game's end after a crash or hang that bestmove has noted."""
        raise GameEnds(self.table.lost, "kestrova hung" if self.player.alive() else "kestrova crashed")

    def move(self, pos, white):
        t = self.table
        if not self.drain():
            self.crashed()
        if self.ponder and t.game.moves[-1] == self.ponder["move"]:
            t.game.ponderHits += 1
            self.lastSent = "ponderhit"
            self.sentAt = self.player.send("ponderhit")
            self.search, self.position = "go", pos
            self.ponder.clear()
        else:
            if self.ponder:
                t.game.ponderMisses += 1
                if not self.stopPonder():
                    self.gone()
            self.info, self.book, self.search, self.position = 0, False, "go", pos
            self.go(t.game.moves)
        got = self.bestmove(self.sentAt + t.clocks[white] / 1000.0 + t.o.hangSecs,
                            isreadyAt=self.sentAt + 0.1)
        if got is None:
            self.gone()
        stamp, self.words = got
        words = self.words
        self.ponderMove = words[3] if len(words) > 3 and words[2] == "ponder" else None
        self.checkReady()
        return stamp, words[1] if len(words) > 1 else "", self.sentAt

    def illegal(self, text, pos):
        self.lose("illegal-move", f"'{' '.join(self.words)}' (FEN {pos.fen})",
                  "illegal move by kestrova")

    def accepted(self, text):
        game = self.table.game
        if self.book:
            game.bookMoves += 1
        elif self.info == 0:
            game.anomaly("no-thinking", f"'bestmove {text}' came without an info line")

    def afterArbitrate(self, pos):
        if self.ponderMove and self.ponderMove not in pos.legal:
            self.table.game.anomaly("illegal-ponder", f"'{' '.join(self.words)}': {self.ponderMove} "
                                    f"is no legal reply (FEN {pos.fen})")
            self.ponderMove = None

    def gameGoesOn(self):
        """After its move: the ponder search on the reply it expects."""
        t = self.table
        if t.game.ponder and self.ponderMove:
            moves = t.game.moves + [self.ponderMove]
            pondered = t.lookAhead(moves)
            self.ponder.update(move=self.ponderMove, moves=moves, legal=pondered.legal)
            self.info, self.book, self.search, self.position = 0, False, "ponder", pondered
            self.go(moves, "ponder ")

    def gameEnds(self, status, pos, moved):
        return status

    def finish(self):
        """After the game: the ponder search ended, and where it has no legal move the answer
        to "go" must be "bestmove (none)"."""
        game = self.table.game
        if not self.player.alive() or game.termination in ("kestrova hung", "kestrova crashed"):
            return
        if not self.drain():
            game.anomaly("crash", f"kestrova ended ({self.player.exitText()})")
            return
        if self.ponder and not self.stopPonder():
            return
        pos = self.table.positions[-1]
        if game.termination in ("checkmate", "stalemate") and pos.white == game.weWhite:
            self.search, self.position = "go", pos
            self.go(game.moves)
            got = self.bestmove(self.sentAt + self.table.o.hangSecs)
            if got and got[1] != ["bestmove", "(none)"]:
                game.anomaly("missed-result", f"'{' '.join(got[1])}' in the {game.termination} "
                             f"(FEN {pos.fen})")
        self.sync()


class UciOpponent(TheirSide):
    """An opponent over UCI (stockfish as a rated ruler): setup holds its "setoption" lines, sent
    before each game (UCI_Chess960 too, on in a Chess960 game); each of its moves is "position
    startpos moves ..." (or "position fen START moves ...") and "go" with both clocks."""

    def __init__(self, table, player, setup=()):
        self.table, self.player, self.setup = table, player, list(setup)

    def newGame(self):
        chess960 = "true" if self.table.game.start else "false"
        self.player.send(*self.setup, f"setoption name UCI_Chess960 value {chess960}", "ucinewgame",
                         "isready")
        deadline = time.monotonic() + 10
        while True:
            got = self.player.get(deadline - time.monotonic())
            if got is None or got[1] is None or got[1].strip() == "readyok":
                return True

    def move(self, pos, white):
        t = self.table
        self.player.skipOutput()
        sentAt = self.player.send(positionCommand(t.game.moves, t.game.start), goCommand(t.o, t.clocks))
        deadline = sentAt + t.clocks[white] / 1000.0 + t.o.hangSecs
        while True:
            stamp, text = self.nextLine(deadline)
            words = text.split()
            if words[:1] == ["bestmove"]:
                return stamp, words[1] if len(words) > 1 else "", sentAt
