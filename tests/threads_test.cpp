// Thinks on several search threads, in this process: the helpers' counts are summed, a node limit
// is shared among the threads, a stop reaches every thread, and one thread afterwards searches as
// it did before. (The protocol tests run once more with four threads: FourThreads.*.)
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include "board/position.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/think.h"
#include "game/book.h"
#include "game/gamemove.h"
#include "search/hashtable.h"
#include "search/search.h"
#include "support/board_helpers.h"
#include "support/board_snapshot.h"
#include "support/quiet_think.h"
#include "system/workers.h"

namespace {

const char MIDDLEGAME[] = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";

int pollsUntilStop;
void stopAfterPolls() {
    if (--pollsUntilStop <= 0) searchSession.stop = 1;
}

struct Outcome {
    Move best;
    SearchCounts counts;
    uint64_t mainNodes;  // the main thread's own nodes and capture-search nodes
};

class SearchThreads : public ::testing::Test {
protected:
    void SetUp() override { setUpQuietThink(); }
    void TearDown() override {
        searchSession.limits.nodes = 0;
        searchSession.threadsWanted = 1;
        EXPECT_EQ(applyThreads(), 1);
        EXPECT_EQ(searchSession.stop, 0);
    }

    // A think of fen to depth at the given number of threads, from empty tables.
    static Outcome thinkAt(int threads, const char *fen, int depth) {
        searchSession.threadsWanted = threads;
        EXPECT_EQ(applyThreads(), threads);
        loadFen(gameBoard, fen);
        clearHashTables();
        clearSearchTables();
        engineSide = gameBoard.sideToMove;
        searchSession.limits.depth = depth;
        playedMove = 0;
        const BoardSnapshot before = takeSnapshot(gameBoard);
        think();
        EXPECT_TRUE(sameBoard(before, takeSnapshot(gameBoard)));
        return {playedMove, reportedCounts, searchSession.main.nodeCount + searchSession.main.qNodeCount};
    }
};

bool legalHere(const char *fen, Move m) { return playMoves(fen, {moveName(m)}); }

} // namespace

TEST_F(SearchThreads, FourThreadsSumTheirCountsAndPlayALegalMove) {
    const Outcome o = thinkAt(4, MIDDLEGAME, 9);
    EXPECT_TRUE(legalHere(MIDDLEGAME, o.best)) << moveName(o.best);
    ASSERT_EQ(searchSession.threadCount, 4);
    // The reported counts are every thread's, the helpers' as they published them at their end.
    SearchCounts sum = {0, 0, 0};
    for (int i = 0; i < searchSession.threadCount; i++) {
        const SearchThread &t = *searchSession.threads[i];
        EXPECT_GT(t.nodeCount, 0u) << "thread " << i;
        sum.nodes += t.nodeCount;
        sum.qNodes += t.qNodeCount;
        sum.evals += t.eval.evalCount;
    }
    EXPECT_EQ(o.counts.nodes, sum.nodes);
    EXPECT_EQ(o.counts.qNodes, sum.qNodes);
    EXPECT_EQ(o.counts.evals, sum.evals);
    EXPECT_GT(o.counts.nodes + o.counts.qNodes, o.mainNodes);
}

// With one thread again the search is the one of one thread before the helpers ran.
TEST_F(SearchThreads, OneThreadAfterFourSearchesAsBefore) {
    const Outcome alone = thinkAt(1, MIDDLEGAME, 7);
    thinkAt(4, MIDDLEGAME, 7);
    EXPECT_EQ(searchSession.threadCount, 4);
    const Outcome again = thinkAt(1, MIDDLEGAME, 7);
    EXPECT_EQ(searchSession.threadCount, 1);
    EXPECT_EQ(again.best, alone.best);
    EXPECT_EQ(again.counts.nodes, alone.counts.nodes);
    EXPECT_EQ(again.counts.qNodes, alone.counts.qNodes);
    EXPECT_EQ(again.counts.evals, alone.counts.evals);
}

// Each thread searches its share of the limit; the first to reach it stops them all.
TEST_F(SearchThreads, NodeLimitIsSharedAmongTheThreads) {
    searchSession.limits.nodes = 40000;
    const Outcome o = thinkAt(4, MIDDLEGAME, MAX_PLY);
    EXPECT_TRUE(legalHere(MIDDLEGAME, o.best));
    const uint64_t total = o.counts.nodes + o.counts.qNodes;
    EXPECT_LE(total, 41000u);
    EXPECT_GT(total, 10000u);
    for (int i = 0; i < searchSession.threadCount; i++) {
        const SearchThread &t = *searchSession.threads[i];
        EXPECT_LE(t.nodeCount + t.qNodeCount, 10000u + 1000u) << "thread " << i;
    }
    EXPECT_EQ(searchSession.stop, 1);
    resetSearchState();
}

