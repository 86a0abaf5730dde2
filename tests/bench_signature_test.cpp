// The bench binary's node-count signature at a small depth: it changes only when the search
// changes. When a change is meant to alter the search, update BENCH_SIGNATURE_DEPTH_5 to the new
// "signature" of `kestrova-bench 5` (see README, "Bench signature").
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include "support/engine_driver.h"

namespace {

const int BENCH_DEPTH = 5;
const unsigned long long BENCH_SIGNATURE_DEPTH_5 = 635965;

std::string runBench(int depth) {
    const std::string command = runnerPrefix() + benchBinary() + " " + std::to_string(depth) + " " KESTROVA_SOURCE_DIR
                                "/tools/bench/bench-positions.epd </dev/null 2>&1";
    FILE *p = popen(command.c_str(), "r");
    if (!p) return "";
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << out;
    return out;
}

unsigned long long signatureOf(const std::string &out) {
    const size_t at = out.find("\nsignature ");
    if (at == std::string::npos) return 0;
    return std::stoull(out.substr(at + 11));
}

} // namespace

TEST(BenchSignature, MatchesTheRecordedNodeCount) {
    const std::string out = runBench(BENCH_DEPTH);
    ASSERT_NE(out.find("\nnps "), std::string::npos) << out;
    EXPECT_EQ(signatureOf(out), BENCH_SIGNATURE_DEPTH_5) << out;
    // One line per position, each with its best move.
    EXPECT_NE(out.find("\n32  nodes "), std::string::npos) << out;
    EXPECT_EQ(out.find("\n33  nodes "), std::string::npos) << out;
}
