// The hash tables, the static exchange, the capture search, the alpha-beta search and the time
// budget of a think.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/position.h"
#include "engine/clock.h"
#include "engine/think.h"
#include "eval/eval.h"
#include "game/gamemove.h"
#include "movegen/generator.h"
#include "search/hashtable.h"
#include "search/movepick.h"
#include "search/search.h"
#include "search/searchmove.h"
#include "support/board_helpers.h"
#include "support/board_snapshot.h"

namespace {

// The searches here run on the main search thread's position.
SearchThread &t = searchSession.main;
Board &pos = t.pos;

// A capture word as the generators build it.
Move captureMove(const char *from, const char *to, int mover, int side, int captured) {
    return (Move)(sq(from) | sq(to) << 6 | mover << 15 | side << 18 | captured << 19);
}

Bitboard checkersOfSideToMove() { return checkersOf(pos, pos.kingSquare[pos.sideToMove], pos.sideToMove); }

// Every search test starts from empty tables, no killers or history, and limits that never stop
// the search (the searches here stay far below the 65536 nodes of the first input check).
class SearchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        clearHashTables();
        clearSearchTables();
        resetSearchState();
        searchStart = nowMillis();
        softLimit = hardLimit = 1ull << 40;
    }
    void TearDown() override { EXPECT_EQ(searchSession.stop, 0); }
};

class HashTableTest : public SearchFixture {};
class StaticExchangeTest : public SearchFixture {};
class CaptureSearchTest : public SearchFixture {};
class SearchNodeTest : public SearchFixture {};
class TimeLimitTest : public SearchFixture {};

} // namespace

// ---- Hash tables ----

TEST_F(HashTableTest, ValuesPackWithBiasAndBound) {
    const uint64_t key = 0x123456789ABCDEF0ull;
    struct Case {
        int value, upper;
        uint64_t field;
    } cases[] = {{-32001, 0, 767}, {-32001, 1, 767}, {32000, 0, 32000 + 32768}, {0, 1, 32768}, {-5, 0, 32763}};
    for (const Case &c : cases) {
        storeValue(key, c.value, c.upper);
        const uint64_t entry = valueTable[key & valueIndexMask];
        EXPECT_EQ(entry & 0xFFFF, c.field) << c.value;
        EXPECT_EQ((entry & UPPER_BOUND_BIT) != 0, c.upper != 0) << c.value;
        EXPECT_EQ(entry & 0x1E0000, 0u) << c.value;
        EXPECT_EQ(entry >> 21, key >> 21) << c.value;
        int value = 0, upper = -1;
        ASSERT_TRUE(probeValue(key, value, upper));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(upper, c.upper);
    }
}

// Each size in MiB gives the largest power-of-two tables (1 : 2) that fit; a table of every size
// stores and finds values and moves, and keeps keys apart that share the slot.
TEST_F(HashTableTest, SizesKeepTheRatioAndEveryTableStoresAndFinds) {
    const struct {
        uint64_t mib;
        int bits;
    } cases[] = {{1, 15}, {2, 16}, {16, 19}, {47, 20}, {48, 21}, {95, 21}, {96, 22}, {1024, 25}, {4096, 27}};
    for (auto &c : cases) EXPECT_EQ(valueTableBitsFor(c.mib), c.bits) << c.mib;

    const uint64_t key = 0x9E3779B97F4A7C15ull;
    const Move move = captureMove("d1", "d8", ROOK, WHITE, QUEEN);
    for (uint64_t mib : {1, 16, 48}) {
        SCOPED_TRACE(mib);
        ASSERT_TRUE(resizeHashTables(mib));
        const int bits = valueTableBitsFor(mib);
        EXPECT_EQ(hashTableBytes(), 24ull << bits);
        EXPECT_EQ(valueIndexMask, (1ull << bits) - 1);
        EXPECT_EQ(moveIndexMask, (2ull << bits) - 1);
        EXPECT_EQ(hashFullPermille(), 0);
        int value = 0, upper = 0;
        storeValue(key, -31990, 1);
        storeMove(key, move);
        ASSERT_TRUE(probeValue(key, value, upper));
        EXPECT_EQ(value, -31990);
        EXPECT_EQ(upper, 1);
        EXPECT_EQ(probeMove(key), move);
        // The same slot, another key: above every index and data bit.
        const uint64_t other = key ^ (1ull << 40);
        EXPECT_FALSE(probeValue(other, value, upper));
        EXPECT_EQ(probeMove(other), 0u);
    }
    // Asking for the size in use keeps the entries; memory that cannot be had keeps the tables.
    ASSERT_TRUE(resizeHashTables(48));
    EXPECT_EQ(probeMove(key), move);
    uint64_t *before = valueTable;
    EXPECT_FALSE(resizeHashTables(1ull << 40));
    EXPECT_EQ(valueTable, before);
    EXPECT_EQ(hashTableBytes(), 48ull << 20);
    EXPECT_EQ(probeMove(key), move);
}

