#include "movegen/generator.h"

inline namespace KESTROVA_NAMESPACE {

// Built once per side, the end of the list kept in a register; n receives the number of checkers.
template <int SIDE>
static inline Move *genEvasionsFor(Board &pos, Bitboard checkers, Bitboard movable, Square k, Move *out, int &n) {
    const int side = SIDE, opp = SIDE ^ 1;
    const Bitboard promoRank = side == WHITE ? RANK_7 : RANK_2;

    n = 0;
    for (Bitboard c = checkers; c; c &= c - 1) n++;

    // King moves, with the king lifted so that it cannot step back along the checking line.
    pos.sideMask[side] ^= squareBit[k];
    {
        const Bitboard them = pos.sideMask[opp], empty = ~(pos.sideMask[side] | them | squareBit[k]);
        out = putKingMoves(pos, encodeMove(k, 0, KING, side), kingReach[k] & them, kingReach[k] & empty, out, side);
    }
    pos.sideMask[side] ^= squareBit[k];
    if (n >= 2) return out;

    const Bitboard own = pos.sideMask[side];
    const Bitboard occ = own | pos.sideMask[opp], empty = ~occ;
    const Square t = lowestSquare(checkers);

    // Captures of the checker.
    Bitboard capturers = movable & ((own & pos.kindMask[PAWN] & pawnAttack[opp][t]) | attackersOf(pos, t, opp));
    while (capturers) {
        Square v = popLowest(capturers);
        int kind = kindOn(pos, v);
        if (kind == PAWN && (promoRank & squareBit[v])) out = putPromotions(pos, v, side, checkers, 0, out);
        else out = putMoves(pos, encodeMove(v, 0, kind, side), checkers, 0, out);
    }

    // En passant of a checking pawn that has just made its double step.
    const int ep = pos.stateFlags & EP_BITS;
    if (ep && (checkers & pos.kindMask[PAWN])) {
        Bitboard pawns = movable & own & pos.kindMask[PAWN] & pawnAttack[opp][ep];
        while (pawns) {
            Square p = popLowest(pawns);
            out = putMoves(pos, encodeMove(p, 0, PAWN, side), squareBit[ep], 0, out);
        }
    }

    // Contact checks and knight checks cannot be blocked.
    if ((kingReach[k] | knightReach[k]) & checkers) return out;

    Bitboard between;
    if (sameRank(k, t)) between = rankReach(k, occ) & rankReach(t, occ);
    else if (sameFile(k, t)) between = fileReach(k, occ) & fileReach(t, occ);
    else if (onDiagonalStep(k, t)) between = diagReach(k, occ) & diagReach(t, occ);
    else between = antiReach(k, occ) & antiReach(t, occ);
    between &= empty;

    // Interpositions: pieces, then the single and the double pawn step.
    const Bitboard ownPawns = movable & own & pos.kindMask[PAWN];
    const int back = side == WHITE ? -8 : 8;
    const Bitboard doubleRank = side == WHITE ? RANK_4 : RANK_5;
    while (between) {
        Square d = popLowest(between);
        Bitboard blockers = movable & attackersOf(pos, d, opp);
        while (blockers) {
            Square g = popLowest(blockers);
            *out++ = encodeMove(g, d, kindOn(pos, g), side);
        }
        int behind = d + back;
        if (behind >= 0 && behind <= 63 && (ownPawns & squareBit[behind])) {
            if (promoRank & squareBit[behind]) out = putPromotions(pos, behind, side, 0, squareBit[d], out);
            else *out++ = encodeMove(behind, d, PAWN, side);
        }
        if ((doubleRank & squareBit[d]) && !(occ & squareBit[behind]) && (ownPawns & squareBit[behind + back]))
            *out++ = encodeMove(behind + back, d, PAWN, side);
    }
    return out;
}

int genEvasions(Board &pos, Bitboard checkers, Bitboard movable, int side, Square k, Move *list, int &count) {
    int n;
    Move *end = side == WHITE ? genEvasionsFor<WHITE>(pos, checkers, movable, k, list + count, n)
                              : genEvasionsFor<BLACK>(pos, checkers, movable, k, list + count, n);
    count = (int)(end - list);
    return n >= 2 ? n : 1;
}

}  // namespace KESTROVA_NAMESPACE
