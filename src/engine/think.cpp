#include "engine/think.h"
#include <sys/time.h>
#include <cstdio>
#include <cstdlib>
#include "board/attacks.h"
#include "board/makemove.h"
#include "engine/input.h"
#include "engine/mainloop.h"
#include "eval/eval.h"
#include "game/book.h"
#include "game/gamemove.h"
#include "game/notation.h"
#include "movegen/generator.h"
#include "search/search.h"

int iterDepth;
int iterScore[64];
uint64_t searchStart;
uint64_t softLimit;
uint64_t hardLimit;
int stopSearch;
uint64_t nodeCount;
uint64_t qNodeCount;

// Centiseconds of the clock the limits leave untouched.
static const int CLOCK_RESERVE_CS = 5;

uint64_t nowMillis() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (uint64_t)tv.tv_sec * 1000 + tv.tv_usec / 1000;
}

int64_t movesToGoFor(int plyIndexValue, int perControl) {
    if (perControl > 0) return (int64_t)perControl + 1 - ((plyIndexValue / 2) % perControl);
    return 32;
}

void computeLimits(int clock, int64_t movesToGo, int increment) {
    // A clock at or below zero counts as zero.
    const uint64_t c = clock > 0 ? (uint64_t)clock : 0;
    const uint64_t inc = increment > 0 ? (uint64_t)increment : 0;
    softLimit = c * 10 / (uint64_t)movesToGo + inc * 1000;
    hardLimit = increment != 0 ? c * 3 : c * 2;
}

static void printThinkingLine(uint64_t elapsed) {
    closeOpenLine();
    printf("%2d %5d %6d %9lu  ", iterDepth, iterScore[iterDepth], (int)(elapsed / 10),
           (unsigned long)(uint32_t)(nodeCount + qNodeCount));
    char buf[6];
    // ponderMove stays set until the expected reply arrives, also while a missed ponder search unwinds.
    if (ponderMove) printf("(%s) ", moveText(ponderMove, buf));
    for (int j = 0; j < pvLength[0]; j++) printf("%s ", moveText(pvMoves[0][j], buf));
    putchar('\n');
}

static void printKibitz(int score, uint64_t elapsed) {
    const uint32_t nodes = (uint32_t)(nodeCount + qNodeCount);
    printf("\nkibitz W: %d Nodes: %lu QNodes: %lu Evals: %d cs: %d knps: %lu\n", score,
           (unsigned long)(uint32_t)nodeCount, (unsigned long)(uint32_t)qNodeCount, evalCount, (int)(elapsed / 10),
           (unsigned long)(nodes / (elapsed + 1)));
}

int think() {
    const int side = sideToMove;
    const Bitboard checkers = checkersOf(kingSquare[side], side);

    // The depth limit of this think, kept within the iteration table.
    int depthLimit = maxDepth;
    if (depthLimit > 63) depthLimit = 63;
    if (depthLimit < 1) depthLimit = 1;
    iterScore[0] = 0;
    iterDepth = 0;
    stopSearch = 0;
    evalCount = 0;
    nodeCount = 0;
    qNodeCount = 0;

    // A side without legal moves: announce it, play nothing, stop playing.
    const int inCheck = genMoves(checkers, side, 0);
    if (moveCount[0] == 0 && !pondering) {
        if (analyzeMode) return 0;
        closeOpenLine();
        if (inCheck) {
            puts(side == BLACK ? "1-0 {White mates}" : "0-1 {Black mates}");
            engineSide = -1;
            return WHITE_MATED + side;
        }
        puts("1/2-1/2 {Stalemate}");
        engineSide = -1;
        return STALEMATE;
    }
    const Move firstLegal = moveList[0][0];

    // A little of the clock is kept back for what the limits cannot see: the checks come only
    // every 65536 nodes, and the move still has to reach the controller.
    const int clock = clockCentis > CLOCK_RESERVE_CS ? clockCentis - CLOCK_RESERVE_CS : 0;
    computeLimits(clock, movesToGoFor(plyCounter & PLY_MASK, movesPerControl), incrementSecs);
    searchStart = nowMillis();
    // A move read during pondering waited for the ponder search to end: our clock ran since.
    if (pendingLineAt && pendingLineAt <= searchStart) searchStart = pendingLineAt;
    pendingLineAt = 0;
    srand((unsigned)(uint32_t)searchStart);

    Move best = 0;
    uint64_t elapsed = 0;
    bool fromBook = false;
    if (bookActive && !analyzeMode) {
        best = chooseBookMove();
        fromBook = best != 0;
        // The book move stands as the principal variation, as a searched move would.
        if (fromBook) pvMoves[0][0] = best;
    }

    if (!fromBook) {
        for (iterDepth = 1; iterDepth <= depthLimit; iterDepth++) {
            scoreDropped = 0;
            iterScore[iterDepth] = searchNode(checkers, side, iterDepth, 0, -32000, 32000, 1, 0);
            elapsed = nowMillis() - searchStart;
            if (stopSearch && pvLength[0] == 0) {
                iterDepth--;
                break;
            }
            if (postMode && pvLength[0] > 0) printThinkingLine(elapsed);
            if (!pondering) {
                if (iterDepth >= 32000 - iterScore[iterDepth]) break;
                if (!analyzeMode && elapsed > softLimit / 2) break;
            }
            if (stopSearch) break;
        }
        // A search stopped before its first iteration found a move plays the first legal move.
        best = iterDepth >= 1 ? pvMoves[0][0] : firstLegal;
    }

    pondering = 0;
    if (ponderMove) {
        // A ponder search without the expected reply: take the reply back, play nothing.
        retractMove();
        ponderMove = 0;
        return engineSide != sideToMove ? 1 : 0;
    }
    if (analyzeMode) return 0;

    char buf[6];
    closeOpenLine();
    printf("move %s\n", moveText(best, buf));
    if (postMode) {
        if (fromBook) printKibitz(0, 0);
        else printKibitz(iterScore[iterDepth < depthLimit ? iterDepth : depthLimit], elapsed);
    }
    return playGameMove(best);
}