TEST_F(HashTableTest, DepthAndSideHaveTheirOwnEntries) {
    loadFen(pos, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    storeValue(valueKeyOf(pos.positionKey, pos.stateFlags, 5, WHITE), 123, 0);
    int value = 0, upper = 0;
    EXPECT_TRUE(probeValue(valueKeyOf(pos.positionKey, pos.stateFlags, 5, WHITE), value, upper));
    EXPECT_EQ(value, 123);
    EXPECT_FALSE(probeValue(valueKeyOf(pos.positionKey, pos.stateFlags, 4, WHITE), value, upper));
    EXPECT_FALSE(probeValue(valueKeyOf(pos.positionKey, pos.stateFlags, 6, WHITE), value, upper));
    EXPECT_FALSE(probeValue(valueKeyOf(pos.positionKey, pos.stateFlags, 5, BLACK), value, upper));
}

TEST_F(HashTableTest, CastlingAndEnPassantChangeBothKeys) {
    const char *pairs[][2] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 2"},
    };
    for (auto &pair : pairs) {
        loadFen(pos, pair[0]);
        const uint64_t placement = pos.positionKey, full = fullKeyOf(pos, WHITE);
        const uint64_t value = valueKeyOf(pos.positionKey, pos.stateFlags, 3, WHITE);
        const int flags = pos.stateFlags;
        loadFen(pos, pair[1]);
        ASSERT_NE(flags, pos.stateFlags) << pair[0];
        EXPECT_EQ(placement, pos.positionKey) << pair[0];
        EXPECT_NE(full, fullKeyOf(pos, WHITE)) << pair[0];
        EXPECT_NE(value, valueKeyOf(pos.positionKey, pos.stateFlags, 3, WHITE)) << pair[0];
    }
}

TEST_F(HashTableTest, EveryStoreReplacesTheEntry) {
    const uint64_t key = 0xFEDCBA9876543210ull;
    const uint64_t sameIndex = key ^ (1ull << 50);  // same low bits, other check bits
    const Move first = captureMove("e2", "e4", PAWN, WHITE, 0), second = captureMove("g1", "f3", KNIGHT, WHITE, 0);
    storeMove(key, first);
    EXPECT_EQ(probeMove(key), first);
    storeMove(key, second);
    EXPECT_EQ(probeMove(key), second);
    storeMove(sameIndex, first);
    EXPECT_EQ(probeMove(key), 0u);
    EXPECT_EQ(probeMove(sameIndex), first);

    int value = 0, upper = 0;
    storeValue(key, 50, 0);
    storeValue(key, -70, 1);  // a weaker bound still replaces
    ASSERT_TRUE(probeValue(key, value, upper));
    EXPECT_EQ(value, -70);
    EXPECT_EQ(upper, 1);
    storeValue(sameIndex, 10, 0);
    EXPECT_FALSE(probeValue(key, value, upper));
    ASSERT_TRUE(probeValue(sameIndex, value, upper));
    EXPECT_EQ(value, 10);
}

TEST_F(HashTableTest, ClearedEntriesMatchNoRealKey) {
    loadFen(pos, START_FEN);
    int value = 0, upper = 0;
    EXPECT_FALSE(probeValue(valueKeyOf(pos.positionKey, pos.stateFlags, 3, WHITE), value, upper));
    EXPECT_EQ(probeMove(fullKeyOf(pos, WHITE)), 0u);
}

TEST_F(HashTableTest, BoundsEndANodeOnlyOutsideTheWindow) {
    const char *fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    loadFen(pos, fen);
    const uint64_t key = valueKeyOf(pos.positionKey, pos.stateFlags, 3, WHITE);
    struct Case {
        int value, upper, alpha, beta, expected;  // expected 1 << 20: the node searches on
    } cases[] = {
        {300, 0, 299, 300, 300},         // lower bound at beta: beta
        {300, 0, 100, 250, 250},         // lower bound above beta: beta
        {300, 0, 300, 301, 1 << 20},     // lower bound below beta
        {-300, 1, -300, -299, -300},     // upper bound at alpha: alpha
        {-300, 1, -200, -199, -200},     // upper bound below alpha: alpha
        {-300, 1, -301, -300, 1 << 20},  // upper bound above alpha
    };
    for (const Case &c : cases) {
        clearHashTables();
        storeValue(key, c.value, c.upper);
        t.nodeCount = 0;
        const int v = search(t, SearchCall{0, WHITE, 3}.atPly(1).window(c.alpha, c.beta).zeroWindowNode());
        if (c.expected == 1 << 20) {
            EXPECT_GT(t.nodeCount, 1u) << c.value << " " << c.alpha;
        } else {
            EXPECT_EQ(v, c.expected) << c.value << " " << c.alpha;
            EXPECT_EQ(t.nodeCount, 1u) << c.value << " " << c.alpha;
        }
    }
}

