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
    if (straight & straightLines(s)) result |= rookReach(s, occ) & straight;
    if (diagonal & diagonalLines(s)) result |= bishopReach(s, occ) & diagonal;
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
    if ((straight & straightLines(s)) && (rookReach(s, occ) & straight)) return 1;
    const Bitboard diagonal = (kindMask[BISHOP] | kindMask[QUEEN]) & them;
    if ((diagonal & diagonalLines(s)) && (bishopReach(s, occ) & diagonal)) return 1;
    return 0;
}

// The squares that side's opponent attacks with pawns, knights and king.
inline Bitboard leaperAttacks(int side) {
    const Bitboard them = sideMask[side ^ 1];
    const Bitboard pawns = kindMask[PAWN] & them;
    const Bitboard notFileA = ~0x0101010101010101ull, notFileH = ~0x8080808080808080ull;
    Bitboard result = side == WHITE ? ((pawns & notFileA) >> 9) | ((pawns & notFileH) >> 7)
                                    : ((pawns & notFileA) << 7) | ((pawns & notFileH) << 9);
    for (Bitboard n = kindMask[KNIGHT] & them; n; n &= n - 1) result |= knightReach[lowestSquare(n)];
    return result | kingReach[kingSquare[side ^ 1]];
}

// isSquareAttacked for the rooks, bishops and queens only.
inline int isSquareSliderAttacked(Square s, int side) {
    const Bitboard them = sideMask[side ^ 1];
    const Bitboard occ = occupancy();
    const Bitboard straight = (kindMask[ROOK] | kindMask[QUEEN]) & them;
    if ((straight & straightLines(s)) && (rookReach(s, occ) & straight)) return 1;
    const Bitboard diagonal = (kindMask[BISHOP] | kindMask[QUEEN]) & them;
    if ((diagonal & diagonalLines(s)) && (bishopReach(s, occ) & diagonal)) return 1;
    return 0;
}

Bitboard pinnedTo(Square s, int pinner);

// pinnedTo itself, for the hot callers that want it inlined.
__attribute__((always_inline)) inline Bitboard pinnedToInline(Square s, int pinner) {
    const Bitboard occ = occupancy();
    const Bitboard defenders = sideMask[pinner ^ 1];
    const Bitboard straight = (kindMask[ROOK] | kindMask[QUEEN]) & sideMask[pinner];
    const Bitboard diagonal = (kindMask[BISHOP] | kindMask[QUEEN]) & sideMask[pinner];
    Bitboard result = 0;

    // Rank and file: a rook or queen second in line from s pins the one defender between them.
    // No lookup at all when no such piece stands on those lines.
    Bitboard candidates = (straight & straightLines(s)) ? (rankSecond(s, occ) | fileSecond(s, occ)) & straight : 0;
    if (candidates) {
        Bitboard between = rookReach(s, occ) & defenders;
        while (candidates) {
            Square c = popLowest(candidates);
            result |= rookReach(c, occ) & between;
        }
    }

    // Diagonals, the same with bishops and queens.
    candidates = (diagonal & diagonalLines(s)) ? (diagSecond(s, occ) | antiSecond(s, occ)) & diagonal : 0;
    if (candidates) {
        Bitboard between = bishopReach(s, occ) & defenders;
        while (candidates) {
            Square c = popLowest(candidates);
            result |= bishopReach(c, occ) & between;
        }
    }
    return result;
}

// The reach of a piece on x pinned to its king on k, along the pin line only; need receives the
// kind bit that moves along that line (2: ranks and files, 1: diagonals).
inline Bitboard pinLineReach(Square x, Square k, Bitboard occ, int &need) {
    if (((x ^ k) & 0x38) == 0) return need = 2, rankReach(x, occ);
    if (((x ^ k) & 7) == 0) return need = 2, fileReach(x, occ);
    if ((x - k) % 7 == 0) return need = 1, antiReach(x, occ);
    return need = 1, diagReach(x, occ);
}

// The kind on s; EP_CAPTURE when s is empty.
inline int kindOn(Square s) { return squareKind[s]; }
