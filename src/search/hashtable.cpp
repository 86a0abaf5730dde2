#include "search/hashtable.h"
#include <cstdlib>
#include <cstring>
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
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
// Tables up to this size are cleared by writing zeros, which also puts their pages in place
// before the search; larger ones by giving their pages back (zeros again when next touched), so
// that clearing even the largest takes no time.
static const uint64_t WRITTEN_CLEAR_BYTES = 64 * MIB;

#if defined(__EMSCRIPTEN__)
const char HASH_CEILING_NAME[] = "the most this engine takes in a browser";
#else
const char HASH_CEILING_NAME[] = "half of this machine's memory";
#endif

uint64_t hashMibCeiling() {
#if defined(__EMSCRIPTEN__)
    // Not the machine's: what a browser gives (twice the ceiling, as below).
    const uint64_t bytes = 2 * WEB_MAX_HASH_MIB * MIB;
#elif defined(_WIN32)
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    const uint64_t bytes = GlobalMemoryStatusEx(&status) ? (uint64_t)status.ullTotalPhys : 0;
#else
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    const uint64_t bytes = pages > 0 && pageSize > 0 ? (uint64_t)pages * (uint64_t)pageSize : 0;
#endif
    const uint64_t half = bytes / 2 / MIB;
    return half < DEFAULT_HASH_MIB ? DEFAULT_HASH_MIB : half > MAX_HASH_MIB ? MAX_HASH_MIB : half;
}

// Fresh memory from the system, aligned to TABLE_ALIGNMENT and all zeros, its pages taken only
// when first touched; bytes is a multiple of the page size.
static void *allocateTable(uint64_t bytes) {
    if (bytes > SIZE_MAX - TABLE_ALIGNMENT) return nullptr;
#if defined(__EMSCRIPTEN__)
    // WebAssembly's memory only grows, and has no pages to map: the tables come from the heap.
    void *table = nullptr;
    if (posix_memalign(&table, 64, (size_t)bytes) != 0) return nullptr;
    memset(table, 0, (size_t)bytes);
    return table;
#elif defined(_WIN32)
    // Windows has no huge pages for such tables; its allocations start on 64 KiB.
    return VirtualAlloc(nullptr, (size_t)bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    const size_t size = (size_t)bytes;
    void *mapped = mmap(nullptr, size + TABLE_ALIGNMENT, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    // Keep the aligned part only.
    const uintptr_t start = (uintptr_t)mapped, aligned = (start + TABLE_ALIGNMENT - 1) & ~(uintptr_t)(TABLE_ALIGNMENT - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    munmap((void *)(aligned + size), start + TABLE_ALIGNMENT - aligned);
    return (void *)aligned;
#endif
}

static void freeTable(void *table, uint64_t bytes) {
#if defined(__EMSCRIPTEN__)
    (void)bytes;
    free(table);
#elif defined(_WIN32)
    (void)bytes;
    VirtualFree(table, 0, MEM_RELEASE);
#else
    munmap(table, (size_t)bytes);
#endif
}

// Asks the kernel to back a table with huge pages, so that a probe rarely misses the TLB on top of
// the cache. A hint only, given before the first clear touches the pages.
static void adviseHugePages(void *table, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(table, size, MADV_HUGEPAGE);
#else
    (void)table;
    (void)size;
#endif
}

// Empties a table of the given size (see WRITTEN_CLEAR_BYTES).
static void emptyTable(uint64_t *&table, uint64_t bytes) {
    if (bytes > WRITTEN_CLEAR_BYTES) {
#if defined(__linux__)
        // Private anonymous pages given back read as zeros.
        if (madvise(table, (size_t)bytes, MADV_DONTNEED) == 0) return;
#elif !defined(__EMSCRIPTEN__)
        // A fresh table in place of the old one, when it can be had.
        if (uint64_t *fresh = (uint64_t *)allocateTable(bytes)) {
            freeTable(table, bytes);
            table = fresh;
            return;
        }
#endif
    }
    memset(table, 0, (size_t)bytes);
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
        if (values) freeTable(values, valueBytes);
        return false;
    }
    adviseHugePages(values, (size_t)valueBytes);
    adviseHugePages(moves, (size_t)moveBytes);
    if (valueTable) {
        freeTable(valueTable, 8ull << valueTableBits);
        freeTable(moveTable, 16ull << valueTableBits);
    }
    valueTable = values;
    moveTable = moves;
    valueTableBits = bits;
    valueIndexMask = (1ull << bits) - 1;
    moveIndexMask = (2ull << bits) - 1;
    valueCheckMask = ~(valueIndexMask | VALUE_DATA_MASK);
    moveCheckMask = ~(moveIndexMask | MOVE_DATA_MASK);
    // Fresh tables are zeros already; small ones are written all the same, to put their pages in
    // place before the search.
    if (valueBytes <= WRITTEN_CLEAR_BYTES) memset(values, 0, (size_t)valueBytes);
    if (moveBytes <= WRITTEN_CLEAR_BYTES) memset(moves, 0, (size_t)moveBytes);
    return true;
}

void clearHashTables() {
    // The default tables are small enough to be had at start-up.
    if (!valueTable && !resizeHashTables(DEFAULT_HASH_MIB)) abort();
    emptyTable(valueTable, 8ull << valueTableBits);
    emptyTable(moveTable, 16ull << valueTableBits);
}

int hashFullPermille() {
    int used = 0;
    for (int i = 0; i < 1000; i++) used += __atomic_load_n(&valueTable[i], __ATOMIC_RELAXED) != 0;
    return used;
}

}  // namespace KESTROVA_NAMESPACE
