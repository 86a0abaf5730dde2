#include "board/makemove.h"
#include "eval/eval.h"
#include "movegen/generator.h"
#include "search/search.h"
#include "search/searchmove.h"

inline namespace KESTROVA_NAMESPACE {

const int captureOrder[8] = {0, 9900001, 9900002, 0, 9900001, 9900002, 9900003, 9900004};

int staticExchange(Move move) {
    const int f = moveFrom(move), t = moveTo(move), s0 = moveSide(move);
    int swapList[32];
    swapList[0] = pieceValue[moveCaptured(move)];
    int onSquare = pieceValue[moveMover(move)];
    int n = 1;

    // Pawns, knights and sliders of both sides that attack t (one slider lookup per direction set
    // for the two sides together: the plain form is attackersOf(t, WHITE) | attackersOf(t, BLACK)).
    const Bitboard savedWhite = sideMask[WHITE], savedBlack = sideMask[BLACK];
    const Bitboard straight = kindMask[ROOK] | kindMask[QUEEN], diagonal = kindMask[BISHOP] | kindMask[QUEEN];
    const Bitboard occ0 = savedWhite | savedBlack;
    const Bitboard pieces =
        (knightReach[t] & kindMask[KNIGHT]) | (rookReach(t, occ0) & straight) | (bishopReach(t, occ0) & diagonal);
    Bitboard attackers = (kindMask[PAWN] & savedBlack & pawnAttack[WHITE][t]) |
                         (kindMask[PAWN] & savedWhite & pawnAttack[BLACK][t]) | (pieces & occ0);

    // The mover leaves its square and may uncover a slider behind it.
    sideMask[s0] ^= squareBit[f];
    const int mover = moveMover(move);
    if (mover != KNIGHT && mover != KING) {
        Bitboard occ = occupancy();
        if (((f ^ t) & 0x38) == 0 || ((f ^ t) & 7) == 0) attackers |= straight & occ & rookReach(t, occ);
        else attackers |= diagonal & occ & bishopReach(t, occ);
    }
    attackers &= occupancy();
    int s = s0 ^ 1;

    // The sides take on t in turn, cheapest piece first.
    while (attackers) {
        Bitboard mine = attackers & sideMask[s];
        int kind = 0;
        Bitboard pick = 0;
        static const int order[5] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};
        for (int i = 0; i < 5; i++) {
            pick = mine & kindMask[order[i]];
            if (pick) {
                kind = order[i];
                break;
            }
        }
        if (!kind) break;
        Square a = lowestSquare(pick);
        sideMask[s] ^= squareBit[a];
        Bitboard occ = occupancy();
        if (kind == PAWN || kind == BISHOP || kind == QUEEN)
            attackers |= diagonal & occ & bishopReach(t, occ);
        if (kind == ROOK || kind == QUEEN) attackers |= straight & occ & rookReach(t, occ);
        swapList[n] = onSquare - swapList[n - 1];
        n++;
        onSquare = pieceValue[kind];
        attackers &= occupancy();
        s ^= 1;
    }
    sideMask[WHITE] = savedWhite;
    sideMask[BLACK] = savedBlack;

    for (int i = n - 1; i >= 1; i--)
        if (swapList[i] > -swapList[i - 1]) swapList[i - 1] = -swapList[i];
    return swapList[0];
}

// By bits 12 to 21 of a move (promotion, mover, side, victim): whether it takes with a piece dearer
// than its victim and promotes nothing, the material it wins, the mover's value less the victim's,
// the kind that stands on its target after it (EP_CAPTURE for en passant, which may check by the
// pawn it takes).
static const struct CaptureTerms {
    bool dearer[1024];
    short gain[1024], dearerBy[1024];
    unsigned char landing[1024];
    CaptureTerms() {
        for (int i = 0; i < 1024; i++) {
            const int promotion = i & 7, mover = (i >> 3) & 7, victim = (i >> 7) & 7;
            dearer[i] = !promotion && pieceValue[mover] > pieceValue[victim];
            gain[i] = materialGain((Move)i << 12);
            dearerBy[i] = pieceValue[mover] - pieceValue[victim];
            landing[i] = victim == EP_CAPTURE ? EP_CAPTURE : promotion ? promotion : mover;
        }
    }
} captureTerms;