TEST_F(HashTableTest, ASecondSearchFindsTheFirstOnesEntries) {
    loadFen(pos, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    const int first = search(t, {0, WHITE, 4});
    const uint64_t firstNodes = t.nodeCount;
    t.nodeCount = 0;
    EXPECT_NE(probeMove(fullKeyOf(pos, WHITE)), 0u) << "the root stores the move that raised alpha";
    const int second = search(t, {0, WHITE, 4});
    EXPECT_LT(t.nodeCount, firstNodes);
    EXPECT_GT(second, -32000);
    EXPECT_GT(first, -32000);
}

// ---- Static exchange ----

TEST_F(StaticExchangeTest, LosingExchanges) {
    struct Case {
        const char *fen, *from, *to;
        int mover, captured, expected;  // the exchange's balance for white
        const char *what;
    } cases[] = {
        {"4k3/8/3p4/4p3/8/5N2/8/4K3 w - - 0 1", "f3", "e5", KNIGHT, PAWN, 100 - 290, "pawn defended by a pawn"},
        {"4k3/8/8/4p3/8/5N2/8/4K3 w - - 0 1", "f3", "e5", KNIGHT, PAWN, 100, "undefended pawn"},
        {"4k3/5p2/4n3/8/2B5/8/8/4K3 w - - 0 1", "c4", "e6", BISHOP, KNIGHT, -20, "knight defended by a pawn"},
        {"4r1k1/8/8/4p3/8/8/4R3/4R1K1 w - - 0 1", "e2", "e5", ROOK, PAWN, 100, "rook backed by a rook behind it"},
        {"4r1k1/8/8/4p3/8/8/4R3/6K1 w - - 0 1", "e2", "e5", ROOK, PAWN, 100 - 500, "rook alone"},
        // A knight retakes, uncovering nothing: only the rook's own move opens the rook e1.
        {"4k3/8/2n5/4p3/8/8/4R3/4R1K1 w - - 0 1", "e2", "e5", ROOK, PAWN, 100 - 500 + 290, "mover uncovers a rook"},
        {"8/8/8/8/3k4/4p3/8/3NK3 w - - 0 1", "d1", "e3", KNIGHT, PAWN, 100, "kings take no part"},
        // Bxd4, cxd4, and the queen a1 uncovered behind the bishop retakes: {290, 20, 80} folds to 80.
        {"4k3/8/8/2p5/3n4/8/1B6/Q3K3 w - - 0 1", "b2", "d4", BISHOP, KNIGHT, 80, "queen uncovered behind the bishop"},
        // The pawn's capture uncovers the bishop a7 behind it: {290, 20, 80, 870} folds to -20.
        {"4k3/b7/8/2p5/3n4/8/1B6/Q3K3 w - - 0 1", "b2", "d4", BISHOP, KNIGHT, -20, "bishop uncovered behind the pawn"},
        // The same with a knight retaking, which uncovers nothing itself: {290, 20, 80, 210} -> -20.
        {"4k3/b7/8/2p5/3n4/5N2/1B6/4K3 w - - 0 1", "b2", "d4", BISHOP, KNIGHT, -20, "pawn uncovers for a later turn"},
        // A knight retakes, uncovering nothing: only the bishop's own move opens the queen a1.
        {"4k3/8/8/1n6/3n4/8/1B6/Q3K3 w - - 0 1", "b2", "d4", BISHOP, KNIGHT, 270, "mover uncovers the queen"},
    };
    for (const Case &c : cases) {
        loadFen(pos, c.fen);
        const Bitboard white = pos.sideMask[WHITE], black = pos.sideMask[BLACK];
        EXPECT_EQ(exchangeLoses(pos, captureMove(c.from, c.to, c.mover, WHITE, c.captured)), c.expected < 0) << c.what;
        EXPECT_EQ(pos.sideMask[WHITE], white) << c.what;
        EXPECT_EQ(pos.sideMask[BLACK], black) << c.what;
    }
}

// ---- Capture search ----

TEST_F(CaptureSearchTest, CheckmatedSideScoresItsPly) {
    loadFen(pos, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    EXPECT_EQ(captureSearch(t, checkersOfSideToMove(), BLACK, 5, -32000, 32000), 5 - 32000);
    EXPECT_EQ(captureSearch(t, checkersOfSideToMove(), BLACK, 0, -100, 100), -32000);
}

TEST_F(CaptureSearchTest, InCheckEveryEvasionIsSearched) {
    // Far behind and in check: no stand pat and no material test, each of the three king moves is
    // made (each reply then settles by material at once).
    loadFen(pos, "q3r1k1/q7/8/8/8/8/8/4K3 w - - 0 1");
    Bitboard checkers = checkersOfSideToMove();
    ASSERT_NE(checkers, 0u);
    genMoves(pos, checkers, WHITE, t.moveList[0], t.moveCount[0]);
    ASSERT_EQ(t.moveCount[0], 3);
    EXPECT_EQ(captureSearch(t, checkers, WHITE, 3, -1000, -999), -1000);  // each reply fails high
    EXPECT_EQ(t.qNodeCount, 3u);
    // Far ahead and in check: the first evasion reaches beta.
    t.qNodeCount = 0;
    loadFen(pos, "4r1k1/8/8/8/8/8/8/QQ2K3 w - - 0 1");
    checkers = checkersOfSideToMove();
    ASSERT_NE(checkers, 0u);
    EXPECT_EQ(captureSearch(t, checkers, WHITE, 3, -1001, -1000), -1000);
    EXPECT_EQ(t.qNodeCount, 1u);
}

TEST_F(CaptureSearchTest, LazyMarginSettlesByMaterial) {
    loadFen(pos, "4k3/8/8/8/8/8/8/3QK3 w - - 0 1");  // white a queen up: P = 950
    // P - 199 > beta: beta without an evaluation.
    EXPECT_EQ(captureSearch(t, 0, WHITE, 2, 600, 750), 750);
    EXPECT_EQ(t.eval.evalCount, 0u);
    // P - 199 == beta: evaluated; the stand pat reaches beta, so beta, and no moves are generated.
    t.moveCount[2] = 77;
    EXPECT_EQ(captureSearch(t, 0, WHITE, 2, 600, 751), 751);
    EXPECT_EQ(t.eval.evalCount, 1u);
    EXPECT_EQ(t.moveCount[2], 77);
    // alpha > P + 199 and no capture: the static value, below alpha, from one evaluation at the end.
    t.eval.evalCount = 0;
    const int expected = evaluate(pos, t.eval, WHITE) + 950;
    t.eval.evalCount = 0;
    EXPECT_EQ(captureSearch(t, 0, WHITE, 2, 1150, 1300), expected);
    EXPECT_LT(expected, 1150);
    EXPECT_EQ(t.eval.evalCount, 1u);
    EXPECT_EQ(t.qNodeCount, 0u);
}

TEST_F(CaptureSearchTest, GeneratesOnlyCapturesAndQueenPromotions) {
    struct Case {
        const char *fen;
        std::vector<std::string> moves;  // in list order
        const char *what;
    } cases[] = {
        {"3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", {"e7d8q", "e7e8q"}, "queen promotions by capture and by the step"},
        {"7k/8/8/r1pPK3/8/8/8/8 w - c6 0 2", {}, "en passant refused: it would open the rank to the rook"},
        {"7k/8/r7/2pPK3/8/8/8/8 w - c6 0 2", {"d5c6"}, "en passant with the rook off the rank"},
        {"7k/8/8/b7/8/8/3B4/4K3 w - - 0 1", {"d2a5"}, "a pinned bishop takes along its pin line"},
        {"7k/8/8/b7/8/8/3N4/4K3 w - - 0 1", {}, "a pinned knight never moves"},
        {"7k/8/3n4/b7/8/8/3R4/4K3 w - - 0 1", {}, "a rook pinned on a diagonal takes nothing"},
        {"7k/8/8/b7/8/8/3n4/4K3 w - - 0 1", {}, "the king does not take a defended knight"},
        {"7k/8/8/8/8/8/3n4/4K3 w - - 0 1", {"e1d2"}, "the king takes an undefended knight"},
        {"7k/8/8/8/8/2n5/8/K1R3q1 w - - 0 1", {"c1g1"}, "a rook pinned on the rank takes only along it"},
    };
    for (const Case &c : cases) {
        loadFen(pos, c.fen);
        ASSERT_EQ(checkersOfSideToMove(), 0u) << c.what;
        captureSearch(t, 0, WHITE, 3, -32000, 32000);
        ASSERT_EQ(t.moveCount[3], (int)c.moves.size()) << c.what;
        for (size_t i = 0; i < c.moves.size(); i++) EXPECT_EQ(moveName(t.moveList[3][i]), c.moves[i]) << c.what;
    }
    loadFen(pos, "7k/8/r7/2pPK3/8/8/8/8 w - c6 0 2");
    captureSearch(t, 0, WHITE, 3, -32000, 32000);
    EXPECT_EQ(moveCaptured(t.moveList[3][0]), EP_CAPTURE);
}

TEST_F(CaptureSearchTest, LosingCapturesAreSkipped) {
    // The only capture, Nxe5 defended by a pawn, is not made: the stand pat stays the value.
    loadFen(pos, "4k3/8/3p4/4p3/8/5N2/8/4K3 w - - 0 1");
    const int standPat = evaluate(pos, t.eval, WHITE) + pos.material;
    EXPECT_EQ(captureSearch(t, 0, WHITE, 1, -1000, 1000), standPat);
    EXPECT_EQ(t.qNodeCount, 0u);
    // Undefended, the pawn is taken.
    loadFen(pos, "4k3/8/8/4p3/8/5N2/8/4K3 w - - 0 1");
    captureSearch(t, 0, WHITE, 1, -1000, 1000);
    EXPECT_EQ(t.qNodeCount, 1u);
}

TEST_F(CaptureSearchTest, LeavesTheBoardUnchanged) {
    loadFen(pos, "r1b1k2r/ppp2ppp/2n5/3qp3/1b1P4/2N2N2/PPP1BPPP/R1BQK2R w KQkq - 0 8");
    const BoardSnapshot before = takeSnapshot(searchSession.main.pos);
    captureSearch(t, 0, WHITE, 1, -32000, 32000);
    EXPECT_GT(t.qNodeCount, 0u);
    EXPECT_TRUE(sameBoard(takeSnapshot(searchSession.main.pos), before));
}

// ---- Keys of a child before its move is made ----

namespace {
// Visits every move of the tree below, to depth plies: before(move, side) with the move still to
// make, then after(move, side, what before returned) once it is made. Returns the moves visited.
template <class Before, class After> int walkMoves(int side, int depth, int ply, Before before, After after) {
    genMoves(pos, checkersOf(pos, pos.kingSquare[side], side), side, t.moveList[ply], t.moveCount[ply]);
    int visited = 0;
    for (int i = 0; i < t.moveCount[ply]; i++) {
        const Move m = t.moveList[ply][i];
        const auto seen = before(m, side);
        makeSearchMove(pos, m, side);
        after(m, side, seen);
        visited++;
        if (depth > 1) visited += walkMoves(side ^ 1, depth - 1, ply + 1, before, after);
        unmakeSearchMove(pos, m, side);
    }
    return visited;
}

// Compares keysAfterMove with makeSearchMove for every move of the tree below, to depth plies.
int checkKeysAfterMove(int side, int depth, int ply) {
    return walkMoves(
        side, depth, ply,
        [](Move m, int s) {
            std::pair<uint64_t, int> keys;
            keysAfterMove(pos, m, s, keys.first, keys.second);
            return keys;
        },
        [](Move m, int, std::pair<uint64_t, int> keys) {
            EXPECT_EQ(keys.first, pos.positionKey) << "move " << std::hex << m;
            EXPECT_EQ(keys.second, pos.stateFlags) << "move " << std::hex << m;
        });
}

// Checks that no move said unable to give check does give one, to depth plies; counts the checks.
int checkMayGiveCheck(int side, int depth, int ply) {
    int found = 0;
    walkMoves(
        side, depth, ply,
        [](Move m, int s) {
            CheckSquares checks;
            findCheckSquares(pos, s, checks);
            return mayGiveCheck(m, checks);
        },
        [&found](Move m, int s, bool may) {
            const bool gives = checkersOf(pos, pos.kingSquare[s ^ 1], s ^ 1) != 0;
            EXPECT_TRUE(may || !gives) << "move " << std::hex << m;
            found += gives;
        });
    return found;
}
} // namespace

TEST(MayGiveCheckTest, NoCheckIsMissed) {
    // Castling with the rook's check, en passant uncovering a check, promotions to every kind,
    // discovered checks along ranks, files and diagonals.
    const char *fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "5k2/8/8/8/8/8/8/4K2R w K - 0 1",
        "8/b7/8/8/3Pp3/8/8/k5K1 b - d3 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "4k3/8/8/8/1B6/8/3N4/R3K1Q1 w Q - 0 1",
    };
    for (const char *fen : fens) {
        loadFen(pos, fen);
        EXPECT_GT(checkMayGiveCheck(pos.sideToMove, 3, 1), 0) << fen;
    }
}

TEST(KeysAfterMoveTest, MatchTheMadeMove) {
    // Castling both ways with rights to lose, en passant, promotions with and without capture,
    // captured rooks on their corners.
    const char *fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "r3k2r/1P6/8/8/8/8/1p6/R3K2R w KQkq - 0 1",
    };
    for (const char *fen : fens) {
        loadFen(pos, fen);
        EXPECT_GT(checkKeysAfterMove(pos.sideToMove, 3, 1), 1000) << fen;
    }
}

