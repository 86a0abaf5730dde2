#include "movegen/perft.h"
#include "board/makemove.h"
#include "movegen/generator.h"

uint64_t perftNodes(int side, int depth, int ply) {
    const Bitboard checkers = checkersOf(kingSquare[side], side);
    if (depth == 1) return (uint64_t)countMoves(checkers, side, ply);
    genMoves(checkers, side, ply);
    const int count = moveCount[ply];
    uint64_t nodes = 0;
    for (int i = 0; i < count; i++) {
        const Move m = moveList[ply][i];
        makeMove(m, side);
        nodes += perftNodes(side ^ 1, depth - 1, ply + 1);
        unmakeMove(m, side);
    }
    return nodes;
}
