// The two direct-mapped hash tables of the search: valueTable (bounds by position, depth and side)
// and moveTable (the last move that raised a node's value), twice as many entries as valueTable.
// Allocated at their default size by the first clear, resized by resizeHashTables, cleared by
// clearHashTables, both of which may leave the work to the background (waitHashTables); the
// search only reads and stores entries.
//
// Every search thread reads and stores entries at once, without a lock. That is safe because an
// entry is one 64-bit word, read and written whole (a relaxed atomic load or store, a plain move on
// x86-64 and aarch64): a reader sees either the old entry or the new one, never a mix of two. The
// word holds its key's bits above the index and the data, so an entry matches only a key of the
// index it is read from whose upper bits it holds: the index and the check cover the whole key
// (from the default size up; smaller tables leave a few bits in the middle unchecked, the same for
// one thread as for many). A value or a move is taken only from an entry that matches, as with one
// thread; another thread's store may replace it at any time, as a later store of the same thread
// would. Since a match may still be another position's entry, the search makes a table move only
// after checking it on its board. Mate values are kept by their distance from the node that
// stored them (the search converts them by ply).
#pragma once
#include <cstdint>
#include "board/tables.h"

inline namespace KESTROVA_NAMESPACE {

// The default size: both tables together in MiB (2^21 and 2^22 entries of 8 bytes).
const int DEFAULT_HASH_MIB = 48;
// The largest size the protocols accept (1 TiB).
const int MAX_HASH_MIB = 1 << 20;
// The largest size this machine can hold, in MiB: half its physical memory, at least the default
// and at most MAX_HASH_MIB. The protocols offer it as their maximum and clamp larger sizes to it.
uint64_t hashMibCeiling();
// The ceiling in WebAssembly, whose memory a browser lets grow to 1 GiB at most (less on many
// phones): a heap that grows keeps what it had, so a resize may need the room of the old tables
// and of the new ones at once (here 96 and 192 MiB).
const int WEB_MAX_HASH_MIB = 256;
// What the ceiling is, as the protocols' replies name it ("half of this machine's memory").
extern const char HASH_CEILING_NAME[];
const int VALUE_BIAS = 32768;
const uint64_t UPPER_BOUND_BIT = 0x10000;
// The bits of an entry below UPPER_BOUND_BIT: its value plus VALUE_BIAS.
const uint64_t VALUE_MASK = UPPER_BOUND_BIT - 1;
// The low bits of an entry that hold its data (value and bound, or the move); the key is kept in
// the bits above them and above the index.
const uint64_t VALUE_DATA_MASK = 0x1FFFF;
const uint64_t MOVE_DATA_MASK = (1ull << 22) - 1;

// The largest size resizeHashTables takes, in MiB; above it a size counts as one that cannot be
// allocated (MAX_HASH_MIB unless a fuzzer lowers it to keep its runs small).
extern uint64_t hashMibLimit;
extern uint64_t *valueTable;
extern uint64_t *moveTable;
extern uint64_t valueIndexMask;
extern uint64_t moveIndexMask;
// The key bits an entry keeps: those above its index and its data.
extern uint64_t valueCheckMask;
extern uint64_t moveCheckMask;

// Empties both tables (allocating them at the default size the first time): at once for small
// tables, in the background for large ones.
void clearHashTables();
// Returns once the tables are ready after a clear or a resize: emptied, their pages in place. Every
// search waits for it before its clock starts, and nothing else may touch the tables before.
void waitHashTables();
// The number of index bits of valueTable for a size in MiB: the largest power of two whose two
// tables (1 : 2) fit in it; at least one entry per bit of the data field.
int valueTableBitsFor(uint64_t mib);
// Replaces the tables with empty ones of the size that fits in mib MiB, the old ones given back
// first, so that both sizes are never held at once. Returns false when that memory cannot be had:
// the tables then have their old size again (emptied), or the largest smaller one there is memory
// for. A size that gives the tables in use keeps them as they are.
bool resizeHashTables(uint64_t mib);
// The size of both tables together in bytes.
uint64_t hashTableBytes();
// Per mille of the first thousand entries of valueTable in use.
int hashFullPermille();

inline uint64_t valueKeyOf(uint64_t positionKeyValue, int flags, int depth, int side) {
    // The state flags enter by White's row of their keys, the side by the depth's key.
    return positionKeyValue ^ zobristTable[stateKeyIndex(flags, WHITE)] ^ zobristTable[depthKeyIndex(depth, side)];
}

// Returns 1 on a hit and fills value and upper.
inline int probeValue(uint64_t key, int &value, int &upper) {
    const uint64_t entry = __atomic_load_n(&valueTable[key & valueIndexMask], __ATOMIC_RELAXED);
    if ((key ^ entry) & valueCheckMask) return 0;
    value = (int)(entry & VALUE_MASK) - VALUE_BIAS;
    upper = (entry & UPPER_BOUND_BIT) ? 1 : 0;
    return 1;
}

inline void storeValue(uint64_t key, int value, int upper) {
    const uint64_t entry = (key & valueCheckMask) | (upper ? UPPER_BOUND_BIT : 0) | (uint64_t)(value + VALUE_BIAS);
    __atomic_store_n(&valueTable[key & valueIndexMask], entry, __ATOMIC_RELAXED);
}

inline Move probeMove(uint64_t key) {
    const uint64_t entry = __atomic_load_n(&moveTable[key & moveIndexMask], __ATOMIC_RELAXED);
    if ((key ^ entry) & moveCheckMask) return 0;
    return (Move)(entry & MOVE_DATA_MASK);
}

inline void storeMove(uint64_t key, Move move) {
    __atomic_store_n(&moveTable[key & moveIndexMask], (key & moveCheckMask) | move, __ATOMIC_RELAXED);
}

}  // namespace KESTROVA_NAMESPACE
