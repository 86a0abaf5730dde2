#include "engine/input.h"
#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include "board/attacks.h"
#include "board/makemove.h"
#include "engine/mainloop.h"
#include "engine/think.h"
#include "game/gamemove.h"
#include "game/notation.h"
#include "movegen/generator.h"
#include "search/search.h"

int pondering;
Move ponderMove;
char pendingLine[LINE_SIZE];
uint64_t pendingLineAt;
int inputReady;
int inputHandle;
int inputIsPipe;

int readInputLine(char *buf) {
    int n = 0;
    while (n < LINE_MAX_CHARS) {
        char c;
        ssize_t got = read(0, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        buf[n++] = c;
        if (c == '\n') break;
    }
    buf[n] = 0;
    return n == 0 ? -1 : n;
}

int inputPending() {
    struct pollfd p;
    p.fd = inputHandle;
    p.events = POLLIN;
    p.revents = 0;
    int r = poll(&p, 1, 0);
    if (r < 0) return errno == EINTR ? 0 : 1;
    return r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ? 1 : 0;
}

// Lines that must not run under a ponder search: they change the position it works on.
static bool deferredWhilePondering(const char *line) {
    return strncmp(line, "undo", 4) == 0 || strncmp(line, "setboard", 8) == 0 || strncmp(line, "analyze", 7) == 0;
}

void pollInput() {
    const uint64_t elapsed = nowMillis() - searchStart;
    if (!pondering && !analyzeMode) {
        if (elapsed > hardLimit) stopSearch = 1;
        else if (elapsed > softLimit && !scoreDropped) stopSearch = 1;
    }
    if (!inputReady) {
        inputReady = 1;
        inputHandle = 0;
        inputIsPipe = isatty(0) ? 0 : 1;
    }
    if (!inputPending()) return;
    if (!pondering) {
        stopSearch = 1;
        return;
    }

    // Pondering: the line is read and carried out at once.
    if (readInputLine(pendingLine) < 0) strcpy(pendingLine, "quit\n");
    const uint64_t readAt = nowMillis();
    int code;
    if (deferredWhilePondering(pendingLine)) code = CMD_REMOVE;
    else code = handleCommand(pendingLine);

    if (code == CMD_HANDLED) {
        if (ponderOn && engineSide == sideToMove) {
            pendingLine[0] = 0;
            return;
        }
        pondering = 0;
        pendingLine[0] = 0;
        stopSearch = 1;
    } else if (code == CMD_NOT_COMMAND &&
               parseMoveText(pendingLine, moveSide(ponderMove), ponderMove) == (int)ponderMove) {
        // The expected reply: the ponder search becomes the real one.
        pondering = 0;
        pendingLine[0] = 0;
        ponderMove = 0;
        stopSearch = 0;
    } else {
        // The line waits for the main loop.
        pondering = 0;
        stopSearch = 1;
        pendingLineAt = readAt;
    }
}

Move legalPvMove(int side, int i) {
    genMoves(checkersOf(kingSquare[side], side), side, 0);
    const Move m = pvMoves[0][i];
    for (int j = 0; j < moveCount[0]; j++)
        if (moveList[0][j] == m) return m;
    return 0;
}

int startPonder() {
    ponderMove = legalPvMove(sideToMove, 1);
    if (ponderMove) {
        pondering = 1;
        if (playGameMove(ponderMove) == 1) {
            pondering = 0;
            retractMove();
            ponderMove = 0;
        }
    }
    return pondering ? 0 : -1;
}
