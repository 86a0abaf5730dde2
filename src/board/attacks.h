// Attack queries on a Board; none of them changes anything. side is the defending
// side, its opponent the attacker.
#pragma once
#include "board/sliders.h"
#include "board/position.h"

inline namespace KESTROVA_NAMESPACE {

// The slider lookups are skipped when no slider of the attacker's stands on those lines at all.
inline Bitboard attackersOf(const Board &pos, Square s, int side) {
    const Bitboard them = pos.sideMask[side ^ 1];
    const Bitboard occ = occupancy(pos);
    const Bitboard straight = (pos.kindMask[ROOK] | pos.kindMask[QUEEN]) & them;
    const Bitboard diagonal = (pos.kindMask[BISHOP] | pos.kindMask[QUEEN]) & them;
    Bitboard result = knightReach[s] & pos.kindMask[KNIGHT] & them;
    if (straight & straightLines(s)) result |= rookReach(s, occ) & straight;
    if (diagonal & diagonalLines(s)) result |= bishopReach(s, occ) & diagonal;
    return result;
}

inline Bitboard checkersOf(const Board &pos, Square s, int side) {
    return attackersOf(pos, s, side) | (pawnAttack[side][s] & pos.kindMask[PAWN] & pos.sideMask[side ^ 1]);
}

// Whether a rook, bishop or queen of side's opponent attacks s.
inline int isSquareSliderAttacked(const Board &pos, Square s, int side) {
    const Bitboard them = pos.sideMask[side ^ 1];
    const Bitboard occ = occupancy(pos);
    const Bitboard straight = (pos.kindMask[ROOK] | pos.kindMask[QUEEN]) & them;
    if ((straight & straightLines(s)) && (rookReach(s, occ) & straight)) return 1;
    const Bitboard diagonal = (pos.kindMask[BISHOP] | pos.kindMask[QUEEN]) & them;
    if ((diagonal & diagonalLines(s)) && (bishopReach(s, occ) & diagonal)) return 1;
    return 0;
}

// Whether a rook, bishop or queen of side's opponent attacks s with the squares occ occupied.
inline int isSquareSliderAttackedWith(const Board &pos, Square s, int side, Bitboard occ) {
    const Bitboard them = pos.sideMask[side ^ 1];
    const Bitboard straight = (pos.kindMask[ROOK] | pos.kindMask[QUEEN]) & them;
    const Bitboard diagonal = (pos.kindMask[BISHOP] | pos.kindMask[QUEEN]) & them;
    return (rookReach(s, occ) & straight) || (bishopReach(s, occ) & diagonal);
}

// Whether any piece of side's opponent attacks s: the leapers first, then the sliders.
inline int isSquareAttacked(const Board &pos, Square s, int side) {
    const Bitboard them = pos.sideMask[side ^ 1];
    if (pawnAttack[side][s] & pos.kindMask[PAWN] & them) return 1;
    if (knightReach[s] & pos.kindMask[KNIGHT] & them) return 1;
    if (kingReach[s] & pos.kindMask[KING] & them) return 1;
    return isSquareSliderAttacked(pos, s, side);
}

// The squares attacked by pawns of side standing on the squares of the set pawns.
inline Bitboard pawnSetAttacks(Bitboard pawns, int side) {
    return side == WHITE ? ((pawns & ~FILE_A) << 7) | ((pawns & ~FILE_H) << 9)
                         : ((pawns & ~FILE_A) >> 9) | ((pawns & ~FILE_H) >> 7);
}

// The squares that side's opponent attacks with pawns, knights and king.
inline Bitboard leaperAttacks(const Board &pos, int side) {
    const Bitboard them = pos.sideMask[side ^ 1];
    Bitboard result = pawnSetAttacks(pos.kindMask[PAWN] & them, side ^ 1);
    for (Bitboard n = pos.kindMask[KNIGHT] & them; n; n &= n - 1) result |= knightReach[lowestSquare(n)];
    return result | kingReach[pos.kingSquare[side ^ 1]];
}

Bitboard pinnedTo(const Board &pos, Square s, int pinner);

// The squares strictly between two squares on one rank, file or diagonal (none for others), and
// the squares a rook and a bishop reach from each square on the empty board, s left out (what
// straightLines and diagonalLines give, as one load each). Built by the compiler.
struct LineTables {
    Bitboard between[64][64];
    Bitboard straight[64], diagonal[64];
    constexpr LineTables() : between(), straight(), diagonal() {
        for (int a = 0; a < 64; a++)
            for (int b = 0; b < 64; b++) {
                const int df = (b & 7) - (a & 7), dr = (b >> 3) - (a >> 3);
                if (a == b || (df && dr && df != dr && df != -dr)) continue;
                (df && dr ? diagonal : straight)[a] |= 1ull << b;
                const int step = (dr > 0 ? 8 : dr < 0 ? -8 : 0) + (df > 0 ? 1 : df < 0 ? -1 : 0);
                for (int t = a + step; t != b; t += step) between[a][b] |= 1ull << t;
            }
    }
};
extern const LineTables lineTables;

// The pieces of own pinned to their king on k: the lone piece between the king and an enemy
// slider that moves along that line.
__attribute__((always_inline)) inline Bitboard pinnedBy(const Board &pos, Square k, Bitboard own, Bitboard enemy,
                                                        Bitboard occ) {
    Bitboard snipers = (enemy & (pos.kindMask[ROOK] | pos.kindMask[QUEEN]) & lineTables.straight[k]) |
                       (enemy & (pos.kindMask[BISHOP] | pos.kindMask[QUEEN]) & lineTables.diagonal[k]);
    Bitboard result = 0;
    while (snipers) {
        const Bitboard between = lineTables.between[k][popLowest(snipers)] & occ;
        if (!(between & (between - 1))) result |= between & own;
    }
    return result;
}

// pinnedTo itself, for the hot callers that want it inlined.
__attribute__((always_inline)) inline Bitboard pinnedToInline(const Board &pos, Square s, int pinner) {
    return pinnedBy(pos, s, pos.sideMask[pinner ^ 1], pos.sideMask[pinner], occupancy(pos));
}

// The reach of a piece on x pinned to its king on k, along the pin line only; need receives the
// kind bit that moves along that line (2: ranks and files, 1: diagonals).
inline Bitboard pinLineReach(Square x, Square k, Bitboard occ, int &need) {
    if (sameRank(x, k)) return need = 2, rankReach(x, occ);
    if (sameFile(x, k)) return need = 2, fileReach(x, occ);
    if (onDiagonalStep(k, x)) return need = 1, diagReach(x, occ);
    return need = 1, antiReach(x, occ);
}

// The kind on s; EMPTY_SQUARE when s is empty.
inline int kindOn(const Board &pos, Square s) { return pos.squareKind[s]; }

}  // namespace KESTROVA_NAMESPACE
