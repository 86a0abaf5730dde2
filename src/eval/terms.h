// The terms of the evaluation, for eval.cpp (which inlines them into evaluate) and the tests.
#pragma once
#include "board/attacks.h"
#include "board/position.h"
#include "eval/eval.h"

inline namespace KESTROVA_NAMESPACE {

// The squares next to the enemy king that a reach covers; each adds 16 to the king attack.
inline int zoneHits(Bitboard reach, Bitboard kingZone) { return bitCount(reach & kingZone); }

constexpr KnightZoneHits knightZoneHitsTable() {
    // Each square z next to the king counts for every knight square a knight's move from z.
    const int jumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    KnightZoneHits t{};
    for (int k = 0; k < 64; k++)
        for (int zr = (k >> 3) - 1; zr <= (k >> 3) + 1; zr++)
            for (int zf = (k & 7) - 1; zf <= (k & 7) + 1; zf++) {
                if (zr < 0 || zr > 7 || zf < 0 || zf > 7 || zr * 8 + zf == k) continue;
                for (const auto &j : jumps) {
                    const int nr = zr + j[0], nf = zf + j[1];
                    if (nr >= 0 && nr <= 7 && nf >= 0 && nf <= 7) t.hits[k][nr * 8 + nf]++;
                }
            }
    return t;
}

// The sum of pawnRankValue over a set of pawns seen from white's side (ranks 0..7). The plain form
// adds pawnRankValue[r] times the pawns on rank r for each r; with its weights 0, 0, 1, 8, 16, 32,
// 64, 128 that is the count of rank 2 plus 8 times the sum of (count of rank 3 + k) << k, which
// one multiply of the byte-wise counts of ranks 3..7 gathers in byte 4 (no byte of the product
// reaches 256, so nothing carries).
static_assert(pawnRankValue[0] == 0 && pawnRankValue[1] == 0 && pawnRankValue[2] == 1 && pawnRankValue[3] == 8 &&
                  pawnRankValue[4] == 16 && pawnRankValue[5] == 32 && pawnRankValue[6] == 64 && pawnRankValue[7] == 128,
              "pawnRankSum is built on these weights");
inline int pawnRankSum(Bitboard pawns) {
    Bitboard counts = pawns >> 24;
    counts -= (counts >> 1) & 0x5555555555ull;
    counts = (counts & 0x3333333333ull) + ((counts >> 2) & 0x3333333333ull);
    counts = (counts + (counts >> 4)) & 0x0F0F0F0F0Full;
    const int upper = (int)(((counts * 0x0102040810ull) >> 32) & 0xFF);
    return bitCount(pawns & RANK_3) + 8 * upper;
}

// Blocked squares of side s: those with an enemy pawn ahead on their file.
template <int s> inline Bitboard blockedBy(Bitboard oppPawns) {
    Bitboard fill = oppPawns;
    if (s == WHITE) {
        fill |= fill >> 8, fill |= fill >> 16, fill |= fill >> 32;
        return fill >> 8;
    }
    fill |= fill << 8, fill |= fill << 16, fill |= fill << 32;
    return fill << 8;
}

// Fills the structure terms of side s into e.
template <int s> __attribute__((always_inline)) inline void pawnStructure(PawnEntry &e) {
    const Bitboard ownPawns = e.pawns[s];
    const Bitboard blocked = blockedBy<s>(e.pawns[s ^ 1]);
    int score = pawnRankSum(s == WHITE ? ownPawns : __builtin_bswap64(ownPawns)) - 8 * bitCount(ownPawns);

    // A passed pawn has no enemy pawn ahead on its file or the files beside (spreading commutes
    // with the fill).
    const Bitboard passedBlocked = blocked | ((blocked & ~FILE_H) << 1) | ((blocked & ~FILE_A) >> 1);
    e.passed |= ownPawns & ~passedBlocked;

    // A pawn with no enemy pawn ahead on its file is penalised without a pawn beside it or one
    // rank behind on a neighbouring file.
    const Bitboard open = ownPawns & ~blocked;
    if (open) {
        Bitboard beside = ((ownPawns & ~FILE_H) << 1) | ((ownPawns & ~FILE_A) >> 1);
        beside |= s == WHITE ? beside << 8 : beside >> 8;
        score -= 33 * bitCount(open & ~beside);
    }
    e.terms[s] = score;
}

// The structure entry of the current pawns, computed when not kept.
__attribute__((always_inline)) inline const PawnEntry &pawnEntry(const Board &pos, PawnEntry *pawnCache) {
    const Bitboard white = pos.sideMask[WHITE] & pos.kindMask[PAWN], black = pos.sideMask[BLACK] & pos.kindMask[PAWN];
    const uint64_t key = (white ^ black * 0x9E3779B97F4A7C15ull) * 0xD6E8FEB86659FD93ull;
    PawnEntry &e = pawnCache[key >> (64 - PAWN_CACHE_BITS)];
    if (e.pawns[WHITE] != white || e.pawns[BLACK] != black) {
        e.pawns[WHITE] = white, e.pawns[BLACK] = black;
        e.passed = 0;
        pawnStructure<WHITE>(e);
        pawnStructure<BLACK>(e);
    }
    return e;
}

// The terms of side s; evaluate inlines both sides.
template <int s>
__attribute__((always_inline)) inline int sideTerms(const Board &pos, int &phaseWeightOut, const PawnEntry &pawnTerms) {
    const int opp = s ^ 1;
    const Bitboard own = pos.sideMask[s], oppSet = pos.sideMask[opp];
    const Bitboard ownPawns = own & pos.kindMask[PAWN];
    const Bitboard occ = own | oppSet;
    int phaseWeight = phaseWeightOut;  // a local: through the reference it was stored at every piece
    const Bitboard kingZone = kingReach[pos.kingSquare[opp]];
    const Bitboard pinned = pinnedBy(pos, pos.kingSquare[s], own, oppSet, occ);
    const Bitboard movable = own & ~pinned;
    int score = 0, zoneHitCount = 0;

    // Pawns: defence, free square ahead and king attack here, the structure terms from the pawn
    // entry. The per-pawn counts are summed over the whole set at once (each shift moves every
    // pawn to one distinct square, so a population count of the shifted set equals the sum of the
    // per-pawn counts); only passed pawns go one by one. The plain form loops over every pawn with
    // pawnProgress, pawnAttack, pawnPush, pawnFileAhead, pawnAhead and pawnBeside.
    const Bitboard freePawns = ownPawns & ~pinned;
    // A pinned pawn may push only along its king's file.
    const Bitboard pushers = freePawns | (ownPawns & pinned & (FILE_A << (pos.kingSquare[s] & 7)));
    Bitboard westHits, eastHits, freeWest, freeEast, pushes;
    if (s == WHITE) {
        westHits = (ownPawns & ~FILE_A) << 7, eastHits = (ownPawns & ~FILE_H) << 9;
        freeWest = (freePawns & ~FILE_A) << 7, freeEast = (freePawns & ~FILE_H) << 9;
        pushes = pushers << 8;
    } else {
        westHits = (ownPawns & ~FILE_A) >> 9, eastHits = (ownPawns & ~FILE_H) >> 7;
        freeWest = (freePawns & ~FILE_A) >> 9, freeEast = (freePawns & ~FILE_H) >> 7;
        pushes = pushers >> 8;
    }
    // Pawns seldom reach the squares around the enemy king: one test skips both counts.
    if ((westHits | eastHits) & occ & kingZone)
        zoneHitCount += bitCount(westHits & occ & kingZone) + bitCount(eastHits & occ & kingZone);
    score += 4 * (bitCount(freeWest & ownPawns) + bitCount(freeEast & ownPawns));
    score += 16 * bitCount(pushes & ~occ) + pawnTerms.terms[s];

    // A passed pawn scores its whole value once more.
    Bitboard passed = pawnTerms.passed & own;
    while (passed) {
        const Square p = popLowest(passed);
        int v = pawnProgress[s][p];
        const Bitboard free = pawnPush[s][p] & ~occ;
        if (!(pinned & squareBit[p])) v += 4 * bitCount(pawnAttack[s][p] & ownPawns) + (free ? 8 : -8);
        else v += (((p ^ pos.kingSquare[s]) & 7) == 0 && free) ? 8 : -8;
        score += v;
    }

    // Material weight of the attack: 1 a minor piece, 2 a rook, 4 a queen.
    phaseWeight += bitCount(own & (pos.kindMask[KNIGHT] | pos.kindMask[BISHOP])) +
                   2 * bitCount(own & pos.kindMask[ROOK]) + 4 * bitCount(own & pos.kindMask[QUEEN]);

    // Knights, unpinned ones first; only those score their placement.
    const unsigned char *knightHits = knightZoneHits.hits[pos.kingSquare[opp]];
    Bitboard knights = movable & pos.kindMask[KNIGHT];
    while (knights) {
        Square n = popLowest(knights);
        zoneHitCount += knightHits[n];
        score += knightPlaceBonus[n];
    }
    knights = pinned & pos.kindMask[KNIGHT];
    while (knights) zoneHitCount += knightHits[popLowest(knights)];

    // Sliders see through some pieces.
    const Bitboard oppKing = oppSet & pos.kindMask[KING];
    const Bitboard queenOcc = occ & ~oppKing;
    const Bitboard bishopOcc = occ & ~(oppSet & (pos.kindMask[KING] | pos.kindMask[ROOK] | pos.kindMask[QUEEN]));
    const Bitboard pinnedOcc = occ & ~(oppSet & (pos.kindMask[KING] | pos.kindMask[QUEEN]));
    const Bitboard rookOcc = pinnedOcc & ~(movable & pos.kindMask[ROOK]);

    Bitboard pieces = movable & pos.kindMask[QUEEN];
    while (pieces) {
        Square q = popLowest(pieces);
        Bitboard reach = rookReach(q, queenOcc) | bishopReach(q, queenOcc);
        zoneHitCount += zoneHits(reach, kingZone);
        score += bitCount(reach);
    }
    pieces = movable & pos.kindMask[BISHOP];
    while (pieces) {
        Square b = popLowest(pieces);
        Bitboard reach = bishopReach(b, bishopOcc);
        zoneHitCount += zoneHits(reach, kingZone);
        score += 8 * bitCount(reach);
    }
    pieces = movable & pos.kindMask[ROOK];
    while (pieces) {
        Square r = popLowest(pieces);
        Bitboard reach = rookReach(r, rookOcc);
        zoneHitCount += zoneHits(reach, kingZone);
        score += 4 * bitCount(reach);
    }

    // Pinned sliders attack as if free but move only along the pin line.
    pieces = pinned & (pos.kindMask[BISHOP] | pos.kindMask[ROOK] | pos.kindMask[QUEEN]);
    while (pieces) {
        Square x = popLowest(pieces);
        const int kind = kindOn(pos, x);
        // Bit 2 of the kind moves along ranks and files, bit 1 along diagonals.
        const Bitboard reach = (kind & 2 ? rookReach(x, pinnedOcc) : 0) |
                               (kind & 1 ? bishopReach(x, pinnedOcc) : 0);
        zoneHitCount += zoneHits(reach, kingZone);
        const Square k = pos.kingSquare[s];
        Bitboard line;
        if (sameRank(x, k)) line = rankLine(x);
        else if (sameFile(x, k)) line = fileLine(x);
        else if (onDiagonalStep(k, x)) line = diagMask[x];
        else line = antiMask[x];
        score += bitCount(reach & line);
    }

    // The king attack: 16 for each hit of a square next to the enemy king, scaled by the attacking
    // material.
    int kingAttack = 16 * zoneHitCount;
    const int w = phaseWeight;
    if (w == 1) {
        if (!ownPawns) score = -200;
        kingAttack /= 7;
        phaseWeight = 2;
    } else if (w == 0) {
        kingAttack = 0;
        phaseWeight = 2;
    } else if (w <= 6) {
        kingAttack = kingAttack * w / 7;
    }
    phaseWeightOut = phaseWeight;
    return score + kingAttack;
}

}  // namespace KESTROVA_NAMESPACE
