#include "board/makemove.h"
#include "eval/eval.h"
#include "movegen/generator.h"
#include "search/search.h"
#include "search/searchmove.h"

inline namespace KESTROVA_NAMESPACE {

// captureOrder as a table: in the selection of the capture search one load is cheaper than the
// arithmetic.
static constexpr int captureOrderByKind[8] = {captureOrder(0), captureOrder(1), captureOrder(2), captureOrder(3),
                                              captureOrder(4), captureOrder(5), captureOrder(6), captureOrder(7)};

const CaptureTerms captureTerms;

// mayGiveCheck for the moves of the capture search, which holds no castling.
static inline __attribute__((always_inline)) bool captureMayCheck(Move move, const CheckSquares &c) {
    const int landing = captureTerms.landing[(move >> 12) & 1023];
    return landing == EP_CAPTURE ||
           ((squareBit[moveFrom(move)] & c.uncovering) | (squareBit[moveTo(move)] & c.landing[landing]));
}

// Captures and queen promotions of a side not in check, into row ply.
// Inlined into its one caller.
static inline __attribute__((always_inline)) void genCaptures(int side, int ply) {
    const int opp = side ^ 1;
    const Square k = kingSquare[side];
    Move *const list = moveList[ply];
    Move *out = list;
    const Bitboard pinned = pinnedToInline(k, opp);
    const Bitboard free = sideMask[side] & ~pinned;
    const Bitboard them = sideMask[opp], occ = occupancy();
    // With its from square or-ed in, a queen promotion of side.
    const Move queenPromotion = encodeMove(0, 0, PAWN, side, NO_PIECE, QUEEN);
    const Bitboard promoRank = side == WHITE ? RANK_7 : RANK_2;
    const int ep = stateFlags & EP_BITS;

    if (them & kingReach[k]) out = putKingMoves(encodeMove(k, 0, KING, side), them & kingReach[k], 0, out, side);

    // Only the pawns that take something, may take en passant or stand on the last rank but one
    // list anything.
    const Bitboard takers = pawnSetAttacks(them, opp);
    Bitboard pawns = free & kindMask[PAWN] & (takers | promoRank | (ep ? pawnAttack[opp][ep] : 0));
    while (pawns) {
        Square p = popLowest(pawns);
        if (promoRank & squareBit[p]) {
            out = putMoves(p | queenPromotion, pawnAttack[side][p] & them, pawnPush[side][p] & ~occ, out);
            continue;
        }
        Bitboard targets = pawnAttack[side][p] & them;
        if (ep && (pawnAttack[side][p] & squareBit[ep]) && !epExposesKing(p, ep, side, k)) targets |= squareBit[ep];
        out = putMoves(encodeMove(p, 0, PAWN, side), targets, 0, out);
    }

    pawns = pinned & kindMask[PAWN];
    while (pawns) {
        Square p = popLowest(pawns);
        Bitboard caps, pushes;
        pinnedPawnTargets(p, k, side, them, ~occ, ep, caps, pushes);
        if (promoRank & squareBit[p]) out = putMoves(p | queenPromotion, caps, pushes, out);
        else out = putMoves(encodeMove(p, 0, PAWN, side), caps, 0, out);
    }

    Bitboard pieces = free & kindMask[KNIGHT];
    while (pieces) {
        Square n = popLowest(pieces);
        out = putMoves(encodeMove(n, 0, KNIGHT, side), knightReach[n] & them, 0, out);
    }
    pieces = free & kindMask[BISHOP];
    while (pieces) {
        Square b = popLowest(pieces);
        out = putMoves(encodeMove(b, 0, BISHOP, side), bishopReach(b, occ) & them, 0, out);
    }
    pieces = free & kindMask[ROOK];
    while (pieces) {
        Square r = popLowest(pieces);
        out = putMoves(encodeMove(r, 0, ROOK, side), rookReach(r, occ) & them, 0, out);
    }
    pieces = free & kindMask[QUEEN];
    while (pieces) {
        Square q = popLowest(pieces);
        Bitboard reach = queenReach(q, occ);
        out = putMoves(encodeMove(q, 0, QUEEN, side), reach & them, 0, out);
    }

    pieces = pinned & (kindMask[BISHOP] | kindMask[ROOK] | kindMask[QUEEN]);
    while (pieces) {
        Square q = popLowest(pieces);
        const int kind = kindOn(q);
        int need;
        const Bitboard reach = pinLineReach(q, k, occ, need);
        if (kind & need) out = putMoves(encodeMove(q, 0, kind, side), reach & them, 0, out);
    }
    moveCount[ply] = (int)(out - list);
}

// The move loop of captureSearch, result the node's value so far (its stand pat, or -MATE_VALUE).
// Apart from the entry, so that the nodes settled by their stand pat skip this frame, and compiled
// apart for the nodes in check and the others.
static inline __attribute__((always_inline)) int moveLoop(bool inCheck, Bitboard checkers, int side, int ply, int alpha,
                                                         int beta, int result) {
    const int opp = side ^ 1;
    const int balance = side == WHITE ? material : -material;
    if (inCheck) {
        // In check: every evasion.
        moveCount[ply] = 0;
        const Square k = kingSquare[side];
        genEvasions(checkers, ~pinnedToInline(k, opp), side, k, moveList[ply], moveCount[ply]);
        if (moveCount[ply] == 0) return matedIn(ply);
    } else {
        genCaptures(side, ply);
    }

    // Their king is not in check now, so mayGiveCheck tells which moves can give check.
    CheckSquares checks;
    findCheckSquares(side, checks);
    const Square theirKing = kingSquare[opp];

    Move *list = moveList[ply];
    const int count = moveCount[ply];
    for (int j = 0; j < count; j++) {
        // Select the most valuable victim among the slots left.
        int best = j, bestScore = captureOrderByKind[moveCaptured(list[j])];
        for (int b = j + 1; b < count; b++) {
            int score = captureOrderByKind[moveCaptured(list[b])];
            if (score > bestScore) best = b, bestScore = score;
        }
        const Move move = list[best];
        list[best] = list[j];

        // Captures by a dearer piece must not lose the exchange.
        if (!inCheck && captureTerms.dearer[(move >> 12) & 1023] && exchangeLoses(move))
            continue;

        const bool mayCheck = captureMayCheck(move, checks);

        // A reply not in check that stands far below alpha even after this move settles by material
        // at once and returns -alpha: count it without making the move.
        if (!mayCheck && ply + 1 < MAX_PLY) {
            if (alpha > balance + captureTerms.gain[(move >> 12) & 1023] + LAZY_MARGIN) {
                qNodeCount++;
                if (alpha > result) result = alpha;
                continue;
            }
        }

        const uint64_t key = positionKey;
        makeSearchMove(move, side);
        prefetchEvaluation(positionKey);
        qNodeCount++;
        const Bitboard childCheckers =
            mayCheck ? (kindMask[PAWN] & sideMask[side] & pawnAttack[opp][theirKing]) | attackersOf(theirKing, opp) : 0;
        const int v = -captureSearch(childCheckers, opp, ply + 1, -beta, -alpha);
        unmakeSearchMoveToKey(move, side, key);

        if (v > result) {
            result = v;
            if (v > alpha) {
                if (v >= beta) return beta;
                alpha = v;
            }
        }
    }
    if (result > -MATE_VALUE) return result;
    return evaluate(side) + balance;
}

static __attribute__((noinline)) int captureMoves(int side, int ply, int alpha, int beta, int result) {
    return moveLoop(false, 0, side, ply, alpha, beta, result);
}

static __attribute__((noinline)) int evasionMoves(Bitboard checkers, int side, int ply, int alpha, int beta) {
    return moveLoop(true, checkers, side, ply, alpha, beta, -MATE_VALUE);
}

int captureSearch(Bitboard checkers, int side, int ply, int alpha, int beta) {
    if (ply > selDepth) selDepth = ply;
    const int balance = side == WHITE ? material : -material;
    if (ply == MAX_PLY) return evaluate(side) + balance;
    // In check: no stand pat.
    if (checkers) return evasionMoves(checkers, side, ply, alpha, beta);

    // Stand pat, settled by material alone when it is far outside the window.
    if (balance - LAZY_MARGIN > beta) return beta;
    int result = -MATE_VALUE;
    if (alpha <= balance + LAZY_MARGIN) {
        const int standPat = evaluate(side) + balance;
        result = standPat;
        if (standPat > alpha) {
            if (standPat >= beta) return beta;
            alpha = standPat;
        }
    }
    return captureMoves(side, ply, alpha, beta, result);
}

}  // namespace KESTROVA_NAMESPACE
