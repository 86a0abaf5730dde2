// The large perft counts (millions of nodes) of the move generator.
#include <gtest/gtest.h>
#include "support/perft_suite.h"

TEST(PerftSuite, LargeCountsMatch) {
    EXPECT_GT(checkPerftFile("perft-dev.epd", PERFT_QUICK_LIMIT, UINT64_MAX), 0);
    EXPECT_GT(checkPerftFile("perft-suite.epd", PERFT_QUICK_LIMIT, UINT64_MAX), 3);
}

TEST(Chess960Perft, LargeCountsMatchStockfishs) {
    chess960 = true;
    EXPECT_GE(checkPerftFile("perft-960.epd", PERFT_QUICK_LIMIT, UINT64_MAX), 4);
    chess960 = false;
}
