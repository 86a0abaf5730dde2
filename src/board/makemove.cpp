/*
 * Compiles toggleMove with its counters and takes moves back from undoStack alone.
 */
#include "board/makemove.h"

inline namespace KESTROVA_NAMESPACE {

void toggleMove(Board &pos, Move move, int side) { toggleMoveWith<true>(pos, move, side); }

void retractMove(Board &pos) {
    pos.sideToMove ^= 1;
    // Read before toggleMove, which advances plyCounter even when undoing.
    UndoWord u = pos.undoStack[plyIndex(pos) - 1];
    toggleMove(pos, undoMove(u), pos.sideToMove);
    restoreUndo(pos, u);
}

}  // namespace KESTROVA_NAMESPACE
