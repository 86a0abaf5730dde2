// The two direct-mapped hash tables of the search: valueTable (bounds by position, depth and side)
// and moveTable (the last move that raised a node's value). Cleared once at start-up, then kept.
#pragma once
#include <cstdint>
#include "board/tables.h"

inline namespace KESTROVA_NAMESPACE {

const int VALUE_TABLE_BITS = 21;
const int MOVE_TABLE_BITS = 22;
const int VALUE_BIAS = 32768;
const uint64_t UPPER_BOUND_BIT = 0x10000;
const uint64_t VALUE_INDEX_MASK = (1ull << VALUE_TABLE_BITS) - 1;
const uint64_t MOVE_INDEX_MASK = (1ull << MOVE_TABLE_BITS) - 1;

extern uint64_t valueTable[1 << VALUE_TABLE_BITS];
extern uint64_t moveTable[1 << MOVE_TABLE_BITS];

void clearHashTables();

inline uint64_t valueKeyOf(uint64_t positionKeyValue, int flags, int depth, int side) {
    return positionKeyValue ^ zobristTable[0x400 | flags] ^ zobristTable[0x800 | depth << 1 | side];
}

// Returns 1 on a hit and fills value and upper.
inline int probeValue(uint64_t key, int &value, int &upper) {
    uint64_t entry = valueTable[key & VALUE_INDEX_MASK];
    if ((key ^ entry) & ~VALUE_INDEX_MASK) return 0;
    value = (int)(entry & 0xFFFF) - VALUE_BIAS;
    upper = (entry & UPPER_BOUND_BIT) ? 1 : 0;
    return 1;
}

inline void storeValue(uint64_t key, int value, int upper) {
    valueTable[key & VALUE_INDEX_MASK] =
        (key & ~VALUE_INDEX_MASK) | (upper ? UPPER_BOUND_BIT : 0) | (uint64_t)(value + VALUE_BIAS);
}

inline Move probeMove(uint64_t key) {
    uint64_t entry = moveTable[key & MOVE_INDEX_MASK];
    if ((key ^ entry) & ~MOVE_INDEX_MASK) return 0;
    return (Move)(entry & MOVE_INDEX_MASK);
}

inline void storeMove(uint64_t key, Move move) { moveTable[key & MOVE_INDEX_MASK] = (key & ~MOVE_INDEX_MASK) | move; }

}  // namespace KESTROVA_NAMESPACE
