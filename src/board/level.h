// The instruction-set level this copy of the library is built for, from KESTROVA_LEVEL (set by the
// build, one copy per level; the program picks one at start-up, see src/dispatch.cpp):
//   0 any CPU (non-x86 builds), 1 x86-64 baseline, 2 x86-64-v2 (POPCNT), 3 x86-64-v3 (BMI2, AVX2).
// Each level's code lies in a namespace of its own (every file of src/ opens it), so that several
// levels link into one program and no inline function of one level stands in for another's.
// Below this header the code sees only the constants, never the CPU.
#pragma once

#ifndef KESTROVA_LEVEL
#define KESTROVA_LEVEL 0
#endif

#if KESTROVA_LEVEL == 3
#define KESTROVA_NAMESPACE kestrova_v3
#define KESTROVA_LEVEL_NAME "v3"
#elif KESTROVA_LEVEL == 2
#define KESTROVA_NAMESPACE kestrova_v2
#define KESTROVA_LEVEL_NAME "v2"
#elif KESTROVA_LEVEL == 1
#define KESTROVA_NAMESPACE kestrova_baseline
#define KESTROVA_LEVEL_NAME "baseline"
#else
#define KESTROVA_NAMESPACE kestrova_generic
#define KESTROVA_LEVEL_NAME "generic"
#endif

#if KESTROVA_LEVEL >= 2 && !defined(__POPCNT__)
#error "levels 2 and 3 are built with -march=x86-64-v2 and -march=x86-64-v3"
#endif
#if KESTROVA_LEVEL == 3 && !defined(__BMI2__)
#error "level 3 is built with -march=x86-64-v3"
#endif

// The slider lookups gather their blocker bits by PEXT (the tables are laid out for it).
constexpr bool HAS_PEXT = KESTROVA_LEVEL == 3;
// A population count is one instruction (x86-64-v2 and up, and the ARM builds).
constexpr bool HAS_POPCNT = KESTROVA_LEVEL != 1;

#include <cstdint>
#if KESTROVA_LEVEL == 3
#include <immintrin.h>
#endif

inline namespace KESTROVA_NAMESPACE {

// The bits of x under mask, gathered to the low end: one PEXT where HAS_PEXT, else bit by bit
// (kept for completeness; the code takes the PEXT path only where HAS_PEXT).
inline uint64_t gatherBits(uint64_t x, uint64_t mask) {
#if KESTROVA_LEVEL == 3
    return _pext_u64(x, mask);
#else
    uint64_t result = 0;
    for (uint64_t bit = 1; mask; mask &= mask - 1, bit <<= 1)
        if (x & mask & (0 - mask)) result |= bit;
    return result;
#endif
}

// The low bits of x spread to the places of the bits of mask, lowest first: one PDEP where
// HAS_PEXT, else bit by bit (the inverse of gatherBits).
inline uint64_t spreadBits(uint64_t x, uint64_t mask) {
#if KESTROVA_LEVEL == 3
    return _pdep_u64(x, mask);
#else
    uint64_t result = 0;
    for (uint64_t bit = 1; mask; mask &= mask - 1, bit <<= 1)
        if (x & bit) result |= mask & (0 - mask);
    return result;
#endif
}

}  // namespace KESTROVA_NAMESPACE
