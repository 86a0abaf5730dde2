#include "board/attacks.h"

Bitboard pinnedTo(Square s, int pinner) {
    const Bitboard occ = occupancy();
    const Bitboard defenders = sideMask[pinner ^ 1];
    const Bitboard straight = (kindMask[ROOK] | kindMask[QUEEN]) & sideMask[pinner];
    const Bitboard diagonal = (kindMask[BISHOP] | kindMask[QUEEN]) & sideMask[pinner];
    Bitboard result = 0;

    // Rank and file: a rook or queen second in line from s pins the one defender between them.
    // No lookup at all when no such piece stands on those lines.
    Bitboard candidates = (straight & straightLines(s)) ? (rankSecond(s, occ) | fileSecond(s, occ)) & straight : 0;
    if (candidates) {
        Bitboard between = (rankReach(s, occ) | fileReach(s, occ)) & defenders;
        while (candidates) {
            Square c = popLowest(candidates);
            result |= (rankReach(c, occ) | fileReach(c, occ)) & between;
        }
    }

    // Diagonals, the same with bishops and queens.
    candidates = (diagonal & diagonalLines(s)) ? (diagSecond(s, occ) | antiSecond(s, occ)) & diagonal : 0;
    if (candidates) {
        Bitboard between = (diagReach(s, occ) | antiReach(s, occ)) & defenders;
        while (candidates) {
            Square c = popLowest(candidates);
            result |= (diagReach(c, occ) | antiReach(c, occ)) & between;
        }
    }
    return result;
}
