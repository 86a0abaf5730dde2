#include "eval/eval.h"
#include "eval/terms.h"

inline namespace KESTROVA_NAMESPACE {

extern constexpr KnightZoneHits knightZoneHits = knightZoneHitsTable();

static inline uint64_t kingsAndValueOf(const Board &pos, int value) {
    return (uint64_t)pos.kingSquare[WHITE] | (uint64_t)pos.kingSquare[BLACK] << 8 | (uint64_t)(uint32_t)value << 32;
}

// The evaluation of the position for white, kept in e.
__attribute__((always_inline)) static inline int evaluationTerms(const Board &pos, PawnEntry *pawnCache, EvalEntry &e) {
    int cw = 0, cb = 0;
    const PawnEntry &pawnTerms = pawnEntry(pos, pawnCache);
    int w = sideTerms<WHITE>(pos, cw, pawnTerms);
    int b = sideTerms<BLACK>(pos, cb, pawnTerms);
    if (cb <= 5) w += (6 - cb) * kingCentreBonus[pos.kingSquare[WHITE]];
    if (cw <= 5) b += (6 - cw) * kingCentreBonus[pos.kingSquare[BLACK]];

    // Kept only once the evaluation tables are built (the corner knight bonus is never 0 then).
    if (knightPlaceBonus[0]) {
        e.sides[WHITE] = pos.sideMask[WHITE];
        e.sides[BLACK] = pos.sideMask[BLACK];
        e.kinds[0] = pos.kindMask[PAWN];
        e.kinds[1] = pos.kindMask[KNIGHT];
        e.kinds[2] = pos.kindMask[BISHOP];
        e.kinds[3] = pos.kindMask[ROOK];
        e.kinds[4] = pos.kindMask[QUEEN];
        e.kingsAndValue = kingsAndValueOf(pos, w - b);
    }
    return w - b;
}

// Out of line so that the probe's values do not stay live across it.
static __attribute__((noinline)) int computeEvaluation(const Board &pos, PawnEntry *pawnCache, EvalEntry &e) {
    return evaluationTerms(pos, pawnCache, e);
}

// Recent evaluations, each beside the whole board it belongs to: a position met again (a
// transposition, or the same leaf in the next iteration) is answered from here. An entry is used
// only when every piece set matches, so the answer is always the computed one.
int evaluate(const Board &pos, EvalState &state, int side) {
    state.evalCount++;
    EvalEntry &e = state.evalCache[pos.positionKey & ((1 << EVAL_CACHE_BITS) - 1)];
    int white;
    if (e.sides[WHITE] == pos.sideMask[WHITE] && e.sides[BLACK] == pos.sideMask[BLACK] &&
        e.kinds[0] == pos.kindMask[PAWN] && e.kinds[1] == pos.kindMask[KNIGHT] && e.kinds[2] == pos.kindMask[BISHOP] &&
        e.kinds[3] == pos.kindMask[ROOK] && e.kinds[4] == pos.kindMask[QUEEN] &&
        (uint32_t)e.kingsAndValue == kingsAndValueOf(pos, 0))
        white = (int)(uint32_t)(e.kingsAndValue >> 32);
    else
        white = computeEvaluation(pos, state.pawnCache, e);
    return side == WHITE ? white : -white;
}

}  // namespace KESTROVA_NAMESPACE
