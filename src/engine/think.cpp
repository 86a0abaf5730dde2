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
int multiPv = 1;
PvLine pvLines[MAX_MULTI_PV];
int pvLineCount;

void (*reportIteration)(int line, uint64_t elapsed);
GameResult (*reportMove)(Move best, bool fromBook, int score, uint64_t elapsed);

void newGame() {
    loadBook();
    engineSide = BLACK;
    maxDepth = 32;
    resetSearchState();
}

int movesToMate(int score) {
    // Mated at ply p below the root scores MATE_VALUE - p for the mating side.
    if (score >= MATE_VALUE - MATE_BAND) {
        const int plies = MATE_VALUE - score;
        return plies > 1 ? (plies + 1) / 2 : 1;
    }
    if (score <= MATE_BAND - MATE_VALUE) {
        const int plies = MATE_VALUE + score;
        return plies > 1 ? -((plies + 1) / 2) : -1;
    }
    return 0;
}

// Keeps the root's principal variation as line k, with its score.
static void keepLine(int k, int score) {
    pvLines[k].score = score;
    pvLines[k].length = pvLength[0];
    for (int j = 0; j < pvLength[0]; j++) pvLines[k].moves[j] = pvMoves[0][j];
}

// Lines 1 to wanted - 1 of the iteration whose line 0 is kept: each searches the root without
// the first moves of the lines before it, starting from its own line of the iteration before.
// Returns the lines found (a line stopped unfinished is dropped), best first; the root's
// principal variation is line 0 again.
static int searchMoreLines(Bitboard checkers, int side, const Move *allowed, int allowedCount, int wanted) {
    const int savedCount = rootMoveCount;
    Move saved[MOVE_LIST_SIZE];
    for (int i = 0; i < savedCount; i++) saved[i] = rootMoves[i];
    int lines = 1;
    for (; lines < wanted && !stopSearch; lines++) {
        rootMoveCount = 0;
        for (int i = 0; i < allowedCount; i++) {
            bool found = false;
            for (int k = 0; k < lines; k++) found = found || pvLines[k].moves[0] == allowed[i];
            if (!found) rootMoves[rootMoveCount++] = allowed[i];
        }
        const PvLine &previous = pvLines[lines];
        if (lines < pvLineCount)
            for (int j = 0; j < previous.length; j++) pvMoves[0][j] = previous.moves[j];
        const int score = search({checkers, side, iterDepth});
        if (stopSearch) break;
        keepLine(lines, score);
    }
    rootMoveCount = savedCount;
    for (int i = 0; i < savedCount; i++) rootMoves[i] = saved[i];

    // Best first; equal scores keep their order.
    for (int k = 1; k < lines; k++) {
        const PvLine line = pvLines[k];
        int j = k;
        for (; j > 0 && pvLines[j - 1].score < line.score; j--) pvLines[j] = pvLines[j - 1];
        pvLines[j] = line;
    }
    pvLength[0] = pvLines[0].length;
    for (int j = 0; j < pvLines[0].length; j++) pvMoves[0][j] = pvLines[0].moves[j];
    return lines;
}

ThinkResult think() {
    const int side = sideToMove;
    const Bitboard checkers = checkersOf(kingSquare[side], side);

    // The depth limit of this think, kept within the iteration table.
    int depthLimit = maxDepth;
    if (depthLimit > 63) depthLimit = 63;
    if (depthLimit < 1) depthLimit = 1;
    resetSearchState();

    // A side without legal moves: announce it, play nothing, stop playing.
    const int inCheck = genMoves(checkers, side, 0);
    keepRootMoves();
    if (moveCount[0] == 0 && !pondering) {
        if (analyzeMode) return ANALYSIS_ENDED;
        if (inCheck) announceResult(side == BLACK ? "1-0 {White mates}" : "0-1 {Black mates}");
        else announceResult("1/2-1/2 {Stalemate}");
        engineSide = -1;
        return GAME_ENDED;
    }
    const Move firstLegal = moveList[0][0];
    // The moves the lines may begin with.
    const int wantedLines = multiPv < moveCount[0] ? multiPv : moveCount[0];
    Move allowed[MOVE_LIST_SIZE];
    const int allowedCount = moveCount[0];
    for (int i = 0; wantedLines > 1 && i < allowedCount; i++) allowed[i] = moveList[0][i];
    pvLineCount = 0;

    setThinkLimits(plyIndex());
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
        if (fromBook) {
            pvMoves[0][0] = best;
            pvLines[0].score = 0;
            pvLines[0].length = 1;
            pvLines[0].moves[0] = best;
            pvLineCount = 1;
        }
    }

    if (!fromBook) {
        for (iterDepth = 1; iterDepth <= depthLimit; iterDepth++) {
            scoreDropped = 0;
            iterScore[iterDepth] = search({checkers, side, iterDepth});
            elapsed = nowMillis() - searchStart;
            if (stopSearch && pvLength[0] == 0) {
                // Stopped before a root move was done: the line of the iteration before stands,
                // its moves still in row 0, with the reply to ponder on.
                iterDepth--;
                pvLength[0] = iterDepth >= 1 ? pvLines[0].length : 0;
                break;
            }
            if (pvLength[0] > 0) {
                keepLine(0, iterScore[iterDepth]);
                if (wantedLines > 1) {
                    // The other lines start from those of the iteration before (pvLineCount of
                    // them); the time check keeps line 0's verdict on a dropped score.
                    const int dropped = scoreDropped;
                    pvLineCount = searchMoreLines(checkers, side, allowed, allowedCount, wantedLines);
                    scoreDropped = dropped;
                    iterScore[iterDepth] = pvLines[0].score;
                    elapsed = nowMillis() - searchStart;
                } else {
                    pvLineCount = 1;
                }
                if (postMode && reportIteration)
                    for (int k = 0; k < pvLineCount; k++) reportIteration(k, elapsed);
            }
            if (!pondering && !infiniteSearch) {
                if (iterScore[iterDepth] >= mateIn(iterDepth)) break;
                // Past half its budget another iteration would rarely end in time; a fixed
                // time per move is searched to its end.
                if (!analyzeMode && !moveTimeMillis && elapsed > softLimit / 2) break;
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
        return engineSide != sideToMove ? PONDER_MISSED : PONDER_MISSED_ENGINE_TO_MOVE;
    }
    if (analyzeMode) return ANALYSIS_ENDED;

    const int score = fromBook ? 0 : iterScore[iterDepth < depthLimit ? iterDepth : depthLimit];
    const GameResult result = reportMove ? reportMove(best, fromBook, score, elapsed) : playGameMove(best);
    return result == GAME_ON ? MOVE_PLAYED : GAME_ENDED;
}

}  // namespace KESTROVA_NAMESPACE
