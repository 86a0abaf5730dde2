// Mate distances in endings reached through games: every iteration's reported mate is at least as
// long as the true one, and the deepest finds it exactly. Stockfish, searched deep, gives the true
// distance. Each game is played in one engine process, so that the hash tables carry entries from
// one search to the next as in a game.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "support/engine_driver.h"

namespace {

struct MateCase {
    const char *name;
    const char *fen;
    const char *moves;
    // The plies of the game after which the engine searches.
    std::vector<int> plies;
};

const MateCase CASES[] = {
    {"RookEndingMetAtOtherPlies", "8/8/3k4/8/8/8/8/R3K3 w - - 0 1",
     "e1e2 d6e5 e2d3 e5d5 a1a5 d5d6 d3d4 d6e6 a5a6 e6f5 a6b6 f5f4 b6f6 f4g5 d4e5 g5g4 e5e4 g4g3 f6f7 g3g2 e4e3",
     {21}},
    {"RookEndingBothSides", "8/8/8/8/4k3/8/8/K1R5 w - - 0 1",
     "a1b2 e4d4 c1d1 d4e5 b2c3 e5f5 c3d4 f5f4 d1f1 f4g3 d4e4 g3g2 f1f3 g2h2 e4f4", {13, 14, 15}},
    {"QueenEnding", "8/3k4/8/8/8/8/8/Q3K3 w - - 0 1", "a1f6 d7c7 e1d2 c7d7", {3, 4}},
};

void PrintTo(const MateCase &c, std::ostream *os) { *os << c.name; }

const int DEPTH = 14;
const int ORACLE_DEPTH = 45;
const int TIMEOUT_MS = 120000;

// Debian's stockfish (tools/test/install-test-deps installs it), else the one on the path.
std::string stockfishBinary() {
    if (const char *env = getenv("KESTROVA_STOCKFISH")) return env;
    return access("/usr/games/stockfish", X_OK) == 0 ? "/usr/games/stockfish" : "stockfish";
}

std::string firstMoves(const char *moves, int plies) {
    std::istringstream in(moves);
    std::string out, m;
    for (int i = 0; i < plies && in >> m; i++) out += " " + m;
    return out;
}

// The "score mate N" of each finished iteration in the output from `from` on (0 for a score in
// centipawns), up to the bestmove line.
std::vector<int> matesOf(const std::string &out, size_t from) {
    std::vector<int> mates;
    std::istringstream in(out.substr(from));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("bestmove", 0) == 0) break;
        if (line.rfind("info depth", 0) != 0 || line.find(" bound") != std::string::npos ||
            line.find("lowerbound") != std::string::npos || line.find("upperbound") != std::string::npos)
            continue;
        const size_t at = line.find(" score ");
        if (at == std::string::npos) continue;
        std::istringstream words(line.substr(at + 7));
        std::string kind;
        int n = 0;
        words >> kind >> n;
        mates.push_back(kind == "mate" ? n : 0);
    }
    return mates;
}

// Searches the position with a UCI engine to depth; returns its iterations' mates.
std::vector<int> searchMates(EngineProcess &e, const std::string &position, int depth) {
    const size_t from = e.out.size();
    sendLine(e, position);
    sendLine(e, "go depth " + std::to_string(depth));
    EXPECT_TRUE(waitFor(e, "bestmove", TIMEOUT_MS)) << position << "\n" << e.out.substr(from);
    return matesOf(e.out, from);
}

EngineProcess startUciEngine(const std::string &binary) {
    EngineProcess e = startEngine(emptyWorkDir(), {}, binary);
    sendLine(e, "uci");
    EXPECT_TRUE(waitFor(e, "uciok"));
    return e;
}

class MateDistance : public ::testing::TestWithParam<MateCase> {};

TEST_P(MateDistance, NeverShorterThanTheTrueMateAndExactAtDepth) {
    const MateCase &c = GetParam();
    EngineProcess oracle = startUciEngine(stockfishBinary());
    ASSERT_TRUE(oracle.out.find("uciok") != std::string::npos) << "stockfish is needed: " << stockfishBinary();
    EngineProcess engine = startUciEngine(engineBinary());
    for (int ply : c.plies) {
        const std::string position = std::string("position fen ") + c.fen + " moves" + firstMoves(c.moves, ply);
        const std::vector<int> truth = searchMates(oracle, position, ORACLE_DEPTH);
        ASSERT_FALSE(truth.empty());
        const int trueMate = truth.back();
        ASSERT_NE(trueMate, 0) << "no mate by stockfish after ply " << ply;

        const std::vector<int> mates = searchMates(engine, position, DEPTH);
        ASSERT_FALSE(mates.empty());
        for (size_t d = 0; d < mates.size(); d++) {
            if (!mates[d]) continue;
            EXPECT_EQ(mates[d] > 0, trueMate > 0) << "ply " << ply << " depth " << d + 1;
            EXPECT_GE(abs(mates[d]), abs(trueMate)) << "ply " << ply << " depth " << d + 1 << ": mate " << mates[d]
                                                    << ", true " << trueMate;
        }
        EXPECT_EQ(mates.back(), trueMate) << "ply " << ply;
    }
    EXPECT_EQ(closeAndWait(engine), 0);
    closeAndWait(oracle);
}

INSTANTIATE_TEST_SUITE_P(Endings, MateDistance, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<MateCase> &info) { return std::string(info.param.name); });

}  // namespace
