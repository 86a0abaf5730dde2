#include "board/attacks.h"
#include "board/makemove.h"
#include "movegen/generator.h"

inline namespace KESTROVA_NAMESPACE {

// Whether the list of side's legal moves holds move.
static bool inLegalList(Board &pos, Move move, int side) {
    MoveRow legal;
    genLegalMoves(pos, side, legal);
    for (int i = 0; i < legal.count; i++)
        if (legal.moves[i] == move) return true;
    return false;
}

// Whether a pawn of side may go from from to to as the move says: a push to an empty square, two
// from its first rank over an empty one, a capture of what stands there, or en passant onto the
// passed square; promoting to a knight, bishop, rook or queen exactly when it reaches the last rank.
static bool pawnMoveFits(const Board &pos, int from, int to, int side, int captured, int promotion, Bitboard occ) {
    const Bitboard target = squareBit[to];
    const bool lastRank = (side == WHITE ? RANK_8 : RANK_1) & target;
    if (lastRank ? promotion == NO_PIECE || promotion == PAWN || promotion == KING || promotion == EP_CAPTURE
                 : promotion != NO_PIECE)
        return false;
    if (captured == EP_CAPTURE) return to == (pos.stateFlags & EP_BITS) && (pawnAttack[side][from] & target);
    if (captured) return pawnAttack[side][from] & target;
    if (pawnPush[side][from] & target) return true;
    const int over = side == WHITE ? from + 8 : from - 8;
    return ((side == WHITE ? RANK_2 : RANK_7) & squareBit[from]) && to == (side == WHITE ? from + 16 : from - 16) &&
           !(occ & squareBit[over]);
}

bool isLegalMove(Board &pos, Move move, int side, Bitboard checkers) {
    const int from = moveFrom(move), to = moveTo(move), mover = moveMover(move);
    const int captured = moveCaptured(move), promotion = movePromotion(move), opp = side ^ 1;
    const Bitboard occ = occupancy(pos), target = squareBit[to];

    // The mover and its side stand on from; the victim, or nothing, on to.
    if (moveSide(move) != side || mover == NO_PIECE || mover == EP_CAPTURE) return false;
    if (!(pos.sideMask[side] & pos.kindMask[mover] & squareBit[from])) return false;
    // Castling, with its conditions on the squares between, by the list.
    if (isCastlingMove(move)) return inLegalList(pos, move, side);
    if (captured == EP_CAPTURE ? mover != PAWN || (occ & target)
        : captured == NO_PIECE ? (occ & target) != 0
                               : captured == KING || !(pos.sideMask[opp] & pos.kindMask[captured] & target))
        return false;
    if (mover != PAWN && promotion != NO_PIECE) return false;

    // The way the mover goes.
    Bitboard reach;
    switch (mover) {
    case PAWN:
        if (!pawnMoveFits(pos, from, to, side, captured, promotion, occ)) return false;
        reach = target;
        break;
    case KNIGHT: reach = knightReach[from]; break;
    case BISHOP: reach = bishopReach(from, occ); break;
    case ROOK: reach = rookReach(from, occ); break;
    case QUEEN: reach = queenReach(from, occ); break;
    default: reach = kingReach[from]; break;
    }
    if (!(reach & target)) return false;

    // The king of side is not left attacked. Out of check, a move of another piece can only
    // uncover a slider on a line through the king and from.
    if (!checkers && mover != KING && captured != EP_CAPTURE) {
        const Square k = pos.kingSquare[side];
        if (!((straightLines(k) | diagonalLines(k)) & squareBit[from])) return true;
        const Bitboard after = (occ ^ squareBit[from]) | target, them = pos.sideMask[opp] & ~target;
        return !(rookReach(k, after) & (pos.kindMask[ROOK] | pos.kindMask[QUEEN]) & them) &&
               !(bishopReach(k, after) & (pos.kindMask[BISHOP] | pos.kindMask[QUEEN]) & them);
    }
    makeMove(pos, move, side);
    const Square k = pos.kingSquare[side];
    const bool safe = !checkersOf(pos, k, side) && !(kingReach[k] & pos.kindMask[KING] & pos.sideMask[opp]);
    unmakeMove(pos, move, side);
    return safe;
}

}  // namespace KESTROVA_NAMESPACE
