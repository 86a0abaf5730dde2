// Attack queries on the current Board; none of them changes anything. side is the defending
// side, its opponent the attacker.
#pragma once
#include "board/sliders.h"
#include "board/position.h"

// The slider lookups are skipped when no slider of the attacker's stands on those lines at all.
inline Bitboard attackersOf(Square s, int side) {
    const Bitboard them = sideMask[side ^ 1];
    const Bitboard occ = occupancy();
    const Bitboard straight = (kindMask[ROOK] | kindMask[QUEEN]) & them;
    const Bitboard diagonal = (kindMask[BISHOP] | kindMask[QUEEN]) & them;
    Bitboard result = knightReach[s] & kindMask[KNIGHT] & them;
    if (straight & straightLines(s)) result |= (rankReach(s, occ) | fileReach(s, occ)) & straight;
    if (diagonal & diagonalLines(s)) result |= (diagReach(s, occ) | antiReach(s, occ)) & diagonal;
    return result;
}

inline Bitboard checkersOf(Square s, int side) {
    return attackersOf(s, side) | (pawnAttack[side][s] & kindMask[PAWN] & sideMask[side ^ 1]);
}

inline int isSquareAttacked(Square s, int side) {
    const Bitboard them = sideMask[side ^ 1];
    if (pawnAttack[side][s] & kindMask[PAWN] & them) return 1;
    if (knightReach[s] & kindMask[KNIGHT] & them) return 1;
    if (kingReach[s] & kindMask[KING] & them) return 1;
    const Bitboard occ = occupancy();
    const Bitboard straight = (kindMask[ROOK] | kindMask[QUEEN]) & them;
    if ((straight & rankLine(s)) && (rankReach(s, occ) & straight)) return 1;
    if ((straight & fileLine(s)) && (fileReach(s, occ) & straight)) return 1;
    const Bitboard diagonal = (kindMask[BISHOP] | kindMask[QUEEN]) & them;
    if ((diagonal & diagMask[s]) && (diagReach(s, occ) & diagonal)) return 1;
    if ((diagonal & antiMask[s]) && (antiReach(s, occ) & diagonal)) return 1;
    return 0;
}

Bitboard pinnedTo(Square s, int pinner);

inline int kindOn(Square s) {
    const Bitboard b = squareBit[s];
    if (kindMask[PAWN] & b) return PAWN;
    if (kindMask[KNIGHT] & b) return KNIGHT;
    if (kindMask[BISHOP] & b) return BISHOP;
    if (kindMask[ROOK] & b) return ROOK;
    if (kindMask[QUEEN] & b) return QUEEN;
    if (kindMask[KING] & b) return KING;
    return EP_CAPTURE;
}
