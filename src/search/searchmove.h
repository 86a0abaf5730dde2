// makeMove and unmakeMove for the search's move loops, with toggleMove inlined into them.
#pragma once
#include "board/makemove.h"

__attribute__((always_inline)) inline void makeSearchMove(Move move, int side) {
    undoStack[plyCounter & PLY_MASK] = packUndo(move);
    toggleMoveWith<true>(move, side);
}

__attribute__((always_inline)) inline void unmakeSearchMove(Move move, int side) {
    const UndoWord u = undoStack[(plyCounter & PLY_MASK) - 1];
    toggleMoveWith<true>(move, side);
    restoreUndo(u);
}

// The position key and state flags that makeSearchMove(move, side) would leave, without making
// the move: for loading a later child's table entries early.
__attribute__((always_inline)) inline void keysAfterMove(Move move, int side, uint64_t &key, int &flags) {
    const int from = moveFrom(move), to = moveTo(move), mover = moveMover(move);
    const int captured = moveCaptured(move), opp = side ^ 1;
    key = positionKey ^ pieceKey(from, mover, side) ^ pieceKey(to, mover, side);
    flags = stateFlags & CASTLE_BITS;
    if (captured == EP_CAPTURE) {
        key ^= pieceKey((to & 7) | (from & 0x38), PAWN, opp);
    } else if (captured) {
        if (captured == ROOK) flags &= castleMask[to];
        key ^= pieceKey(to, captured, opp);
    }
    switch (mover) {
    case PAWN:
        if (((from ^ to) & 8) == 0) {
            flags |= from ^ 0x18;
        } else if ((to >> 3) == 0 || (to >> 3) == 7) {
            key ^= pieceKey(to, PAWN, side) ^ pieceKey(to, movePromotion(move), side);
        }
        break;
    case KING:
        flags &= ~(0x140 << side);
        if (((from ^ to) & 3) == 2) {
            const int rookFrom = to == 6 ? 7 : to == 2 ? 0 : to == 62 ? 63 : 56;
            const int rookTo = (from + to) >> 1;
            key ^= pieceKey(rookFrom, ROOK, side) ^ pieceKey(rookTo, ROOK, side);
        }
        break;
    case ROOK:
        flags &= castleMask[from];
        break;
    default:
        break;
    }
}
