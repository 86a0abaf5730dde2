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
