"""The sides that speak the xboard protocol: the opponents (and a --versus kestrova), and
kestrova itself in its xboard games."""
import re
import time

from soaklib.game import RESULT_RE, GameEnds, OurSide, Side, TheirSide
from soaklib.players import castlingText, coordinateMove

THINK_RE = re.compile(r"^\s*(\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\s+(.*)$")
KIBITZ_RE = re.compile(r"kibitz W: (-?\d+) Nodes: (\d+)")


def clockCommand(o):
    """The xboard command for the time control: "st N" or "level 0 BASE INC"."""
    if o.st:
        return f"st {o.st:g}"
    return levelCommand(o.base, o.inc)


def variantCommands(game):
    """What a Chess960 game sends after "new" and before the moves, as xboard does."""
    return ["variant fischerandom"] if game.start else []


def levelCommand(baseSecs, incSecs):
    # The form xboard sends: whole minutes as "M", otherwise "M:SS".
    whole = int(round(baseSecs))
    base = str(whole // 60) if whole % 60 == 0 else f"{whole // 60}:{whole % 60:02d}"
    inc = str(int(incSecs)) if incSecs == int(incSecs) else f"{incSecs:g}"
    return f"level 0 {base} {inc}"


class XboardSide(Side):
    """A side over xboard: each turn the clocks, the last move and, the first time, "go"; the
    answer is "move X". What else it prints goes to otherLine."""
    ours = False

    def __init__(self, table, player):
        self.table, self.player = table, player
        self.goSent = False

    def move(self, pos, white):
        t, o = self.table, self.table.o
        lines = [] if o.st else [f"time {max(0, int(t.clocks[white] / 10))}",
                                 f"otim {max(0, int(t.clocks[not white] / 10))}"]
        if t.game.moves:
            last = t.game.moves[-1]
            # Chess960 castling goes as xboard sends it: O-O or O-O-O.
            if t.game.start:
                last = castlingText(t.positions[-2].fen, last) or last
            lines.append(("usermove " if self.player.features.get("usermove") == "1" else "") + last)
        if not self.goSent:
            lines.append("go")
            self.goSent = True
        self.beforeTurn()
        sentAt = self.player.send(*lines)
        deadline = sentAt + t.clocks[white] / 1000.0 + o.hangSecs
        while True:
            stamp, text = self.nextLine(deadline)
            words = text.split()
            if words[:1] == ["move"] and len(words) >= 2:
                return stamp, coordinateMove(words[1], white, pos.fen if t.game.start else None), sentAt
            self.otherLine(text, pos)

    def sendResult(self):
        g = self.table.game
        self.player.send(f"result {g.result} {{{g.termination}}}", "force")


class XboardOpponent(TheirSide, XboardSide):
    """The opponent over xboard; setup holds commands it gets after "new" and the clock in each
    game (such as "sd 3")."""

    def __init__(self, table, player, setup=()):
        super().__init__(table, player)
        self.setup = list(setup)

    def newGame(self):
        """The opponent's new game; a Kestrova opponent ponders in the games ours does."""
        t, opp = self.table, self.player
        ponder = "hard" if t.game.ponder and t.game.opponent == t.o.versusName else "easy"
        opp.send("new", *variantCommands(t.game), clockCommand(t.o), *self.setup, "post", ponder, "force",
                 *([f"setboard {t.game.start}"] if t.game.start else []))
        if opp.features.get("ping") == "1":
            opp.send("ping 1")
            deadline = time.monotonic() + 10
            while True:
                got = opp.get(deadline - time.monotonic())
                if got is None or got[1] is None or got[1].startswith("pong"):
                    break
        return True

    def beforeTurn(self):
        self.player.skipOutput()  # what it printed about earlier moves

    def otherLine(self, text, pos):
        name = self.player.name
        if text.split()[:1] == ["resign"]:
            raise GameEnds(self.table.won, f"{name} resigns")
        m = RESULT_RE.search(text)
        if m and not text.startswith("tellics") and not pos.supports(m.group(1), m.group(2))[0]:
            self.end(f"{name} claimed '{text}' wrongly (FEN {pos.fen})", f"false claim by {name}")


class XboardEngine(OurSide, XboardSide):
    """Kestrova over xboard. Its result lines are checked against the arbiter's position at the
    ply it had on its board when it printed them; a searched move needs a thinking line, a book
    move has its kibitz line of zeros."""

    def __init__(self, table, player, sync):
        super().__init__(table, player)
        self.sync = sync
        self.engPly = 0  # plies on kestrova's board
        self.think = 0  # thinking lines since its last move
        self.claims = []  # (ply, result, text) of its result lines not yet checked
        self.claimed = set()  # plies with a result line that stood

    def newGame(self):
        if not self.sync():
            return False
        ponder = "hard" if self.table.game.ponder else "easy"
        setup = getattr(self.table.o, "setup", [])
        game = self.table.game
        self.player.send("new", *variantCommands(game), clockCommand(self.table.o), *setup, "post", ponder,
                         "force", *([f"setboard {game.start}"] if game.start else []))
        return True

    def engineLine(self, text):
        m = RESULT_RE.search(text)
        if m:
            self.claims.append((self.engPly, m.group(1), m.group(2)))
        elif THINK_RE.match(text):
            self.think += 1
        elif text.startswith("UNKNOWN COMMAND") and "ping" not in text:
            self.table.game.anomaly("refused-input", text)

    def drain(self, wait=0.0, until=None):
        """Reads what kestrova has printed; False at its end of output."""
        deadline = time.monotonic() + wait
        while not (until and until()):
            got = self.player.get(max(0.0, deadline - time.monotonic()))
            if got is None:
                return True
            if got[1] is None:
                return False
            self.engineLine(got[1])
        return True

    def checkClaims(self):
        """Kestrova's result lines against the arbiter; the game's end when one ends it."""
        t = self.table
        while self.claims:
            ply, result, text = self.claims.pop(0)
            pos = t.positions[ply]
            ok, why = pos.supports(result, text)
            if not ok:
                t.game.anomaly("wrong-result", f"'{result} {{{text}}}' after ply {ply}, arbiter: "
                               f"{pos.status() or 'game goes on'}{', ' + why if why else ''} "
                               f"(FEN {pos.fen})")
                return t.lost, "false claim by kestrova"
            self.claimed.add(ply)
        return None

    def raiseClaims(self):
        ending = self.checkClaims()
        if ending:
            raise GameEnds(*ending)

    def beforeTurn(self):
        if not self.drain():
            self.crashed()
        self.raiseClaims()
        if self.table.game.moves:
            self.engPly += 1

    def hung(self):
        self.lose("hang", f"no move {self.table.o.hangSecs:g} s after its clock ran out",
                  "kestrova hung")

    def ended(self):
        self.crashed()

    def otherLine(self, text, pos):
        self.engineLine(text)
        self.raiseClaims()

    def illegal(self, text, pos):
        self.lose("illegal-move", f"'move {text}' (FEN {pos.fen})", "illegal move by kestrova")

    def played(self, text):
        game = self.table.game
        self.engPly += 1
        if self.think == 0:
            # A book move has no thinking line; its kibitz line is all zeros.
            kibitz = None
            while kibitz is None:
                got = self.player.get(2.0)
                if got is None or got[1] is None:
                    break
                kibitz = KIBITZ_RE.search(got[1])
                if kibitz is None:
                    self.engineLine(got[1])
            if kibitz and kibitz.group(1) == "0" and kibitz.group(2) == "0":
                game.bookMoves += 1
            else:
                game.anomaly("no-thinking", f"'move {text}' came without a thinking line")
        self.think = 0

    def afterArbitrate(self, pos):
        self.drain()  # a result line follows the move at once
        self.raiseClaims()

    def gameEnds(self, status, pos, moved):
        """The rules end the game: kestrova gets the last move too, and must announce a mate
        or stalemate."""
        game = self.table.game
        ply = len(game.moves)
        if not moved:
            self.drain()
            ending = self.checkClaims()
            if ending:
                return ending
            self.engPly += 1
            last = game.moves[-1]
            if game.start:
                last = castlingText(self.table.positions[-2].fen, last) or last
            self.player.send(last)
        final = status[1] in ("checkmate", "stalemate")
        self.drain(1.0 if final else 0.3, until=lambda: self.claims or ply in self.claimed)
        ending = self.checkClaims() or status
        if ending[1] != "false claim by kestrova" and ply not in self.claimed:
            if final:
                game.anomaly("missed-result", f"no result line for the {status[1]} (FEN {pos.fen})")
            else:
                game.note(f"kestrova did not announce the {status[1]}")
        return ending

    def finish(self):
        if self.player.alive() and self.table.game.termination != "kestrova hung":
            self.sync()
