#include "movegen/generator.h"

inline namespace KESTROVA_NAMESPACE {

// The whole ranks on which b has a square, and b with the lowest square of each rank taken out
// (both by byte lanes, without a loop over the ranks).
static inline Bitboard wholeRanks(Bitboard b) {
    const Bitboard high = (((b & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | b) & 0x8080808080808080ull;
    return (high >> 7) * 0xFF;
}
static inline Bitboard lowBitsCleared(Bitboard b) {
    return b & (((b | 0x8080808080808080ull) - 0x0101010101010101ull) ^ (~b & 0x8080808080808080ull));
}

// The pushes of a side's pawns on one rank, two places per pawn in the order the generator stores
// them (White: single step, double step; Black: double step, single step). Built by the compiler.
struct PawnPushWords {
    alignas(32) Move word[2][8][16];
    constexpr PawnPushWords() : word() {
        for (int side = 0; side < 2; side++)
            for (int s = 0; s < 64; s++) {
                const int one = (s + pawnStep(side)) & 63, two = (s + 2 * pawnStep(side)) & 63;
                word[side][rankOf(s)][2 * fileOf(s)] = encodeMove(s, side == WHITE ? one : two, PAWN, side);
                word[side][rankOf(s)][2 * fileOf(s) + 1] = encodeMove(s, side == WHITE ? two : one, PAWN, side);
            }
    }
};
static constexpr PawnPushWords pawnPushWords{};

// The pushes of the pawns on the rank that starts at square rank, steps holding the pawns that
// step once and doubles those that step twice (from squares): the places the pawns have are
// spread to a 16-bit set by PDEP, then, eight places at a time, the words of those places are
// picked by a permutation and stored at once, the end moved past them (the spare stores stay
// within the row's bound or the spare row).
template <int SIDE> __attribute__((always_inline)) inline Move *putRankPushes(int rank, Bitboard steps, Bitboard doubles, Move *out) {
    const uint64_t one = (steps >> rank) & 0xFF, two = (doubles >> rank) & 0xFF;
    const uint64_t places = SIDE == WHITE ? spreadBits(one, 0x5555) | spreadBits(two, 0xAAAA)
                                          : spreadBits(two, 0x5555) | spreadBits(one, 0xAAAA);
    const Move *words = pawnPushWords.word[SIDE][rank >> 3];
    for (int c = 0; c < 2; c++) {
        const uint64_t chunk = (places >> (8 * c)) & 0xFF;
        storePickedWords(out, words + 8 * c, gatherBits(0x0706050403020100ull, reachLists.bytes[chunk]));
        out += bitCount(chunk);
    }
    return out;
}

// Castling from another start (the board's rows give its squares), when not in check: the
// squares between king and rook and their targets empty, the squares the king crosses, its
// target included, unattacked with king and rook lifted. Its rook is never pinned when the
// castling is legal. Out of line: it keeps the usual start's castling above as it was.
static __attribute__((noinline)) Move *putFreeCastlings(const Board &pos, int side, Bitboard occ, Bitboard leapers,
                                                        Bitboard movable, Move *out) {
    for (int wing = 0; wing < 2; wing++) {
        const int i = 2 * wing + side;
        if (!(pos.stateFlags & (CASTLE_WK << i)) || (occ & pos.castleEmpty[i]) || (leapers & pos.castleCrossed[i]))
            continue;
        const Square r = pos.castleRook[i];
        if (!(movable & squareBit[r])) continue;
        const Bitboard lifted = occ ^ squareBit[pos.kingSquare[side]] ^ squareBit[r];
        bool safe = true;
        for (Bitboard c = pos.castleCrossed[i]; c && safe; c &= c - 1)
            safe = !isSquareSliderAttackedWith(pos, lowestSquare(c), side, lifted);
        if (safe) *out++ = pos.castleMove[i];
    }
    return out;
}

// The moves when not in check into row ply, built once per side so that the side's ranks, shifts
// and table rows are constants. Pins once per call: every move of an unpinned piece other than
// the king is then legal.
template <int SIDE> __attribute__((noinline)) static int genQuietMoves(Board &pos, Move *const list, int &count) {
    const int side = SIDE, opp = SIDE ^ 1;
    Move *out = list;
    const Square k = pos.kingSquare[side];
    const Bitboard pinned = pinnedToInline(pos, k, opp);
    const Bitboard own = pos.sideMask[side], them = pos.sideMask[opp];
    const Bitboard occ = own | them, empty = ~occ;
    const Bitboard movable = own & ~pinned;
    const int ep = pos.stateFlags & EP_BITS;
    const Bitboard promoRank = side == WHITE ? RANK_7 : RANK_2;

    // King: targets refused when attacked. The leapers' attacks serve castling too.
    const Bitboard leapers = leaperAttacks(pos, side);
    out =
        putKingMoves(pos, encodeMove(k, 0, KING, side), kingReach[k] & them, kingReach[k] & empty, leapers, out, side);

    // Unpinned pawns, in square order: their pushes are taken by set; the pawns that promote
    // come last for White and first for Black.
    const Bitboard freePawns = movable & pos.kindMask[PAWN];
    const Bitboard thirdRank = side == WHITE ? RANK_3 : RANK_6;
    const Bitboard single = (side == WHITE ? freePawns << 8 : freePawns >> 8) & empty;
    const Bitboard twice = (side == WHITE ? (single & thirdRank) << 8 : (single & thirdRank) >> 8) & empty;
    Bitboard pawns = freePawns & promoRank;
    if (side == BLACK)
        while (pawns) {
            Square p = popLowest(pawns);
            out = putPromotions(pos, p, side, pawnAttack[side][p] & them, single & pawnPush[side][p], out);
        }
    // Each pawn's two pushes are stored without a branch, the list end moved past the ones it
    // has (a pawn is allowed twelve moves in the row's bound, so the spare store stays inside).
    // A pawn on its last rank, which analysis positions allow, has no moves and is left out, as
    // are pawns that can neither push nor take. The pawns that take, en passant included (its
    // rank test made once for each of the two pawns that may), are found as a set.
    const Bitboard lastRank = side == WHITE ? RANK_8 : RANK_1;
    const Bitboard plainPawns = freePawns & ~promoRank & ~lastRank;
    Bitboard epTakers = 0;
    if (ep)
        for (Bitboard t = plainPawns & pawnAttack[opp][ep]; t; t &= t - 1)
            if (!epExposesKing(pos, lowestSquare(t), ep, side, k)) epTakers |= t & (0 - t);
    const Bitboard takers = (plainPawns & pawnSetAttacks(them, opp)) | epTakers;
    const Bitboard steps = side == WHITE ? single >> 8 : single << 8;
    pawns = plainPawns & (takers | steps);
    // Where the level stores eight moves at once, a rank of two pawns or more none of which takes
    // has its pushes stored at once, when its first pawn comes up.
    const Bitboard grouped =
        HAS_WIDE_STORES && HAS_PEXT ? wholeRanks(pawns & lowBitsCleared(pawns)) & ~wholeRanks(takers) : 0;
    while (pawns) {
        const Square p = lowestSquare(pawns);
        if constexpr (HAS_WIDE_STORES && HAS_PEXT) {
            if (grouped & squareBit[p]) {
                out = putRankPushes<SIDE>(rankStart(p), steps, side == WHITE ? twice >> 16 : twice << 16, out);
                pawns &= ~rankLine(p);
                continue;
            }
        }
        pawns &= pawns - 1;
        const Move base = encodeMove(p, 0, PAWN, side);
        if (takers & squareBit[p]) {
            const Bitboard captures = pawnAttack[side][p] & (them | (epTakers & squareBit[p] ? squareBit[ep] : 0));
            out = putMoves(pos, base, captures, 0, out);
        }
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
            out = putPromotions(pos, p, side, pawnAttack[side][p] & them, single & pawnPush[side][p], out);
        }

    // Pinned pawns move only along the pin line.
    pawns = pinned & pos.kindMask[PAWN];
    while (pawns) {
        Square p = popLowest(pawns);
        Bitboard captures, pushes;
        pinnedPawnTargets(p, k, side, them, empty, ep, captures, pushes);
        if (promoRank & squareBit[p]) out = putPromotions(pos, p, side, captures, pushes, out);
        else out = putMoves(pos, encodeMove(p, 0, PAWN, side), captures, pushes, out);
    }

    // Unpinned knights.
    Bitboard pieces = movable & pos.kindMask[KNIGHT];
    while (pieces) {
        Square n = popLowest(pieces);
        out = putPieceMoves<1>(pos, encodeMove(n, 0, KNIGHT, side), knightReach[n] & them, knightReach[n] & empty,
                               KNIGHT_LIST, n, out);
    }

    // Castling, tested once: the squares between king and rook must be empty, those the king
    // crosses unattacked. A right stands only while its king and rook are at home. (From another
    // start, putFreeCastlings below.)
    const int rights = pos.freeCastling ? 0 : pos.stateFlags & castleRightsOf(side);
    const Square home = side == WHITE ? 4 : 60;
    const Bitboard kingGap = 3ull << (home + 1);       // f and g
    const Bitboard queenGap = 7ull << (home - 3);      // b, c and d
    const Bitboard queenCrossed = 3ull << (home - 2);  // c and d
    const bool kingSide = (rights & (CASTLE_WK << side)) && !((occ | leapers) & kingGap) &&
                          !isSquareSliderAttacked(pos, home + 1, side) && !isSquareSliderAttacked(pos, home + 2, side);
    const bool queenSide = (rights & (CASTLE_WQ << side)) && !(occ & queenGap) && !(leapers & queenCrossed) &&
                           !isSquareSliderAttacked(pos, home - 1, side) && !isSquareSliderAttacked(pos, home - 2, side);

    // Unpinned rooks, each followed by the castling its corner allows.
    pieces = movable & pos.kindMask[ROOK];
    while (pieces) {
        Square r = popLowest(pieces);
        Bitboard reach = rookReach(r, occ);
        out = putPieceMoves<2>(pos, encodeMove(r, 0, ROOK, side), reach & them, reach & empty, ROOK_LIST, r, out);
        if (r == home + 3 && kingSide) *out++ = encodeMove(home, home + 2, KING, side);
        if (r == home - 4 && queenSide) *out++ = encodeMove(home, home - 2, KING, side);
    }
    if (pos.freeCastling && (pos.stateFlags & castleRightsOf(side)))
        out = putFreeCastlings(pos, side, occ, leapers, movable, out);

    // Unpinned bishops and queens.
    pieces = movable & pos.kindMask[BISHOP];
    while (pieces) {
        Square b = popLowest(pieces);
        Bitboard reach = bishopReach(b, occ);
        out = putPieceMoves<2>(pos, encodeMove(b, 0, BISHOP, side), reach & them, reach & empty, BISHOP_LIST, b, out);
    }
    pieces = movable & pos.kindMask[QUEEN];
    while (pieces) {
        Square q = popLowest(pieces);
        Bitboard reach = rookReach(q, occ) | bishopReach(q, occ);
        out = putPieceMoves<4>(pos, encodeMove(q, 0, QUEEN, side), reach & them, reach & empty, QUEEN_LIST, q, out);
    }

    // Pinned sliders move along the pin line when their kind moves that way (bit 2: ranks and
    // files, bit 1: diagonals).
    pieces = pinned & (pos.kindMask[BISHOP] | pos.kindMask[ROOK] | pos.kindMask[QUEEN]);
    while (pieces) {
        Square x = popLowest(pieces);
        int kind = kindOn(pos, x);
        int need;
        const Bitboard reach = pinLineReach(x, k, occ, need);
        if (kind & need) out = putMoves(pos, encodeMove(x, 0, kind, side), reach & them, reach & empty, out);
    }
    count = (int)(out - list);
    return 0;
}

int genMoves(Board &pos, Bitboard checkers, int side, Move *list, int &count) {
    if (checkers) {
        const Square k = pos.kingSquare[side];
        count = 0;
        return genEvasions(pos, checkers, ~pinnedToInline(pos, k, side ^ 1), side, k, list, count);
    }
    return side == WHITE ? genQuietMoves<WHITE>(pos, list, count) : genQuietMoves<BLACK>(pos, list, count);
}

}  // namespace KESTROVA_NAMESPACE
