// Make/unmake by exclusive-or: toggleMove applies a Move and, applied again, removes it; the
// counters it cannot restore travel in the UndoWord on undoStack.
#pragma once
#include "board/position.h"

inline namespace KESTROVA_NAMESPACE {

inline int moveFrom(Move m) { return m & 63; }
inline int moveTo(Move m) { return (m >> 6) & 63; }
inline int movePromotion(Move m) { return (m >> 12) & 7; }
inline int moveMover(Move m) { return (m >> 15) & 7; }
inline int moveSide(Move m) { return (m >> 18) & 1; }
inline int moveCaptured(Move m) { return (m >> 19) & 7; }

void toggleMove(Move move, int side);

inline uint64_t pieceKey(int s, int kind, int side) { return zobristTable[s | kind << 6 | side << 9]; }

// toggleMove itself, inlined: with COUNTERS, everything toggleMove changes; without, only the
// pieces, kingSquare and stateFlags, for walks that read nothing else and put stateFlags back
// themselves. squareKind changes by exclusive-or too, an empty square counting as EP_CAPTURE.
template <bool COUNTERS> __attribute__((always_inline)) inline void toggleMoveWith(Move move, int side) {
    const int from = moveFrom(move), to = moveTo(move), mover = moveMover(move);
    const int captured = moveCaptured(move), promotion = movePromotion(move), opp = side ^ 1;

    Bitboard m = squareBit[from] ^ squareBit[to];
    sideMask[side] ^= m;
    kindMask[mover] ^= m;
    const unsigned char kindStep = mover ^ EP_CAPTURE;
    squareKind[from] ^= kindStep;
    squareKind[to] ^= kindStep;
    if (COUNTERS) positionKey ^= pieceKey(from, mover, side) ^ pieceKey(to, mover, side);

    // A right stands only while its king and rook are at home, so a move from or to a corner
    // whose right stands is that rook's move or its capture. A pawn's double step sets the
    // en-passant square it passed. Captures and pawn moves restart the clock.
    const bool pawn = mover == PAWN;
    int flags = stateFlags & CASTLE_BITS & castleMask[from] & castleMask[to];
    flags |= -(int)(pawn && !((from ^ to) & 8)) & (from ^ 0x18);
    if (COUNTERS) plyCounter = (plyCounter + 1025) & (captured || pawn ? PLY_MASK : -1);

    if (captured) {
        int taken;
        if (captured == EP_CAPTURE) {
            int c = (to & 7) | (from & 0x38);
            kindMask[PAWN] ^= squareBit[c];
            sideMask[opp] ^= squareBit[c];
            squareKind[c] ^= PAWN ^ EP_CAPTURE;
            if (COUNTERS) positionKey ^= pieceKey(c, PAWN, opp);
            taken = pieceValue[PAWN];
        } else {
            kindMask[captured] ^= squareBit[to];
            sideMask[opp] ^= squareBit[to];
            squareKind[to] ^= captured ^ EP_CAPTURE;
            if (COUNTERS) positionKey ^= pieceKey(to, captured, opp);
            taken = pieceValue[captured];
        }
        if (COUNTERS) material += side == WHITE ? taken : -taken;
    }

    if (promotion) {
        kindMask[PAWN] ^= squareBit[to];
        kindMask[promotion] ^= squareBit[to];
        squareKind[to] ^= PAWN ^ promotion;
        if (COUNTERS) {
            positionKey ^= pieceKey(to, PAWN, side) ^ pieceKey(to, promotion, side);
            material += side == WHITE ? pieceValue[promotion] - 100 : 100 - pieceValue[promotion];
        }
    }

    if (mover == KING) {
        kingSquare[side] ^= from ^ to;
        flags &= ~(0x140 << side);
        if (((from ^ to) & 3) == 2) {
            int rookFrom, rookTo;
            switch (to) {
            case 6: rookFrom = 7; rookTo = 5; break;
            case 2: rookFrom = 0; rookTo = 3; break;
            case 62: rookFrom = 63; rookTo = 61; break;
            default: rookFrom = 56; rookTo = 59; break;
            }
            Bitboard r = squareBit[rookFrom] ^ squareBit[rookTo];
            sideMask[side] ^= r;
            kindMask[ROOK] ^= r;
            squareKind[rookFrom] ^= ROOK ^ EP_CAPTURE;
            squareKind[rookTo] ^= ROOK ^ EP_CAPTURE;
            if (COUNTERS) positionKey ^= pieceKey(rookFrom, ROOK, side) ^ pieceKey(rookTo, ROOK, side);
        }
    }
    stateFlags = flags;
}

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

}  // namespace KESTROVA_NAMESPACE
