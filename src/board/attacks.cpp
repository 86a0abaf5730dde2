#include "board/attacks.h"

Bitboard pinnedTo(Square s, int pinner) {
    const Bitboard occ = occupancy();
    const Bitboard defenders = sideMask[pinner ^ 1];
    Bitboard result = 0;

    // Rank and file: a rook or queen second in line from s pins the one defender between them.
    Bitboard candidates = (rankSecond(s, occ) | fileSecond(s, occ)) & (kindMask[ROOK] | kindMask[QUEEN]) &
                          sideMask[pinner];
    if (candidates) {
        Bitboard between = (rankReach(s, occ) | fileReach(s, occ)) & defenders;
        while (candidates) {
            Square c = popLowest(candidates);
            result |= (rankReach(c, occ) | fileReach(c, occ)) & between;
        }
    }

    // Diagonals, the same with bishops and queens.
    candidates = (diagSecond(s, occ) | antiSecond(s, occ)) & (kindMask[BISHOP] | kindMask[QUEEN]) & sideMask[pinner];
    if (candidates) {
        Bitboard between = (diagReach(s, occ) | antiReach(s, occ)) & defenders;
        while (candidates) {
            Square c = popLowest(candidates);
            result |= (diagReach(c, occ) | antiReach(c, occ)) & between;
        }
    }
    return result;
}
