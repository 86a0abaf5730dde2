/*
 * Counts leaf nodes by walking the legal move tree depth first on one board, each ply filling its
 * own row of lists. perftNodesUntil walks the upper plies and leaves the subtrees below to
 * perftNodes.
 */
#include "movegen/perft.h"
#include "board/makemove.h"
#include "movegen/generator.h"

inline namespace KESTROVA_NAMESPACE {

// The generators read only the pieces, kingSquare and stateFlags: the moves change nothing else.
// Two plies above the leaves each move's count is the length of the list genMoves fills after it.
uint64_t perftNodes(Board &pos, MoveLists &lists, int side, int depth, int ply) {
    genMoves(pos, checkersOf(pos, pos.kingSquare[side], side), side, lists.moveList[ply], lists.moveCount[ply]);
    const int count = lists.moveCount[ply];
    // depth must be 1 or more: 0 would miss both depth tests and recurse on downwards.
    if (depth == 1) return (uint64_t)count;
    const int flags = pos.stateFlags, opp = side ^ 1;
    uint64_t nodes = 0;
    for (int i = 0; i < count; i++) {
        const Move m = lists.moveList[ply][i];
        toggleMoveWith<false>(pos, m, side);
        // From the start position, 20 moves with 20 replies each give 400 here without a reply
        // being made.
        if (depth == 2) {
            genMoves(pos, checkersOf(pos, pos.kingSquare[opp], opp), opp, lists.moveList[ply + 1],
                     lists.moveCount[ply + 1]);
            nodes += (uint64_t)lists.moveCount[ply + 1];
        } else {
            nodes += perftNodes(pos, lists, opp, depth - 1, ply + 1);
        }
        toggleMoveWith<false>(pos, m, side);
        // The second toggle puts the pieces back; stateFlags, which holds the en-passant square,
        // comes from the saved copy.
        pos.stateFlags = flags;
    }
    return nodes;
}

uint64_t perftNodesUntil(Board &pos, MoveLists &lists, int side, int depth, int ply, bool (*stopped)()) {
    if (depth <= PERFT_SLICE_DEPTH) return perftNodes(pos, lists, side, depth, ply);
    genMoves(pos, checkersOf(pos, pos.kingSquare[side], side), side, lists.moveList[ply], lists.moveCount[ply]);
    const int count = lists.moveCount[ply];
    const int flags = pos.stateFlags;
    uint64_t nodes = 0;
    // Asked before each move at each level, so stopped must stay true for the outer loops to end
    // too.
    for (int i = 0; i < count && !stopped(); i++) {
        const Move m = lists.moveList[ply][i];
        toggleMoveWith<false>(pos, m, side);
        nodes += perftNodesUntil(pos, lists, side ^ 1, depth - 1, ply + 1, stopped);
        toggleMoveWith<false>(pos, m, side);
        pos.stateFlags = flags;
    }
    return nodes;
}

}  // namespace KESTROVA_NAMESPACE
