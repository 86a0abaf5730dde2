#include "board/makemove.h"
#include "eval/eval.h"
#include "movegen/generator.h"
#include "search/search.h"
#include "search/searchmove.h"
#include "search/session.h"

inline namespace KESTROVA_NAMESPACE {

// captureOrder as a table: in the selection of the capture search one load is cheaper than the
// arithmetic.
static constexpr int captureOrderByKind[8] = {captureOrder(0), captureOrder(1), captureOrder(2), captureOrder(3),
                                              captureOrder(4), captureOrder(5), captureOrder(6), captureOrder(7)};

const CaptureTerms captureTerms;

// mayGiveCheck for the moves of the capture search, which holds no castling.
static inline __attribute__((always_inline)) bool captureMayCheck(Move move, const CheckSquares &c) {
    const int landing = captureTerms.landing[moveKinds(move)];
    return landing == EP_CAPTURE ||
           ((squareBit[moveFrom(move)] & c.uncovering) | (squareBit[moveTo(move)] & c.landing[landing]));
}

// Captures and queen promotions of a side not in check, into row ply.
// Inlined into its one caller.
static inline __attribute__((always_inline)) void genCaptures(SearchThread &t, int side, int ply) {
    Board &pos = t.pos;
    const int opp = side ^ 1;
    const Square k = pos.kingSquare[side];
    Move *const list = t.moveList[ply];
    Move *out = list;
    const Bitboard pinned = pinnedToInline(pos, k, opp);
    const Bitboard free = pos.sideMask[side] & ~pinned;
    const Bitboard them = pos.sideMask[opp], occ = occupancy(pos);
    // With its from square or-ed in, a queen promotion of side.
    const Move queenPromotion = encodeMove(0, 0, PAWN, side, NO_PIECE, QUEEN);
    const Bitboard promoRank = side == WHITE ? RANK_7 : RANK_2;
    const int ep = pos.stateFlags & EP_BITS;

    if (them & kingReach[k]) out = putKingMoves(pos, encodeMove(k, 0, KING, side), them & kingReach[k], 0, out, side);

    // Only the pawns that take something, may take en passant or stand on the last rank but one
    // list anything.
    const Bitboard takers = pawnSetAttacks(them, opp);
    Bitboard pawns = free & pos.kindMask[PAWN] & (takers | promoRank | (ep ? pawnAttack[opp][ep] : 0));
    while (pawns) {
        Square p = popLowest(pawns);
        if (promoRank & squareBit[p]) {
            out = putMoves(pos, p | queenPromotion, pawnAttack[side][p] & them, pawnPush[side][p] & ~occ, out);
            continue;
        }
        Bitboard targets = pawnAttack[side][p] & them;
        if (ep && (pawnAttack[side][p] & squareBit[ep]) && !epExposesKing(pos, p, ep, side, k))
            targets |= squareBit[ep];
        out = putMoves(pos, encodeMove(p, 0, PAWN, side), targets, 0, out);
    }

    pawns = pinned & pos.kindMask[PAWN];
    while (pawns) {
        Square p = popLowest(pawns);
        Bitboard caps, pushes;
        pinnedPawnTargets(p, k, side, them, ~occ, ep, caps, pushes);
        if (promoRank & squareBit[p]) out = putMoves(pos, p | queenPromotion, caps, pushes, out);
        else out = putMoves(pos, encodeMove(p, 0, PAWN, side), caps, 0, out);
    }

    Bitboard pieces = free & pos.kindMask[KNIGHT];
    while (pieces) {
        Square n = popLowest(pieces);
        out = putMoves(pos, encodeMove(n, 0, KNIGHT, side), knightReach[n] & them, 0, out);
    }
    pieces = free & pos.kindMask[BISHOP];
    while (pieces) {
        Square b = popLowest(pieces);
        out = putMoves(pos, encodeMove(b, 0, BISHOP, side), bishopReach(b, occ) & them, 0, out);
    }
    pieces = free & pos.kindMask[ROOK];
    while (pieces) {
        Square r = popLowest(pieces);
        out = putMoves(pos, encodeMove(r, 0, ROOK, side), rookReach(r, occ) & them, 0, out);
    }
    pieces = free & pos.kindMask[QUEEN];
    while (pieces) {
        Square q = popLowest(pieces);
        Bitboard reach = queenReach(q, occ);
        out = putMoves(pos, encodeMove(q, 0, QUEEN, side), reach & them, 0, out);
    }

    pieces = pinned & (pos.kindMask[BISHOP] | pos.kindMask[ROOK] | pos.kindMask[QUEEN]);
    while (pieces) {
        Square q = popLowest(pieces);
        const int kind = kindOn(pos, q);
        int need;
        const Bitboard reach = pinLineReach(q, k, occ, need);
        if (kind & need) out = putMoves(pos, encodeMove(q, 0, kind, side), reach & them, 0, out);
    }
    t.moveCount[ply] = (int)(out - list);
}

// The move loop of captureSearch, result the node's value so far (its stand pat, or -MATE_VALUE).
// Apart from the entry, so that the nodes settled by their stand pat skip this frame, and compiled
// apart for the nodes in check and the others.
static inline __attribute__((always_inline)) int moveLoop(SearchThread &t, bool inCheck, Bitboard checkers, int side,
                                                          int ply, int alpha, int beta, int result) {
    Board &pos = t.pos;
    const int opp = side ^ 1;
    const int balance = side == WHITE ? pos.material : -pos.material;
    if (inCheck) {
        // In check: every evasion.
        t.moveCount[ply] = 0;
        const Square k = pos.kingSquare[side];
        genEvasions(pos, checkers, ~pinnedToInline(pos, k, opp), side, k, t.moveList[ply], t.moveCount[ply]);
        if (t.moveCount[ply] == 0) return matedIn(ply);
    } else {
        genCaptures(t, side, ply);
    }

    // Their king is not in check now, so mayGiveCheck tells which moves can give check.
    CheckSquares checks;
    findCheckSquares(pos, side, checks);
    const Square theirKing = pos.kingSquare[opp];

    Move *list = t.moveList[ply];
    const int count = t.moveCount[ply];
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
        if (!inCheck && captureTerms.dearer[moveKinds(move)] && exchangeLoses(pos, move)) continue;

        const bool mayCheck = captureMayCheck(move, checks);

        // A reply not in check that stands far below alpha even after this move settles by material
        // at once and returns -alpha: count it without making the move.
        if (!mayCheck && ply + 1 < MAX_PLY) {
            if (alpha > balance + captureTerms.gain[moveKinds(move)] + LAZY_MARGIN) {
                t.qNodeCount++;
                if (alpha > result) result = alpha;
                continue;
            }
        }

        const uint64_t key = pos.positionKey;
        makeSearchMove(pos, move, side);
        prefetchEvaluation(t.eval, pos.positionKey);
        t.qNodeCount++;
        const Bitboard childCheckers = mayCheck
                                           ? (pos.kindMask[PAWN] & pos.sideMask[side] & pawnAttack[opp][theirKing]) |
                                                 attackersOf(pos, theirKing, opp)
                                           : 0;
        const int v = -captureSearch(t, childCheckers, opp, ply + 1, -beta, -alpha);
        unmakeSearchMoveToKey(pos, move, side, key);

        if (v > result) {
            result = v;
            if (v > alpha) {
                if (v >= beta) return beta;
                alpha = v;
            }
        }
    }
    if (result > -MATE_VALUE) return result;
    return staticValue(t, side);
}

