// Static positional evaluation (material left out: callers add it). Counts its calls in evalCount,
// which the thinking driver clears before each search.
#pragma once
#include "board/tables.h"

inline namespace KESTROVA_NAMESPACE {

extern int evalCount;

// Recent evaluations by positionKey, each with its board (64 bytes, one cache line).
struct alignas(64) EvalEntry {
    Bitboard sides[2];
    Bitboard kinds[5];  // pawns, knights, bishops, rooks, queens; the kings are their squares
    uint64_t kingsAndValue;
};
const int EVAL_CACHE_BITS = 12;
extern EvalEntry evalCache[1 << EVAL_CACHE_BITS];

// Starts loading the cache entry of a position whose evaluation may follow soon.
inline void prefetchEvaluation(uint64_t key) { __builtin_prefetch(&evalCache[key & ((1 << EVAL_CACHE_BITS) - 1)]); }

int evalSide(int s, int &phaseWeight);
// The squares next to the king that a knight attacks.
int knightZoneHitsOf(Square knight, Square king);
int evaluate(int side);

}  // namespace KESTROVA_NAMESPACE
