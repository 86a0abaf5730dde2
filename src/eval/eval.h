// Static positional evaluation (material left out: callers add it). What the evaluations of one
// search thread keep (their caches and the count of calls) is an EvalState of that thread.
#pragma once
#include "board/position.h"

inline namespace KESTROVA_NAMESPACE {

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

// The pawn terms that depend on the pawns alone, kept by pawn structure: each side's progress,
// count and isolation terms, and the passed pawns of both sides.
struct PawnEntry {
    Bitboard pawns[2];
    Bitboard passed;
    int terms[2];
};
const int PAWN_CACHE_BITS = 10;

struct EvalState {
    EvalEntry evalCache[1 << EVAL_CACHE_BITS];
    // The zeroed entries hold the pawnless structure, whose terms are 0.
    PawnEntry pawnCache[1 << PAWN_CACHE_BITS];
    // The calls of evaluate; the thinking driver clears it before each search.
    uint64_t evalCount;
};

// Starts loading the cache entry of a position whose evaluation may follow soon.
inline void prefetchEvaluation(const EvalState &state, uint64_t key) {
    __builtin_prefetch(&state.evalCache[key & ((1 << EVAL_CACHE_BITS) - 1)]);
}

int evaluate(const Board &pos, EvalState &state, int side);

}  // namespace KESTROVA_NAMESPACE
