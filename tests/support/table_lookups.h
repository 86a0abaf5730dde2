// Lookups of the bit and slider tables that only the tests make: the 16-bit table forms of
// lowestSquare and bitCount, and the second blockers of the slider table's second half.
#pragma once
#include "board/sliders.h"
#include "board/tables.h"

inline int lowestSquareByTable(Bitboard b) {
    if (b & 0xFFFFFFFFull) {
        if (b & 0xFFFF) return lowBit16[b & 0xFFFF];
        return lowBit16[(b >> 16) & 0xFFFF] | 16;
    }
    if ((b >> 32) & 0xFFFF) return lowBit16[(b >> 32) & 0xFFFF] | 32;
    return lowBit16[b >> 48] | 48;
}

inline int bitCountByTable(Bitboard b) {
    return bitCount16[b & 0xFFFF] + bitCount16[(b >> 16) & 0xFFFF] + bitCount16[(b >> 32) & 0xFFFF] +
           bitCount16[b >> 48];
}

inline Bitboard rankSecond(Square s, Bitboard o) {
    return sliderTable[SECOND_HALF + RANK_SECTION + (s << 7) + rankIndex(o, s)];
}
inline Bitboard fileSecond(Square s, Bitboard o) {
    return sliderTable[SECOND_HALF + FILE_SECTION + (s << 7) + fileIndex(o, s)];
}
inline Bitboard diagSecond(Square s, Bitboard o) {
    return sliderTable[SECOND_HALF + DIAG_SECTION + (s << 7) + diagIndex(o, s)];
}
inline Bitboard antiSecond(Square s, Bitboard o) {
    return sliderTable[SECOND_HALF + ANTI_SECTION + (s << 7) + antiIndex(o, s)];
}
