// Perft counts of the move generator, and the kestrova-perft command-line tool.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>
#include "support/engine_driver.h"
#include "support/perft_suite.h"

// Compares the move generator's node counts with the reference positions in two files, then runs
// the command-line tool as a separate process and checks its output, exit code and error text. The
// tool tests share no state: each run gets its own process and work directory.
TEST(PerftSuite, QuickCountsMatch) {
    EXPECT_GT(checkPerftFile("perft-dev.epd", 0, PERFT_QUICK_LIMIT), 90);
    EXPECT_GT(checkPerftFile("perft-suite.epd", 0, PERFT_QUICK_LIMIT), 10);
}

TEST(PerftTool, PrintsRootMovesInGenerationOrderThenTotalAndTime) {
    static const char *const divide[] = {
        "a2a3 380", "a2a4 420", "b2b3 420", "b2b4 421", "c2c3 420", "c2c4 441", "d2d3 539",
        "d2d4 560", "e2e3 599", "e2e4 600", "f2f3 380", "f2f4 401", "g2g3 420", "g2g4 421",
        "h2h3 380", "h2h4 420", "b1a3 400", "b1c3 440", "g1f3 440", "g1h3 400"};
    EngineProcess e = startEngine(emptyWorkDir(), {"3"}, perftBinary());
    ASSERT_EQ(waitExit(e, 30000), 0);
    EXPECT_EQ(e.err, "");
    const std::vector<std::string> lines = outputLines(e);
    // 20 root moves, the total and the time line; stopping here on a mismatch keeps the indexing
    // below in bounds.
    ASSERT_EQ(lines.size(), 22u) << e.out;
    for (int i = 0; i < 20; i++) EXPECT_EQ(lines[i], divide[i]) << "line " << i;
    // The total is the sum of the 20 counts above.
    EXPECT_EQ(lines[20], "nodes 8902");
    double seconds = -1, rate = -1;
    char dot = 0;
    // A result of 3 means the text matched up to the slash and one more character was read, which
    // is checked next.
    EXPECT_EQ(sscanf(lines[21].c_str(), "time %lf s, %lf nodes/%c", &seconds, &rate, &dot), 3) << lines[21];
    EXPECT_EQ(dot, 's') << lines[21];
    EXPECT_GE(seconds, 0.0) << lines[21];
    EXPECT_GE(rate, 0.0) << lines[21];
}

TEST(PerftTool, DepthOneCountsEachRootMoveOnceForAGivenFen) {
    EngineProcess e = startEngine(emptyWorkDir(), {"1", "8/8/8/3k4/8/3K4/8/8 w - - 0 1"}, perftBinary());
    ASSERT_EQ(waitExit(e, 30000), 0);
    const std::vector<std::string> lines = outputLines(e);
    // The black king on d5 covers c4, d4 and e4, so 5 of the king's 8 squares remain; the total
    // and time lines make 7.
    ASSERT_EQ(lines.size(), 7u) << e.out;
    const std::vector<std::string> head(lines.begin(), lines.begin() + 6);
    EXPECT_EQ(head, (std::vector<std::string>{"d3c2 1", "d3d2 1", "d3e2 1", "d3c3 1", "d3e3 1", "nodes 5"}));
}

TEST(PerftTool, RefusesBadArgumentsWithOneErrorLineAndExitCodeTwo) {
    // In order: no FEN at all, an unknown side to move, no white king, black in check with White
    // to move, depth zero, no arguments.
    static const std::vector<std::vector<std::string>> cases = {
        {"3", "not a position"},
        {"3", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1"},
        {"3", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w kq - 0 1"},
        {"3", "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1"},
        {"0"},
        {},
    };
    for (const auto &args : cases) {
        std::string shown;
        for (const auto &a : args) shown += "'" + a + "' ";
        EngineProcess e = startEngine(emptyWorkDir(), args, perftBinary());
        EXPECT_EQ(waitExit(e, 30000), 2) << shown;
        EXPECT_EQ(e.out, "") << shown;
        // Must stop here: with empty text, find gives npos and size() - 1 wraps to the same value,
        // so the next check would pass.
        ASSERT_FALSE(e.err.empty()) << shown;
        EXPECT_EQ(e.err.find('\n'), e.err.size() - 1) << shown << e.err;
    }
}
