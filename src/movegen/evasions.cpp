#include "movegen/generator.h"

int genEvasions(Bitboard checkers, Bitboard movable, int side, Square k, Move *list, int &count) {
    const int opp = side ^ 1;
    const Move sideBits = (Move)side << 18;
    const Bitboard promoRank = side == WHITE ? 0x00FF000000000000ull : 0xFF00ull;

    int n = 0;
    for (Bitboard c = checkers; c; c &= c - 1) n++;

    // King moves, with the king lifted so that it cannot step back along the checking line.
    sideMask[side] ^= squareBit[k];
    {
        const Bitboard them = sideMask[opp], empty = ~(sideMask[side] | them | squareBit[k]);
        addTargetMoves(k | KING << 15 | sideBits, kingReach[k] & them, kingReach[k] & empty, list, count, side);
    }
    sideMask[side] ^= squareBit[k];
    if (n >= 2) return n;

    const Bitboard own = sideMask[side];
    const Bitboard occ = own | sideMask[opp], empty = ~occ;
    const Square t = lowestSquare(checkers);

    // Captures of the checker.
    Bitboard capturers = movable & ((own & kindMask[PAWN] & pawnAttack[opp][t]) | attackersOf(t, opp));
    while (capturers) {
        Square v = popLowest(capturers);
        int kind = kindOn(v);
        if (kind == PAWN && (promoRank & squareBit[v])) addPromotions(v, side, checkers, 0, list, count);
        else addMoves(v | kind << 15 | sideBits, checkers, 0, list, count);
    }

    // En passant of a checking pawn that has just made its double step.
    const int ep = stateFlags & EP_BITS;
    if (ep && (checkers & kindMask[PAWN])) {
        Bitboard pawns = movable & own & kindMask[PAWN] & pawnAttack[opp][ep];
        while (pawns) {
            Square p = popLowest(pawns);
            addMoves(p | PAWN << 15 | sideBits, squareBit[ep], 0, list, count);
        }
    }

    // Contact checks and knight checks cannot be blocked.
    if ((kingReach[k] | knightReach[k]) & checkers) return 1;

    Bitboard between;
    if (((k ^ t) & 0x38) == 0) between = rankReach(k, occ) & rankReach(t, occ);
    else if (((k ^ t) & 7) == 0) between = fileReach(k, occ) & fileReach(t, occ);
    else if ((t - k) % 9 == 0) between = diagReach(k, occ) & diagReach(t, occ);
    else between = antiReach(k, occ) & antiReach(t, occ);
    between &= empty;

    // Interpositions: pieces, then the single and the double pawn step.
    const Bitboard ownPawns = movable & own & kindMask[PAWN];
    const int back = side == WHITE ? -8 : 8;
    const Bitboard doubleRank = side == WHITE ? 0x00000000FF000000ull : 0x000000FF00000000ull;
    while (between) {
        Square d = popLowest(between);
        Bitboard blockers = movable & attackersOf(d, opp);
        while (blockers) {
            Square g = popLowest(blockers);
            addMoves(g | kindOn(g) << 15 | sideBits, 0, squareBit[d], list, count);
        }
        int behind = d + back;
        if (behind >= 0 && behind <= 63 && (ownPawns & squareBit[behind])) {
            if (promoRank & squareBit[behind]) addPromotions(behind, side, 0, squareBit[d], list, count);
            else addMoves(behind | PAWN << 15 | sideBits, 0, squareBit[d], list, count);
        }
        if ((doubleRank & squareBit[d]) && !(occ & squareBit[behind]) && (ownPawns & squareBit[behind + back]))
            addMoves((behind + back) | PAWN << 15 | sideBits, 0, squareBit[d], list, count);
    }
    return 1;
}
