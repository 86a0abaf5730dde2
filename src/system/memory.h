// Large blocks of memory from the operating system, for the hash tables: taken, given back, and
// made ready (emptied, or only their pages put in place) in the background. Built once for every
// program, outside the per-level copies of the engine (board/level.h): it holds the system's calls.
#pragma once
#include <cstdint>

// The machine's physical memory in bytes (0 when it cannot be told).
uint64_t physicalMemoryBytes();

// A block of bytes (a multiple of 4 KiB), aligned to 2 MiB and all zeros, backed by huge pages
// where the system gives them: on Linux transparent huge pages (asked for by madvise), on Windows
// large pages when the user holds the right to lock pages in memory (else small pages). nullptr
// when the memory cannot be had.
void *allocateLarge(uint64_t bytes);
// Gives back a block of allocateLarge, after waitReady.
void freeLarge(void *block, uint64_t bytes);

struct MemoryBlock {
    void *start;
    uint64_t bytes;
};
// Makes the blocks ready on a few threads in the background and returns at once: fills them with
// zeros, or (zero false, for fresh blocks, which are zeros already) only puts their pages in place.
// Nothing else may touch the blocks until waitReady has returned.
void makeReadyInBackground(const MemoryBlock *blocks, int count, bool zero);
// Returns once the last makeReadyInBackground is done.
void waitReady();