// Whether staticExchange(move) < 0, for a capture by a dearer piece: the same exchange, given up as
// soon as its sign is settled. gain is what the side to take next would stand at if it took and the
// exchange ended there; a side whose taking cannot change the sign need not be looked at further.
static inline __attribute__((always_inline)) bool exchangeLoses(Move move) {
    const int f = moveFrom(move), t = moveTo(move), us = moveSide(move), them = us ^ 1;
    int gain = captureTerms.dearerBy[(move >> 12) & 1023];

    // Their pawn or knight that takes back for less than the gain settles it before any slider lookup.
    if (gain > pieceValue[PAWN] && (pawnAttack[us][t] & kindMask[PAWN] & sideMask[them])) return true;
    if (gain > pieceValue[KNIGHT] && (knightReach[t] & kindMask[KNIGHT] & sideMask[them])) return true;

    // Every attacker of t but the kings, the mover gone from f.
    Bitboard occ = occupancy() ^ squareBit[f];
    const Bitboard straight = kindMask[ROOK] | kindMask[QUEEN], diagonal = kindMask[BISHOP] | kindMask[QUEEN];
    Bitboard attackers = (((pawnAttack[us][t] & sideMask[them]) | (pawnAttack[them][t] & sideMask[us])) & kindMask[PAWN]) |
                         (knightReach[t] & kindMask[KNIGHT]) | (rookReach(t, occ) & straight) |
                         (bishopReach(t, occ) & diagonal);
    attackers &= occ;

    // The sides take on t in turn, cheapest piece first, uncovering sliders behind.
    for (int s = them;; s ^= 1) {
        if (s == them ? gain <= 0 : gain < 0) return s == us;
        const Bitboard mine = attackers & sideMask[s];
        if (!mine) return s == us;
        int kind = PAWN;
        if (!(mine & kindMask[PAWN])) {
            kind = mine & kindMask[KNIGHT] ? KNIGHT : mine & kindMask[BISHOP] ? BISHOP : mine & kindMask[ROOK] ? ROOK : QUEEN;
        }
        occ ^= squareBit[lowestSquare(mine & kindMask[kind])];
        if (kind == PAWN || kind == BISHOP || kind == QUEEN) attackers |= diagonal & bishopReach(t, occ);
        if (kind == ROOK || kind == QUEEN) attackers |= straight & rookReach(t, occ);
        attackers &= occ;
        gain = pieceValue[kind] - gain;
    }
}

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
    const Move sideBits = (Move)side << 18;
    const Move queenPromotion = QUEEN << 12 | PAWN << 15 | sideBits;
    const Bitboard promoRank = side == WHITE ? 0x00FF000000000000ull : 0xFF00ull;
    const int ep = stateFlags & EP_BITS;

    if (them & kingReach[k]) out = putKingMoves(k | KING << 15 | sideBits, them & kingReach[k], 0, out, side);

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
        out = putMoves(p | PAWN << 15 | sideBits, targets, 0, out);
    }

    pawns = pinned & kindMask[PAWN];
    while (pawns) {
        Square p = popLowest(pawns);
        Bitboard caps, pushes;
        pinnedPawnTargets(p, k, side, them, ~occ, ep, caps, pushes);
        if (promoRank & squareBit[p]) out = putMoves(p | queenPromotion, caps, pushes, out);
        else out = putMoves(p | PAWN << 15 | sideBits, caps, 0, out);
    }

    Bitboard pieces = free & kindMask[KNIGHT];
    while (pieces) {
        Square n = popLowest(pieces);
        out = putMoves(n | KNIGHT << 15 | sideBits, knightReach[n] & them, 0, out);
    }
    pieces = free & kindMask[BISHOP];
    while (pieces) {
        Square b = popLowest(pieces);
        out = putMoves(b | BISHOP << 15 | sideBits, bishopReach(b, occ) & them, 0, out);
    }
    pieces = free & kindMask[ROOK];
    while (pieces) {
        Square r = popLowest(pieces);
        out = putMoves(r | ROOK << 15 | sideBits, rookReach(r, occ) & them, 0, out);
    }
    pieces = free & kindMask[QUEEN];
    while (pieces) {
        Square q = popLowest(pieces);
        Bitboard reach = queenReach(q, occ);
        out = putMoves(q | QUEEN << 15 | sideBits, reach & them, 0, out);
    }

    pieces = pinned & (kindMask[BISHOP] | kindMask[ROOK] | kindMask[QUEEN]);
    while (pieces) {
        Square q = popLowest(pieces);
        const int kind = kindOn(q);
        int need;
        const Bitboard reach = pinLineReach(q, k, occ, need);
        if (kind & need) out = putMoves(q | kind << 15 | sideBits, reach & them, 0, out);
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
        if (moveCount[ply] == 0) return ply - MATE_VALUE;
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
        int best = j, bestScore = captureOrder[moveCaptured(list[j])];
        for (int b = j + 1; b < count; b++) {
            int score = captureOrder[moveCaptured(list[b])];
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
    if (result >= -31999) return result;
    return evaluate(side) + balance;
}

static __attribute__((noinline)) int captureMoves(int side, int ply, int alpha, int beta, int result) {
    return moveLoop(false, 0, side, ply, alpha, beta, result);
}

static __attribute__((noinline)) int evasionMoves(Bitboard checkers, int side, int ply, int alpha, int beta) {
    return moveLoop(true, checkers, side, ply, alpha, beta, -MATE_VALUE);
}

int captureSearch(Bitboard checkers, int side, int ply, int alpha, int beta) {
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
