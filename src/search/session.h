// One search session: what a search is given (its limits, the root moves it may choose from, a
// weakened level's noise, the hook to the clock and the input), its stop, its threads and the
// choice of its result. The front ends set a search up through the engine's one session,
// searchSession, and read the search's threads back from it; the search functions reach it
// through their thread.
#pragma once
#include <atomic>
#include <cstdint>
#include "search/search.h"

inline namespace KESTROVA_NAMESPACE {

const int MAX_SEARCH_THREADS = 512;

// The limits of one search, set by the front end before it starts; the depth and the time per
// move stay for the searches after it until changed.
struct SearchLimits {
    // The deepest iteration.
    int depth = 32;
    // The search stops once a thread's nodeCount + qNodeCount reaches its share of nodes (0: no
    // limit), shared evenly among the threads by shareNodeLimit.
    uint64_t nodes = 0;
    // Fixed time per move in milliseconds (0: the clock and the control rule). A think with a
    // fixed time searches until it is used up, less a reserve.
    int moveTimeMillis = 0;
    // A search that ends only when told to: no time limits, no early end at a mate.
    int infinite = 0;
    // The root moves it may choose from (UCI's searchmoves; searchMoveCount 0: every legal move).
    Move searchMoves[MOVE_LIST_SIZE];
    int searchMoveCount = 0;
};

struct SearchSession {
    SearchLimits limits;
    // Set to end the search: every thread looks at it at every node.
    std::atomic<int> stop{0};
    // Each thread's share of limits.nodes: read by every thread, changed by the main thread.
    std::atomic<uint64_t> nodeShare{0};
    // Called by the main thread every POLL_NODES of its nodes to look at the clock and the input;
    // it may set stop.
    void (*poll)() = nullptr;
    // Called by every thread every PUBLISH_NODES of its nodes to look at the clock alone; it may
    // set stop. So the time is watched while any thread runs, however few of the cores the main
    // thread gets.
    void (*clockCheck)() = nullptr;
    // A weakened level's noise (set by think for one search): when noise is set, every static
    // value is off by up to noise centipawns, the same for a position as long as noiseSeed stays.
    int noise = 0;
    uint64_t noiseSeed = 0;
    // The iteration the main thread is searching, which the helpers follow.
    std::atomic<int> mainIteration{0};
    // The threads: threads[0] is main, the thread the think driver searches on (the program's own
    // thread); 1 to threadCount - 1 the helpers, which search the same root on copies of the
    // position and share only the hash tables. threadsWanted: the count wanted (UCI's Threads,
    // xboard's cores), which think makes at its start.
    SearchThread main;
    SearchThread *threads[MAX_SEARCH_THREADS] = {&main};
    int threadCount = 1;
    int threadsWanted = 1;

    SearchSession() { main.session = this; }
};

// The engine's search session.
extern SearchSession searchSession;

inline bool searchStopped(const SearchSession &s) { return s.stop.load(std::memory_order_relaxed); }
inline bool searchStopped(const SearchThread &t) { return searchStopped(*t.session); }

// The noise of a position with this key, for white; out of line, off the path of full strength.
int noiseOf(const SearchSession &s, uint64_t key);

// The static value of the thread's position for side: the evaluation and the material, and the
// noise of a weakened level. Every evaluation of the search comes through here.
inline int staticValue(SearchThread &t, int side) {
    const int value = evaluate(t.pos, t.eval, side) + (side == WHITE ? t.pos.material : -t.pos.material);
    if (__builtin_expect(t.session->noise != 0, 0)) {
        const int noise = noiseOf(*t.session, t.pos.positionKey);
        return value + (side == WHITE ? noise : -noise);
    }
    return value;
}

// Makes count search threads in the session (1 to MAX_SEARCH_THREADS), the new ones zeroed, each
// helper on a system thread of its own (system/workers.h); only while no search runs. Returns the
// number there are: fewer when the memory or the system's threads cannot be had.
int makeSearchThreads(int count);
// Starts the helpers on the main thread's root (its position and root moves): each searches it by
// iterative deepening until the session is stopped.
void startHelpers();
// The main thread's search is over: the helpers stop at their next node, and this returns when all
// have. The session's stop is left as the main thread's search left it.
void stopHelpers();
// Shares limits.nodes among the threads that search.
void shareNodeLimit(int threads);

// One thread's result of a search: the depth of its deepest finished iteration (0: none, or one
// past the depth limit) and the score of the line it gives.
struct ThreadResult {
    int depth;
    int score;
};

// The result a search plays, as its index in results (-1 when no thread finished an iteration):
// a mate for the side to move before any other line (the shortest mate first), else the deepest
// line, the higher score among lines of the same depth; the lower index at a tie, so that the
// main thread (0) keeps its line unless another thread's is better.
int chooseResult(const ThreadResult *results, int count);
// The thread whose line the session's search plays, by chooseResult over its threads' results,
// none deeper than depthLimit: the main thread's the line it has at its iterDepth (an iteration it
// stopped counts once a root move of it was done, as it was reported), the helpers' their last
// finished iterations.
int chosenThread(const SearchSession &s, int depthLimit);

}  // namespace KESTROVA_NAMESPACE
