#include "movegen/perft.h"
#include "board/makemove.h"
#include "movegen/counter.h"

// One node of the walk; NEXT is the walk itself, so that each build below recurses within itself.
template <uint64_t (*NEXT)(int, int, int)> ALWAYS_INLINE uint64_t perftStep(int side, int depth, int ply) {
    const Bitboard checkers = checkersOf(kingSquare[side], side);
    if (depth == 1) return (uint64_t)countMovesInline(checkers, side, ply);
    genMoves(checkers, side, ply);
    const int count = moveCount[ply];
    uint64_t nodes = 0;
    for (int i = 0; i < count; i++) {
        const Move m = moveList[ply][i];
        makeMoveInline(m, side);
        nodes += NEXT(side ^ 1, depth - 1, ply + 1);
        unmakeMoveInline(m, side);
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
