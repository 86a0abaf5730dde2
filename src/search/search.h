// The alpha-beta search: principal variation, killers and history, and the capture search at
// its leaves. The tables here are per ply; playGameMove ages the killers and clears the history.
// The per-search state below starts afresh in resetSearchState, before each think; the search
// learns of time and input only through pollHook.
#pragma once
#include <cstdint>
#include "board/tables.h"
#include "movegen/movelist.h"

inline namespace KESTROVA_NAMESPACE {

const int MATE_VALUE = 32000;
const int MAX_PLY = 63;
const int KILLER_SCORE = 9900000;
const int KILLER_SLOTS = 128;
const int LAZY_MARGIN = 199;
// One below every score a node can return: the best so far of a zero-window node before its
// first move.
const int BELOW_EVERY_SCORE = -MATE_VALUE - 1;

// The score of mating at ply, and of being mated there: a mate nearer the root is worth more.
inline int mateIn(int ply) { return MATE_VALUE - ply; }
inline int matedIn(int ply) { return ply - MATE_VALUE; }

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

extern Move pvMoves[64][64];
extern int pvLength[64];
extern Move killerMove[KILLER_SLOTS];
extern int historyScore[4096];
extern int scoreDropped;

extern int iterDepth;
extern int iterScore[64];
extern int stopSearch;
extern uint64_t nodeCount;
extern uint64_t qNodeCount;
// The search stops once nodeCount + qNodeCount reaches it (0: no limit).
extern uint64_t nodeLimit;
// Called every 65536 nodes to look at the clock and the input; it may set stopSearch.
extern void (*pollHook)();
// The root moves the search may choose from, in any order (rootMoveCount 0: every legal move).
extern Move rootMoves[MOVE_LIST_SIZE];
extern int rootMoveCount;
// The root move being searched and how many root moves this root search has begun (the first
// move, the last principal variation's, is counted again where the list reaches it).
extern Move currentRootMove;
extern int rootMovesBegun;
// The deepest ply any node of the search has reached, the capture search's too (the thinking
// driver clears it for each think).
extern int selDepth;

// Empties the killers, the history and the principal variation (the hash tables stay).
void clearSearchTables();
// The state every think starts from: no stop, the node and evaluation counters at 0, no iteration
// yet (the tables stay). think, newGame, the bench and the tests start from it.
void resetSearchState();
int searchNode(Bitboard checkers, int side, int depth, int ply, int alpha, int beta, int pvNode, int nullAllowed);

// A search of the current position from outside the tree. As it stands, a root node (ply 0, the
// full window, a principal variation node, no null move), as each iteration of a think starts:
// search({checkers, side, depth}). The setters make a node elsewhere in the tree.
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
int search(const SearchCall &call);
int captureSearch(Bitboard checkers, int side, int ply, int alpha, int beta);
// pvMoves[0][i] when it is a legal move of side in the current position, else 0.
Move legalPvMove(int side, int i);
// Drops from row 0 the moves that rootMoves leaves out, keeping the order of the rest.
void keepRootMoves();
// The null-move reduction for a depth and a margin of the static guess over beta.
int nullReduction(int depth, int margin);

}  // namespace KESTROVA_NAMESPACE
