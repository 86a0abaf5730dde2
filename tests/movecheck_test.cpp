// The check of a move word from the hash table: it accepts exactly the legal moves of the position,
// whatever other position or garbage the word came from, and a search whose move table answers
// every key with another position's move plays and prints only legal moves, at every table size
// and thread count.
#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include <string>
#include <vector>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/position.h"
#include "engine/clock.h"
#include "engine/think.h"
#include "game/book.h"
#include "game/gamemove.h"
#include "movegen/generator.h"
#include "search/hashtable.h"
#include "search/search.h"
#include "support/board_helpers.h"
#include "support/board_snapshot.h"
#include "support/quiet_think.h"

namespace {

// Castling both ways, en passant (one of them exposing the king along its rank), promotions with
// and without capture, pins, single and double check, a bare ending.
const char *const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "4k3/1P6/8/8/8/8/6p1/4K2R b K - 0 1",
    "4k3/8/8/8/1b6/8/3P4/4K3 w - - 0 1",
    "4k3/8/8/8/4r3/8/3N4/4K2r w - - 0 1",
    "4k3/8/5n2/8/4r3/8/8/4K3 w - - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "r3k2r/8/8/8/8/5q2/8/R3K2R w KQkq - 0 1",
    "8/8/3k4/8/8/8/8/R3K3 w - - 0 1",
};
// Chess960: castling as the king taking its own rook.
const char *const CHESS960_POSITIONS[] = {
    "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1",
    "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1",
    "r4kr1/8/8/8/8/8/8/R4KR1 b GAga - 0 1",
    "4k3/8/8/8/8/8/8/R4KR1 w GA - 0 1",
};

// Sets the rules of Chess960 for a scope.
struct Chess960Rules {
    explicit Chess960Rules(bool on) {
        chess960 = on;
        castlingText = on ? CASTLING_TAKES_ROOK : CASTLING_KING_TARGET;
    }
    ~Chess960Rules() {
        chess960 = false;
        castlingText = CASTLING_KING_TARGET;
    }
};

std::vector<Move> legalMovesOf(const char *fen) {
    Board b;
    loadFen(b, fen);
    MoveRow legal;
    genLegalMoves(b, b.sideToMove, legal);
    return std::vector<Move>(legal.moves, legal.moves + legal.count);
}

// Every legal move of every position, for either side, and words of random bits: what a table
// entry of another position, or a torn one, could hold.
std::vector<Move> candidateWords() {
    std::set<Move> words;
    for (int rules = 0; rules < 2; rules++) {
        Chess960Rules chess960Rules(rules == 1);
        for (const char *fen : rules ? std::vector<const char *>(std::begin(CHESS960_POSITIONS), std::end(CHESS960_POSITIONS))
                                     : std::vector<const char *>(std::begin(POSITIONS), std::end(POSITIONS))) {
            for (Move m : legalMovesOf(fen)) {
                words.insert(m);
                words.insert(m ^ (1u << 18));  // the same move of the other side
            }
        }
    }
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; i++) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        words.insert((Move)(x >> 40) & MOVE_DATA_MASK);
    }
    words.erase(0);
    return std::vector<Move>(words.begin(), words.end());
}

// A table size in MiB and a thread count to search with.
struct ThinkAtForgedTable {
    int mib, threads;
};

} // namespace

// Whether every word is accepted exactly when it is a legal move of fen, the board left as it was.
void expectExactlyTheLegalMoves(const char *fen, const std::vector<Move> &words) {
    Board b;
    loadFen(b, fen);
    const int side = b.sideToMove;
    const Bitboard checkers = checkersOf(b, b.kingSquare[side], side);
    const std::vector<Move> legalList = legalMovesOf(fen);
    const std::set<Move> legal(legalList.begin(), legalList.end());
    const BoardSnapshot before = takeSnapshot(b);
    int accepted = 0;
    for (Move m : words) {
        const bool isLegal = legal.count(m) > 0;
        ASSERT_EQ(isLegalMove(b, m, side, checkers), isLegal) << fen << " " << moveName(m) << " word " << std::hex << m;
        accepted += isLegal;
    }
    EXPECT_EQ(accepted, (int)legal.size()) << fen;
    EXPECT_TRUE(sameBoard(before, takeSnapshot(b))) << fen;
}

TEST(MoveCheck, AcceptsExactlyTheLegalMovesOfThePosition) {
    const std::vector<Move> words = candidateWords();
    for (const char *fen : POSITIONS) expectExactlyTheLegalMoves(fen, words);
    Chess960Rules rules(true);
    int freeCastlings = 0;
    for (const char *fen : CHESS960_POSITIONS) {
        expectExactlyTheLegalMoves(fen, words);
        for (Move m : legalMovesOf(fen)) freeCastlings += isFreeCastling(m);
    }
    EXPECT_GE(freeCastlings, 4) << "the positions castle as the king taking its rook";
}

// Every entry of the move table made to match every key (no key bits checked) and filled with
// moves of other positions: each node's table move is then another position's, as collisions give.
// The search must play a legal move, print a legal line and leave the board as it was.
TEST(MoveCheck, SearchWithEveryTableMoveForgedPlaysAndPrintsOnlyLegalMoves) {
    const char *const fens[] = {POSITIONS[1], POSITIONS[4], POSITIONS[6], POSITIONS[13]};
    const std::vector<Move> words = candidateWords();
    setUpQuietThink();
    const ThinkAtForgedTable settings[] = {{1, 1}, {3, 1}, {17, 1}, {48, 1}, {1, 4}, {48, 4}};
    for (const ThinkAtForgedTable &s : settings) {
        ASSERT_TRUE(resizeHashTables(s.mib));
        searchSession.threadsWanted = s.threads;
        ASSERT_EQ(applyThreads(), s.threads);
        for (const char *fen : fens) {
            clearHashTables();
            clearSearchTables();
            const uint64_t entries = moveIndexMask + 1;
            for (uint64_t i = 0; i < entries; i++) moveTable[i] = words[i % words.size()];
            const uint64_t checkMask = moveCheckMask;
            moveCheckMask = 0;
            loadFen(gameBoard, fen);
            engineSide = gameBoard.sideToMove;
            searchSession.limits.depth = 6;
            playedMove = 0;
            const BoardSnapshot before = takeSnapshot(gameBoard);
            think();
            moveCheckMask = checkMask;
            EXPECT_TRUE(sameBoard(before, takeSnapshot(gameBoard))) << fen;
            const std::vector<Move> rootMoves = legalMovesOf(fen);
            EXPECT_NE(std::find(rootMoves.begin(), rootMoves.end(), playedMove), rootMoves.end())
                << fen << " " << moveName(playedMove) << " at " << s.mib << " MiB, " << s.threads << " threads";
            // The principal variation, move by move.
            Board line;
            loadFen(line, fen);
            int side = line.sideToMove;
            for (int j = 0; j < searchSession.main.pvLength[0]; j++) {
                const Move m = searchSession.main.pvMoves[0][j];
                MoveRow legal;
                genLegalMoves(line, side, legal);
                ASSERT_NE(std::find(legal.moves, legal.moves + legal.count, m), legal.moves + legal.count)
                    << fen << " move " << j + 1 << " of the line: " << moveName(m);
                makeMove(line, m, side);
                side ^= 1;
            }
        }
    }
    searchSession.threadsWanted = 1;
    EXPECT_EQ(applyThreads(), 1);
    ASSERT_TRUE(resizeHashTables(DEFAULT_HASH_MIB));
    clearHashTables();
    EXPECT_EQ(searchSession.stop, 0);
}
