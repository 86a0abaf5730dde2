// The leaf counter behind countMoves, inlined into the callers that are built twice, for CPUs
// with and without the popcount instruction: the count of a move set is a popcount. Each group
// of moves is counted the way genMoves decides it, so the two agree on every position; pawns are
// counted a whole set at a time, since their order no longer matters.
#pragma once
#include "movegen/generator.h"

#define ALWAYS_INLINE __attribute__((always_inline)) inline
#if defined(__x86_64__) || defined(__i386__)
#define TARGET_POPCNT __attribute__((target("popcnt")))
inline bool cpuHasPopcnt() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt") != 0;
    }();
    return has;
}
#else
#define TARGET_POPCNT
inline bool cpuHasPopcnt() { return false; }
#endif

const Bitboard FILE_A = 0x0101010101010101ull;
const Bitboard FILE_H = 0x8080808080808080ull;

// Pawn targets of a whole set: steps forward and captures towards files a and h.
template <int SIDE> inline Bitboard stepForward(Bitboard b) { return SIDE == WHITE ? b << 8 : b >> 8; }
template <int SIDE> inline Bitboard captureWest(Bitboard b) {
    return SIDE == WHITE ? (b & ~FILE_A) << 7 : (b & ~FILE_A) >> 9;
}
template <int SIDE> inline Bitboard captureEast(Bitboard b) {
    return SIDE == WHITE ? (b & ~FILE_H) << 9 : (b & ~FILE_H) >> 7;
}

// The count when not in check.
template <int SIDE> ALWAYS_INLINE int countQuiet(Bitboard pinned, Square k) {
    const int side = SIDE, opp = SIDE ^ 1;
    const Bitboard own = sideMask[side], them = sideMask[opp];
    const Bitboard occ = own | them, empty = ~occ, notOwn = ~own;
    const Bitboard movable = own & ~pinned;
    const int ep = stateFlags & EP_BITS;
    const Bitboard promoRank = side == WHITE ? 0x00FF000000000000ull : 0xFF00ull;
    const Bitboard thirdRank = side == WHITE ? 0xFF0000ull : 0x0000FF0000000000ull;
    int n = 0;

    // King: each target refused when attacked.
    for (Bitboard t = kingReach[k] & notOwn; t;)
        if (!isSquareAttacked(popLowest(t), side)) n++;

    // Unpinned pawns, promotions four times; en passant pawn by pawn with the rank test.
    const Bitboard pawns = movable & kindMask[PAWN];
    const Bitboard single = stepForward<SIDE>(pawns) & empty;
    const Bitboard doubled = stepForward<SIDE>(single & thirdRank) & empty;
    const Bitboard west = captureWest<SIDE>(pawns) & them, east = captureEast<SIDE>(pawns) & them;
    const Bitboard lastRank = stepForward<SIDE>(promoRank);
    n += bitCount(doubled) + bitCount(single & ~lastRank) + bitCount(west & ~lastRank) + bitCount(east & ~lastRank);
    n += 4 * (bitCount(single & lastRank) + bitCount(west & lastRank) + bitCount(east & lastRank));
    if (ep && !(them & squareBit[ep])) {
        for (Bitboard p = pawns & ~promoRank & pawnAttack[opp][ep]; p;)
            if (!epExposesKing(popLowest(p), ep, side, k)) n++;
    }

    // Pinned pawns move only along the pin line.
    for (Bitboard p = pinned & kindMask[PAWN]; p;) {
        const Square s = popLowest(p);
        Bitboard captures, pushes;
        pinnedPawnTargets(s, k, side, them, empty, ep, captures, pushes);
        const Bitboard targets = captures | pushes;
        n += (promoRank & squareBit[s]) ? 4 * bitCount(targets) : bitCount(targets);
    }

    for (Bitboard b = movable & kindMask[KNIGHT]; b;) n += bitCount(knightReach[popLowest(b)] & notOwn);

    // Rooks; then the castlings, each offered after its corner rook's moves when that rook may move.
    const Bitboard rooks = movable & kindMask[ROOK];
    for (Bitboard b = rooks; b;) {
        const Square r = popLowest(b);
        n += bitCount(rookReach(r, occ) & notOwn);
    }
    if (stateFlags & CASTLE_BITS) {
        if (side == WHITE) {
            if ((rooks & squareBit[7]) && (stateFlags & CASTLE_WK) && !(occ & 0x60) && !isSquareAttacked(5, side) &&
                !isSquareAttacked(6, side))
                n++;
            if ((rooks & squareBit[0]) && (stateFlags & CASTLE_WQ) && !(occ & 0x0E) && !isSquareAttacked(3, side) &&
                !isSquareAttacked(2, side))
                n++;
        } else {
            if ((rooks & squareBit[63]) && (stateFlags & CASTLE_BK) && !(occ & (0x60ull << 56)) &&
                !isSquareAttacked(61, side) && !isSquareAttacked(62, side))
                n++;
            if ((rooks & squareBit[56]) && (stateFlags & CASTLE_BQ) && !(occ & (0x0Eull << 56)) &&
                !isSquareAttacked(59, side) && !isSquareAttacked(58, side))
                n++;
        }
    }

    for (Bitboard b = movable & kindMask[BISHOP]; b;) {
        const Square s = popLowest(b);
        n += bitCount(bishopReach(s, occ) & notOwn);
    }
    for (Bitboard b = movable & kindMask[QUEEN]; b;) {
        const Square s = popLowest(b);
        n += bitCount(queenReach(s, occ) & notOwn);
    }

    // Pinned sliders along the pin line, when their kind moves that way.
    for (Bitboard b = pinned & (kindMask[BISHOP] | kindMask[ROOK] | kindMask[QUEEN]); b;) {
        const Square x = popLowest(b);
        const int kind = kindOn(x);
        int need;
        const Bitboard reach = pinLineReach(x, k, occ, need);
        if (kind & need) n += bitCount(reach & notOwn);
    }
    return n;
}

ALWAYS_INLINE int countMovesInline(Bitboard checkers, int side, int ply) {
    const Square k = kingSquare[side];
    const Bitboard pinned = pinnedToInline(k, side ^ 1);
    if (checkers) {
        int &count = moveCount[ply];
        count = 0;
        genEvasions(checkers, ~pinned, side, k, moveList[ply], count);
        return count;
    }
    return side == WHITE ? countQuiet<WHITE>(pinned, k) : countQuiet<BLACK>(pinned, k);
}
