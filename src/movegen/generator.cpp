#include "movegen/generator.h"

// The moves of unpinned pawns on the last rank but one, given the squares a single step reaches.
static inline void addPawnPromotions(Bitboard pawns, int side, Bitboard them, Bitboard single, Move *list, int &count) {
    while (pawns) {
        Square p = popLowest(pawns);
        addPromotions(p, side, pawnAttack[side][p] & them, single & pawnPush[side][p], list, count);
    }
}

int genMoves(Bitboard checkers, int side, int ply) {
    Move *list = moveList[ply];
    int &count = moveCount[ply];
    const int opp = side ^ 1;
    const Square k = kingSquare[side];

    // Pins once per call: every move of an unpinned piece other than the king is then legal.
    count = 0;
    const Bitboard pinned = pinnedToInline(k, opp);
    if (checkers) return genEvasions(checkers, ~pinned, side, k, list, count);

    const Bitboard own = sideMask[side], them = sideMask[opp];
    const Bitboard occ = own | them, empty = ~occ;
    const Bitboard movable = own & ~pinned;
    const Move sideBits = (Move)side << 18;
    const int ep = stateFlags & EP_BITS;
    const Bitboard promoRank = side == WHITE ? 0x00FF000000000000ull : 0xFF00ull;

    // King: targets refused when attacked.
    addTargetMoves(k | KING << 15 | sideBits, kingReach[k] & them, kingReach[k] & empty, list, count, side);

    // Unpinned pawns, in square order: their pushes are taken by set; the pawns that promote
    // come last for White and first for Black.
    const Bitboard freePawns = movable & kindMask[PAWN];
    const Bitboard thirdRank = side == WHITE ? 0xFF0000ull : 0x0000FF0000000000ull;
    const Bitboard single = (side == WHITE ? freePawns << 8 : freePawns >> 8) & empty;
    const Bitboard twice = (side == WHITE ? (single & thirdRank) << 8 : (single & thirdRank) >> 8) & empty;
    if (side == BLACK) addPawnPromotions(freePawns & promoRank, side, them, single, list, count);
    Bitboard pawns = freePawns & ~promoRank;
    while (pawns) {
        Square p = popLowest(pawns);
        const Bitboard ahead = pawnPush[side][p];
        Bitboard captures = pawnAttack[side][p] & them;
        Bitboard pushes = (single & ahead) | (twice & (side == WHITE ? ahead << 8 : ahead >> 8));
        if (ep && (pawnAttack[side][p] & squareBit[ep]) && !epExposesKing(p, ep, side, k)) captures |= squareBit[ep];
        addMoves(p | PAWN << 15 | sideBits, captures, pushes, list, count);
    }
    if (side == WHITE) addPawnPromotions(freePawns & promoRank, side, them, single, list, count);

    // Pinned pawns move only along the pin line.
    pawns = pinned & kindMask[PAWN];
    while (pawns) {
        Square p = popLowest(pawns);
        Bitboard captures, pushes;
        pinnedPawnTargets(p, k, side, them, empty, ep, captures, pushes);
        if (promoRank & squareBit[p]) addPromotions(p, side, captures, pushes, list, count);
        else addMoves(p | PAWN << 15 | sideBits, captures, pushes, list, count);
    }

    // Unpinned knights.
    Bitboard pieces = movable & kindMask[KNIGHT];
    while (pieces) {
        Square n = popLowest(pieces);
        addMoves(n | KNIGHT << 15 | sideBits, knightReach[n] & them, knightReach[n] & empty, list, count);
    }

    // Unpinned rooks, each followed by the castling its corner allows.
    pieces = movable & kindMask[ROOK];
    while (pieces) {
        Square r = popLowest(pieces);
        Bitboard reach = rookReach(r, occ);
        addMoves(r | ROOK << 15 | sideBits, reach & them, reach & empty, list, count);
        if (!(stateFlags & CASTLE_BITS)) continue;
        // The squares between king and rook must be empty, those the king crosses unattacked.
        if (side == WHITE) {
            if (r == 7 && (stateFlags & CASTLE_WK) && !(occ & 0x60ull) && !isSquareAttacked(5, side) &&
                !isSquareAttacked(6, side))
                addMoves(0x18004, 0, squareBit[6], list, count);
            if (r == 0 && (stateFlags & CASTLE_WQ) && !(occ & 0x0Eull) && !isSquareAttacked(3, side) &&
                !isSquareAttacked(2, side))
                addMoves(0x18004, 0, squareBit[2], list, count);
        } else {
            if (r == 63 && (stateFlags & CASTLE_BK) && !(occ & 0x6000000000000000ull) && !isSquareAttacked(61, side) &&
                !isSquareAttacked(62, side))
                addMoves(0x5803C, 0, squareBit[62], list, count);
            if (r == 56 && (stateFlags & CASTLE_BQ) && !(occ & 0x0E00000000000000ull) && !isSquareAttacked(59, side) &&
                !isSquareAttacked(58, side))
                addMoves(0x5803C, 0, squareBit[58], list, count);
        }
    }

    // Unpinned bishops and queens.
    pieces = movable & kindMask[BISHOP];
    while (pieces) {
        Square b = popLowest(pieces);
        Bitboard reach = bishopReach(b, occ);
        addMoves(b | BISHOP << 15 | sideBits, reach & them, reach & empty, list, count);
    }
    pieces = movable & kindMask[QUEEN];
    while (pieces) {
        Square q = popLowest(pieces);
        Bitboard reach = queenReach(q, occ);
        addMoves(q | QUEEN << 15 | sideBits, reach & them, reach & empty, list, count);
    }

    // Pinned sliders move along the pin line when their kind moves that way (bit 2: ranks and
    // files, bit 1: diagonals).
    pieces = pinned & (kindMask[BISHOP] | kindMask[ROOK] | kindMask[QUEEN]);
    while (pieces) {
        Square x = popLowest(pieces);
        int kind = kindOn(x);
        int need;
        const Bitboard reach = pinLineReach(x, k, occ, need);
        if (kind & need) addMoves(x | kind << 15 | sideBits, reach & them, reach & empty, list, count);
    }
    return 0;
}
