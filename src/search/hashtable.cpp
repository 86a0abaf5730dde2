#include "search/hashtable.h"
#include <cstdlib>
#include <cstring>
#if defined(_WIN32)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

inline namespace KESTROVA_NAMESPACE {

uint64_t hashMibLimit = MAX_HASH_MIB;
uint64_t *valueTable;
uint64_t *moveTable;
uint64_t valueIndexMask;
uint64_t moveIndexMask;
uint64_t valueCheckMask;
uint64_t moveCheckMask;

static int valueTableBits;

// Tables start on a 2 MiB boundary, so that huge pages can back the whole of each table (the
// start and end of an unaligned table would stay in small pages).
static const size_t TABLE_ALIGNMENT = (size_t)1 << 21;
// The tables of 1 MiB; they hold the thousand entries that hashFullPermille samples.
static const int MIN_VALUE_TABLE_BITS = 15;
static const uint64_t MIB = 1 << 20;

static void *allocateTable(uint64_t bytes) {
    if (bytes > SIZE_MAX) return nullptr;
#if defined(_WIN32)
    return _aligned_malloc((size_t)bytes, TABLE_ALIGNMENT);
#else
    void *table = nullptr;
    return posix_memalign(&table, TABLE_ALIGNMENT, (size_t)bytes) == 0 ? table : nullptr;
#endif
}

static void freeTable(void *table) {
#if defined(_WIN32)
    _aligned_free(table);
#else
    free(table);
#endif
}

// Asks the kernel to back a table with huge pages, so that a probe rarely misses the TLB on top of
// the cache. A hint only, given before the first clear touches the pages; the whole 4 KiB pages
// inside the table are advised, and the kernel uses huge pages for the aligned 2 MiB runs in them.
static void adviseHugePages(void *table, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const uintptr_t page = 4096;
    const uintptr_t start = ((uintptr_t)table + page - 1) & ~(page - 1);
    const uintptr_t end = ((uintptr_t)table + size) & ~(page - 1);
    if (end > start) madvise((void *)start, end - start, MADV_HUGEPAGE);
#else
    (void)table;
    (void)size;
#endif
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
    const uint64_t valueBytes = 8ull << bits, moveBytes = 16ull << bits;
    uint64_t *values = (uint64_t *)allocateTable(valueBytes);
    uint64_t *moves = values ? (uint64_t *)allocateTable(moveBytes) : nullptr;
    if (!moves) {
        if (values) freeTable(values);
        return false;
    }
    adviseHugePages(values, (size_t)valueBytes);
    adviseHugePages(moves, (size_t)moveBytes);
    if (valueTable) {
        freeTable(valueTable);
        freeTable(moveTable);
    }
    valueTable = values;
    moveTable = moves;
    valueTableBits = bits;
    valueIndexMask = (1ull << bits) - 1;
    moveIndexMask = (2ull << bits) - 1;
    valueCheckMask = ~(valueIndexMask | VALUE_DATA_MASK);
    moveCheckMask = ~(moveIndexMask | MOVE_DATA_MASK);
    clearHashTables();
    return true;
}

void clearHashTables() {
    // The default tables are small enough to be had at start-up.
    if (!valueTable && !resizeHashTables(DEFAULT_HASH_MIB)) abort();
    memset(valueTable, 0, (size_t)(8ull << valueTableBits));
    memset(moveTable, 0, (size_t)(16ull << valueTableBits));
}

int hashFullPermille() {
    int used = 0;
    for (int i = 0; i < 1000; i++) used += __atomic_load_n(&valueTable[i], __ATOMIC_RELAXED) != 0;
    return used;
}

}  // namespace KESTROVA_NAMESPACE