// ---- Alpha-beta search ----

TEST_F(SearchNodeTest, MateInOneAtTheRootReturnsAtOnce) {
    // The queen's moves are generated after the rook's, so the mate is not the last move.
    loadFen(pos, "6k1/5ppp/8/8/8/8/1Q6/R5K1 w - - 0 1");
    // With no history or killer every move scores 0, so the list order is the search order.
    genMoves(pos, 0, WHITE, t.moveList[0], t.moveCount[0]);
    int mateSlot = -1;
    for (int i = 0; i < t.moveCount[0]; i++)
        if (moveName(t.moveList[0][i]) == "a1a8") mateSlot = i;
    ASSERT_GE(mateSlot, 0);
    const int before = mateSlot + 1, after = t.moveCount[0] - before;
    ASSERT_GT(after, before) << "the test needs more moves after the mate than up to it";
    EXPECT_EQ(search(t, {checkersOfSideToMove(), WHITE, 1}), 31999);
    // Each move up to the mate costs one node, two when searched again with the open window; the
    // moves after it are not searched at all.
    EXPECT_LE(t.nodeCount, (uint64_t)(1 + 2 * before));
    ASSERT_GE(t.pvLength[0], 1);
    EXPECT_EQ(moveName(t.pvMoves[0][0]), "a1a8");
    int value = 0, upper = 0;
    EXPECT_FALSE(probeValue(valueKeyOf(pos.positionKey, pos.stateFlags, 1, WHITE), value, upper));
    EXPECT_EQ(probeMove(fullKeyOf(pos, WHITE)), t.pvMoves[0][0]);
}

