// The alpha-beta search: principal variation, killers and history, and the capture search at
// its leaves. The tables here are per ply; playGameMove ages the killers and clears the history.
// The per-search state below is cleared by the thinking driver before each search; the search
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

extern const int captureOrder[8];
// captureOrder[kind] as arithmetic, for loops over whole move lists: the victim's rank in the
// nibbles of one constant, 0 for no victim.
inline int victimScore(int kind) {
    const int rank = (0x43210210 >> (4 * kind)) & 0xF;
    return rank ? KILLER_SCORE + rank : 0;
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

// Empties the killers, the history and the principal variation (the hash tables stay).
void clearSearchTables();
int searchNode(Bitboard checkers, int side, int depth, int ply, int alpha, int beta, int pvNode, int nullAllowed);
int captureSearch(Bitboard checkers, int side, int ply, int alpha, int beta);
int staticExchange(Move move);
// pvMoves[0][i] when it is a legal move of side in the current position, else 0.
Move legalPvMove(int side, int i);
// Drops from row 0 the moves that rootMoves leaves out, keeping the order of the rest.
void keepRootMoves();
// The null-move reduction for a depth and a margin of the static guess over beta.
int nullReduction(int depth, int margin);

}  // namespace KESTROVA_NAMESPACE
