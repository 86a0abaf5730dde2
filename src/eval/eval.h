// Static positional evaluation (material left out: callers add it). Counts its calls in evalCount,
// which the thinking driver clears before each search.
#pragma once
#include "board/tables.h"

// The hot functions of the evaluation and the search carry HOT_CLONES on their definitions: g++
// compiles them for the baseline x86-64 and again for CPUs with popcnt and with the x86-64-v3 set
// (popcnt, BMI1/2, AVX2), picked at load time. Other compilers build them once: clang gives no
// callable symbol for a cloned function called from another file.
#if defined(__x86_64__) && !defined(__AVX2__) && defined(__GNUC__) && !defined(__clang__)
#define HOT_CLONES __attribute__((target_clones("arch=x86-64-v3", "popcnt", "default")))
#else
#define HOT_CLONES
#endif
#define EVAL_CLONES HOT_CLONES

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
