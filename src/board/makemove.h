// Make/unmake by exclusive-or: toggleMove applies a Move and, applied again, removes it; the
// counters it cannot restore travel in the UndoWord on undoStack.
#pragma once
#include "board/position.h"

inline int moveFrom(Move m) { return m & 63; }
inline int moveTo(Move m) { return (m >> 6) & 63; }
inline int movePromotion(Move m) { return (m >> 12) & 7; }
inline int moveMover(Move m) { return (m >> 15) & 7; }
inline int moveSide(Move m) { return (m >> 18) & 1; }
inline int moveCaptured(Move m) { return (m >> 19) & 7; }

void toggleMove(Move move, int side);

inline UndoWord packUndo(Move move) {
    return (uint64_t)(uint32_t)plyCounter | (uint64_t)stateFlags << 17 | (uint64_t)(material + 0x4000) << 27 |
           (uint64_t)move << 42;
}

inline void restoreUndo(UndoWord u) {
    plyCounter = (int)(u & 0x1FFFF);
    stateFlags = (int)((u >> 17) & 0x3FF);
    material = (int)((u >> 27) & 0x7FFF) - 0x4000;
}

inline void makeMove(Move move, int side) {
    undoStack[plyCounter & PLY_MASK] = packUndo(move);
    toggleMove(move, side);
}

inline void unmakeMove(Move move, int side) {
    UndoWord u = undoStack[(plyCounter & PLY_MASK) - 1];
    toggleMove(move, side);
    restoreUndo(u);
}

// Takes back the last game move.
void retractMove();
