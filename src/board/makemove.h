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
// Bits 0-11 (the from and to squares) as one index: the history's.
const int FROM_TO_COUNT = 4096;
inline int moveFromTo(Move m) { return m & (FROM_TO_COUNT - 1); }
// Bits 12-21 (promotion, mover, side and captured kind) as one index, for tables of what a move's
// kinds give, and the move of an index (from a1 to a1) for building them.
const int MOVE_KINDS_SHIFT = 12;
const int MOVE_KINDS_COUNT = 1024;
inline int moveKinds(Move m) { return (m >> MOVE_KINDS_SHIFT) & (MOVE_KINDS_COUNT - 1); }
constexpr Move moveOfKinds(int kinds) { return (Move)kinds << MOVE_KINDS_SHIFT; }

// The move word: from square (bits 0-5), target (6-11), promotion kind (12-14), mover kind (15-17),
// side (18), captured kind (19-21; EP_CAPTURE for en passant). Named encodeMove because makeMove
// is the making of a move on the board.
constexpr Move encodeMove(int from, int to, int mover, int side, int captured = NO_PIECE, int promotion = NO_PIECE) {
    return (Move)(from | to << 6 | promotion << 12 | mover << 15 | side << 18 | captured << 19);
}
// The parts a generator adds to a base word encodeMove(from, 0, mover, side).
constexpr Move targetBits(int to) { return (Move)to << 6; }
constexpr Move capturedBits(int captured) { return (Move)captured << 19; }
constexpr Move promotionBits(int promotion) { return (Move)promotion << 12; }

void toggleMove(Board &pos, Move move, int side);

// A pawn's double step keeps bit 3 of its square (its ranks lie two apart); it sets the
// en-passant square it passed.
inline bool isDoubleStep(int pawnFrom, int pawnTo) { return !((pawnFrom ^ pawnTo) & 8); }
inline int passedSquare(int pawnFrom) { return pawnFrom ^ 0x18; }
// The square of the pawn an en-passant capture takes: on the target's file, the mover's rank.
inline int epTakenSquare(int pawnFrom, int pawnTo) { return fileOf(pawnTo) | rankStart(pawnFrom); }
// A pawn move to the first or last rank promotes.
inline bool isPromotionSquare(int pawnTo) { return rankOf(pawnTo) == 0 || rankOf(pawnTo) == 7; }
// A king move of two files is castling; its rook goes from the corner beyond the king's target
// to the square the king passes. (Castling from another start is the king taking its own rook,
// marked by ROOK in the promotion field: see isFreeCastling.)
inline bool isCastling(int kingFrom, int kingTo) { return ((kingFrom ^ kingTo) & 3) == 2; }
inline void castlingRookSquares(int kingTo, int &rookFrom, int &rookTo) {
    switch (kingTo) {
    case 6: rookFrom = 7; rookTo = 5; break;
    case 2: rookFrom = 0; rookTo = 3; break;
    case 62: rookFrom = 63; rookTo = 61; break;
    default: rookFrom = 56; rookTo = 59; break;
    }
}

// Castling with king or rook off the squares of the usual start: the move's target is the rook's
// square, its promotion field ROOK. The king goes to the g- or c-file, the rook beside it.
inline bool isFreeCastling(Move m) { return moveMover(m) == KING && movePromotion(m); }
inline Move freeCastlingMove(int kingFrom, int rookFrom, int side) {
    return encodeMove(kingFrom, rookFrom, KING, side, NO_PIECE, ROOK);
}
inline int freeCastlingKingTo(int kingFrom, int rookFrom) { return (kingFrom & 0x38) | (rookFrom > kingFrom ? 6 : 2); }
inline int freeCastlingRookTo(int kingFrom, int rookFrom) { return (kingFrom & 0x38) | (rookFrom > kingFrom ? 5 : 3); }
// Any castling move, and the square of its rook.
inline bool isCastlingMove(Move m) {
    return moveMover(m) == KING && (movePromotion(m) || isCastling(moveFrom(m), moveTo(m)));
}
inline int castlingRookFrom(Move m) {
    if (movePromotion(m)) return moveTo(m);
    int rookFrom, rookTo;
    castlingRookSquares(moveTo(m), rookFrom, rookTo);
    return rookFrom;
}


