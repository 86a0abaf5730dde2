// Perft suites: data files of "FEN ;D1 20 ;D2 400 ..." lines under tests/data, checked by counting
// the legal move tree with the library's own make/unmake and generator.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/position.h"
#include "movegen/generator.h"
#include "movegen/perft.h"

// Counts at or above this many nodes belong to the slow suite.
const uint64_t PERFT_QUICK_LIMIT = 5000000;

struct PerftEntry {
    std::string fen;
    int depth;
    uint64_t nodes;
    int line;
};

inline std::string trimmed(const std::string &s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Every (FEN, depth, count) of the file; a line that does not parse fails the test.
inline std::vector<PerftEntry> readPerftFile(const std::string &path) {
    std::vector<PerftEntry> entries;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::string text;
    for (int line = 1; std::getline(in, text); line++) {
        if (trimmed(text).empty() || trimmed(text)[0] == '#') continue;
        size_t semi = text.find(';');
        EXPECT_NE(semi, std::string::npos) << path << ":" << line << " has no depth";
        if (semi == std::string::npos) continue;
        const std::string fen = trimmed(text.substr(0, semi));
        while (semi != std::string::npos) {
            size_t next = text.find(';', semi + 1);
            const std::string field = trimmed(text.substr(semi + 1, next == std::string::npos ? std::string::npos
                                                                                             : next - semi - 1));
            char *end = nullptr;
            const long depth = field.size() > 1 && field[0] == 'D' ? strtol(field.c_str() + 1, &end, 10) : 0;
            const unsigned long long nodes = end ? strtoull(end, &end, 10) : 0;
            EXPECT_TRUE(depth >= 1 && depth <= 20 && end && *end == 0 && nodes > 0)
                << path << ":" << line << " bad field '" << field << "'";
            if (depth >= 1) entries.push_back({fen, (int)depth, (uint64_t)nodes, line});
            semi = next;
        }
    }
    return entries;
}

// Checks every entry of tests/data/<name> whose count lies in [minNodes, maxNodes); returns how
// many were checked.
inline int checkPerftFile(const char *name, uint64_t minNodes, uint64_t maxNodes) {
    const std::string path = std::string(KESTROVA_SOURCE_DIR) + "/tests/data/" + name;
    int checked = 0;
    for (const PerftEntry &e : readPerftFile(path)) {
        if (e.nodes < minNodes || e.nodes >= maxNodes) continue;
        EXPECT_TRUE(fenIsWellFormed(e.fen.c_str())) << name << ":" << e.line << " " << e.fen;
        loadFen(gameBoard, e.fen.c_str());
        const uint64_t key = gameBoard.positionKey;
        const int flags = gameBoard.stateFlags;
        static MoveLists lists;
        EXPECT_EQ(perftNodes(gameBoard, lists, gameBoard.sideToMove, e.depth, 0), e.nodes)
            << name << ":" << e.line << " " << e.fen << " depth " << e.depth;
        EXPECT_EQ(gameBoard.positionKey, key) << e.fen;
        EXPECT_EQ(gameBoard.stateFlags, flags) << e.fen;
        checked++;
    }
    return checked;
}
