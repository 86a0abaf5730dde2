// Sliding-piece tables: sliderTable (reach and second-blocker halves) and the diagonal masks.
// Filled once by initBoardTables; the lookups below are read by everyone.
#pragma once
#include "board/tables.h"

inline namespace KESTROVA_NAMESPACE {

const int SECOND_HALF = 0x8000;
const int RANK_SECTION = 0x0000;
const int FILE_SECTION = 0x2000;
const int DIAG_SECTION = 0x4000;
const int ANTI_SECTION = 0x6000;

extern Bitboard sliderTable[65536];
extern Bitboard diagMask[64];
extern Bitboard antiMask[64];

// Rook and bishop reach in one lookup each: the occupancy of the squares that can block gives the
// index of the reach in magicReach (see magicIndex).
struct SliderMagic {
    Bitboard mask;
    Bitboard magic;
    const Bitboard *reach;
    int shift;
};
const int MAGIC_REACH_SIZE = 102400 + 5248;
extern SliderMagic rookMagic[64];
extern SliderMagic bishopMagic[64];
extern Bitboard magicReach[MAGIC_REACH_SIZE];

void buildDiagMasks();
// Fills sliderTable, then the magic tables from it: where HAS_PEXT, each square's reach in the
// order of the blocker bits gathered by PEXT, else at the index of the multiply.
void buildSliderTables();
Bitboard walkRank(Square s, Bitboard o, int mode);
Bitboard walkFile(Square s, Bitboard o, int mode);
Bitboard walkDiag(Square s, Bitboard o, int mode);
Bitboard walkAnti(Square s, Bitboard o, int mode);

// Whole lines through s, s included; each holds every reach of its kind from s.
inline Bitboard rankLine(Square s) { return RANK_1 << (s & 0x38); }
inline Bitboard fileLine(Square s) { return FILE_A << (s & 7); }
inline Bitboard straightLines(Square s) { return rankLine(s) | fileLine(s); }
inline Bitboard diagonalLines(Square s) { return diagMask[s] | antiMask[s]; }

inline int rankIndex(Bitboard o, Square s) { return (int)((o >> (s & 0x38)) & 0x7E); }
inline int fileIndex(Bitboard o, Square s) {
    return (int)((((o >> (s & 7)) & FILE_A) * 0x0080402010080400ull) >> 57);
}
inline int diagIndex(Bitboard o, Square s) { return (int)(((o & diagMask[s]) * 0x0202020202020202ull) >> 57); }
inline int antiIndex(Bitboard o, Square s) { return (int)(((o & antiMask[s]) * 0x0202020202020202ull) >> 57); }

inline Bitboard rankReach(Square s, Bitboard o) { return sliderTable[RANK_SECTION + (s << 7) + rankIndex(o, s)]; }
inline Bitboard fileReach(Square s, Bitboard o) { return sliderTable[FILE_SECTION + (s << 7) + fileIndex(o, s)]; }
inline Bitboard diagReach(Square s, Bitboard o) { return sliderTable[DIAG_SECTION + (s << 7) + diagIndex(o, s)]; }
inline Bitboard antiReach(Square s, Bitboard o) { return sliderTable[ANTI_SECTION + (s << 7) + antiIndex(o, s)]; }
// The index of the reach for occupancy o in m.reach: the blocker bits gathered by PEXT, or the
// top bits of their product with the magic.
inline uint64_t magicIndex(const SliderMagic &m, Bitboard o) {
    return HAS_PEXT ? gatherBits(o, m.mask) : ((o & m.mask) * m.magic) >> m.shift;
}
// rankReach | fileReach and diagReach | antiReach.
inline Bitboard rookReach(Square s, Bitboard o) { return rookMagic[s].reach[magicIndex(rookMagic[s], o)]; }
inline Bitboard bishopReach(Square s, Bitboard o) { return bishopMagic[s].reach[magicIndex(bishopMagic[s], o)]; }
inline Bitboard queenReach(Square s, Bitboard o) { return rookReach(s, o) | bishopReach(s, o); }

}  // namespace KESTROVA_NAMESPACE
