"""What the soak prints and keeps: the points of a game, the line of each game, the summary
and the PGN file."""
import collections
import math


def score(game):
    """Points of kestrova."""
    if game.result == "1/2-1/2":
        return 0.5
    if game.result == "1-0":
        return 1.0 if game.weWhite else 0.0
    if game.result == "0-1":
        return 0.0 if game.weWhite else 1.0
    return None


def writePgn(o, game):
    opponent = game.opponent + (f" {game.opponentElo}" if game.opponentElo else "")
    white, black = ("Kestrova", opponent) if game.weWhite else (opponent, "Kestrova")
    with open(o.pgn, "a") as f:
        f.write(f'[Event "Kestrova soak"]\n[Round "{game.index + 1}"]\n[White "{white}"]\n'
                f'[Black "{black}"]\n[Result "{game.result}"]\n'
                + ("" if o.st else f'[TimeControl "{o.base:g}+{o.inc:g}"]\n')
                + (f'[Variant "fischerandom"]\n[SetUp "1"]\n[FEN "{game.start}"]\n' if game.start else "")
                + f'[Termination "{game.termination}"]\n\n')
        words = []
        for i, m in enumerate(game.moves):
            if i % 2 == 0:
                words.append(f"{i // 2 + 1}.")
            words.append(m)
        words.append(game.result)
        line = ""
        for w in words:
            if len(line) + len(w) + 1 > 79:
                f.write(line + "\n")
                line = ""
            line = f"{line} {w}" if line else w
        f.write(line + "\n\n")


def controlText(o):
    return f"{o.st:g} s a move" if o.st else f"control {o.base:g}+{o.inc:g} s"


def scoreMargin(points):
    """Score share, Elo difference and its 95% interval from the points of each game."""
    n = len(points)
    mean = sum(points) / n
    var = sum((p - mean) ** 2 for p in points) / n
    half = 1.96 * math.sqrt(var / n)

    def elo(share):
        if share <= 0.0:
            return -math.inf
        if share >= 1.0:
            return math.inf
        return -400.0 * math.log10(1.0 / share - 1.0) + 0.0  # no "-0" at an even score

    return mean, half, elo(mean), elo(mean - half), elo(mean + half)


def report(o, games, featureLines, uciIdentities, logDir, seconds):
    print()
    uciGames = sum(1 for g in games if g.uci)
    print(f"games played: {len(games)} of {o.games} in {seconds / 60:.1f} min "
          f"({controlText(o)}, {o.jobs} at once; {uciGames} over UCI)")
    # An opponent may stand in the list more than once (to mix colours and protocols).
    for opp in dict.fromkeys(o.opponents):
        mine = [g for g in games if g.opponent == opp]
        if not mine:
            continue
        pts = [score(g) for g in mine]
        wins = sum(1 for p in pts if p == 1.0)
        draws = sum(1 for p in pts if p == 0.5)
        losses = sum(1 for p in pts if p == 0.0)
        total = sum(p for p in pts if p is not None)
        byColour = []
        for white in (True, False):
            part = [score(g) for g in mine if g.weWhite == white and score(g) is not None]
            byColour.append(f"{'white' if white else 'black'} {sum(part):g}/{len(part)}")
        print(f"  vs {opp:9s} {len(mine):4d} games  +{wins} ={draws} -{losses}  "
              f"score {total:g}/{len(mine)} ({100.0 * total / len(mine):.1f}%)  "
              + ", ".join(byColour))
    if o.versus:
        pts = [score(g) for g in games if score(g) is not None]
        if pts:
            share, half, elo, low, high = scoreMargin(pts)
            print(f"head to head: kestrova {o.engine} against {o.versusName} {o.versus}: "
                  f"score {100 * share:.1f}% +- {100 * half:.1f}% (95%), Elo difference "
                  f"{elo:+.0f} [{low:+.0f}, {high:+.0f}] over {len(pts)} games")
    ends = collections.Counter(g.termination for g in games)
    print("terminations: " + ", ".join(f"{t} {n}" for t, n in ends.most_common()))
    for uci in (False, True):
        part = [g for g in games if g.uci == uci]
        if not part:
            continue
        ourMoves = sum(g.ourMoves for g in part)
        book = sum(g.bookMoves for g in part)
        clocks = [(g.minClock[0], g) for g in part if g.minClock]
        if not clocks:
            continue
        low, lowGame = min(clocks, key=lambda c: c[0])
        longest = max(g.longestThink for g in part)
        limit = (f"longest think {longest:.3f} s of the {o.st:g} s a move" if o.st else
                 f"longest think {longest:.3f} s, largest share of the clock one move took "
                 f"{100 * max(g.maxShare for g in part):.1f}%")
        print(f"kestrova clock ({'UCI' if uci else 'xboard'}, {len(part)} games): {ourMoves} "
              f"moves ({book} from the book), lowest {'time' if o.st else 'clock'} left after "
              f"a move {low / 1000:.3f} s (game {lowGame.index + 1}, ply {lowGame.minClock[1]}), "
              + limit)
        if uci:
            latencies = [g.readyLatency for g in part if g.readyLatency is not None]
            hits = sum(g.ponderHits for g in part)
            misses = sum(g.ponderMisses for g in part)
            print(f"  UCI: slowest readyok to an isready during a search "
                  + (f"{max(latencies) * 1000:.0f} ms" if latencies else "- (none sent)")
                  + f"; ponder searches: {hits} ponderhit, {misses} stop")
    ponderGames = sum(1 for g in games if g.ponder)
    print(f"games with pondering: {ponderGames}")
    if o.st:
        print(f"opponent moves over the {o.st:g} s a move (played on, not counted): "
              + ", ".join(f"{opp} {sum(g.oppOverruns for g in games if g.opponent == opp)}"
                          for opp in dict.fromkeys(o.opponents)))
    for lines in sorted(uciIdentities):
        print("kestrova over UCI: " + "; ".join(lines))
    for line in sorted(featureLines):
        if not line.startswith("feature"):
            print(f"note: kestrova's feature line does not begin the line: {line!r} "
                  "(xboard ignores such a line)")
    notes = [(g, n) for g in games for n in g.notes]
    if notes:
        print(f"notes ({len(notes)}, not counted as anomalies):")
        for g, n in notes[:50]:
            print(f"  {g.describe()}: {n}")
        if len(notes) > 50:
            print(f"  ... {len(notes) - 50} more")
    anomalies = [(g, k, t) for g in games for k, t in g.anomalies]
    kinds = collections.Counter(k for _, k, _ in anomalies)
    print(f"anomalies: {len(anomalies)}" + (" (" + ", ".join(f"{k} {n}" for k, n in
                                                             kinds.most_common()) + ")"
                                            if anomalies else ""))
    for g, k, t in anomalies:
        print(f"  ANOMALY {g.describe()}: {k}: {t}")
        if getattr(g, "logPath", None):
            print(f"    log: {g.logPath}")
    if len(games) != o.games:
        print(f"  {o.games - len(games)} games were not played")
    if logDir:
        print(f"logs: {logDir}")


def gameLine(game, count, games):
    """The line printed as each game ends, the count-th of games."""
    points = score(game)
    clock = f"{game.minClock[0] / 1000:.2f}" if game.minClock else "-"
    return (f"[{count}/{games}] {game.describe()}: {game.result} "
            f"{game.termination}, {len(game.moves)} plies, "
            f"kestrova {'-' if points is None else format(points, 'g')}, min clock {clock} s, "
            f"{game.seconds:.0f} s"
            + (f"  ANOMALIES {len(game.anomalies)}" if game.anomalies else ""))
