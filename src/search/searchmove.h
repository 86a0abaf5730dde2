// makeMove and unmakeMove for the search's move loops, with toggleMove inlined into them.
#pragma once
#include "board/attacks.h"
#include "board/makemove.h"

inline namespace KESTROVA_NAMESPACE {

__attribute__((always_inline)) inline void makeSearchMove(Move move, int side) {
    undoStack[plyCounter & PLY_MASK] = packUndo(move);
    toggleMoveWith<true>(move, side);
}

__attribute__((always_inline)) inline void unmakeSearchMove(Move move, int side) {
    const UndoWord u = undoStack[(plyCounter & PLY_MASK) - 1];
    toggleMoveWith<true>(move, side);
    restoreUndo(u);
}

// The material a move wins for its side: the victim, and a promotion's piece for its pawn.
inline int materialGain(Move move) {
    const int promotion = movePromotion(move);
    return pieceValue[moveCaptured(move)] + (promotion ? pieceValue[promotion] - 100 : 0);
}

// unmakeSearchMove for a caller that kept the position key from before the move: the pieces by
// toggling, the key put back, the counters from the undo word.
__attribute__((always_inline)) inline void unmakeSearchMoveToKey(Move move, int side, uint64_t key) {
    toggleMoveWith<false>(move, side);
    positionKey = key;
    restoreUndo(undoStack[(plyCounter & PLY_MASK) - 1]);
}

// The position key and state flags that makeSearchMove(move, side) would leave, without making
// the move: for loading a later child's table entries early.
__attribute__((always_inline)) inline void keysAfterMove(Move move, int side, uint64_t &key, int &flags) {
    const int from = moveFrom(move), to = moveTo(move), mover = moveMover(move);
    const int captured = moveCaptured(move), opp = side ^ 1;
    key = positionKey ^ pieceKey(from, mover, side) ^ pieceKey(to, mover, side);
    flags = stateFlags & CASTLE_BITS;
    if (captured == EP_CAPTURE) {
        key ^= pieceKey((to & 7) | (from & 0x38), PAWN, opp);
    } else if (captured) {
        if (captured == ROOK) flags &= castleMask[to];
        key ^= pieceKey(to, captured, opp);
    }
    switch (mover) {
    case PAWN:
        if (((from ^ to) & 8) == 0) {
            flags |= from ^ 0x18;
        } else if ((to >> 3) == 0 || (to >> 3) == 7) {
            key ^= pieceKey(to, PAWN, side) ^ pieceKey(to, movePromotion(move), side);
        }
        break;
    case KING:
        flags &= ~(0x140 << side);
        if (((from ^ to) & 3) == 2) {
            const int rookFrom = to == 6 ? 7 : to == 2 ? 0 : to == 62 ? 63 : 56;
            const int rookTo = (from + to) >> 1;
            key ^= pieceKey(rookFrom, ROOK, side) ^ pieceKey(rookTo, ROOK, side);
        }
        break;
    case ROOK:
        flags &= castleMask[from];
        break;
    default:
        break;
    }
}

// Where a move of side can give check: a piece landing on a square that attacks their king on an
// empty board, or a piece leaving a line from that king that holds a slider of side's. Valid while
// their king is not in check (as in every node, since the side to move never leaves its own king
// attacked).
struct CheckSquares {
    Bitboard uncovering;
    Bitboard landing[8];  // by the kind that stands on the target after the move
};

__attribute__((always_inline)) inline void findCheckSquares(int side, CheckSquares &c) {
    const Square theirKing = kingSquare[side ^ 1];
    const Bitboard straight = straightLines(theirKing), diagonal = diagonalLines(theirKing);
    const Bitboard ours = sideMask[side];
    c.uncovering = 0;
    if ((kindMask[ROOK] | kindMask[QUEEN]) & ours & straight) c.uncovering |= straight;
    if ((kindMask[BISHOP] | kindMask[QUEEN]) & ours & diagonal) c.uncovering |= diagonal;
    c.landing[NO_PIECE] = c.landing[KING] = c.landing[EP_CAPTURE] = 0;
    c.landing[PAWN] = pawnAttack[side ^ 1][theirKing];
    c.landing[KNIGHT] = knightReach[theirKing];
    c.landing[BISHOP] = diagonal;
    c.landing[ROOK] = straight;
    c.landing[QUEEN] = straight | diagonal;
}

// False only for a move that leaves their king out of check; castling and en passant, whose rook
// or taken pawn the test above does not see, count as possible checks.
__attribute__((always_inline)) inline bool mayGiveCheck(Move move, const CheckSquares &c) {
    const int landing = movePromotion(move) ? movePromotion(move) : moveMover(move);
    return (squareBit[moveFrom(move)] & c.uncovering) || (squareBit[moveTo(move)] & c.landing[landing]) ||
           moveCaptured(move) == EP_CAPTURE || (moveMover(move) == KING && ((moveFrom(move) ^ moveTo(move)) & 3) == 2);
}

}  // namespace KESTROVA_NAMESPACE