inline uint64_t pieceKey(int s, int kind, int side) { return zobristTable[pieceKeyIndex(s, kind, side)]; }

// toggleMove itself, inlined: with COUNTERS, everything toggleMove changes; without, only the
// pieces, kingSquare and stateFlags, for walks that read nothing else and put stateFlags back
// themselves. squareKind changes by exclusive-or too, an empty square holding EMPTY_SQUARE.
template <bool COUNTERS> __attribute__((always_inline)) inline void toggleMoveWith(Board &pos, Move move, int side) {
    const int from = moveFrom(move), to = moveTo(move), mover = moveMover(move);
    const int captured = moveCaptured(move), promotion = movePromotion(move), opp = side ^ 1;

    Bitboard m = squareBit[from] ^ squareBit[to];
    pos.sideMask[side] ^= m;
    pos.kindMask[mover] ^= m;
    const unsigned char kindStep = mover ^ EMPTY_SQUARE;
    pos.squareKind[from] ^= kindStep;
    pos.squareKind[to] ^= kindStep;
    if (COUNTERS) pos.positionKey ^= pieceKey(from, mover, side) ^ pieceKey(to, mover, side);

    // A right stands only while its king and rook are at home, so a move from or to a corner
    // whose right stands is that rook's move or its capture. A pawn's double step sets the
    // en-passant square it passed. Captures and pawn moves restart the clock.
    const bool pawn = mover == PAWN;
    int flags = pos.stateFlags & CASTLE_BITS & pos.castleMask[from] & pos.castleMask[to];
    flags |= -(int)(pawn && isDoubleStep(from, to)) & passedSquare(from);
    if (COUNTERS) pos.plyCounter = (pos.plyCounter + PLY_STEP) & (captured || pawn ? PLY_MASK : -1);

    if (captured) {
        int taken;
        if (captured == EP_CAPTURE) {
            int c = epTakenSquare(from, to);
            pos.kindMask[PAWN] ^= squareBit[c];
            pos.sideMask[opp] ^= squareBit[c];
            pos.squareKind[c] ^= PAWN ^ EMPTY_SQUARE;
            if (COUNTERS) pos.positionKey ^= pieceKey(c, PAWN, opp);
            taken = pieceValue[PAWN];
        } else {
            pos.kindMask[captured] ^= squareBit[to];
            pos.sideMask[opp] ^= squareBit[to];
            pos.squareKind[to] ^= captured ^ EMPTY_SQUARE;
            if (COUNTERS) pos.positionKey ^= pieceKey(to, captured, opp);
            taken = pieceValue[captured];
        }
        if (COUNTERS) pos.material += side == WHITE ? taken : -taken;
    }

    if (promotion && mover == PAWN) {
        pos.kindMask[PAWN] ^= squareBit[to];
        pos.kindMask[promotion] ^= squareBit[to];
        pos.squareKind[to] ^= PAWN ^ promotion;
        if (COUNTERS) {
            pos.positionKey ^= pieceKey(to, PAWN, side) ^ pieceKey(to, promotion, side);
            pos.material += side == WHITE ? pieceValue[promotion] - 100 : 100 - pieceValue[promotion];
        }
    }

    if (mover == KING) {
        pos.kingSquare[side] ^= from ^ to;
        flags &= ~castleRightsOf(side);
        if (promotion) {
            // The king has gone to its rook's square: on to its target, the rook to its own.
            const int kingTo = freeCastlingKingTo(from, to), rookTo = freeCastlingRookTo(from, to);
            const Bitboard k = squareBit[to] ^ squareBit[kingTo], r = squareBit[to] ^ squareBit[rookTo];
            pos.kingSquare[side] ^= to ^ kingTo;
            pos.sideMask[side] ^= k ^ r;
            pos.kindMask[KING] ^= k;
            pos.kindMask[ROOK] ^= r;
            pos.squareKind[to] ^= KING ^ ROOK;
            pos.squareKind[kingTo] ^= KING ^ EMPTY_SQUARE;
            pos.squareKind[rookTo] ^= ROOK ^ EMPTY_SQUARE;
            if (COUNTERS)
                pos.positionKey ^= pieceKey(to, KING, side) ^ pieceKey(kingTo, KING, side) ^ pieceKey(to, ROOK, side) ^
                                   pieceKey(rookTo, ROOK, side);
        } else if (isCastling(from, to)) {
            int rookFrom, rookTo;
            castlingRookSquares(to, rookFrom, rookTo);
            Bitboard r = squareBit[rookFrom] ^ squareBit[rookTo];
            pos.sideMask[side] ^= r;
            pos.kindMask[ROOK] ^= r;
            pos.squareKind[rookFrom] ^= ROOK ^ EMPTY_SQUARE;
            pos.squareKind[rookTo] ^= ROOK ^ EMPTY_SQUARE;
            if (COUNTERS) pos.positionKey ^= pieceKey(rookFrom, ROOK, side) ^ pieceKey(rookTo, ROOK, side);
        }
    }
    pos.stateFlags = flags;
}

