// Static positional evaluation (material left out: callers add it). Counts its calls in evalCount,
// which the thinking driver clears before each search.
#pragma once
#include "board/tables.h"

inline namespace KESTROVA_NAMESPACE {

extern int evalCount;

// The squares next to a king on k that a knight on n attacks (hits[k][n]), by king square, so
// that one row of 64 bytes serves every knight of a side. Built by the compiler.
struct KnightZoneHits {
    unsigned char hits[64][64];
};
extern const KnightZoneHits knightZoneHits;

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

// A weakened level's noise: when evalNoise is set, every evaluation is off by up to evalNoise
// centipawns, the same for a position as long as evalNoiseSeed stays.
extern int evalNoise;
extern uint64_t evalNoiseSeed;

int evaluate(int side);

}  // namespace KESTROVA_NAMESPACE
