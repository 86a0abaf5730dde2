// The full legal move generator and the check-evasion generator; both fill one row of moveList.
#pragma once
#include "movegen/movelist.h"

// Returns 0 when checkers is empty, else the result of genEvasions (nonzero: in check).
int genMoves(Bitboard checkers, int side, int ply);
// The caller sets count to 0. Returns the number of checkers when two or more, else 1.
int genEvasions(Bitboard checkers, Bitboard movable, int side, Square k, Move *list, int &count);
// The number of moves genMoves(checkers, side, ply) lists, without listing them; row ply is used
// only when in check.
int countMoves(Bitboard checkers, int side, int ply);

// The en-passant rank test: would taking on e with the pawn on p expose the king along the rank?
inline bool epExposesKing(Square p, Square e, int side, Square k) {
    const int opp = side ^ 1;
    const Bitboard taken = squareBit[e ^ 8];
    sideMask[opp] ^= taken;
    const Bitboard reach = rankReach(p, occupancy());
    sideMask[opp] ^= taken;
    return (reach & squareBit[k]) && (reach & sideMask[opp] & (kindMask[ROOK] | kindMask[QUEEN]));
}
