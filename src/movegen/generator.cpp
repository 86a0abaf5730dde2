#include "movegen/generator.h"

inline namespace KESTROVA_NAMESPACE {

// The moves when not in check into row ply, built once per side so that the side's ranks, shifts
// and table rows are constants. Pins once per call: every move of an unpinned piece other than
// the king is then legal.
template <int SIDE> __attribute__((noinline)) static int genQuietMoves(int ply) {
    const int side = SIDE, opp = SIDE ^ 1;
    Move *const list = moveList[ply];
    Move *out = list;
    const Square k = kingSquare[side];
    const Bitboard pinned = pinnedToInline(k, opp);
    const Bitboard own = sideMask[side], them = sideMask[opp];
    const Bitboard occ = own | them, empty = ~occ;
    const Bitboard movable = own & ~pinned;
    const int ep = stateFlags & EP_BITS;
    const Bitboard promoRank = side == WHITE ? RANK_7 : RANK_2;

    // King: targets refused when attacked.
    out = putKingMoves(encodeMove(k, 0, KING, side), kingReach[k] & them, kingReach[k] & empty, out, side);

    // Unpinned pawns, in square order: their pushes are taken by set; the pawns that promote
    // come last for White and first for Black.
    const Bitboard freePawns = movable & kindMask[PAWN];
    const Bitboard thirdRank = side == WHITE ? RANK_3 : RANK_6;
    const Bitboard single = (side == WHITE ? freePawns << 8 : freePawns >> 8) & empty;
    const Bitboard twice = (side == WHITE ? (single & thirdRank) << 8 : (single & thirdRank) >> 8) & empty;
    Bitboard pawns = freePawns & promoRank;
    if (side == BLACK)
        while (pawns) {
            Square p = popLowest(pawns);
            out = putPromotions(p, side, pawnAttack[side][p] & them, single & pawnPush[side][p], out);
        }
    // Each pawn's two pushes are stored without a branch, the list end moved past the ones it
    // has (a pawn is allowed twelve moves in the row's bound, so the spare store stays inside).
    // A pawn on its last rank, which analysis positions allow, has no moves and is left out.
    const Bitboard lastRank = side == WHITE ? RANK_8 : RANK_1;
    pawns = freePawns & ~promoRank & ~lastRank;
    while (pawns) {
        Square p = popLowest(pawns);
        const Move base = encodeMove(p, 0, PAWN, side);
        Bitboard captures = pawnAttack[side][p] & them;
        if (ep && (pawnAttack[side][p] & squareBit[ep]) && !epExposesKing(p, ep, side, k)) captures |= squareBit[ep];
        out = putMoves(base, captures, 0, out);
        const Square one = side == WHITE ? p + 8 : p - 8, two = side == WHITE ? p + 16 : p - 16;
        const Square low = side == WHITE ? one : two, high = side == WHITE ? two : one;
        const Bitboard lowSet = side == WHITE ? single : twice, highSet = side == WHITE ? twice : single;
        out[0] = base | targetBits(low);
        out += (lowSet >> low) & 1;
        out[0] = base | targetBits(high);
        out += (highSet >> high) & 1;
    }
    pawns = freePawns & promoRank;
    if (side == WHITE)
        while (pawns) {
            Square p = popLowest(pawns);
            out = putPromotions(p, side, pawnAttack[side][p] & them, single & pawnPush[side][p], out);
        }

    // Pinned pawns move only along the pin line.
    pawns = pinned & kindMask[PAWN];
    while (pawns) {
        Square p = popLowest(pawns);
        Bitboard captures, pushes;
        pinnedPawnTargets(p, k, side, them, empty, ep, captures, pushes);
        if (promoRank & squareBit[p]) out = putPromotions(p, side, captures, pushes, out);
        else out = putMoves(encodeMove(p, 0, PAWN, side), captures, pushes, out);
    }

    // Unpinned knights.
    Bitboard pieces = movable & kindMask[KNIGHT];
    while (pieces) {
        Square n = popLowest(pieces);
        out = putMoves(encodeMove(n, 0, KNIGHT, side), knightReach[n] & them, knightReach[n] & empty, out);
    }

    // Unpinned rooks, each followed by the castling its corner allows.
    pieces = movable & kindMask[ROOK];
    while (pieces) {
        Square r = popLowest(pieces);
        Bitboard reach = rookReach(r, occ);
        out = putMoves(encodeMove(r, 0, ROOK, side), reach & them, reach & empty, out);
        if (!(stateFlags & CASTLE_BITS)) continue;
        // The squares between king and rook must be empty, those the king crosses unattacked.
        if (side == WHITE) {
            if (r == 7 && (stateFlags & CASTLE_WK) && !(occ & 0x60ull) && !isSquareAttacked(5, side) &&
                !isSquareAttacked(6, side))
                *out++ = encodeMove(4, 6, KING, WHITE);
            if (r == 0 && (stateFlags & CASTLE_WQ) && !(occ & 0x0Eull) && !isSquareAttacked(3, side) &&
                !isSquareAttacked(2, side))
                *out++ = encodeMove(4, 2, KING, WHITE);
        } else {
            if (r == 63 && (stateFlags & CASTLE_BK) && !(occ & 0x6000000000000000ull) && !isSquareAttacked(61, side) &&
                !isSquareAttacked(62, side))
                *out++ = encodeMove(60, 62, KING, BLACK);
            if (r == 56 && (stateFlags & CASTLE_BQ) && !(occ & 0x0E00000000000000ull) && !isSquareAttacked(59, side) &&
                !isSquareAttacked(58, side))
                *out++ = encodeMove(60, 58, KING, BLACK);
        }
    }

    // Unpinned bishops and queens.
    pieces = movable & kindMask[BISHOP];
    while (pieces) {
        Square b = popLowest(pieces);
        Bitboard reach = bishopReach(b, occ);
        out = putMoves(encodeMove(b, 0, BISHOP, side), reach & them, reach & empty, out);
    }
    pieces = movable & kindMask[QUEEN];
    while (pieces) {
        Square q = popLowest(pieces);
        Bitboard reach = rookReach(q, occ) | bishopReach(q, occ);
        out = putMoves(encodeMove(q, 0, QUEEN, side), reach & them, reach & empty, out);
    }

    // Pinned sliders move along the pin line when their kind moves that way (bit 2: ranks and
    // files, bit 1: diagonals).
    pieces = pinned & (kindMask[BISHOP] | kindMask[ROOK] | kindMask[QUEEN]);
    while (pieces) {
        Square x = popLowest(pieces);
        int kind = kindOn(x);
        int need;
        const Bitboard reach = pinLineReach(x, k, occ, need);
        if (kind & need) out = putMoves(encodeMove(x, 0, kind, side), reach & them, reach & empty, out);
    }
    moveCount[ply] = (int)(out - list);
    return 0;
}

int genMoves(Bitboard checkers, int side, int ply) {
    if (checkers) {
        const Square k = kingSquare[side];
        moveCount[ply] = 0;
        return genEvasions(checkers, ~pinnedToInline(k, side ^ 1), side, k, moveList[ply], moveCount[ply]);
    }
    return side == WHITE ? genQuietMoves<WHITE>(ply) : genQuietMoves<BLACK>(ply);
}

}  // namespace KESTROVA_NAMESPACE
