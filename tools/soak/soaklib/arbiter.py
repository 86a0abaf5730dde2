"""stockfish as the arbiter of every move, and what the rules make of its positions; the
Chess960 starting positions."""
import collections
import random
import re
import subprocess
import threading

MOVE_RE = re.compile(r"^[a-h][1-8][a-h][1-8][nbrq]?$")


def chess960Rank(n):
    """The back rank of Chess960 starting position n (0 to 959, Scharnagl's numbering)."""
    rank = [None] * 8
    n, r = divmod(n, 4)
    rank[2 * r + 1] = "B"
    n, r = divmod(n, 4)
    rank[2 * r] = "B"
    n, r = divmod(n, 6)
    free = [i for i in range(8) if rank[i] is None]
    rank[free[r]] = "Q"
    pair = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)][n]
    free = [i for i in range(8) if rank[i] is None]
    rank[free[pair[0]]] = rank[free[pair[1]]] = "N"
    free = [i for i in range(8) if rank[i] is None]
    rank[free[0]], rank[free[1]], rank[free[2]] = "R", "K", "R"
    return "".join(rank)


def chess960Start(n):
    """The FEN of Chess960 starting position n, castling rights in Shredder-FEN."""
    rank = chess960Rank(n)
    rooks = "".join("ABCDEFGH"[i] for i in reversed([i for i, c in enumerate(rank) if c == "R"]))
    return f"{rank.lower()}/pppppppp/8/8/8/8/PPPPPPPP/{rank} w {rooks}{rooks.lower()} - 0 1"


def chess960Starts(games, seed):
    """A random starting position for each pair of games (the colours swapped in the second)."""
    rng = random.Random(seed)
    numbers = [rng.randrange(960) for _ in range((games + 1) // 2)]
    return [chess960Start(numbers[i // 2]) for i in range(games)]


class Arbiter:
    """stockfish as the legality oracle: legal moves, FEN and check for a move sequence. One
    stockfish, shared by threads."""

    def __init__(self, path, chess960=False):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1,
                                     start_new_session=True)
        if chess960:
            # castling then as the king taking its rook, its FENs in Shredder-FEN
            self.proc.stdin.write("setoption name UCI_Chess960 value true\n")
        self.lock = threading.Lock()
        self.cache = {}

    def query(self, moves, fen=None):
        """(legal moves, FEN, in check) after moves from fen (default the start position)."""
        cmd = ("position fen " + fen if fen else "position startpos") + \
            (" moves " + " ".join(moves) if moves else "")
        with self.lock:
            # "d" answers at once; "go perft" runs in stockfish's search thread and ends with
            # its "Nodes searched" line.
            self.proc.stdin.write(cmd + "\nd\ngo perft 1\n")
            self.proc.stdin.flush()
            legal, after, inCheck = set(), None, None
            while True:
                line = self.proc.stdout.readline()
                if not line:
                    raise RuntimeError("stockfish ended")
                line = line.strip()
                if line.endswith(": 1") and MOVE_RE.match(line[:-3]):
                    legal.add(line[:-3])
                elif line.startswith("Fen: "):
                    after = line[5:]
                elif line.startswith("Checkers:"):
                    inCheck = bool(line[9:].strip())
                elif line.startswith("Nodes searched:"):
                    if after is None or inCheck is None or int(line.split()[-1]) != len(legal):
                        raise RuntimeError(f"unexpected stockfish answer for '{cmd}'")
                    return legal, after, inCheck

    def legal(self, fen, moves):
        """The legal moves after a FEN and moves (cached)."""
        key = (fen, tuple(moves))
        if key in self.cache:
            return self.cache[key]
        legal = self.query(moves, fen)[0]
        if len(self.cache) < 200000:
            self.cache[key] = legal
        return legal

    def illegalAt(self, fen, pv):
        """The index of the first move of pv that is not legal, or -1."""
        for i, move in enumerate(pv):
            if move not in self.legal(fen, pv[:i]):
                return i
        return -1

    def stop(self):
        try:
            self.proc.stdin.write("quit\n")
            self.proc.stdin.flush()
            self.proc.wait(timeout=2)
        except Exception:
            self.proc.kill()


def squareColour(fileIndex, rank):
    return (fileIndex + rank) % 2


def materialStatus(placement):
    """'dead' (no mate possible: KK, K+minor v K, bishops all on one colour), 'minor' (no pawn,
    rook or queen and at most one minor piece a side, e.g. KB v KN), or None."""
    pieces = collections.Counter(ch for ch in placement if ch.isalpha())
    if any(pieces[c] for c in "PpRrQq"):
        return None
    white = pieces["N"] + pieces["B"]
    black = pieces["n"] + pieces["b"]
    if white + black <= 1:
        return "dead"
    if pieces["N"] + pieces["n"] == 0:
        colours = set()
        for rankIndex, row in enumerate(placement.split("/")):
            fileIndex = 0
            for ch in row:
                if ch.isdigit():
                    fileIndex += int(ch)
                    continue
                if ch in "Bb":
                    colours.add(squareColour(fileIndex, 7 - rankIndex))
                fileIndex += 1
        if len(colours) == 1:
            return "dead"
    if white <= 1 and black <= 1:
        return "minor"
    return None


class Position:
    """What the arbiter knows about the position after a number of plies."""

    def __init__(self, legal, fen, inCheck, repeats):
        self.legal, self.fen, self.inCheck = legal, fen, inCheck
        fields = fen.split()
        self.white = fields[1] == "w"
        self.halfmove = int(fields[4])
        self.repeats = repeats
        self.material = materialStatus(fields[0])

    def status(self):
        """(result, termination) when the rules end the game here, else None."""
        if not self.legal:
            if self.inCheck:
                return ("0-1", "checkmate") if self.white else ("1-0", "checkmate")
            return ("1/2-1/2", "stalemate")
        if self.halfmove >= 100:
            return ("1/2-1/2", "fifty-move rule")
        if self.repeats >= 3:
            return ("1/2-1/2", "repetition")
        if self.material == "dead":
            return ("1/2-1/2", "insufficient material")
        return None

    def supports(self, result, text):
        """Whether a result line is right here: (ok, why not)."""
        words = text.lower()
        if result != "1/2-1/2":
            if re.search(r"\bmates?\b|checkmate", words):
                return (not self.legal and self.inCheck
                        and result == ("0-1" if self.white else "1-0")), None
            # a resignation or any other reason: the arbiter cannot confirm it
            return False, None
        if "stalemate" in words:
            return (not self.legal and not self.inCheck), None
        if "repetition" in words:
            return self.repeats >= 3, None
        if "fifty" in words or "50" in words:
            return self.halfmove >= 100, None
        if "insufficient" in words or "material" in words:
            if self.material == "dead":
                return True, None
            if self.material == "minor":
                # the engine's own rule; xboard forfeits this claim, as mate is still possible
                return False, "a minor piece each is no dead position"
            return False, None
        return False, None