// The undo word: plyCounter (bits 0-16), stateFlags (17-26), material plus UNDO_MATERIAL_BIAS
// (27-41), the move (42 up).
const int UNDO_FLAGS_SHIFT = 17;
const int UNDO_MATERIAL_SHIFT = 27;
const int UNDO_MOVE_SHIFT = 42;
const uint64_t UNDO_PLY_MASK = (1ull << UNDO_FLAGS_SHIFT) - 1;
const uint64_t UNDO_MATERIAL_MASK = (1ull << (UNDO_MOVE_SHIFT - UNDO_MATERIAL_SHIFT)) - 1;
const int UNDO_MATERIAL_BIAS = 0x4000;
static_assert(STATE_BITS == (1 << (UNDO_MATERIAL_SHIFT - UNDO_FLAGS_SHIFT)) - 1, "stateFlags fill their field");

inline UndoWord packUndo(const Board &pos, Move move) {
    return (uint64_t)(uint32_t)pos.plyCounter | (uint64_t)pos.stateFlags << UNDO_FLAGS_SHIFT |
           (uint64_t)(pos.material + UNDO_MATERIAL_BIAS) << UNDO_MATERIAL_SHIFT | (uint64_t)move << UNDO_MOVE_SHIFT;
}
inline Move undoMove(UndoWord u) { return (Move)(u >> UNDO_MOVE_SHIFT); }

inline void restoreUndo(Board &pos, UndoWord u) {
    pos.plyCounter = (int)(u & UNDO_PLY_MASK);
    pos.stateFlags = (int)((u >> UNDO_FLAGS_SHIFT) & STATE_BITS);
    pos.material = (int)((u >> UNDO_MATERIAL_SHIFT) & UNDO_MATERIAL_MASK) - UNDO_MATERIAL_BIAS;
}

inline void makeMove(Board &pos, Move move, int side) {
    pos.undoStack[plyIndex(pos)] = packUndo(pos, move);
    toggleMove(pos, move, side);
}

inline void unmakeMove(Board &pos, Move move, int side) {
    UndoWord u = pos.undoStack[plyIndex(pos) - 1];
    toggleMove(pos, move, side);
    restoreUndo(pos, u);
}

// Takes back the last game move.
void retractMove(Board &pos);

}  // namespace KESTROVA_NAMESPACE
