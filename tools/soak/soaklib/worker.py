"""The worker: the players and the arbiter of each game, and the log of a game with an anomaly."""
import os
import random
import shutil
import tempfile
import time

from soaklib.arbiter import Arbiter
from soaklib.game import Game, Table, playGame
from soaklib.players import Player, handshake, uciHandshake
from soaklib.uci import UciEngine, UciOpponent
from soaklib.xboard import XboardEngine, XboardOpponent


class Worker:
    """Plays games one after another; keeps its own kestrova running between them (one process
    for each protocol), as a GUI does, and starts it again after a crash or hang."""

    def __init__(self, number, options, logDir):
        self.number, self.options, self.logDir = number, options, logDir
        self.engines = {}  # protocol -> Player
        self.engine = None
        self.pingCount = 0
        self.featureLine = None
        self.uciIdentity = None
        self.stderrPath = os.path.join(logDir, f"kestrova-worker{number}.stderr")
        self.stderrSeen = 0

    def startEngine(self, game):
        self.engine = Player("kestrova", [self.options.engine], self.options.engineDir,
                             self.stderrPath)
        if game.uci:
            self.uciIdentity = uciHandshake(self.engine)
            if self.uciIdentity is None:
                game.anomaly("handshake", "no 'uciok' after 'uci'")
            return
        self.featureLine = handshake(self.engine)
        if self.featureLine is None:
            game.anomaly("handshake", "no 'feature ... done=1' line after protover 2")

    def stopEngines(self):
        for engine in self.engines.values():
            engine.stop()
        self.engines = {}
        self.engine = None

    def newStderr(self):
        try:
            with open(self.stderrPath, "rb") as f:
                f.seek(self.stderrSeen)
                data = f.read()
        except OSError:
            return []
        self.stderrSeen += len(data)
        return [l for l in data.decode("latin-1").splitlines() if l.strip()]

    def sync(self, game, timeout=10.0, uci=False):
        """Waits until kestrova has read everything sent so far: in xboard the "pong" to a
        "ping" (the UNKNOWN COMMAND line of a build without ping), in UCI the "readyok" to
        "isready"."""
        self.pingCount += 1
        marker = "isready" if uci else f"ping {self.pingCount}"
        answers = ("readyok",) if uci else (f"pong {self.pingCount}", f"UNKNOWN COMMAND: {marker}")
        self.engine.send(marker)
        deadline = time.monotonic() + timeout
        while True:
            got = self.engine.get(deadline - time.monotonic())
            if got is None:
                game.anomaly("hang", f"no answer to '{marker}' within {timeout:.0f} s")
                return False
            if got[1] is None:
                game.anomaly("crash", f"kestrova ended ({self.engine.exitText()})")
                return False
            if got[1].strip() in answers:
                return True
            if uci and got[1].startswith("bestmove"):
                game.anomaly("stray-bestmove", f"'{got[1]}' with no search running")

    def play(self, index):
        o = self.options
        oppName = o.opponents[index % len(o.opponents)]
        weWhite = (index // len(o.opponents)) % 2 == 0
        ponder = o.ponderEvery > 0 and index % o.ponderEvery == o.ponderEvery - 1
        uci = o.uci or (o.uciEvery > 0 and index % o.uciEvery == o.uciEvery - 1)
        game = Game(index, oppName, weWhite, ponder, uci, o.starts[index] if o.chess960 else None)
        started = time.monotonic()
        proto = "uci" if uci else "xboard"
        self.engine = self.engines.get(proto)
        if self.engine is None or not self.engine.alive():
            self.startEngine(game)
            self.engines[proto] = self.engine
        if oppName == o.versusName:
            oppDir, keepDir = o.versusDir, True
        else:
            oppDir, keepDir = tempfile.mkdtemp(prefix=f"{oppName}-", dir=self.logDir), False
        opp = Player(oppName, [o.programs[oppName]], oppDir)
        arbiter = Arbiter(o.programs["stockfish"], o.chess960)
        try:
            table = Table(game, o, arbiter)
            if oppName == "stockfish":
                # stockfish over UCI, at a strength drawn for the game from --stockfish-elo
                if uciHandshake(opp) is None:
                    game.note("stockfish sent no uciok; playing on")
                setup = ["setoption name Threads value 1", "setoption name Hash value 16"]
                if o.stockfishElo:
                    low, _, high = o.stockfishElo.partition("-")
                    elo = random.Random(index).randint(int(low), int(high or low))
                    game.opponentElo = elo
                    setup += ["setoption name UCI_LimitStrength value true", f"setoption name UCI_Elo value {elo}"]
                opponent = UciOpponent(table, opp, setup)
            else:
                if handshake(opp) is None:
                    game.note(f"{oppName} sent no feature done=1; playing on")
                opponent = XboardOpponent(table, opp, getattr(o, "versusSetup", ()) if oppName == o.versusName else ())
            side = UciEngine if uci else XboardEngine
            playGame(table, side(table, self.engine, lambda: self.sync(game, uci=uci)), opponent)
        except RuntimeError as e:
            game.anomaly("arbiter", str(e))
        finally:
            opp.stop()
            arbiter.stop()
            if not keepDir:
                shutil.rmtree(oppDir, ignore_errors=True)
        for line in self.newStderr():
            game.anomalies.append(("stderr", f"kestrova wrote to standard error: {line}"))
        game.seconds = time.monotonic() - started
        if game.anomalies or o.keepLogs:
            self.writeLog(game, opp)
        self.engine.log = []
        if any(k in ("crash", "hang") for k, _ in game.anomalies) or o.fresh:
            self.engine.stop()
            del self.engines[proto]
            self.engine = None
        return game

    def writeLog(self, game, opp):
        path = os.path.join(self.logDir, f"game{game.index + 1:04d}.log")
        with open(path, "w") as f:
            f.write(game.describe() + "\n")
            f.write("moves: " + " ".join(game.moves) + "\n")
            for kind, text in game.anomalies:
                f.write(f"ANOMALY {kind}: {text}\n")
            for text in game.notes:
                f.write(f"note: {text}\n")
            f.write("\n-- kestrova (> sent to it, < its output)\n")
            for stamp, way, text in self.engine.log:
                f.write(f"{stamp:9.3f} {way} {text}\n")
            f.write(f"\n-- {opp.name}\n")
            for stamp, way, text in opp.log:
                f.write(f"{stamp:9.3f} {way} {text}\n")
        game.logPath = path
