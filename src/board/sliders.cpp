#include "board/sliders.h"

Bitboard sliderTable[65536];
Bitboard diagMask[64];
Bitboard antiMask[64];

// Walks from s by step while the next square stays on the board and off the forbidden file
// (-1: no file test). Mode 0/1: empty squares before the first blocker; 2: the first blocker;
// 3: the second blocker.
static Bitboard walkDirection(Square s, Bitboard o, int mode, int step, int forbiddenFile) {
    Bitboard result = 0;
    int blockers = 0;
    for (int t = s + step; t >= 0 && t <= 63 && (t & 7) != forbiddenFile; t += step) {
        if (o & squareBit[t]) {
            blockers++;
            if ((mode == 2 && blockers == 1) || (mode == 3 && blockers == 2)) return result | squareBit[t];
            if (mode < 2) return result;
        } else if (mode < 2) {
            result |= squareBit[t];
        }
    }
    return result;
}

Bitboard walkRank(Square s, Bitboard o, int mode) {
    return walkDirection(s, o, mode, 1, 0) | walkDirection(s, o, mode, -1, 7);
}
Bitboard walkFile(Square s, Bitboard o, int mode) {
    return walkDirection(s, o, mode, -8, -1) | walkDirection(s, o, mode, 8, -1);
}
Bitboard walkDiag(Square s, Bitboard o, int mode) {
    return walkDirection(s, o, mode, 9, 0) | walkDirection(s, o, mode, -9, 7);
}
Bitboard walkAnti(Square s, Bitboard o, int mode) {
    return walkDirection(s, o, mode, -7, 0) | walkDirection(s, o, mode, 7, 7);
}

void buildDiagMasks() {
    for (int s = 0; s < 64; s++) {
        diagMask[s] = walkDiag(s, 0, 0) | squareBit[s];
        antiMask[s] = walkAnti(s, 0, 0) | squareBit[s];
    }
}

typedef Bitboard (*Walker)(Square, Bitboard, int);
typedef int (*IndexFn)(Bitboard, Square);

static void buildSliderSection(int section, Walker walker, IndexFn index) {
    for (int s = 0; s < 64; s++) {
        Bitboard line = walker(s, 0, 0) | squareBit[s];
        int n = bitCount(line);
        Square squares[8];
        Bitboard rest = line;
        for (int k = 0; k < n; k++) squares[k] = popLowest(rest);
        for (int j = 0; j < (1 << n); j++) {
            Bitboard d = 0;
            for (int k = 0; k < n; k++)
                if (j & (1 << k)) d |= squareBit[squares[k]];
            Bitboard reach = walker(s, d, 1) | walker(s, d, 2);
            Bitboard second = walker(s, d, 3);
            int i = section + (s << 7) + index(d, s);
            sliderTable[i] = reach;
            sliderTable[i + SECOND_HALF] = second;
        }
    }
}

void buildSliderTables() {
    buildSliderSection(RANK_SECTION, walkRank, rankIndex);
    buildSliderSection(FILE_SECTION, walkFile, fileIndex);
    buildSliderSection(DIAG_SECTION, walkDiag, diagIndex);
    buildSliderSection(ANTI_SECTION, walkAnti, antiIndex);
}
