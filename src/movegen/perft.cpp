#include "movegen/perft.h"
#include "board/makemove.h"
#include "movegen/counter.h"

// One node of the walk; NEXT is the walk itself, so that each build below recurses within itself.
// The generators read only the pieces, kingSquare and stateFlags: the moves change nothing else.
template <uint64_t (*NEXT)(int, int, int)> ALWAYS_INLINE uint64_t perftStep(int side, int depth, int ply) {
    const Bitboard checkers = checkersOf(kingSquare[side], side);
    if (depth == 1) return (uint64_t)countMovesInline(checkers, side, ply);
    genMoves(checkers, side, ply);
    const int count = moveCount[ply];
    const int flags = stateFlags;
    uint64_t nodes = 0;
    for (int i = 0; i < count; i++) {
        const Move m = moveList[ply][i];
        toggleMoveWith<false>(m, side);
        nodes += NEXT(side ^ 1, depth - 1, ply + 1);
        toggleMoveWith<false>(m, side);
        stateFlags = flags;
    }
    return nodes;
}

static uint64_t perftPlain(int side, int depth, int ply);
TARGET_POPCNT static uint64_t perftPopcnt(int side, int depth, int ply);
static uint64_t perftPlain(int side, int depth, int ply) { return perftStep<perftPlain>(side, depth, ply); }
TARGET_POPCNT static uint64_t perftPopcnt(int side, int depth, int ply) { return perftStep<perftPopcnt>(side, depth, ply); }

uint64_t perftNodes(int side, int depth, int ply) {
    return cpuHasPopcnt() ? perftPopcnt(side, depth, ply) : perftPlain(side, depth, ply);
}