static __attribute__((noinline)) int captureMoves(SearchThread &t, int side, int ply, int alpha, int beta, int result) {
    return moveLoop(t, false, 0, side, ply, alpha, beta, result);
}

static __attribute__((noinline)) int evasionMoves(SearchThread &t, Bitboard checkers, int side, int ply, int alpha,
                                                  int beta) {
    return moveLoop(t, true, checkers, side, ply, alpha, beta, -MATE_VALUE);
}

int captureSearch(SearchThread &t, Bitboard checkers, int side, int ply, int alpha, int beta) {
    if (ply > t.selDepth) t.selDepth = ply;
    const int balance = side == WHITE ? t.pos.material : -t.pos.material;
    if (ply == MAX_PLY) return staticValue(t, side);
    // In check: no stand pat.
    if (checkers) return evasionMoves(t, checkers, side, ply, alpha, beta);

    // Stand pat, settled by material alone when it is far outside the window.
    if (balance - LAZY_MARGIN > beta) return beta;
    int result = -MATE_VALUE;
    if (alpha <= balance + LAZY_MARGIN) {
        const int standPat = staticValue(t, side);
        result = standPat;
        if (standPat > alpha) {
            if (standPat >= beta) return beta;
            alpha = standPat;
        }
    }
    return captureMoves(t, side, ply, alpha, beta, result);
}

}  // namespace KESTROVA_NAMESPACE
