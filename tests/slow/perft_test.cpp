// The large perft counts (millions of nodes) of the move generator.
#include <gtest/gtest.h>
#include "support/perft_suite.h"

// The tables are filled once per process; squareBit[63] is zero until then.
[[maybe_unused]] static const bool perftTablesReady = [] {
    if (!squareBit[63]) initAllTables();
    return true;
}();

TEST(PerftSuite, LargeCountsMatch) {
    EXPECT_GT(checkPerftFile("perft-dev.epd", PERFT_QUICK_LIMIT, UINT64_MAX), 0);
    EXPECT_GT(checkPerftFile("perft-suite.epd", PERFT_QUICK_LIMIT, UINT64_MAX), 3);
}
