// Eight 32-bit words at once: the AVX2 stores the move generator makes where the level has them
// (x86-64-v3), behind the constant HAS_WIDE_STORES like the rest of the level's instructions.
// Elsewhere each helper does the same a word at a time (kept for completeness: the generator
// takes them only where HAS_WIDE_STORES).
#pragma once
#include <cstdint>
#include "board/level.h"

inline namespace KESTROVA_NAMESPACE {

constexpr bool HAS_WIDE_STORES = KESTROVA_LEVEL == 3;

// Stores at out the eight words base | b << 6, b each byte of squares, lowest byte first (the
// moves of one piece to eight target squares).
inline void storeWidenedSquares(uint32_t *out, uint64_t squares, uint32_t base) {
#if KESTROVA_LEVEL == 3
    const __m256i targets = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128((long long)squares));
    _mm256_storeu_si256((__m256i *)out, _mm256_or_si256(_mm256_slli_epi32(targets, 6), _mm256_set1_epi32((int)base)));
#else
    for (int i = 0; i < 8; i++) out[i] = base | (uint32_t)((squares >> (8 * i)) & 0xFF) << 6;
#endif
}

// Stores at out the eight words of words (32-byte aligned) that the bytes of picks name (each 0
// to 7), lowest byte first.
inline void storePickedWords(uint32_t *out, const uint32_t *words, uint64_t picks) {
#if KESTROVA_LEVEL == 3
    const __m256i order = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128((long long)picks));
    _mm256_storeu_si256((__m256i *)out, _mm256_permutevar8x32_epi32(_mm256_load_si256((const __m256i *)words), order));
#else
    for (int i = 0; i < 8; i++) out[i] = words[(picks >> (8 * i)) & 7];
#endif
}

}  // namespace KESTROVA_NAMESPACE
