#include "search/session.h"
#include <new>
#include "board/attacks.h"
#include "system/workers.h"

inline namespace KESTROVA_NAMESPACE {

// Makes count thread objects, the new ones zeroed (fewer when the memory cannot be had).
static int resizeSearchThreads(int count) {
    SearchSession &s = searchSession;
    if (count < 1) count = 1;
    if (count > MAX_SEARCH_THREADS) count = MAX_SEARCH_THREADS;
    for (; s.threadCount > count; s.threadCount--) {
        delete s.threads[s.threadCount - 1];
        s.threads[s.threadCount - 1] = nullptr;
    }
    for (; s.threadCount < count; s.threadCount++) {
        SearchThread *t = new (std::nothrow) SearchThread();
        if (!t) break;
        t->index = s.threadCount;
        t->session = &s;
        s.threads[s.threadCount] = t;
    }
    return s.threadCount;
}

// A helper's part of a think: iterative deepening of the main thread's root on its own copy of
// the position, until the main thread stops it. Half the helpers search the main thread's
// iteration, the other half the one after it, and a helper whose iteration is done before the
// main thread's goes one deeper; so that most of their value entries, which the table keeps by
// depth, are those the main thread asks for next, and their moves order its search. Their
// finished iterations reach the choice of the result (chosenThread).
static void helperThink(int index) {
    SearchThread &t = *searchSession.threads[index];
    const int side = t.pos.sideToMove;
    const Bitboard checkers = checkersOf(t.pos, t.pos.kingSquare[side], side);
    for (int depth = 0; !searchStopped(t);) {
        const int along = searchSession.mainIteration.load(std::memory_order_relaxed) + (index & 1);
        depth = along > depth ? along : depth + 1;
        if (depth > MAX_PLY) break;
        t.iterDepth = depth;
        t.scoreDropped = 0;
        const int score = search(t, {checkers, side, depth});
        t.iterScore[depth] = score;
        if (searchStopped(t) || t.pvLength[0] == 0) break;
        t.finishedDepth = depth;
        t.finishedScore = score;
        t.finishedLength = t.pvLength[0];
        for (int j = 0; j < t.pvLength[0]; j++) t.finishedPv[j] = t.pvMoves[0][j];
    }
    publishCounts(t);
}

int makeSearchThreads(int count) {
    if (count == searchSession.threadCount) return count;
    count = resizeSearchThreads(count);
    count = 1 + setWorkerCount(count - 1, helperThink);
    return resizeSearchThreads(count);
}

void startHelpers() {
    SearchSession &s = searchSession;
    const SearchThread &main = s.main;
    s.mainIteration.store(1, std::memory_order_relaxed);
    for (int i = 1; i < s.threadCount; i++) {
        SearchThread &t = *s.threads[i];
        t.pos = main.pos;
        t.rootMoveCount = main.rootMoveCount;
        for (int j = 0; j < main.rootMoveCount; j++) t.rootMoves[j] = main.rootMoves[j];
    }
    startWorkers();
}

void stopHelpers() {
    SearchSession &s = searchSession;
    const int stopped = s.stop;
    s.stop = 1;
    waitWorkers();
    s.stop = stopped;
}

static bool mates(int score) { return score >= MATE_VALUE - MATE_BAND; }

// Whether a is the better result of two finished ones.
static bool better(const ThreadResult &a, const ThreadResult &b) {
    if (mates(a.score) != mates(b.score)) return mates(a.score);
    if (mates(a.score) && a.score != b.score) return a.score > b.score;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.score > b.score;
}

int chooseResult(const ThreadResult *results, int count) {
    int chosen = -1;
    for (int i = 0; i < count; i++)
        if (results[i].depth > 0 && (chosen < 0 || better(results[i], results[chosen]))) chosen = i;
    return chosen;
}

int chosenThread(const SearchSession &s, int depthLimit) {
    ThreadResult results[MAX_SEARCH_THREADS];
    const SearchThread &main = s.main;
    const int mainDepth = main.iterDepth < depthLimit ? main.iterDepth : depthLimit;
    results[0] = {mainDepth, main.iterScore[mainDepth]};
    for (int i = 1; i < s.threadCount; i++) {
        const SearchThread &h = *s.threads[i];
        results[i] = {h.finishedDepth <= depthLimit ? h.finishedDepth : 0, h.finishedScore};
    }
    return chooseResult(results, s.threadCount);
}

}  // namespace KESTROVA_NAMESPACE
