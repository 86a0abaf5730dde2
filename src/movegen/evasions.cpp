#include "movegen/generator.h"

inline namespace KESTROVA_NAMESPACE {

// Built once per side, the end of the list kept in a register; n receives the number of checkers.
template <int SIDE> static inline Move *genEvasionsFor(Bitboard checkers, Bitboard movable, Square k, Move *out, int &n) {
    const int side = SIDE, opp = SIDE ^ 1;
    const Bitboard promoRank = side == WHITE ? RANK_7 : RANK_2;

    n = 0;
    for (Bitboard c = checkers; c; c &= c - 1) n++;

    // King moves, with the king lifted so that it cannot step back along the checking line.
    sideMask[side] ^= squareBit[k];
    {
        const Bitboard them = sideMask[opp], empty = ~(sideMask[side] | them | squareBit[k]);
        out = putKingMoves(encodeMove(k, 0, KING, side), kingReach[k] & them, kingReach[k] & empty, out, side);
    }
    sideMask[side] ^= squareBit[k];
    if (n >= 2) return out;

    const Bitboard own = sideMask[side];
    const Bitboard occ = own | sideMask[opp], empty = ~occ;
    const Square t = lowestSquare(checkers);

    // Captures of the checker.
    Bitboard capturers = movable & ((own & kindMask[PAWN] & pawnAttack[opp][t]) | attackersOf(t, opp));
    while (capturers) {
        Square v = popLowest(capturers);
        int kind = kindOn(v);
        if (kind == PAWN && (promoRank & squareBit[v])) out = putPromotions(v, side, checkers, 0, out);
        else out = putMoves(encodeMove(v, 0, kind, side), checkers, 0, out);
    }

    // En passant of a checking pawn that has just made its double step.
    const int ep = stateFlags & EP_BITS;
    if (ep && (checkers & kindMask[PAWN])) {
        Bitboard pawns = movable & own & kindMask[PAWN] & pawnAttack[opp][ep];
        while (pawns) {
            Square p = popLowest(pawns);
            out = putMoves(encodeMove(p, 0, PAWN, side), squareBit[ep], 0, out);
        }
    }

    // Contact checks and knight checks cannot be blocked.
    if ((kingReach[k] | knightReach[k]) & checkers) return out;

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
            *out++ = encodeMove(g, d, kindOn(g), side);
        }
        int behind = d + back;
        if (behind >= 0 && behind <= 63 && (ownPawns & squareBit[behind])) {
            if (promoRank & squareBit[behind]) out = putPromotions(behind, side, 0, squareBit[d], out);
            else *out++ = encodeMove(behind, d, PAWN, side);
        }
        if ((doubleRank & squareBit[d]) && !(occ & squareBit[behind]) && (ownPawns & squareBit[behind + back]))
            *out++ = encodeMove(behind + back, d, PAWN, side);
    }
    return out;
}

int genEvasions(Bitboard checkers, Bitboard movable, int side, Square k, Move *list, int &count) {
    int n;
    Move *end = side == WHITE ? genEvasionsFor<WHITE>(checkers, movable, k, list + count, n)
                              : genEvasionsFor<BLACK>(checkers, movable, k, list + count, n);
    count = (int)(end - list);
    return n >= 2 ? n : 1;
}

}  // namespace KESTROVA_NAMESPACE
