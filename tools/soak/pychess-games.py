# Plays games between two Kestrova engines through pychess's own engine classes (CECPEngine and
# UCIEngine from Debian's pychess package), without pychess's window. Run by tools/test/test-pychess,
# which sees; prints one line per game and exits non-zero on a failed check.
#
# usage: python3 pychess-games.py ENGINE LOGDIR SECONDS GAIN MAXPLIES GAMES [ANALYSER [VARIANT]]
# With ANALYSER 1 a CECP analyser follows the first game, as pychess's hint panel does. VARIANT
# fischerandom plays each game from a random Chess960 start, as pychess's Fischer Random game
# does (variant fischerandom over CECP, UCI_Chess960 over UCI).
import asyncio
import hashlib
import os
import sys

ENGINE, LOGDIR = sys.argv[1], sys.argv[2]
SECS, GAIN, MAXPLIES, GAMES = float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
ANALYSER = len(sys.argv) > 7 and sys.argv[7] == "1"
VARIANT = sys.argv[8] if len(sys.argv) > 8 else "normal"
WORKDIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import gi  # noqa: E402
gi.require_version("Gtk", "3.0")
from gi.repository import GLib  # noqa: E402

from pychess.Utils.const import (WHITE, BLACK, HINT, DRAW, DRAW_ADJUDICATION, WHITE_ENGINE_DIED,  # noqa: E402
                                 BLACK_ENGINE_DIED, WON_CALLFLAG, WON_ADJUDICATION, reprResult)
from pychess.Utils.TimeModel import TimeModel  # noqa: E402
from pychess.Utils.repr import reprReason_long  # noqa: E402
from pychess.Utils.GameModel import GameModel  # noqa: E402
from pychess.Variants.normal import NormalBoard  # noqa: E402
from pychess.Variants.fischerandom import FischerandomBoard  # noqa: E402
from pychess.Players import CECPEngine as cecp_module  # noqa: E402
from pychess.Players.engineNest import discoverer  # noqa: E402

# Every tellusererror pychess would show opens a Gtk.MessageDialog in CECPEngine: record them.
shownErrors = []


class NoDialog:
    def __getattr__(self, name):
        return lambda *args, **kwargs: None


class GtkWithoutDialogs:
    def __init__(self, real):
        self.real = real

    def MessageDialog(self, *args, **kwargs):
        shownErrors.append(kwargs.get("message_format") or "dialog")
        return NoDialog()

    def __getattr__(self, name):
        return getattr(self.real, name)


cecp_module.Gtk = GtkWithoutDialogs(cecp_module.Gtk)
# The text of each dialog is set with set_markup / format_secondary_text after creation; the
# engine's own words are in its log, which the test script checks as well.


def wrapper(tag):
    """An engine command that logs what pychess sends and what the engine answers: TAG.in and
    TAG.out as they are, TAG.in.stamped and TAG.out.stamped with the time each line passed (so
    that the engine's own time a move can be told from the time pychess takes around it)."""
    path = os.path.join(LOGDIR, tag + ".sh")
    base = os.path.join(LOGDIR, tag)
    with open(path, "w") as f:
        f.write("#!/bin/bash\n")
        f.write("log() { while IFS= read -r line; do printf '%s\\n' \"$line\" >>\"$1\"; "
                "printf '%s %s\\n' \"$EPOCHREALTIME\" \"$line\" >>\"$1.stamped\"; printf '%s\\n' \"$line\"; done; }\n")
        f.write("log '%s.in' | '%s' | log '%s.out'\n" % (base, ENGINE, base))
    os.chmod(path, 0o755)
    return path


def engineDict(tag, protocol):
    with open(ENGINE, "rb") as f:
        md5 = hashlib.md5(f.read()).hexdigest()
    return {"name": "Kestrova-" + tag, "protocol": protocol, "command": wrapper(tag), "md5": md5,
            "workingDirectory": WORKDIR, "country": "", "comment": "", "level": 20}