TEST_F(SearchNodeTest, PositionsWithoutMoves) {
    loadFen(pos, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    EXPECT_EQ(search(t, {checkersOfSideToMove(), BLACK, 1}), -32000);
    EXPECT_EQ(search(t, SearchCall{checkersOfSideToMove(), BLACK, 3}.atPly(2)), 2 - 32000);
    loadFen(pos, "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(search(t, {0, BLACK, 2}), 0);
    EXPECT_EQ(search(t, SearchCall{0, BLACK, 2}.atPly(1).window(100, 200).zeroWindowNode()), 0);
}

TEST_F(SearchNodeTest, KnightShuffleRepeatsInsideTheTree) {
    // White a queen up; after Nf3 Nf6 Ng1 Ng8 the root position stands again at ply 4.
    loadFen(gameBoard, "4k1n1/8/8/8/8/8/3Q4/4K1N1 w - - 0 1");
    gameBoard.repetitionKeys[0] = fullKeyOf(gameBoard, WHITE);  // stored by the root node
    for (const char *text : {"g1f3", "g8f6", "f3g1", "f6g8"}) {
        const Move m = legalMoveNamed(text, gameBoard.sideToMove);
        ASSERT_NE(m, 0u) << text;
        playGameMove(m);
    }
    pos = gameBoard;
    ASSERT_EQ(pos.plyCounter >> 10, 4);
    ASSERT_EQ(fullKeyOf(pos, WHITE), pos.repetitionKeys[0]);
    EXPECT_EQ(search(t, SearchCall{0, WHITE, 2}.atPly(4).window(500, 600).zeroWindowNode()), 0);
    EXPECT_EQ(t.nodeCount, 1u);
    // Without the earlier occurrence the queen tells.
    pos.repetitionKeys[0] = 0;
    EXPECT_GT(search(t, SearchCall{0, WHITE, 2}.atPly(4)), 500);
}

TEST_F(SearchNodeTest, ARepetitionAmongChildrenSettledByMaterial) {
    // Black a queen down at a depth-1 node: every quiet reply stands pat below the window by
    // material, except Ng8, which brings back the position of ply 0 and is a draw.
    loadFen(gameBoard, "4k1n1/8/8/8/8/8/3Q4/4K1N1 w - - 0 1");
    gameBoard.repetitionKeys[0] = fullKeyOf(gameBoard, WHITE);
    for (const char *text : {"g1f3", "g8f6", "f3g1"}) playGameMove(legalMoveNamed(text, gameBoard.sideToMove));
    pos = gameBoard;
    ASSERT_EQ(pos.plyCounter >> 10, 3);
    EXPECT_EQ(search(t, SearchCall{0, BLACK, 1}.atPly(3).window(-600, -500).zeroWindowNode()), -500);
    pos.repetitionKeys[0] = 0;
    clearHashTables();
    EXPECT_EQ(search(t, SearchCall{0, BLACK, 1}.atPly(3).window(-600, -500).zeroWindowNode()), -600);
}

TEST_F(SearchNodeTest, RootSearchSeesThroughRepetitions) {
    // At ply 0 no draw test is made, even when the position stood before.
    loadFen(gameBoard, "4k1n1/8/8/8/8/8/3Q4/4K1N1 w - - 0 1");
    gameBoard.repetitionKeys[0] = fullKeyOf(gameBoard, WHITE);
    for (const char *text : {"g1f3", "g8f6", "f3g1", "f6g8"}) playGameMove(legalMoveNamed(text, gameBoard.sideToMove));
    pos = gameBoard;
    EXPECT_GT(search(t, {0, WHITE, 2}), 500);
}

TEST_F(SearchNodeTest, FiftyMoveClock) {
    loadFen(pos, "4k3/8/8/8/8/8/3QP3/4K3 w - - 100 80");
    EXPECT_EQ(search(t, SearchCall{0, WHITE, 3}.atPly(1).window(500, 600).zeroWindowNode()), 0);
    EXPECT_EQ(t.nodeCount, 1u);
    // At the root the position is searched; the pawn moves reset the clock.
    EXPECT_GT(search(t, {0, WHITE, 1}), 500);
}

TEST_F(SearchNodeTest, BareMinorPiecesDrawWhileTheClockIsLow) {
    loadFen(pos, "4k3/8/2n5/8/8/8/3B4/4K3 w - - 2 40");
    EXPECT_EQ(search(t, SearchCall{0, WHITE, 3}.atPly(1).window(100, 200).zeroWindowNode()), 0);
    EXPECT_EQ(t.nodeCount, 1u);
    // At the root it is searched.
    t.nodeCount = 0;
    search(t, {0, WHITE, 2});
    EXPECT_GT(t.nodeCount, 1u);
    // With a clock of 4 or more the material test is not made.
    loadFen(pos, "4k3/8/2n5/8/8/8/3B4/4K3 w - - 4 40");
    t.nodeCount = 0;
    search(t, SearchCall{0, WHITE, 2}.atPly(1));
    EXPECT_GT(t.nodeCount, 1u);
}

TEST_F(SearchNodeTest, DepthZeroTouchesNoTable) {
    loadFen(pos, "r1b1k2r/ppp2ppp/2n5/3qp3/1b1P4/2N2N2/PPP1BPPP/R1BQK2R w KQkq - 0 8");
    const int idx = plyIndex(pos);
    pos.repetitionKeys[idx] = 0x5EED;
    const int viaCapture = captureSearch(t, 0, WHITE, 2, -300, 300);
    clearHashTables();
    EXPECT_EQ(search(t, SearchCall{0, WHITE, 0}.atPly(2).window(-300, 300).zeroWindowNode()), viaCapture);
    EXPECT_EQ(pos.repetitionKeys[idx], 0x5EEDu);
    for (uint64_t entry : {valueTable[valueKeyOf(pos.positionKey, pos.stateFlags, 0, WHITE) & valueIndexMask],
                           moveTable[fullKeyOf(pos, WHITE) & moveIndexMask]})
        EXPECT_EQ(entry, 0u);
}

// History counts near their limit: the count that reaches it halves the table, and the quiet
// moves still come after every capture and the killer, in their history order.
TEST_F(SearchNodeTest, HistoryNearItsLimitStaysBehindCapturesAndTheKiller) {
    loadFen(pos, "4k3/8/8/1n1p4/4P3/2N5/8/R3K3 w - - 0 1");
    MoveRow legal;
    genLegalMoves(pos, WHITE, legal);
    auto named = [&legal](const char *text) {
        for (int i = 0; i < legal.count; i++)
            if (moveName(legal.moves[i]) == text) return legal.moves[i];
        return (Move)0;
    };
    const Move killer = named("a1b1"), high = named("e1f2"), next = named("a1a7"), low = named("e1d2");
    ASSERT_TRUE(killer && high && next && low);
    t.killerMove[1] = killer;
    t.historyScore[moveFromTo(high)] = HISTORY_LIMIT - 1;
    t.historyScore[moveFromTo(next)] = HISTORY_LIMIT - 2;
    t.historyScore[moveFromTo(low)] = 3;
    // Raised past the killer's score and the captures', were there no limit.
    for (int i = 0; i < 8; i++) raiseHistory(t, high);
    EXPECT_EQ(t.historyScore[moveFromTo(high)], HISTORY_LIMIT / 2 + 7);
    EXPECT_EQ(t.historyScore[moveFromTo(next)], (HISTORY_LIMIT - 2) / 2);
    EXPECT_EQ(t.historyScore[moveFromTo(low)], 1);
    for (int h : t.historyScore) EXPECT_LT(h, KILLER_SCORE);

    PickScores scores;
    MovePicker picker;
    startPick(t, picker, scores, 0, WHITE, 5, 1, 0, 0);
    std::vector<std::string> order;
    while (const Move m = nextMove(t, picker)) order.push_back(moveName(m));
    ASSERT_EQ((int)order.size(), legal.count);
    const std::vector<std::string> first = {"c3b5", "e4d5", "c3d5", "a1b1", "e1f2", "a1a7", "e1d2"};
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + first.size()), first);
}

