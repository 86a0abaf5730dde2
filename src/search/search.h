// The alpha-beta search: principal variation, killers and history, and the capture search at
// its leaves, all of it in the search thread's object. playGameMove ages the killers and clears
// the history; the per-search state starts afresh in resetSearchState, before each think. The
// search learns of time and input only through its session's poll (search/session.h).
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
struct SearchSession;
struct SearchThread {
    Board pos;
    // 0 for the main thread, which alone looks at the clock and the input.
    int index;
    // The session the thread searches for (search/session.h).
    SearchSession *session;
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

// Publishes t's counts (nodesPublished and the others).
void publishCounts(SearchThread &t);

// The node intervals (powers of two) of the poll and of a thread's publishing of its counts.
const uint64_t POLL_NODES = 65536;
const uint64_t PUBLISH_NODES = 1024;

// The nodes, capture-search nodes and evaluations of the search so far, summed over its threads.
struct SearchCounts {
    uint64_t nodes, qNodes, evals;
};
SearchCounts searchCounts();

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
