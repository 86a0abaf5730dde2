#include "xboard/mainloop.h"
#include <cstdio>
#include <cstring>
#include "board/makemove.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/ponder.h"
#include "engine/startup.h"
#include "engine/think.h"
#include "eval/eval.h"
#include "game/book.h"
#include "game/gamemove.h"
#include "game/notation.h"
#include "search/search.h"
#include "xboard/commands.h"

inline namespace KESTROVA_NAMESPACE {

static void printGameMessage(const char *text) {
    closeOpenLine();
    fputs(text, stdout);
    flushOutput();
}

// A thinking line for each line of the iteration; a mate in N moves scores 100000 + N, mated in
// N -100000 - N.
static void printThinkingLine(int line, uint64_t elapsed) {
    closeOpenLine();
    const PvLine &pv = pvLines[line];
    const int mate = movesToMate(pv.score);
    const int score = mate > 0 ? 100000 + mate : mate < 0 ? -100000 + mate : pv.score;
    const SearchCounts &counts = reportedCounts;
    printf("%2d %5d %6llu %9llu  ", searchSession.main.iterDepth, score, (unsigned long long)(elapsed / 10),
           (unsigned long long)(counts.nodes + counts.qNodes));
    char buf[6];
    // ponderMove stays set until the expected reply arrives, also while a missed ponder search unwinds.
    if (ponderMove) printf("(%s) ", moveText(ponderMove, buf));
    for (int j = 0; j < pv.length; j++) printf("%s ", moveText(pv.moves[j], buf));
    putchar('\n');
    flushOutput();
}

static void printKibitz(int score, uint64_t elapsed) {
    const SearchCounts &counts = reportedCounts;
    printf("\nkibitz W: %d Nodes: %llu QNodes: %llu Evals: %llu cs: %llu knps: %llu\n", score,
           (unsigned long long)counts.nodes, (unsigned long long)counts.qNodes, (unsigned long long)counts.evals,
           (unsigned long long)(elapsed / 10), (unsigned long long)((counts.nodes + counts.qNodes) / (elapsed + 1)));
}

// The move line, the kibitz line with post, and the move played.
static GameResult playThoughtMove(Move best, bool fromBook, int score, uint64_t elapsed) {
    char buf[6];
    closeOpenLine();
    printf("move %s\n", moveText(best, buf));
    if (postMode) {
        if (fromBook) printKibitz(0, 0);
        else printKibitz(score, elapsed);
    }
    flushOutput();
    return playGameMove(best);
}

// Input during a search: the engine's own think or analysis answers the harmless lines and
// stops for the others; a ponder search carries out each line at once where it can.
static void inputDuringSearch() {
    // A line already waits for the main loop: nothing more is read before the search has ended.
    if (pendingLine[0]) {
        searchSession.stop = 1;
        return;
    }
    if (!readLineOrQuit(pendingLine, false)) return;
    const uint64_t readAt = nowMillis();
    if (!pondering) {
        if (answeredWhileThinking(pendingLine)) {
            handleCommand(pendingLine);
            flushOutput();
            pendingLine[0] = 0;
        } else {
            searchSession.stop = 1;
            pendingLineAt = readAt;
        }
        return;
    }
    // A command the ponder search cannot go on under waits for the main loop, as CMD_REMOVE does.
    const CommandCode code = !isCommandLine(pendingLine)                ? CMD_NOT_COMMAND
                             : carriedOutWhilePondering(pendingLine) ? handleCommand(pendingLine)
                                                                     : CMD_REMOVE;
    flushOutput();

    if (code == CMD_HANDLED) {
        if (ponderOn && engineSide == gameBoard.sideToMove) {
            pendingLine[0] = 0;
            return;
        }
        pondering = 0;
        pendingLine[0] = 0;
        searchSession.stop = 1;
    } else if (code == CMD_NOT_COMMAND &&
               parseMoveText(pendingLine, moveSide(ponderMove), ponderMove) == (int)ponderMove) {
        // The expected reply: the ponder search becomes the real one.
        pondering = 0;
        pendingLine[0] = 0;
        ponderMove = 0;
        searchSession.stop = 0;
    } else {
        // The line waits for the main loop.
        pondering = 0;
        searchSession.stop = 1;
        pendingLineAt = readAt;
    }
}

// A think of the main loop, marked for the status line.
static ThinkResult thinkNow() {
    thinking = true;
    const ThinkResult result = think();
    thinking = false;
    lastThinkEnd = nowMillis();
    return result;
}

void installXboardHooks() {
    gameMessage = printGameMessage;
    reportIteration = printThinkingLine;
    reportMove = playThoughtMove;
    inputHook = inputDuringSearch;
    sayError = sayAsTellusererror;
}

int xboardMain() {
    installXboardHooks();
    if (startupNote[0]) sayError(startupNote);

    // Whether the engine may ponder next: its last think played a move and the game goes on, or
    // the last line read left the game going (a command, or a move that ended nothing).
    bool gameGoesOn = false;
    bool analysisDone = false;
    for (;;) {
        // The replies to the last line are out before the engine thinks, ponders or waits.
        flushOutput();
        bool read = true;
        if (analyzeMode) {
            // Analysis searches the side to move until input arrives, and never moves.
            if (!analysisDone && !positionRefused) {
                thinkNow();
                analysisDone = true;
                continue;
            }
        } else if (engineSide == gameBoard.sideToMove && !positionRefused) {
            const ThinkResult result = thinkNow();
            gameGoesOn = result == MOVE_PLAYED || result == PONDER_MISSED_ENGINE_TO_MOVE;
            read = !(ponderOn && !bookActive && engineSide != -1 && gameGoesOn);
        } else if (gameGoesOn && ponderOn && engineSide != -1 && !bookActive && !positionRefused) {
            // Pondering goes on to the think above; with nothing to ponder on, the next line.
            const bool ponders = startPonder() == PONDERING;
            gameGoesOn = ponders;
            read = !ponders;
        }
        if (!read) continue;

        const CommandCode code = readCommand(gameBoard.sideToMove);
        gameGoesOn = code == CMD_HANDLED || code == CMD_MOVE_PLAYED;
        // A line that changes nothing a search works on leaves a finished analysis finished.
        if (!lastLineLeavesSearch()) analysisDone = false;
        if (code == CMD_GAME_ENDED) {
            engineSide = -1;
        } else if (code == CMD_QUIT) {
            return 0;
        } else if (code == CMD_NEW) {
            newGame();
            if (analyzeMode) engineSide = gameBoard.sideToMove;
        } else if (code == CMD_REMOVE) {
            if (!positionRefused && plyIndex(gameBoard) >= gameBoard.setupPly + 2) {
                retractMove(gameBoard);
                retractMove(gameBoard);
            }
        }
    }
}

}  // namespace KESTROVA_NAMESPACE
