// The one-lookup rook and bishop reach against the line lookups, for every occupancy of the
// squares that can block and for pieces elsewhere on the board.
#include <gtest/gtest.h>
#include "board/sliders.h"

// The lookups of the layout this build uses against the line lookups.
TEST(SliderMagic, ReachEqualsTheLineLookupsForEveryOccupancy) {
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
                        << (HAS_PEXT ? " (pext)" : " (multiply)");
                    checked++;
                }
                o = (o - line) & line;
            } while (o);
        }
    }
    EXPECT_GT(checked, 1000000);
    EXPECT_EQ(queenReach(27, 0), rookReach(27, 0) | bishopReach(27, 0));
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

// The PEXT layout puts the k-th blocker set of a square (in the order the tables are built) at
// index k: gatherBits of each set must give k, in every form.
TEST(SliderMagic, GatherBitsNumbersTheBlockerSetsInOrder) {
    EXPECT_EQ(gatherBits(0xF0F0, 0xFF00), 0xF0u);
    EXPECT_EQ(gatherBits(0b101101, 0b111010), 0b1010u);
    for (const SliderMagic *kind : {rookMagic, bishopMagic})
        for (Square s = 0; s < 64; s += 9) {
            Bitboard o = 0;
            uint64_t k = 0;
            do {
                ASSERT_EQ(gatherBits(o | ~kind[s].mask, kind[s].mask), k) << "square " << s;
                o = (o - kind[s].mask) & kind[s].mask;
                k++;
            } while (o);
        }
}
