// countMoves against the length of genMoves' list, node by node over the perft positions' trees.
#include <gtest/gtest.h>
#include <set>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/position.h"
#include "movegen/generator.h"
#include "support/perft_suite.h"

// The tables are filled once per process; squareBit[63] is zero until then.
[[maybe_unused]] static const bool counterTablesReady = [] {
    if (!squareBit[63]) initAllTables();
    return true;
}();

// Compares the two at every node down to depth plies; returns the number of nodes compared.
static int compareTree(int side, int depth, int ply, const std::string &fen) {
    const Bitboard checkers = checkersOf(kingSquare[side], side);
    const int counted = countMoves(checkers, side, ply);
    genMoves(checkers, side, ply);
    EXPECT_EQ(counted, moveCount[ply]) << fen << " ply " << ply;
    int nodes = 1;
    if (depth == 0 || counted != moveCount[ply]) return nodes;
    for (int i = 0; i < moveCount[ply]; i++) {
        const Move m = moveList[ply][i];
        makeMove(m, side);
        nodes += compareTree(side ^ 1, depth - 1, ply + 1, fen);
        unmakeMove(m, side);
    }
    return nodes;
}

TEST(CountMoves, AgreesWithTheListAtEveryNodeOfThePerftPositions) {
    std::set<std::string> fens;
    for (const char *name : {"perft-dev.epd", "perft-suite.epd"})
        for (const PerftEntry &e : readPerftFile(std::string(KESTROVA_SOURCE_DIR) + "/tests/data/" + name))
            fens.insert(e.fen);
    int nodes = 0;
    for (const std::string &fen : fens) {
        loadFen(fen.c_str());
        nodes += compareTree(sideToMove, 3, 0, fen);
    }
    EXPECT_GT(fens.size(), 100u);
    EXPECT_GT(nodes, 1000000);
}
