#include "system/memory.h"
#include <pthread.h>
#include <cstdlib>
#include <cstring>
#include <thread>
#if defined(__EMSCRIPTEN__)
#elif defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

// Blocks start on a 2 MiB boundary, so that huge pages can back the whole of each (the start and
// end of an unaligned block would stay in small pages).
static const uint64_t BLOCK_ALIGNMENT = (uint64_t)1 << 21;
static const uint64_t SMALL_PAGE = 4096;
// The threads that make blocks ready: enough to take the pages of the largest tables in well
// under a second, few enough to leave the machine to others.
static const int MAX_READY_THREADS = 4;

uint64_t physicalMemoryBytes() {
#if defined(__EMSCRIPTEN__)
    return 0;
#elif defined(_WIN32)
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? (uint64_t)status.ullTotalPhys : 0;
#else
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? (uint64_t)pages * (uint64_t)pageSize : 0;
#endif
}

#if defined(_WIN32) && !defined(__EMSCRIPTEN__)
// Large pages need the right to lock pages in memory, enabled in the process's token.
static bool largePagesAllowed() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool allowed = LookupPrivilegeValueA(nullptr, "SeLockMemoryPrivilege", &privileges.Privileges[0].Luid) &&
                   AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                   GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
    return allowed;
}
#endif

void *allocateLarge(uint64_t bytes) {
    if (bytes > SIZE_MAX - BLOCK_ALIGNMENT) return nullptr;
#if defined(__EMSCRIPTEN__)
    // WebAssembly's memory only grows, and has no pages to map: the blocks come from the heap.
    void *block = nullptr;
    if (posix_memalign(&block, 64, (size_t)bytes) != 0) return nullptr;
    memset(block, 0, (size_t)bytes);
    return block;
#elif defined(_WIN32)
    // Large pages are taken and locked at once; the block must be a whole number of them.
    static const bool large = largePagesAllowed();
    const SIZE_T largePage = GetLargePageMinimum();
    if (large && largePage && bytes % largePage == 0) {
        if (void *block = VirtualAlloc(nullptr, (size_t)bytes, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE))
            return block;
    }
    // Small pages start on 64 KiB.
    return VirtualAlloc(nullptr, (size_t)bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    const size_t size = (size_t)bytes;
    void *mapped = mmap(nullptr, size + BLOCK_ALIGNMENT, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    // Keep the aligned part only.
    const uintptr_t start = (uintptr_t)mapped, aligned = (start + BLOCK_ALIGNMENT - 1) & ~(uintptr_t)(BLOCK_ALIGNMENT - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    munmap((void *)(aligned + size), start + BLOCK_ALIGNMENT - aligned);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // A hint, given before the first touch: a probe then rarely misses the TLB on top of the cache.
    madvise((void *)aligned, size, MADV_HUGEPAGE);
#endif
    return (void *)aligned;
#endif
}

void freeLarge(void *block, uint64_t bytes) {
#if defined(__EMSCRIPTEN__)
    (void)bytes;
    free(block);
#elif defined(_WIN32)
    (void)bytes;
    VirtualFree(block, 0, MEM_RELEASE);
#else
    munmap(block, (size_t)bytes);
#endif
}

// One thread's share of the work: its slice of every block.
struct ReadyJob {
    MemoryBlock blocks[2];
    int count;
    bool zero;
    int part, parts;
};

static void *makeSliceReady(void *argument) {
    const ReadyJob &job = *(const ReadyJob *)argument;
    for (int b = 0; b < job.count; b++) {
        // Slices of whole small pages.
        const uint64_t pages = (job.blocks[b].bytes + SMALL_PAGE - 1) / SMALL_PAGE;
        const uint64_t first = pages * job.part / job.parts, end = pages * (job.part + 1) / job.parts;
        char *const start = (char *)job.blocks[b].start;
        const uint64_t from = first * SMALL_PAGE;
        uint64_t to = end * SMALL_PAGE;
        if (to > job.blocks[b].bytes) to = job.blocks[b].bytes;
        if (from >= to) continue;
        if (job.zero) {
            memset(start + from, 0, (size_t)(to - from));
        } else {
            // A write takes the page; the block is zeros, and so it stays.
            for (uint64_t at = from; at < to; at += SMALL_PAGE) *(volatile char *)(start + at) = 0;
        }
    }
    return nullptr;
}

static ReadyJob readyJobs[MAX_READY_THREADS];
static pthread_t readyThreads[MAX_READY_THREADS];
static int readyThreadCount;

void makeReadyInBackground(const MemoryBlock *blocks, int count, bool zero) {
    waitReady();
    // A program that ends while the threads work, or before they are joined, joins them first.
    static const bool joinedAtExit = atexit(waitReady) == 0;
    (void)joinedAtExit;
    if (count > 2) count = 2;
    uint64_t total = 0;
    for (int b = 0; b < count; b++) total += blocks[b].bytes;
    // A thread for every 256 MiB, up to the most and the machine's cores.
    const unsigned cores = std::thread::hardware_concurrency();
    int parts = (int)(total >> 28) + 1;
    if (parts > MAX_READY_THREADS) parts = MAX_READY_THREADS;
    if (cores && parts > (int)cores) parts = (int)cores;
    for (int p = 0; p < parts; p++) {
        ReadyJob &job = readyJobs[p];
        for (int b = 0; b < count; b++) job.blocks[b] = blocks[b];
        job.count = count;
        job.zero = zero;
        job.part = p;
        job.parts = parts;
        // In a browser, or without a thread, here and now.
#if !defined(__EMSCRIPTEN__)
        if (pthread_create(&readyThreads[readyThreadCount], nullptr, makeSliceReady, &job) == 0) {
            readyThreadCount++;
            continue;
        }
#endif
        makeSliceReady(&job);
    }
}

void waitReady() {
    for (int p = 0; p < readyThreadCount; p++) pthread_join(readyThreads[p], nullptr);
    readyThreadCount = 0;
}
