// The alpha-beta search: principal variation, killers and history, and the capture search at
// its leaves, all of it in the search thread's object. playGameMove ages the killers and clears
// the history; the per-search state starts afresh in resetSearchState, before each think. The
// search learns of time and input only through pollHook.
#pragma once
#include <atomic>
#include <cstdint>
#include "board/tables.h"
#include "eval/eval.h"
#include "movegen/movelist.h"

inline namespace KESTROVA_NAMESPACE {

const int MATE_VALUE = 32000;
const int MAX_PLY = 63;
const int KILLER_SCORE = 9900000;
// A history count never reaches the killer's score (nor a capture's, above it): the count that
// would reach HISTORY_LIMIT halves every count of its table instead.
const int HISTORY_LIMIT = KILLER_SCORE - 1;
const int KILLER_SLOTS = 128;
const int LAZY_MARGIN = 199;
// One below every score a node can return: the best so far of a zero-window node before its
// first move.
const int BELOW_EVERY_SCORE = -MATE_VALUE - 1;

// The score of mating at ply, and of being mated there: a mate nearer the root is worth more.
inline int mateIn(int ply) { return MATE_VALUE - ply; }
inline int matedIn(int ply) { return ply - MATE_VALUE; }
// Scores this close to MATE_VALUE are mates.
const int MATE_BAND = 200;

// The search counts a mate's plies from the root, valueTable from the node that stores it, so that
// a position met again at another ply reads its mate at the distance from there.
inline int valueToTable(int value, int ply) {
    return value >= MATE_VALUE - MATE_BAND ? value + ply : value <= MATE_BAND - MATE_VALUE ? value - ply : value;
}
inline int valueFromTable(int value, int ply) {
    return value >= MATE_VALUE - MATE_BAND ? value - ply : value <= MATE_BAND - MATE_VALUE ? value + ply : value;
}

// The ranks of the victims by kind, a nibble each: pawn and en passant 1, knight and bishop 2,
// rook 3, queen 4, none for no victim and the king.
const uint32_t VICTIM_RANKS = 0x43210210;
// The order score of a move taking kind: KILLER_SCORE plus the victim's rank, 0 when it takes
// nothing. Both searches order their moves by it; arithmetic, so that scoring a whole list needs
// no table load.
constexpr int captureOrder(int kind) {
    return (VICTIM_RANKS >> (4 * kind)) & 0xF ? KILLER_SCORE + ((VICTIM_RANKS >> (4 * kind)) & 0xF) : 0;
}
extern const int nullMarginSteps[8];

// What one search thread writes: its copy of the position, the move lists by ply, the principal
// variation, killers and history, the counters and the evaluation's caches. The search functions
// take their thread's object and work on its Board. Zeroed at the start; the killers and the
// history carry over from one think to the next (ageSearchTables at each game move).
struct SearchThread {
    Board pos;
    // 0 for the main thread, which alone looks at the clock and the input.
    int index;
    Move moveList[MOVE_LIST_PLIES + 1][MOVE_LIST_SIZE];
    int moveCount[MOVE_LIST_PLIES];
    Move pvMoves[64][64];
    int pvLength[64];
    Move killerMove[KILLER_SLOTS];
    int historyScore[FROM_TO_COUNT];
    // Counts the raises of historyScore, so that a picker knows when its scores are stale.
    uint64_t historyStamp;
    uint64_t nodeCount;
    uint64_t qNodeCount;
    // The counts as the thread last published them, every 1024 nodes and at the end of its
    // search: what the main thread reads of the other threads' counts while they search.
    std::atomic<uint64_t> nodesPublished, qNodesPublished, evalsPublished;
    // The deepest ply any node of the search has reached, the capture search's too.
    int selDepth;
    // The iteration being searched, each iteration's score, and whether the root's score has
    // dropped in this one (the time check then lets it go on).
    int iterDepth;
    int iterScore[64];
    int scoreDropped;
    // A helper's last finished iteration: its depth (0: none yet), score and principal variation.
    int finishedDepth;
    int finishedScore;
    int finishedLength;
    Move finishedPv[64];
    // The root moves this root search may choose from, in any order (rootMoveCount 0: every
    // legal move).
    Move rootMoves[MOVE_LIST_SIZE];
    int rootMoveCount;
    // The root move being searched and how many root moves this root search has begun (the first
    // move, the last principal variation's, is counted again where the list reaches it).
    Move currentRootMove;
    int rootMovesBegun;
    EvalState eval;
};

// The thread the think driver searches on (the program's own thread).
extern SearchThread mainThread;

// The search threads: searchThreads[0] is mainThread, 1 to searchThreadCount - 1 the helpers,
// which search the same root on copies of the position and share only the hash tables.
const int MAX_SEARCH_THREADS = 512;
extern SearchThread *searchThreads[MAX_SEARCH_THREADS];
extern int searchThreadCount;
// Makes count search threads (1 to MAX_SEARCH_THREADS), the new ones zeroed; only while no search
// runs. Returns the number there are: fewer when the memory cannot be had.
int resizeSearchThreads(int count);
// Publishes t's counts (nodesPublished and the others).
void publishCounts(SearchThread &t);

// Set to end the search: every thread looks at it at every node.
extern std::atomic<int> stopSearch;
inline bool searchStopped() { return stopSearch.load(std::memory_order_relaxed); }
// The limits of one search, set by the front end before it starts. The search stops once a
// thread's nodeCount + qNodeCount reaches its share of nodeLimit (0: no limit): the limit is shared
// evenly among the threads by shareNodeLimit, which resetSearchState calls (and think again when
// it changes the limit during a think).
extern uint64_t nodeLimit;
// The root moves a search may choose from (UCI's searchmoves; searchMoveCount 0: every legal move).
extern Move searchMoves[MOVE_LIST_SIZE];
extern int searchMoveCount;
// Called by the main thread every POLL_NODES of its nodes to look at the clock and the input; it
// may set stopSearch.
extern void (*pollHook)();
// The node intervals (powers of two) of the poll and of a thread's publishing of its counts.
const uint64_t POLL_NODES = 65536;
const uint64_t PUBLISH_NODES = 1024;

// The nodes, capture-search nodes and evaluations of the search so far, summed over its threads.
struct SearchCounts {
    uint64_t nodes, qNodes, evals;
};
SearchCounts searchCounts();

// A weakened level's noise (set by think for one search): when evalNoise is set, every static
// value is off by up to evalNoise centipawns, the same for a position as long as evalNoiseSeed
// stays.
extern int evalNoise;
extern uint64_t evalNoiseSeed;
// The noise of a position with this key, for white; out of line, off the path of full strength.
int noiseOf(uint64_t key);

// The static value of the thread's position for side: the evaluation and the material, and the
// noise of a weakened level. Every evaluation of the search comes through here.
inline int staticValue(SearchThread &t, int side) {
    const int value = evaluate(t.pos, t.eval, side) + (side == WHITE ? t.pos.material : -t.pos.material);
    if (__builtin_expect(evalNoise != 0, 0))
        return value + (side == WHITE ? noiseOf(t.pos.positionKey) : -noiseOf(t.pos.positionKey));
    return value;
}

// Shares nodeLimit among the threads that search.
void shareNodeLimit(int threads);
// Halves every history count of t.
void halveHistory(SearchThread &t);
// Empties every thread's killers, history and principal variation (the hash tables stay).
void clearSearchTables();
// After a game move, in every thread: the killers stay attached to the same depth below the new
// root, the history starts afresh.
void ageSearchTables();
// The state every think starts from: no stop, every thread's node and evaluation counters at 0,
// no iteration yet (the tables stay). think, newGame, the bench and the tests start from it.
void resetSearchState();
int searchNode(SearchThread &t, Bitboard checkers, int side, int depth, int ply, int alpha, int beta, int pvNode,
               int nullAllowed);

// A search of the thread's position from outside the tree. As it stands, a root node (ply 0, the
// full window, a principal variation node, no null move), as each iteration of a think starts:
// search(t, {checkers, side, depth}). The setters make a node elsewhere in the tree.
struct SearchCall {
    Bitboard checkers;
    int side, depth;
    int ply = 0;
    int alpha = -MATE_VALUE, beta = MATE_VALUE;
    bool pvNode = true, nullAllowed = false;

    SearchCall &atPly(int p) { return ply = p, *this; }
    SearchCall &window(int a, int b) { return alpha = a, beta = b, *this; }
    // A node below a principal variation: no variation of its own, the null move allowed.
    SearchCall &zeroWindowNode() { return pvNode = false, nullAllowed = true, *this; }
};
int search(SearchThread &t, const SearchCall &call);
int captureSearch(SearchThread &t, Bitboard checkers, int side, int ply, int alpha, int beta);
// t.pvMoves[0][i] when it is a legal move of side in pos, else 0.
Move legalPvMove(const SearchThread &t, Board &pos, int side, int i);
// Drops from t's row 0 the moves that t.rootMoves leaves out, keeping the order of the rest.
void keepRootMoves(SearchThread &t);
// The null-move reduction for a depth and a margin of the static guess over beta.
int nullReduction(int depth, int margin);

}  // namespace KESTROVA_NAMESPACE
