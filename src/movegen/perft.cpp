#include "movegen/perft.h"
#include "board/makemove.h"
#include "movegen/generator.h"

inline namespace KESTROVA_NAMESPACE {

// The generators read only the pieces, kingSquare and stateFlags: the moves change nothing else.
// Two plies above the leaves each move's count is the length of the list genMoves fills after it.
uint64_t perftNodes(int side, int depth, int ply) {
    genMoves(checkersOf(kingSquare[side], side), side, ply);
    const int count = moveCount[ply];
    if (depth == 1) return (uint64_t)count;
    const int flags = stateFlags, opp = side ^ 1;
    uint64_t nodes = 0;
    for (int i = 0; i < count; i++) {
        const Move m = moveList[ply][i];
        toggleMoveWith<false>(m, side);
        if (depth == 2) {
            genMoves(checkersOf(kingSquare[opp], opp), opp, ply + 1);
            nodes += (uint64_t)moveCount[ply + 1];
        } else {
            nodes += perftNodes(opp, depth - 1, ply + 1);
        }
        toggleMoveWith<false>(m, side);
        stateFlags = flags;
    }
    return nodes;
}

}  // namespace KESTROVA_NAMESPACE
