// The full legal move generator and the check-evasion generator; both fill one list of moves.
#pragma once
#include "movegen/movelist.h"

inline namespace KESTROVA_NAMESPACE {

// Every legal move of side into list, their number into count. Returns 0 when checkers is empty,
// else the result of genEvasions (nonzero: in check).
int genMoves(Board &pos, Bitboard checkers, int side, Move *list, int &count);
// The caller sets count to 0. Returns the number of checkers when two or more, else 1.
int genEvasions(Board &pos, Bitboard checkers, Bitboard movable, int side, Square k, Move *list, int &count);
// Every legal move of side into row (genMoves with side's checkers found here).
inline int genLegalMoves(Board &pos, int side, MoveRow &row) {
    return genMoves(pos, checkersOf(pos, pos.kingSquare[side], side), side, row.moves, row.count);
}

// Whether move is one of side's legal moves in pos, for a move word from elsewhere (a hash table
// entry of another position): the mover and its side on its square, the victim on its target, a
// way the mover can go, and its king safe after it. Far cheaper than the list, which it consults
// only for castling. checkers: those of side's king.
bool isLegalMove(Board &pos, Move move, int side, Bitboard checkers);

// The en-passant rank test: would taking on e with the pawn on p expose the king along the rank?
inline bool epExposesKing(Board &pos, Square p, Square e, int side, Square k) {
    const int opp = side ^ 1;
    const Bitboard taken = squareBit[e ^ 8];
    pos.sideMask[opp] ^= taken;
    const Bitboard reach = rankReach(p, occupancy(pos));
    pos.sideMask[opp] ^= taken;
    return (reach & squareBit[k]) && (reach & pos.sideMask[opp] & (pos.kindMask[ROOK] | pos.kindMask[QUEEN]));
}

// Where a pawn on p pinned to its king on k may go along the pin line: pushes when pinned on its
// file, captures (en passant included) on the diagonal of the pin, nothing when pinned on its rank.
inline void pinnedPawnTargets(Square p, Square k, int side, Bitboard them, Bitboard empty, int ep, Bitboard &captures,
                              Bitboard &pushes) {
    captures = pushes = 0;
    if (sameRank(p, k)) return;
    if (sameFile(p, k)) {
        const Bitboard startRank = side == WHITE ? RANK_2 : RANK_7;
        pushes = pawnPush[side][p] & empty;
        if (pushes && (startRank & squareBit[p])) pushes |= pawnPush[side][p + pawnStep(side)] & empty;
        return;
    }
    const Bitboard epRank = side == WHITE ? RANK_6 : RANK_3;
    Bitboard targets = them;
    if (ep && (squareBit[ep] & epRank)) targets |= squareBit[ep];
    captures = targets & (onDiagonalStep(k, p) ? pawnAttackDiag[side][p] : pawnAttackAnti[side][p]);
}

}  // namespace KESTROVA_NAMESPACE
