#include "engine/think.h"
#include <cstdlib>
#include "board/attacks.h"
#include "board/makemove.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "eval/eval.h"
#include "game/book.h"
#include "game/gamemove.h"
#include "movegen/generator.h"
#include "search/search.h"

inline namespace KESTROVA_NAMESPACE {

int engineSide = -1;
int maxDepth = 32;
int postMode = 1;
int ponderOn = 0;
int analyzeMode;
int infiniteSearch;

void (*reportIteration)(uint64_t elapsed);
int (*reportMove)(Move best, bool fromBook, int score, uint64_t elapsed);

void newGame() {
    loadBook();
    engineSide = BLACK;
    maxDepth = 32;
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
    keepRootMoves();
    if (moveCount[0] == 0 && !pondering) {
        if (analyzeMode) return 0;
        if (inCheck) {
            announceResult(side == BLACK ? "1-0 {White mates}" : "0-1 {Black mates}");
            engineSide = -1;
            return WHITE_MATED + side;
        }
        announceResult("1/2-1/2 {Stalemate}");
        engineSide = -1;
        return STALEMATE;
    }
    const Move firstLegal = moveList[0][0];

    setThinkLimits(plyCounter & PLY_MASK);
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
            if (postMode && pvLength[0] > 0 && reportIteration) reportIteration(elapsed);
            if (!pondering && !infiniteSearch) {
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

    const int score = fromBook ? 0 : iterScore[iterDepth < depthLimit ? iterDepth : depthLimit];
    return reportMove ? reportMove(best, fromBook, score, elapsed) : playGameMove(best);
}

}  // namespace KESTROVA_NAMESPACE
