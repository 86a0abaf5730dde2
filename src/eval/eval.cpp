#include "eval/eval.h"
#include "eval/terms.h"

inline namespace KESTROVA_NAMESPACE {

int evalCount;

extern constexpr KnightZoneHits knightZoneHits = knightZoneHitsTable();
PawnEntry pawnCache[1 << PAWN_CACHE_BITS];

// Recent evaluations, each beside the whole board it belongs to: a position met again (a
// transposition, or the same leaf in the next iteration) is answered from here. An entry is used
// only when every piece set matches, so the answer is always the computed one.
EvalEntry evalCache[1 << EVAL_CACHE_BITS];

static inline uint64_t kingsAndValueOf(int value) {
    return (uint64_t)kingSquare[WHITE] | (uint64_t)kingSquare[BLACK] << 8 | (uint64_t)(uint32_t)value << 32;
}

// The evaluation of the position for white, kept in e.
__attribute__((always_inline)) static inline int evaluationTerms(EvalEntry &e) {
    int cw = 0, cb = 0;
    const PawnEntry &pawnTerms = pawnEntry();
    int w = sideTerms<WHITE>(cw, pawnTerms);
    int b = sideTerms<BLACK>(cb, pawnTerms);
    if (cb <= 5) w += (6 - cb) * kingCentreBonus[kingSquare[WHITE]];
    if (cw <= 5) b += (6 - cw) * kingCentreBonus[kingSquare[BLACK]];

    // Kept only once the evaluation tables are built (the corner knight bonus is never 0 then).
    if (knightPlaceBonus[0]) {
        e.sides[WHITE] = sideMask[WHITE];
        e.sides[BLACK] = sideMask[BLACK];
        e.kinds[0] = kindMask[PAWN];
        e.kinds[1] = kindMask[KNIGHT];
        e.kinds[2] = kindMask[BISHOP];
        e.kinds[3] = kindMask[ROOK];
        e.kinds[4] = kindMask[QUEEN];
        e.kingsAndValue = kingsAndValueOf(w - b);
    }
    return w - b;
}

// Out of line so that the probe's values do not stay live across it.
static __attribute__((noinline)) int computeEvaluation(EvalEntry &e) { return evaluationTerms(e); }

int evaluate(int side) {
    evalCount++;
    EvalEntry &e = evalCache[positionKey & ((1 << EVAL_CACHE_BITS) - 1)];
    int white;
    if (e.sides[WHITE] == sideMask[WHITE] && e.sides[BLACK] == sideMask[BLACK] && e.kinds[0] == kindMask[PAWN] &&
        e.kinds[1] == kindMask[KNIGHT] && e.kinds[2] == kindMask[BISHOP] && e.kinds[3] == kindMask[ROOK] &&
        e.kinds[4] == kindMask[QUEEN] && (uint32_t)e.kingsAndValue == kingsAndValueOf(0))
        white = (int)(uint32_t)(e.kingsAndValue >> 32);
    else
        white = computeEvaluation(e);
    return side == WHITE ? white : -white;
}

}  // namespace KESTROVA_NAMESPACE
