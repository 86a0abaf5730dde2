#include "eval/eval.h"
#include "eval/terms.h"

inline namespace KESTROVA_NAMESPACE {

int evalCount;
int evalNoise;
uint64_t evalNoiseSeed;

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

// The noise of a position: two uniform draws from its key and the seed, so that small errors are
// common and large ones rare.
static int noiseOf(uint64_t key) {
    uint64_t z = key ^ evalNoiseSeed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const int range = 2 * evalNoise + 1;
    const int a = (int)((uint32_t)z % (uint32_t)range), b = (int)((uint32_t)(z >> 32) % (uint32_t)range);
    return (a + b) / 2 - evalNoise;
}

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
    if (evalNoise) white += noiseOf(positionKey);
    return side == WHITE ? white : -white;
}

}  // namespace KESTROVA_NAMESPACE
