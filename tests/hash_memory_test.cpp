// The hash tables under a memory limit, with the real binary: a resize gives the old tables back
// before it takes the new ones, so a smaller size can always be had; a size that cannot be had
// is said, and the engine goes on with the tables it can have.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>
#include "search/hashtable.h"
#include "support/engine_driver.h"
#include "support/sanitizers.h"

namespace {

// The address space of a process, in KiB, from /proc (0 when it cannot be read).
long long addressSpaceKib(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7));
    return 0;
}

EngineProcess startUciLimited(long long limitKib) {
    EngineProcess e = startEngine(emptyWorkDir(), {"-c", "ulimit -v " + std::to_string(limitKib) + " && exec " + engineBinary()},
                                  "/bin/sh");
    sendLine(e, "uci");
    EXPECT_TRUE(waitFor(e, "uciok\n"));
    return e;
}

// The output of a command up to the readyok after it.
std::string answerOf(EngineProcess &e, const std::string &line) {
    const size_t from = e.out.size();
    sendLine(e, line);
    sendLine(e, "isready");
    EXPECT_TRUE(waitFor(e, "readyok\n"));
    return e.out.substr(from);
}

} // namespace

TEST(HashMemory, ASmallerSizeIsHadUnderALimitAndOneTooLargeIsSaid) {
    // The sanitizers map far more address space than the limit below leaves.
    if (SANITIZED || !runnerPrefix().empty()) GTEST_SKIP() << "address-space limits need a plain native build";
    // The engine's own address space with its default tables (48 MiB), and a limit 12 MiB above it:
    // room for tables of 16 MiB only once the default ones are given back.
    EngineProcess probe = startEngine(emptyWorkDir());
    sendLine(probe, "uci");
    ASSERT_TRUE(waitFor(probe, "uciok\n"));
    const long long space = addressSpaceKib(probe.pid);
    EXPECT_EQ(closeAndWait(probe), 0);
    ASSERT_GT(space, 0);

    EngineProcess e = startUciLimited(space + 12 * 1024);
    const std::string smaller = answerOf(e, "setoption name Hash value 16");
    EXPECT_EQ(smaller.find("cannot be had"), std::string::npos) << smaller;
    const std::string larger = answerOf(e, "setoption name Hash value 4096");
    EXPECT_NE(larger.find("info string Hash 4096: so much memory cannot be had, the hash tables keep their 12 MiB"),
              std::string::npos)
        << larger;
    // It plays on with the tables it has.
    sendLine(e, "position startpos moves e2e4");
    sendLine(e, "go depth 6");
    EXPECT_TRUE(waitFor(e, "bestmove ", 30000)) << e.out;
    EXPECT_EQ(closeAndWait(e), 0);
}

// Tables above the size made ready at once are emptied in the background: after waitHashTables
// every entry reads as empty, and the tables store and find as before.
TEST(HashMemory, LargeTablesAreEmptiedInTheBackground) {
    ASSERT_TRUE(resizeHashTables(256));
    waitHashTables();
    const uint64_t entries = valueIndexMask + 1;
    for (uint64_t i = 0; i < entries; i += 4093) valueTable[i] = moveTable[2 * i] = ~0ull;
    storeValue(0x9E3779B97F4A7C15ull, 123, 0);
    clearHashTables();
    waitHashTables();
    uint64_t nonzero = 0;
    for (uint64_t i = 0; i <= valueIndexMask; i++) nonzero += valueTable[i] != 0;
    for (uint64_t i = 0; i <= moveIndexMask; i++) nonzero += moveTable[i] != 0;
    EXPECT_EQ(nonzero, 0u);
    int value = 0, upper = 0;
    EXPECT_FALSE(probeValue(0x9E3779B97F4A7C15ull, value, upper));
    storeValue(0x9E3779B97F4A7C15ull, -55, 1);
    ASSERT_TRUE(probeValue(0x9E3779B97F4A7C15ull, value, upper));
    EXPECT_EQ(value, -55);
    ASSERT_TRUE(resizeHashTables(DEFAULT_HASH_MIB));
    clearHashTables();
}
