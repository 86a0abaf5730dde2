// The one-lookup rook and bishop reach against the line lookups, for every occupancy of the
// squares that can block and for pieces elsewhere on the board.
#include <gtest/gtest.h>
#include "board/sliders.h"

// Checks the lookups of the layout in use against the line lookups.
static void checkReachAgainstTheLineLookups() {
    uint64_t seed = 0x2545F4914F6CDD1Dull;
    long checked = 0;
    for (Square s = 0; s < 64; s++) {
        const Bitboard lines[2] = {rankReach(s, 0) | fileReach(s, 0), diagReach(s, 0) | antiReach(s, 0)};
        for (int bishop = 0; bishop < 2; bishop++) {
            const Bitboard line = lines[bishop];
            Bitboard o = 0;
            do {
                seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
                for (Bitboard occ : {o, o | (seed & ~line), o | squareBit[s]}) {
                    const Bitboard want = bishop ? diagReach(s, occ) | antiReach(s, occ) : rankReach(s, occ) | fileReach(s, occ);
                    ASSERT_EQ(bishop ? bishopReach(s, occ) : rookReach(s, occ), want)
                        << (bishop ? "bishop" : "rook") << " square " << s << " occ " << std::hex << occ
                        << (slidersUsePext ? " (pext)" : " (multiply)");
                    checked++;
                }
                o = (o - line) & line;
            } while (o);
        }
    }
    EXPECT_GT(checked, 1000000);
    EXPECT_EQ(queenReach(27, 0), rookReach(27, 0) | bishopReach(27, 0));
}

TEST(SliderMagic, ReachEqualsTheLineLookupsForEveryOccupancy) {
    const bool inUse = slidersUsePext;
    EXPECT_EQ(inUse, fastPextAvailable());
    checkReachAgainstTheLineLookups();
    // The other layout where this machine can run it; the one in use is put back.
    if (inUse) {
        buildMagicTables(false);
        EXPECT_FALSE(slidersUsePext);
        checkReachAgainstTheLineLookups();
        buildMagicTables(true);
    }
}

TEST(SliderMagic, TablesOfTheSquaresFollowOneAnotherAndFillMagicReach) {
    const Bitboard *next = magicReach;
    for (const SliderMagic *kind : {rookMagic, bishopMagic}) {
        for (Square s = 0; s < 64; s++) {
            EXPECT_EQ(kind[s].reach, next) << s;
            EXPECT_EQ(kind[s].shift, 64 - bitCount(kind[s].mask)) << s;
            next += 1ull << bitCount(kind[s].mask);
        }
    }
    EXPECT_EQ(next, magicReach + MAGIC_REACH_SIZE);
}