// The main thread's poll stops the search: every helper stops with it, and none goes on counting;
// a helper that finished a deeper iteration than the main thread gives the move.
TEST_F(SearchThreads, StopOfTheMainThreadStopsEveryHelper) {
    searchSession.limits.infinite = 1;
    pollsUntilStop = 3;
    searchSession.poll = stopAfterPolls;
    const Outcome o = thinkAt(4, MIDDLEGAME, MAX_PLY);
    searchSession.limits.infinite = 0;
    EXPECT_TRUE(legalHere(MIDDLEGAME, o.best));
    // The third poll, at 3 x 65536 nodes of the main thread, stopped it (the nodes after it only
    // say that they are stopped).
    EXPECT_GE(searchSession.main.nodeCount, 3u * 65536);
    EXPECT_LT(searchSession.main.nodeCount, 4u * 65536);
    EXPECT_GT(o.counts.nodes, searchSession.main.nodeCount);
    // The move is that of the deepest iteration any thread finished.
    for (int i = 1; i < searchSession.threadCount; i++)
        EXPECT_LE(searchSession.threads[i]->finishedDepth, searchSession.main.iterDepth);
    EXPECT_EQ(o.best, searchSession.main.pvMoves[0][0]);
    const SearchCounts after = searchCounts();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const SearchCounts later = searchCounts();
    EXPECT_EQ(later.nodes, after.nodes);
    EXPECT_EQ(later.qNodes, after.qNodes);
    EXPECT_EQ(searchSession.stop, 1);
    resetSearchState();
}


// A timed think whose main thread never polls: the clock check of every thread, every 1024 of its
// nodes, ends it at its hard limit, at one thread and at many.
TEST_F(SearchThreads, TheClockCheckOfEveryThreadEndsATimedThink) {
    searchSession.clockCheck = checkDeadline;
    searchSession.limits.moveTimeMillis = 400;
    // A backstop far beyond what the threads search in the time.
    searchSession.limits.nodes = 100000000;
    for (int threads : {1, 8}) {
        // From the think's own start, the one its deadline counts from: making the tables ready
        // and starting the threads before it take what a loaded machine makes of them.
        const Outcome o = thinkAt(threads, MIDDLEGAME, MAX_PLY);
        const uint64_t elapsed = nowMillis() - searchStart;
        EXPECT_TRUE(legalHere(MIDDLEGAME, o.best)) << threads << " threads";
        EXPECT_LT(elapsed, 400u + 400u) << threads << " threads";
        EXPECT_GE(searchSession.main.iterDepth, 1);
        resetSearchState();
    }
    searchSession.limits.moveTimeMillis = 0;
    searchSession.clockCheck = nullptr;
}

// A node limit of one does not end the first iteration: the move is a searched one, its line
// and counts reported.
TEST_F(SearchThreads, EveryThinkFinishesItsFirstIteration) {
    for (int threads : {1, 4}) {
        searchSession.limits.nodes = 1;
        const Outcome o = thinkAt(threads, MIDDLEGAME, MAX_PLY);
        EXPECT_GE(searchSession.main.iterDepth, 1) << threads << " threads";
        EXPECT_GT(o.counts.nodes, 1u);
        EXPECT_TRUE(legalHere(MIDDLEGAME, o.best));
        resetSearchState();
    }
}

namespace {

// A body as the search's: it runs until the starter stops it. lateBodies counts bodies begun
// after their start was waited for.
std::atomic<int> bodiesBegun, bodiesRunning, lateBodies;
std::atomic<bool> bodyStop, startWaited;
void untilStopped(int) {
    bodiesBegun++;
    bodiesRunning++;
    if (startWaited) lateBodies++;
    while (!bodyStop) std::this_thread::yield();
    bodiesRunning--;
}

} // namespace

// waitWorkers waits for the helpers that have begun their body and for no other: one the system
// has not yet run when the start ends skips it, and takes the next start as every helper does.
TEST_F(SearchThreads, HelpersYetToBeginAStartThatEndsSkipIt) {
    ASSERT_EQ(searchSession.threadCount, 1);
    const int helpers = 31;
    ASSERT_EQ(setWorkerCount(helpers, untilStopped), helpers);
    for (int round = 0; round < 60; round++) {
        SCOPED_TRACE(round);
        bodiesBegun = 0;
        bodyStop = startWaited = false;
        startWorkers();
        // Every other round ends at once, before most helpers have begun; the others once all have.
        if (round % 2) {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (bodiesBegun < helpers && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
            EXPECT_EQ(bodiesBegun, helpers) << "a helper that skipped a start missed the next one";
        }
        bodyStop = true;
        waitWorkers();
        startWaited = true;
        EXPECT_EQ(bodiesRunning, 0);
    }
    // Every helper has ended here, those that had yet to wake for the last start too.
    EXPECT_EQ(setWorkerCount(0, untilStopped), 0);
    EXPECT_EQ(lateBodies, 0);
    EXPECT_EQ(bodiesRunning, 0);
}
