// countMoves against the length of genMoves' list, and the forms genMoves is built in against one
// another, node by node over the perft positions' trees.
#include <gtest/gtest.h>
#include <set>
#include <vector>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/position.h"
#include "movegen/generator.h"
#include "support/perft_suite.h"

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

// Appends the list of every node down to depth plies, each closed by a 0.
static void collectLists(int side, int depth, int ply, std::vector<Move> &all) {
    genMoves(checkersOf(kingSquare[side], side), side, ply);
    const std::vector<Move> list(moveList[ply], moveList[ply] + moveCount[ply]);
    all.insert(all.end(), list.begin(), list.end());
    all.push_back(0);
    if (depth == 0) return;
    for (const Move m : list) {
        makeMove(m, side);
        collectLists(side ^ 1, depth - 1, ply + 1, all);
        unmakeMove(m, side);
    }
}

TEST(MoveGenerator, EveryFormListsTheSameMovesAtEveryNodeOfThePerftPositions) {
    std::set<std::string> fens;
    for (const char *name : {"perft-dev.epd", "perft-suite.epd"})
        for (const PerftEntry &e : readPerftFile(std::string(KESTROVA_SOURCE_DIR) + "/tests/data/" + name))
            fens.insert(e.fen);
    auto collect = [&] {
        std::vector<Move> all;
        for (const std::string &fen : fens) {
            loadFen(fen.c_str());
            collectLists(sideToMove, 2, 0, all);
        }
        return all;
    };
    // The form in use, then the plain stores, then the multiply lookups where PEXT is in use.
    const bool wide = wideMoveStores, pext = slidersUsePext;
    const std::vector<Move> inUse = collect();
    wideMoveStores = false;
    EXPECT_TRUE(collect() == inUse) << "plain stores";
    if (pext) {
        buildMagicTables(false);
        EXPECT_TRUE(collect() == inUse) << "multiply lookups";
        buildMagicTables(true);
    }
    wideMoveStores = wide;
    EXPECT_GT(inUse.size(), 1000000u);
}