TEST_F(SearchNodeTest, NullMoveReduction) {
    struct Case {
        int depth, margin, expected;
    } cases[] = {
        {2, 3, 2},      {2, -500, 2},  // (2 + 10) / 4 = 3, capped at the depth
        {6, 100, 4},    {20, 30000, 9}, {7, 42, 4}, {7, 43, 5}, {10, 22026, 6}, {10, 22027, 7},
        {12, 3, 5},     {12, 4, 5},     {13, 3, 5}, {13, 4, 6},
    };
    for (const Case &c : cases) EXPECT_EQ(nullReduction(c.depth, c.margin), c.expected) << c.depth << " " << c.margin;
}

TEST_F(SearchNodeTest, LeavesTheBoardUnchanged) {
    loadFen(pos, "r1b1k2r/ppp2ppp/2n5/3qp3/1b1P4/2N2N2/PPP1BPPP/R1BQK2R w KQkq - 0 8");
    const BoardSnapshot before = takeSnapshot(searchSession.main.pos);
    search(t, {0, WHITE, 4});
    EXPECT_GT(t.pvLength[0], 0);
    EXPECT_TRUE(sameBoard(takeSnapshot(searchSession.main.pos), before));
}

TEST_F(SearchNodeTest, FindsTheWinningCapture) {
    // The rook on d5 is hanging to the pawn on e4.
    loadFen(pos, "4k3/8/8/3r4/4P3/8/8/4K3 w - - 0 1");
    search(t, {0, WHITE, 2});
    EXPECT_EQ(moveName(t.pvMoves[0][0]), "e4d5");
}

