#include "search/hashtable.h"
#include <cstring>
#if defined(__linux__)
#include <sys/mman.h>
#endif

inline namespace KESTROVA_NAMESPACE {

// Aligned to 2 MiB, so that huge pages can back the whole of each table (the start and end of an
// unaligned table would stay in small pages).
alignas(1 << 21) uint64_t valueTable[1 << VALUE_TABLE_BITS];
alignas(1 << 21) uint64_t moveTable[1 << MOVE_TABLE_BITS];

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

void clearHashTables() {
    static bool advised = false;
    if (!advised) {
        advised = true;
        adviseHugePages(valueTable, sizeof valueTable);
        adviseHugePages(moveTable, sizeof moveTable);
    }
    memset(valueTable, 0, sizeof valueTable);
    memset(moveTable, 0, sizeof moveTable);
}

}  // namespace KESTROVA_NAMESPACE
