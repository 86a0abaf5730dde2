#include "engine/think.h"
#include <atomic>
#include <cstdlib>
#include "board/attacks.h"
#include "board/makemove.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/strength.h"
#include "eval/eval.h"
#include "game/book.h"
#include "game/gamemove.h"
#include "movegen/generator.h"
#include "search/hashtable.h"
#include "search/search.h"
#include "search/session.h"

inline namespace KESTROVA_NAMESPACE {

int engineSide = -1;
int postMode = 1;
int ponderOn = 0;
int analyzeMode;
int multiPv = 1;
PvLine pvLines[MAX_MULTI_PV];
int pvLineCount;

SearchCounts reportedCounts;
void (*reportIteration)(int line, uint64_t elapsed);
GameResult (*reportMove)(Move best, bool fromBook, int score, uint64_t elapsed);

void clearGameTables() {
    clearHashTables();
    clearSearchTables();
}

void newGame() {
    loadBook();
    newStrengthGame();
    // A fixed seed replays its game: every game starts from empty tables.
    if (strengthSeed) clearGameTables();
    engineSide = BLACK;
    searchSession.limits.depth = 32;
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

// Keeps the root's principal variation of t as line k, with its score.
static void keepLine(const SearchThread &t, int k, int score) {
    pvLines[k].score = score;
    pvLines[k].length = t.pvLength[0];
    for (int j = 0; j < t.pvLength[0]; j++) pvLines[k].moves[j] = t.pvMoves[0][j];
}

// Lines 1 to wanted - 1 of the iteration whose line 0 is kept: each searches the root without
// the first moves of the lines before it, starting from its own line of the iteration before.
// Returns the lines found (a line stopped unfinished is dropped), best first; the root's
// principal variation is line 0 again.
static int searchMoreLines(SearchThread &t, Bitboard checkers, int side, const Move *allowed, int allowedCount,
                           int wanted) {
    const int savedCount = t.rootMoveCount;
    Move saved[MOVE_LIST_SIZE];
    for (int i = 0; i < savedCount; i++) saved[i] = t.rootMoves[i];
    int lines = 1;
    for (; lines < wanted && !searchStopped(t); lines++) {
        t.rootMoveCount = 0;
        for (int i = 0; i < allowedCount; i++) {
            bool found = false;
            for (int k = 0; k < lines; k++) found = found || pvLines[k].moves[0] == allowed[i];
            if (!found) t.rootMoves[t.rootMoveCount++] = allowed[i];
        }
        const PvLine &previous = pvLines[lines];
        if (lines < pvLineCount)
            for (int j = 0; j < previous.length; j++) t.pvMoves[0][j] = previous.moves[j];
        const int score = search(t, {checkers, side, t.iterDepth});
        if (searchStopped(t)) break;
        keepLine(t, lines, score);
    }
    t.rootMoveCount = savedCount;
    for (int i = 0; i < savedCount; i++) t.rootMoves[i] = saved[i];

    // Best first; equal scores keep their order.
    for (int k = 1; k < lines; k++) {
        const PvLine line = pvLines[k];
        int j = k;
        for (; j > 0 && pvLines[j - 1].score < line.score; j--) pvLines[j] = pvLines[j - 1];
        pvLines[j] = line;
    }
    t.pvLength[0] = pvLines[0].length;
    for (int j = 0; j < pvLines[0].length; j++) t.pvMoves[0][j] = pvLines[0].moves[j];
    return lines;
}

// After the helpers have stopped: the result of the think chosen among the threads' finished
// iterations (chosenThread). A helper's line, when chosen, becomes the main thread's, and is
// reported as an iteration of its own. Returns whether a helper's was.
static bool takeChosenResult(SearchThread &main, int depthLimit) {
    const int chosen = chosenThread(*main.session, depthLimit);
    if (chosen <= 0) return false;
    const SearchThread &h = *main.session->threads[chosen];
    main.iterDepth = h.finishedDepth;
    main.iterScore[main.iterDepth] = h.finishedScore;
    main.pvLength[0] = h.finishedLength;
    for (int j = 0; j < h.finishedLength; j++) main.pvMoves[0][j] = h.finishedPv[j];
    keepLine(main, 0, h.finishedScore);
    pvLineCount = 1;
    return true;
}

int applyThreads() { return makeSearchThreads(searchSession.threadsWanted); }

ThinkResult think() {
    // A strength level plays at one thread, whatever Threads says (analysis stays at full strength).
    makeSearchThreads(strengthLimited() && !analyzeMode && !searchSession.limits.infinite ? 1 : searchSession.threadsWanted);
    // The search works on its thread's copy of the game's position.
    SearchSession &s = searchSession;
    SearchThread &t = s.main;
    Board &pos = t.pos;
    pos = gameBoard;
    t.rootMoveCount = s.limits.searchMoveCount;
    for (int i = 0; i < s.limits.searchMoveCount; i++) t.rootMoves[i] = s.limits.searchMoves[i];
    const int side = pos.sideToMove;
    const Bitboard checkers = checkersOf(pos, pos.kingSquare[side], side);

    // The depth limit of this think, kept within the iteration table.
    int depthLimit = s.limits.depth;
    if (depthLimit > 63) depthLimit = 63;
    if (depthLimit < 1) depthLimit = 1;
    resetSearchState();
    // Neither the node limit nor the clock ends the first iteration: they start once it is done,
    // and so do the helpers, which would otherwise count nodes of the limit meanwhile.
    s.nodeShare.store(0, std::memory_order_relaxed);
    armTimeLimits(false);

    // A side without legal moves: announce it, play nothing, stop playing.
    const int inCheck = genMoves(pos, checkers, side, t.moveList[0], t.moveCount[0]);
    keepRootMoves(t);
    if (t.moveCount[0] == 0 && !pondering) {
        if (analyzeMode) return ANALYSIS_ENDED;
        if (inCheck) announceResult(side == BLACK ? "1-0 {White mates}" : "0-1 {Black mates}");
        else announceResult("1/2-1/2 {Stalemate}");
        engineSide = -1;
        return GAME_ENDED;
    }
    const Move firstLegal = t.moveList[0][0];
    // The moves the lines may begin with.
    const int wantedLines = multiPv < t.moveCount[0] ? multiPv : t.moveCount[0];
    Move allowed[MOVE_LIST_SIZE];
    const int allowedCount = t.moveCount[0];
    for (int i = 0; wantedLines > 1 && i < allowedCount; i++) allowed[i] = t.moveList[0][i];
    pvLineCount = 0;

    // The tables' pages are taken before the clock starts.
    waitHashTables();
    setThinkLimits(plyIndex(pos));
    searchStart = nowMillis();
    // A move read during pondering waited for the ponder search to end: our clock ran since.
    if (pendingLineAt && pendingLineAt <= searchStart) searchStart = pendingLineAt;
    pendingLineAt = 0;
    // The book's draw: from the clock, or with a fixed seed from the game's seed and the position,
    // so that the same seed and moves choose the same book moves.
    const uint64_t draw = strengthSeed ? gameSeed ^ pos.positionKey : searchStart;
    srand((unsigned)(uint32_t)(draw ^ draw >> 32));

    // A weakened level (not in analysis): its noise, its node budget from the second iteration
    // on, and its end of the book.
    const StrengthLevel level = analyzeMode || s.limits.infinite ? StrengthLevel{0, 0, BOOK_PLIES} : strengthLevel();
    s.noise = level.noise;
    s.noiseSeed = gameSeed;
    const uint64_t givenNodeLimit = s.limits.nodes;
    if (bookActive && !analyzeMode && plyIndex(pos) >= level.bookPlies) bookActive = 0;

    Move best = 0;
    uint64_t elapsed = 0;
    bool fromBook = false;
    if (bookActive && !analyzeMode) {
        best = chooseBookMove();
        fromBook = best != 0;
        // The book move stands as the principal variation, as a searched move would.
        if (fromBook) {
            t.pvMoves[0][0] = best;
            pvLines[0].score = 0;
            pvLines[0].length = 1;
            pvLines[0].moves[0] = best;
            pvLineCount = 1;
        }
    }

    if (!fromBook) {
        // The helpers start once the main thread's first iteration is done (see below).
        bool helpersStarted = false;
        for (t.iterDepth = 1; t.iterDepth <= depthLimit; t.iterDepth++) {
            searchSession.mainIteration.store(t.iterDepth, std::memory_order_relaxed);
            t.scoreDropped = 0;
            t.iterScore[t.iterDepth] = search(t, {checkers, side, t.iterDepth});
            elapsed = nowMillis() - searchStart;
            if (searchStopped(t) && t.pvLength[0] == 0) {
                // Stopped before a root move was done: the line of the iteration before stands,
                // its moves still in row 0, with the reply to ponder on.
                t.iterDepth--;
                t.pvLength[0] = t.iterDepth >= 1 ? pvLines[0].length : 0;
                break;
            }
            if (t.pvLength[0] > 0) {
                keepLine(t, 0, t.iterScore[t.iterDepth]);
                if (wantedLines > 1) {
                    // The other lines start from those of the iteration before (pvLineCount of
                    // them); the time check keeps line 0's verdict on a dropped score.
                    const int dropped = t.scoreDropped;
                    pvLineCount = searchMoreLines(t, checkers, side, allowed, allowedCount, wantedLines);
                    t.scoreDropped = dropped;
                    t.iterScore[t.iterDepth] = pvLines[0].score;
                    elapsed = nowMillis() - searchStart;
                } else {
                    pvLineCount = 1;
                }
                reportedCounts = searchCounts();
                if (postMode && reportIteration)
                    for (int k = 0; k < pvLineCount; k++) reportIteration(k, elapsed);
            }
            if (!pondering && !searchSession.limits.infinite) {
                if (t.iterScore[t.iterDepth] >= mateIn(t.iterDepth)) break;
                // Past half its budget another iteration would rarely end in time; a fixed
                // time per move is searched to its end.
                if (!analyzeMode && !s.limits.moveTimeMillis && elapsed > softLimit / 2) break;
            }
            if (searchStopped(t)) break;
            const bool levelLimits = level.nodes && (!s.limits.nodes || s.limits.nodes > level.nodes);
            if (levelLimits) s.limits.nodes = level.nodes;
            if (t.iterDepth == 1 || levelLimits) shareNodeLimit(searchSession.threadCount);
            if (t.iterDepth == 1) {
                armTimeLimits(true);
                if (searchSession.threadCount > 1) startHelpers();
                helpersStarted = searchSession.threadCount > 1;
            }
        }
        armTimeLimits(false);
        if (helpersStarted) {
            stopHelpers();
            // With one line, and not in xboard's analysis, which ends without a move.
            if (wantedLines == 1 && !analyzeMode && takeChosenResult(t, depthLimit)) {
                reportedCounts = searchCounts();
                if (postMode && reportIteration) reportIteration(0, nowMillis() - searchStart);
            }
        }
        // A search stopped before its first iteration found a move plays the first legal move.
        best = t.iterDepth >= 1 ? t.pvMoves[0][0] : firstLegal;
    }

    s.limits.nodes = givenNodeLimit;
    s.noise = 0;

    pondering = 0;
    if (ponderMove) {
        // A ponder search without the expected reply: take the reply back, play nothing.
        retractMove(gameBoard);
        ponderMove = 0;
        return engineSide != gameBoard.sideToMove ? PONDER_MISSED : PONDER_MISSED_ENGINE_TO_MOVE;
    }
    if (analyzeMode) return ANALYSIS_ENDED;

    const int score = fromBook ? 0 : t.iterScore[t.iterDepth < depthLimit ? t.iterDepth : depthLimit];
    reportedCounts = searchCounts();
    const GameResult result = reportMove ? reportMove(best, fromBook, score, elapsed) : playGameMove(best);
    return result == GAME_ON ? MOVE_PLAYED : GAME_ENDED;
}

}  // namespace KESTROVA_NAMESPACE
