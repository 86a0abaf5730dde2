#include "movegen/perft.h"
#include "board/makemove.h"
#include "movegen/generator.h"

inline namespace KESTROVA_NAMESPACE {

// The generators read only the pieces, kingSquare and stateFlags: the moves change nothing else.
uint64_t perftNodes(int side, int depth, int ply) {
    genMoves(checkersOf(kingSquare[side], side), side, ply);
    const int count = moveCount[ply];
    if (depth == 1) return (uint64_t)count;
    const int flags = stateFlags;
    uint64_t nodes = 0;
    for (int i = 0; i < count; i++) {
        const Move m = moveList[ply][i];
        toggleMoveWith<false>(m, side);
        nodes += perftNodes(side ^ 1, depth - 1, ply + 1);
        toggleMoveWith<false>(m, side);
        stateFlags = flags;
    }
    return nodes;
}

}  // namespace KESTROVA_NAMESPACE