// ---- Time budget ----

TEST_F(TimeLimitTest, MovesToGo) {
    struct Case {
        int plyIndex, perControl, expected;
    } cases[] = {{0, 40, 41}, {1, 40, 41}, {2, 40, 40}, {78, 40, 2}, {79, 40, 2}, {80, 40, 41},
                 {0, 0, 32},  {200, 0, 32}, {0, 1, 2},   {9, 1, 2}};
    for (const Case &c : cases)
        EXPECT_EQ(movesToGoFor(c.plyIndex, c.perControl), c.expected) << c.plyIndex << " " << c.perControl;
}

TEST_F(TimeLimitTest, SoftAndHardLimits) {
    struct Case {
        int clock, movesToGo, increment;
        uint64_t soft, hard;
    } cases[] = {
        {12000, 41, 0, 2926, 24000},
        {12000, 41, 2000, 4926, 36000},
        {12000, 41, 100, 3026, 36000},
        {30000, 32, 0, 9375, 60000},
        {0, 32, 0, 0, 0},
        {-500, 32, 0, 0, 0},
        {-500, 41, 3000, 3000, 0},
    };
    for (const Case &c : cases) {
        computeLimits(c.clock, c.movesToGo, c.increment);
        EXPECT_EQ(softLimit, c.soft) << c.clock << " " << c.increment;
        EXPECT_EQ(hardLimit, c.hard) << c.clock << " " << c.increment;
    }
}
