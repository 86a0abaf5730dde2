// Static evaluation: the positional terms of evalSide and their combination in evaluate.
#include <gtest/gtest.h>
#include <cctype>
#include <cstring>
#include <string>
#include "support/board_snapshot.h"
#include "board/position.h"
#include "eval/eval.h"
#include "support/eval_side.h"

namespace {

class EvalTest : public ::testing::Test {};

int sideTerms(const char *fen, int side, int *weight = nullptr) {
    loadFen(gameBoard, fen);
    int w = 0;
    int v = evalSide(side, w);
    if (weight) *weight = w;
    return v;
}

// The same position with the colours swapped and the board turned upside down.
std::string mirrorFen(const std::string &fen) {
    std::string placement = fen.substr(0, fen.find(' '));
    std::string rest = fen.substr(fen.find(' ') + 1);
    std::vector<std::string> ranks;
    size_t start = 0;
    for (;;) {
        size_t slash = placement.find('/', start);
        ranks.push_back(placement.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string out;
    for (size_t i = ranks.size(); i-- > 0;) {
        for (char c : ranks[i]) out += isupper((unsigned char)c) ? (char)tolower(c) : (char)toupper(c);
        if (i) out += '/';
    }
    char side = rest[0] == 'w' ? 'b' : 'w';
    return out + " " + side + " - - 0 1";
}

// The evaluation of the game's position, with caches of its own.
EvalState evalState;
int evaluateGame(int side) { return evaluate(gameBoard, evalState, side); }

} // namespace

TEST_F(EvalTest, StartPositionIsBalancedForBothSides) {
    loadFen(gameBoard, START_FEN);
    EXPECT_EQ(evaluateGame(WHITE), 0);
    EXPECT_EQ(evaluateGame(BLACK), 0);
}

TEST_F(EvalTest, BareKingsScoreOnlyCentralisation) {
    int weight = -1;
    EXPECT_EQ(sideTerms("k7/8/8/8/4K3/8/8/8 w - - 0 1", WHITE, &weight), 0);
    EXPECT_EQ(weight, 2);
    EXPECT_EQ(sideTerms("k7/8/8/8/4K3/8/8/8 w - - 0 1", BLACK, &weight), 0);
    EXPECT_EQ(weight, 2);
    // White's king on e4 earns 4 x 8, black's on a8 4 x 2.
    EXPECT_EQ(evaluateGame(WHITE), 24);
    EXPECT_EQ(evaluateGame(BLACK), -24);
}

TEST_F(EvalTest, PawnTerms) {
    struct Case {
        const char *fen;
        int expected;
        const char *what;
    } cases[] = {
        {"k7/8/8/8/8/8/4P3/4K3 w - - 0 1", -17, "free square, passed doubled, no neighbour"},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", 111, "seventh rank with free square"},
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", 111, "seventh rank, king elsewhere"},
        {"k3n3/4P3/8/8/8/8/8/K7 w - - 0 1", (64 - 8) * 2 - 33, "seventh rank, blocked by a knight"},
        {"k7/8/8/4p3/4P3/8/8/4K3 w - - 0 1", 0, "blocked by an enemy pawn: no passed or neighbour terms"},
        {"k7/8/8/3p4/4P3/8/8/4K3 w - - 0 1", 8 + 8 - 33, "enemy pawn on a neighbouring file ahead: not doubled"},
        {"k3r3/8/8/8/8/8/4P3/4K3 w - - 0 1", (0 + 8) * 2 - 33, "pinned on the king's file: may still advance"},
        {"k7/8/8/b7/8/8/3P4/4K3 w - - 0 1", (0 - 8) * 2 - 33, "pinned on a diagonal: counts as blocked"},
        {"k7/8/8/b7/8/4P3/3P4/4K3 w - - 0 1", ((0 - 8) * 2 - 33) + ((1 + 8) * 2), "a pinned pawn defends nothing"},
        // d4 defends e5 (+4); d4 has e5 beside-and-ahead only, so no neighbour behind: -33.
        {"k7/8/8/4P3/3P4/8/8/4K3 w - - 0 1", ((16 + 8) * 2) + ((8 + 4 + 8) * 2 - 33), "a defended pawn"},
    };
    for (const Case &c : cases) EXPECT_EQ(sideTerms(c.fen, WHITE), c.expected) << c.what;
}

TEST_F(EvalTest, PawnsAttackOnlyOccupiedKingSquares) {
    // Pawn f6: 32 + 8 (f7 free), not doubled (g7 is ahead on a neighbouring file), -33. It attacks
    // g7, occupied and next to the king on h8 (16), and e7, empty. Rook a1 beside the king on b1:
    // 8 squares (32); weight 2 scales the attack to 16 x 2 / 7.
    EXPECT_EQ(sideTerms("7k/6p1/5P2/8/8/8/8/RK6 w - - 0 1", WHITE), (32 + 8 - 33) + 32 + 16 * 2 / 7);
    // Without pieces the attack is dropped.
    EXPECT_EQ(sideTerms("7k/6p1/5P2/8/8/8/8/1K6 w - - 0 1", WHITE), 32 + 8 - 33);
}

TEST_F(EvalTest, LoneMinorPieceWithoutPawnsScoresMinus200PlusScaledAttack) {
    struct Case {
        const char *fen;
        int expected;
    } cases[] = {
        {"6k1/8/5N2/8/8/8/8/K7 w - - 0 1", -200 + 16 / 7},  // Nf6 reaches h7 next to the king
        {"6k1/8/8/8/8/8/8/N6K w - - 0 1", -200},            // a far knight attacks nothing
        {"6k1/8/8/8/3N4/8/8/7K w - - 0 1", -200},           // centralisation does not count
        {"6k1/8/8/8/8/8/8/B6K w - - 0 1", -200 + 32 / 7},   // bishop a1 reaches g7 and h8
    };
    for (const Case &c : cases) {
        int weight = -1;
        EXPECT_EQ(sideTerms(c.fen, WHITE, &weight), c.expected) << c.fen;
        EXPECT_EQ(weight, 2) << c.fen;
    }
}

TEST_F(EvalTest, BishopSeesThroughOpponentKingRooksAndQueens) {
    // White: king h1, bishop a1, pawn a2 (-17). The long diagonal holds seven squares; g7 lies next
    // to the black king on h8 and gives 16, scaled by weight 1 to 2.
    struct Case {
        const char *fen;
        int expected;
        const char *what;
    } cases[] = {
        {"7k/8/8/8/8/8/P7/B6K w - - 0 1", -17 + 56 + 2, "open diagonal"},
        {"7k/8/8/8/3r4/8/P7/B6K w - - 0 1", -17 + 56 + 2, "through a rook"},
        {"7k/8/8/8/3q4/8/P7/B6K w - - 0 1", -17 + 56 + 2, "through a queen"},
        {"7k/8/8/8/3n4/8/P7/B6K w - - 0 1", -17 + 24, "stopped by a knight"},
        {"7k/8/8/8/3b4/8/P7/B6K w - - 0 1", -17 + 24, "stopped by a bishop"},
        {"7k/8/8/8/3p4/8/P7/B6K w - - 0 1", -17 + 24, "stopped by a pawn"},
        // King on e5: f6, g7 and h8 beyond it count; d4 and f6 are next to it (32, scaled to 4).
        {"8/8/8/4k3/8/8/P7/B6K w - - 0 1", -17 + 56 + 4, "through the king"},
        // Own rook on d4 stops the bishop (b2, c3, d4); the rook adds 4 x 14, weight 3, no attack.
        {"7k/8/8/8/3R4/8/8/B6K w - - 0 1", 24 + 56, "stopped by an own rook"},
        // Own queen on d4: bishop 24; queen 7 + 7 + 7 (to h8) + 6 = 27 and g7 (16, weight 5: 11).
        {"7k/8/8/8/3Q4/8/8/B6K w - - 0 1", 24 + 27 + 16 * 5 / 7, "stopped by an own queen"},
    };
    for (const Case &c : cases) EXPECT_EQ(sideTerms(c.fen, WHITE), c.expected) << c.what;
}

TEST_F(EvalTest, RooksSeeThroughOwnUnpinnedRooksAndEnemyQueens) {
    // Rooks d1 and d2 each reach 14 squares when they see through each other.
    struct Case {
        const char *fen;
        int expected;
        const char *what;
    } cases[] = {
        {"k7/8/8/8/8/8/3R3K/3R4 w - - 0 1", 4 * 14 * 2, "doubled rooks"},
        {"k7/8/8/3q4/8/8/3R3K/3R4 w - - 0 1", 4 * 14 * 2, "through an enemy queen"},
        {"k7/8/8/3r4/8/8/3R3K/3R4 w - - 0 1", 4 * 11 * 2, "stopped by an enemy rook"},
    };
    for (const Case &c : cases) EXPECT_EQ(sideTerms(c.fen, WHITE), c.expected) << c.what;
}

TEST_F(EvalTest, PinnedSlidersMoveOnlyAlongThePinLine) {
    // White king e1 and pawn h2 (-17) in every case; the black king on a8 or h8.
    struct Case {
        const char *fen;
        int expected;
        int weight;
        const char *what;
    } cases[] = {
        // Rook e4 pinned on the file: 7 squares along e1-e8, no attack near a8, weight 2.
        {"k3r3/8/8/8/4R3/8/7P/4K3 w - - 0 1", -17 + 7, 2, "rook pinned on its file"},
        // Bishop e4 pinned on the file: no move along it; its diagonal reaches b7 (16, / 7).
        {"k3r3/8/8/8/4B3/8/7P/4K3 w - - 0 1", -17 + 0 + 2, 2, "bishop pinned on a file"},
        // Queen c3 pinned on the h1-a8 diagonal: d2, e1, b4, a5; its a1-h8 diagonal reaches g7.
        {"7k/8/8/b7/8/2Q5/7P/4K3 w - - 0 1", -17 + 4 + 16 * 4 / 7, 4, "queen pinned on a diagonal"},
        // Rook c3 pinned on a diagonal: no move at all, nothing near the king on a8.
        {"k7/8/8/b7/8/2R5/7P/4K3 w - - 0 1", -17, 2, "rook pinned on a diagonal"},
    };
    for (const Case &c : cases) {
        int weight = -1;
        EXPECT_EQ(sideTerms(c.fen, WHITE, &weight), c.expected) << c.what;
        EXPECT_EQ(weight, c.weight) << c.what;
    }
}

TEST_F(EvalTest, KingCentralisationDependsOnOpponentWeight) {
    // Black's rook a1 reaches 14 squares (56) and gives weight 2: white's king on e4 earns
    // (6 - 2) x 8. White has nothing (weight 2): black's king on a8 earns 4 x 2.
    loadFen(gameBoard, "k7/8/8/8/4K3/8/8/r7 w - - 0 1");
    int cw = 0, cb = 0;
    EXPECT_EQ(evalSide(WHITE, cw), 0);
    EXPECT_EQ(evalSide(BLACK, cb), 56);
    EXPECT_EQ(cb, 2);
    EXPECT_EQ(evaluateGame(WHITE), (0 + 4 * 8) - (56 + 4 * 2));
    // With the full set of pieces on both sides there is no centralisation term at all.
    loadFen(gameBoard, "rnbqkbnr/pppppppp/8/8/4K3/8/PPPPPPPP/RNBQ1BNR w kq - 0 1");
    cw = cb = 0;
    const int w = evalSide(WHITE, cw), b = evalSide(BLACK, cb);
    EXPECT_EQ(cw, 12);
    EXPECT_EQ(evaluateGame(WHITE), w - b);
}

TEST_F(EvalTest, MirroredPositionsEvaluateAlike) {
    const char *fens[] = {
        "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5",
        "r2q1rk1/pp1bbppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R b KQ - 3 9",
        "4k3/1b6/8/3q4/8/1P3N2/2R5/1K2R3 w - - 0 1",
        "7k/8/8/b7/8/2Q5/7P/4K3 w - - 0 1",
        "k3r3/8/8/8/4R3/8/7P/4K3 w - - 0 1",
        "8/5pk1/6p1/3P4/2K5/6P1/8/8 b - - 0 40",
        "r3k2r/1pp2ppp/p1n5/4P3/1b1N4/2N5/PPP2PPP/R3K2R w - - 0 12",
    };
    for (const char *fen : fens) {
        loadFen(gameBoard, fen);
        const int white = evaluateGame(WHITE), black = evaluateGame(BLACK);
        EXPECT_EQ(white, -black) << fen;
        loadFen(gameBoard, mirrorFen(fen).c_str());
        EXPECT_EQ(evaluateGame(BLACK), white) << fen;
        EXPECT_EQ(evaluateGame(WHITE), black) << fen;
    }
}

TEST_F(EvalTest, LeavesTheBoardUnchangedAndCountsCalls) {
    const char *fens[] = {
        "7k/8/8/b7/8/2Q5/7P/4K3 w - - 0 1",
        "k3r3/8/8/8/4B3/8/7P/4K3 w - - 0 1",
        "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5",
    };
    for (const char *fen : fens) {
        loadFen(gameBoard, fen);
        const BoardSnapshot before = takeSnapshot(gameBoard);
        const uint64_t calls = evalState.evalCount;
        const int first = evaluateGame(WHITE);
        evaluateGame(BLACK);
        EXPECT_EQ(evalState.evalCount, calls + 2) << fen;
        EXPECT_TRUE(sameBoard(before, takeSnapshot(gameBoard))) << fen;
        EXPECT_EQ(evaluateGame(WHITE), first) << fen;
    }
}

TEST_F(EvalTest, QueenMobilityWithoutMaterial) {
    // Queen a1: rank 7 (to the own king h1), file 7 (through the king a8), diagonal 7: 21, and a7
    // next to the king (16 x 4 / 7 = 9). Centralisation: white (6 - 2) x 2 on h1, black (6 - 4) x 2.
    loadFen(gameBoard, "k7/8/8/8/8/8/8/Q6K b - - 0 1");
    EXPECT_EQ(evaluateGame(WHITE), (21 + 9 + 8) - 4);
    EXPECT_EQ(gameBoard.material, 950);
}

TEST_F(EvalTest, KnightZoneTermCountsTheKingSquaresTheKnightAttacks) {
    for (Square king = 0; king < 64; king++)
        for (Square knight = 0; knight < 64; knight++)
            ASSERT_EQ(knightZoneHits.hits[king][knight], bitCount(knightReach[knight] & kingReach[king]))
                << "knight " << knight << " king " << king;
}