BOARD = FischerandomBoard if VARIANT == "fischerandom" else NormalBoard


async def playGame(number, uciColour):
    tm = TimeModel(SECS, GAIN)
    gm = GameModel(tm, BOARD)
    players = [None, None]
    tags = {}
    for colour in (WHITE, BLACK):
        protocol = "uci" if colour == uciColour else "xboard"
        tag = "game%d-%s" % (number, "uci" if protocol == "uci" else "cecp")
        tags[colour] = tag
        players[colour] = await discoverer.initPlayerEngine(engineDict(tag, protocol), colour, 20,
                                                            BOARD, SECS, GAIN)
    gm.setPlayers(players)
    # As pychess's game start does for a variant with a start of its own (Fischer Random).
    if gm.variant.need_initial_board:
        for player in players:
            player.setOptionInitialBoard(gm)
    # A CECP analyser follows the game as pychess's hint panel does: pychess stops it before each
    # new position with exit and an empty board.
    if ANALYSER and number == 1:
        analyser = await discoverer.initAnalyzerEngine(engineDict("game%d-analyser" % number, "xboard"),
                                                       HINT, BOARD)
        analyser.setOptionInitialBoard(gm)
        gm.spectators[HINT] = analyser

        # pychess passes a move on only to a spectator whose board is the one before it; after
        # book moves faster than its stop-and-restart, put the analyser back on the game's board.
        def resync(model, ply):
            if len(model.boards) >= 2 and analyser.board != model.boards[-2]:
                analyser.setBoard(model.boards[-1])
        gm.connect("game_changed", resync)

    ended = asyncio.Event()
    gm.connect("game_ended", lambda model, reason: ended.set())
    gm.connect("game_changed", lambda model, ply: model.ply >= MAXPLIES and
               model.status not in (DRAW,) and model.end(DRAW, DRAW_ADJUDICATION))
    gm.start()
    await asyncio.wait_for(ended.wait(), timeout=4 * (SECS + GAIN * MAXPLIES) + 120)
    await asyncio.sleep(0.5)
    result = []
    for colour in (WHITE, BLACK):
        moves = (gm.ply + (1 if colour == WHITE else 0)) // 2
        left = tm.getPlayerTime(colour)
        used = SECS + GAIN * moves - left
        result.append((tags[colour], moves, left, used))
    return gm, result


async def main():
    results = await asyncio.gather(*[playGame(n + 1, WHITE if n % 2 == 0 else BLACK) for n in range(GAMES)])
    for n, (gm, sides) in enumerate(results):
        text = ", ".join("%s %d moves %.1f s left (%.1f s used, %.2f s a move)" %
                         (tag, moves, left, used, used / moves if moves else 0) for tag, moves, left, used in sides)
        fault = {WHITE_ENGINE_DIED: " (an engine died)", BLACK_ENGINE_DIED: " (an engine died)",
                 WON_CALLFLAG: " (lost on time)", WON_ADJUDICATION: " (a move pychess refused)"}.get(gm.reason, "")
        print("game %d: %s plies, result %s%s: %s" % (n + 1, gm.ply, reprResult[gm.status], fault, text), flush=True)
        print("reason %d %s" % (n + 1, reprReason_long.get(gm.reason, gm.reason)), flush=True)
        print("clock %d %s" % (n + 1, " ".join("%s=%.3f/%d" % (tag, used, moves) for tag, moves, _, used in sides)),
              flush=True)
    print("dialogs %d" % len(shownErrors), flush=True)


def run():
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    # pychess's own start-up iterates GLib's main context from the asyncio loop.
    context = GLib.MainContext.default()

    async def glibPump():
        while True:
            while context.pending():
                context.iteration(False)
            await asyncio.sleep(0.01)

    pump = loop.create_task(glibPump())
    try:
        loop.run_until_complete(main())
    finally:
        pump.cancel()


run()
