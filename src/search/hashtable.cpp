#include "search/hashtable.h"
#include <cstdlib>
#include <cstring>
#include "system/memory.h"

inline namespace KESTROVA_NAMESPACE {

uint64_t hashMibLimit = MAX_HASH_MIB;
uint64_t *valueTable;
uint64_t *moveTable;
uint64_t valueIndexMask;
uint64_t moveIndexMask;
uint64_t valueCheckMask;
uint64_t moveCheckMask;

static int valueTableBits;

// The tables of 1 MiB; they hold the thousand entries that hashFullPermille samples.
static const int MIN_VALUE_TABLE_BITS = 15;
static const uint64_t MIB = 1 << 20;
// Tables up to this size are made ready at once (zeros written, which also puts their pages in
// place); larger ones in the background, so that a size change or a clear returns at once and
// the search that follows, which waits for them, finds every page in place.
static const uint64_t READY_AT_ONCE_BYTES = 64 * MIB;

#if defined(__EMSCRIPTEN__)
const char HASH_CEILING_NAME[] = "the most this engine takes in a browser";
#else
const char HASH_CEILING_NAME[] = "half of this machine's memory";
#endif

uint64_t hashMibCeiling() {
#if defined(__EMSCRIPTEN__)
    // Not the machine's: what a browser gives (twice the ceiling, as below).
    const uint64_t bytes = 2 * WEB_MAX_HASH_MIB * MIB;
#else
    const uint64_t bytes = physicalMemoryBytes();
#endif
    const uint64_t half = bytes / 2 / MIB;
    return half < DEFAULT_HASH_MIB ? DEFAULT_HASH_MIB : half > MAX_HASH_MIB ? MAX_HASH_MIB : half;
}

// Makes both tables ready: zeros, their pages in place (fresh is true for fresh tables, which
// are zeros already).
static void makeTablesReady(bool fresh) {
    const MemoryBlock tables[2] = {{valueTable, 8ull << valueTableBits}, {moveTable, 16ull << valueTableBits}};
    waitReady();
    if (hashTableBytes() <= READY_AT_ONCE_BYTES) {
        for (const MemoryBlock &t : tables) memset(t.start, 0, (size_t)t.bytes);
        return;
    }
    makeReadyInBackground(tables, 2, !fresh);
}

void waitHashTables() { waitReady(); }

// The tables of 2^bits value entries in place of none; false when they cannot be had.
static bool takeTables(int bits) {
    const uint64_t valueBytes = 8ull << bits, moveBytes = 16ull << bits;
    uint64_t *values = (uint64_t *)allocateLarge(valueBytes);
    uint64_t *moves = values ? (uint64_t *)allocateLarge(moveBytes) : nullptr;
    if (!moves) {
        if (values) freeLarge(values, valueBytes);
        return false;
    }
    valueTable = values;
    moveTable = moves;
    valueTableBits = bits;
    valueIndexMask = (1ull << bits) - 1;
    moveIndexMask = (2ull << bits) - 1;
    valueCheckMask = ~(valueIndexMask | VALUE_DATA_MASK);
    moveCheckMask = ~(moveIndexMask | MOVE_DATA_MASK);
    makeTablesReady(true);
    return true;
}

int valueTableBitsFor(uint64_t mib) {
    // Both tables take 3 * 8 bytes per value entry.
    int bits = MIN_VALUE_TABLE_BITS;
    while (bits < 40 && (24ull << (bits + 1)) <= mib * MIB) bits++;
    return bits;
}

uint64_t hashTableBytes() { return valueTable ? 24ull << valueTableBits : 0; }

bool resizeHashTables(uint64_t mib) {
    if (mib > hashMibLimit) return false;
    const int bits = valueTableBitsFor(mib);
    if (valueTable && bits == valueTableBits) return true;
    // The old tables go first, so that both sizes are never held at once.
    const int oldBits = valueTable ? valueTableBits : 0;
    waitReady();
    if (valueTable) {
        freeLarge(valueTable, 8ull << valueTableBits);
        freeLarge(moveTable, 16ull << valueTableBits);
        valueTable = moveTable = nullptr;
    }
    if (takeTables(bits)) return true;
    // Not to be had: the old size again (emptied), else the largest smaller one there is memory for.
    for (int b = oldBits ? oldBits : bits - 1; b >= MIN_VALUE_TABLE_BITS; b--)
        if (takeTables(b)) return false;
    return false;
}

void clearHashTables() {
    // The default tables are small enough to be had at start-up.
    if (!valueTable && !resizeHashTables(DEFAULT_HASH_MIB)) abort();
    makeTablesReady(false);
}

int hashFullPermille() {
    int used = 0;
    for (int i = 0; i < 1000; i++) used += __atomic_load_n(&valueTable[i], __ATOMIC_RELAXED) != 0;
    return used;
}

}  // namespace KESTROVA_NAMESPACE
