// makeMove and unmakeMove for the search's move loops, with toggleMove inlined into them.
#pragma once
#include "board/attacks.h"
#include "board/makemove.h"

inline namespace KESTROVA_NAMESPACE {

__attribute__((always_inline)) inline void makeSearchMove(Board &pos, Move move, int side) {
    pos.undoStack[plyIndex(pos)] = packUndo(pos, move);
    toggleMoveWith<true>(pos, move, side);
}

__attribute__((always_inline)) inline void unmakeSearchMove(Board &pos, Move move, int side) {
    const UndoWord u = pos.undoStack[plyIndex(pos) - 1];
    toggleMoveWith<true>(pos, move, side);
    restoreUndo(pos, u);
}

// The material a move wins for its side: the victim, and a promotion's piece for its pawn.
inline int materialGain(Move move) {
    const int promotion = movePromotion(move);
    return pieceValue[moveCaptured(move)] + (promotion ? pieceValue[promotion] - 100 : 0);
}

// By bits 12 to 21 of a move (promotion, mover, side, victim): whether it takes with a piece dearer
// than its victim and promotes nothing, the material it wins, the mover's value less the victim's,
// the kind that stands on its target after it (EP_CAPTURE for en passant, which may check by the
// pawn it takes).
struct CaptureTerms {
    bool dearer[MOVE_KINDS_COUNT];
    short gain[MOVE_KINDS_COUNT], dearerBy[MOVE_KINDS_COUNT];
    unsigned char landing[MOVE_KINDS_COUNT];
    CaptureTerms() {
        for (int i = 0; i < MOVE_KINDS_COUNT; i++) {
            const Move m = moveOfKinds(i);
            const int promotion = movePromotion(m), mover = moveMover(m), victim = moveCaptured(m);
            dearer[i] = !promotion && pieceValue[mover] > pieceValue[victim];
            gain[i] = materialGain(m);
            dearerBy[i] = pieceValue[mover] - pieceValue[victim];
            landing[i] = victim == EP_CAPTURE ? EP_CAPTURE : promotion ? promotion : mover;
        }
    }
};
extern const CaptureTerms captureTerms;

// Whether a capture by a dearer piece loses material in the exchange on its target, the sides
// taking in turn with their cheapest piece (kings take no part) and free to stop. The exchange is
// given up as soon as its sign is settled. gain is what the side to take
// next would stand at if it took and the exchange ended there; a side whose taking cannot change
// the sign need not be looked at further.
__attribute__((always_inline)) inline bool exchangeLoses(const Board &pos, Move move) {
    const int f = moveFrom(move), t = moveTo(move), us = moveSide(move), them = us ^ 1;
    int gain = captureTerms.dearerBy[moveKinds(move)];

    // Their pawn or knight that takes back for less than the gain settles it before any slider lookup.
    if (gain > pieceValue[PAWN] && (pawnAttack[us][t] & pos.kindMask[PAWN] & pos.sideMask[them])) return true;
    if (gain > pieceValue[KNIGHT] && (knightReach[t] & pos.kindMask[KNIGHT] & pos.sideMask[them])) return true;

    // Every attacker of t but the kings, the mover gone from f.
    Bitboard occ = occupancy(pos) ^ squareBit[f];
    const Bitboard straight = pos.kindMask[ROOK] | pos.kindMask[QUEEN],
                   diagonal = pos.kindMask[BISHOP] | pos.kindMask[QUEEN];
    Bitboard attackers =
        (((pawnAttack[us][t] & pos.sideMask[them]) | (pawnAttack[them][t] & pos.sideMask[us])) & pos.kindMask[PAWN]) |
        (knightReach[t] & pos.kindMask[KNIGHT]) | (rookReach(t, occ) & straight) | (bishopReach(t, occ) & diagonal);
    attackers &= occ;

    // The sides take on t in turn, cheapest piece first, uncovering sliders behind.
    for (int s = them;; s ^= 1) {
        if (s == them ? gain <= 0 : gain < 0) return s == us;
        const Bitboard mine = attackers & pos.sideMask[s];
        if (!mine) return s == us;
        int kind = PAWN;
        if (!(mine & pos.kindMask[PAWN])) {
            kind = mine & pos.kindMask[KNIGHT]   ? KNIGHT
                   : mine & pos.kindMask[BISHOP] ? BISHOP
                   : mine & pos.kindMask[ROOK]   ? ROOK
                                                 : QUEEN;
        }
        occ ^= squareBit[lowestSquare(mine & pos.kindMask[kind])];
        if (kind == PAWN || kind == BISHOP || kind == QUEEN) attackers |= diagonal & bishopReach(t, occ);
        if (kind == ROOK || kind == QUEEN) attackers |= straight & rookReach(t, occ);
        attackers &= occ;
        gain = pieceValue[kind] - gain;
    }
}

// unmakeSearchMove for a caller that kept the position key from before the move: the pieces by
// toggling, the key put back, the counters from the undo word.
__attribute__((always_inline)) inline void unmakeSearchMoveToKey(Board &pos, Move move, int side, uint64_t key) {
    toggleMoveWith<false>(pos, move, side);
    pos.positionKey = key;
    restoreUndo(pos, pos.undoStack[plyIndex(pos) - 1]);
}

// The position key and state flags that makeSearchMove(move, side) would leave, without making
// the move: for loading a later child's table entries early.
__attribute__((always_inline)) inline void keysAfterMove(const Board &pos, Move move, int side, uint64_t &key,
                                                         int &flags) {
    const int from = moveFrom(move), to = moveTo(move), mover = moveMover(move);
    const int captured = moveCaptured(move), opp = side ^ 1;
    key = pos.positionKey ^ pieceKey(from, mover, side) ^ pieceKey(to, mover, side);
    flags = pos.stateFlags & CASTLE_BITS;
    if (captured == EP_CAPTURE) {
        key ^= pieceKey(epTakenSquare(from, to), PAWN, opp);
    } else if (captured) {
        if (captured == ROOK) flags &= pos.castleMask[to];
        key ^= pieceKey(to, captured, opp);
    }
    switch (mover) {
    case PAWN:
        if (isDoubleStep(from, to)) {
            flags |= passedSquare(from);
        } else if (isPromotionSquare(to)) {
            key ^= pieceKey(to, PAWN, side) ^ pieceKey(to, movePromotion(move), side);
        }
        break;
    case KING:
        flags &= ~castleRightsOf(side);
        if (movePromotion(move)) {
            const int kingTo = freeCastlingKingTo(from, to);
            key ^= pieceKey(to, KING, side) ^ pieceKey(kingTo, KING, side) ^ pieceKey(to, ROOK, side) ^
                   pieceKey(freeCastlingRookTo(from, to), ROOK, side);
        } else if (isCastling(from, to)) {
            int rookFrom, rookTo;
            castlingRookSquares(to, rookFrom, rookTo);
            key ^= pieceKey(rookFrom, ROOK, side) ^ pieceKey(rookTo, ROOK, side);
        }
        break;
    case ROOK:
        flags &= pos.castleMask[from];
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

__attribute__((always_inline)) inline void findCheckSquares(const Board &pos, int side, CheckSquares &c) {
    const Square theirKing = pos.kingSquare[side ^ 1];
    const Bitboard straight = straightLines(theirKing), diagonal = diagonalLines(theirKing);
    const Bitboard ours = pos.sideMask[side];
    c.uncovering = 0;
    if ((pos.kindMask[ROOK] | pos.kindMask[QUEEN]) & ours & straight) c.uncovering |= straight;
    if ((pos.kindMask[BISHOP] | pos.kindMask[QUEEN]) & ours & diagonal) c.uncovering |= diagonal;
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
           moveCaptured(move) == EP_CAPTURE || isCastlingMove(move);
}

}  // namespace KESTROVA_NAMESPACE
