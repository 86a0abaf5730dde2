"""Chess programs on pipes, and the start of each protocol."""
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

SEARCH_PATH = os.environ.get("PATH", "") + ":/usr/games"


def findProgram(name):
    path = shutil.which(name, path=SEARCH_PATH)
    if not path:
        sys.exit(f"soak: {name} not found (apt-get install {name})")
    return path


def boardOf(fen):
    """The squares ("e1") of a FEN's pieces, with their letters."""
    board = {}
    for r, row in enumerate(reversed(fen.split()[0].split("/"))):
        f = 0
        for c in row:
            if c.isdigit():
                f += int(c)
            else:
                board["abcdefgh"[f] + str(r + 1)] = c
                f += 1
    return board


def coordinateMove(text, white, fen=None):
    """A move as the arbiter writes it; phalanx sends castling as O-O and O-O-O. From a Chess960
    position (fen given, its castling rights in Shredder-FEN as stockfish writes them) castling
    is the king taking its rook."""
    rank = "1" if white else "8"
    castle = text.upper().replace("0", "O")
    if castle in ("O-O", "O-O-O") and fen:
        board = boardOf(fen)
        king = next((s for s, c in board.items() if c == ("K" if white else "k")), "e" + rank)
        rights = [c.lower() for c in fen.split()[2] if c.isupper() == white and c.lower() in "abcdefgh"]
        files = [f for f in rights if (f > king[0]) == (castle == "O-O")]
        return king + (files[0] + rank if files else ("g" if castle == "O-O" else "c") + rank)
    if castle == "O-O":
        return f"e{rank}g{rank}"
    if castle == "O-O-O":
        return f"e{rank}c{rank}"
    return text.lower()


def castlingText(fen, move):
    """O-O or O-O-O for a Chess960 castling move (the king taking its own rook), else None."""
    board = boardOf(fen)
    mover, target = board.get(move[:2]), board.get(move[2:4])
    if mover in ("K", "k") and target == ("R" if mover == "K" else "r"):
        return "O-O" if move[2] > move[0] else "O-O-O"
    return None


class Player:
    """A chess program on pipes; a reader thread stamps every output line with its arrival."""

    def __init__(self, name, argv, cwd, stderrPath=None):
        self.name = name
        self.lines = queue.Queue()
        self.log = []  # (seconds, '>' or '<', text)
        self.features = {}
        self.stderrPath = stderrPath
        err = open(stderrPath, "ab") if stderrPath else subprocess.DEVNULL
        self.proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=err, bufsize=0, start_new_session=True)
        if stderrPath:
            err.close()
        self.start = time.monotonic()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.eof = False

    def _read(self):
        for raw in iter(self.proc.stdout.readline, b""):
            self.lines.put((time.monotonic(), raw.decode("latin-1").rstrip("\r\n")))
        self.lines.put((time.monotonic(), None))

    def send(self, *texts):
        data = "".join(t + "\n" for t in texts).encode()
        now = time.monotonic()
        for t in texts:
            self.log.append((now - self.start, ">", t))
        try:
            self.proc.stdin.write(data)
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            pass
        return time.monotonic()

    def get(self, timeout):
        """Next output line as (arrival, text); text None at end of output; None on timeout."""
        if self.eof:
            return (time.monotonic(), None)
        try:
            stamp, text = self.lines.get(timeout=max(0.0, timeout))
        except queue.Empty:
            return None
        if text is None:
            self.eof = True
        else:
            self.log.append((stamp - self.start, "<", text))
        return stamp, text

    def skipOutput(self):
        """Reads past what it printed so far."""
        while not self.eof and self.get(0) is not None:
            pass

    def alive(self):
        return self.proc.poll() is None and not self.eof

    def stop(self):
        if self.proc.poll() is None:
            self.send("quit")
            try:
                self.proc.wait(timeout=2)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        try:
            self.proc.stdin.close()
        except OSError:
            pass

    def exitText(self):
        code = self.proc.poll()
        if code is None:
            return "still running"
        return f"killed by signal {-code}" if code < 0 else f"exit code {code}"


def handshake(player, timeout=10.0):
    """protover 2 features; returns the first feature line, or None when done=1 never came."""
    player.send("xboard", "protover 2")
    deadline = time.monotonic() + timeout
    first = None
    while True:
        got = player.get(deadline - time.monotonic())
        if got is None or got[1] is None:
            return first
        text = got[1]
        at = text.find("feature ")
        if at < 0:
            continue
        if first is None:
            first = text
        for key, value in re.findall(r'(\w+)=("[^"]*"|\S+)', text[at + 8:]):
            player.features[key] = value.strip('"')
            if key not in ("done",):
                player.send(f"accepted {key}")
        if player.features.get("done") == "1":
            return first


def uciHandshake(player, timeout=10.0):
    """"uci" until "uciok"; returns the id and option lines, or None when uciok never came."""
    player.send("uci")
    deadline = time.monotonic() + timeout
    lines = []
    while True:
        got = player.get(deadline - time.monotonic())
        if got is None or got[1] is None:
            return None
        text = got[1].strip()
        if text == "uciok":
            return lines
        if text.startswith(("id ", "option ")):
            lines.append(text)
