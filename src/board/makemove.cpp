/*
 * Out-of-line toggling with all counters, and take-back from the undo word alone.
 */
#include "board/makemove.h"

inline namespace KESTROVA_NAMESPACE {

void toggleMove(Move move, int side) { toggleMoveWith<true>(move, side); }

void retractMove() {
    // Flipped first: the toggle needs the mover's side.
    sideToMove ^= 1;
    UndoWord u = undoStack[plyIndex() - 1];
    toggleMove((Move)(u >> 42), sideToMove);
    restoreUndo(u);
}

}  // namespace KESTROVA_NAMESPACE
