// Board tables, sliding-piece lookups and attack queries.
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <random>
#include <vector>
#include "board/attacks.h"
#include "board/number.h"
#include "board/position.h"
#include "board/sliders.h"
#include "board/tables.h"
#include "support/board_helpers.h"
#include "support/table_lookups.h"

// Rank and file are tested apart because a square number alone hides a step over the edge: one
// file right of h1 (7) would be 8, which is a2. The callers test first, so their shifts by rank *
// 8 + file stay within 0 to 63.
static bool onBoard(int rank, int file) { return rank >= 0 && rank < 8 && file >= 0 && file < 8; }

// Random sets of varied density, from a fixed seed.
static std::vector<Bitboard> randomSets(int count, uint64_t seed) {
    // The standard fixes this generator's sequence for a given seed, so a failing set comes back
    // on every run.
    std::mt19937_64 rng(seed);
    std::vector<Bitboard> sets;
    for (int i = 0; i < count; i++) {
        Bitboard a = rng(), b = rng(), c = rng();
        // A bit survives the AND of three draws one time in eight, so the four cases hold about 8,
        // 16, 32 and 48 squares on average.
        switch (i % 4) {
        case 0: sets.push_back(a & b & c); break;
        case 1: sets.push_back(a & b); break;
        case 2: sets.push_back(a); break;
        default: sets.push_back(a | b); break;
        }
    }
    return sets;
}

// ---- Bit tables -------------------------------------------------------------------------

TEST(BitTables, LowBitAndCountEntries) {
    // An empty index has no low bit; its entry is 255, outside the real answers 0 to 15.
    EXPECT_EQ(lowBit16[0], 255);
    EXPECT_EQ(lowBit16[1], 0);
    EXPECT_EQ(lowBit16[0x8000], 15);
    // Bits 10 and 11 are both set, and the lower one must win.
    EXPECT_EQ(lowBit16[0x0C00], 10);
    EXPECT_EQ(bitCount16[0], 0);
    EXPECT_EQ(bitCount16[0xFFFF], 16);
    EXPECT_EQ(bitCount16[0x8421], 4);
}

TEST(BitTables, LowestSquareAndPopLowest) {
    EXPECT_EQ(lowestSquare(squareBit[63]), 63);
    // Square 16 is the first bit of the second 16-bit quarter and 40 lies in the third, so the
    // answer needs the right quarter as well as the right bit within it.
    EXPECT_EQ(lowestSquare(squareBit[16] | squareBit[40]), 16);
    Bitboard b = squareBit[16] | squareBit[40];
    // The call returns the square and also clears it in its argument, so the order of these checks
    // matters: 16 goes first and leaves 40 alone in the set.
    EXPECT_EQ(popLowest(b), 16);
    EXPECT_EQ(b, squareBit[40]);
    EXPECT_EQ(popLowest(b), 40);
    EXPECT_EQ(b, 0u);
}

TEST(BitTables, IntrinsicsMatchTableForms) {
    std::vector<Bitboard> sets = randomSets(20000, 0x5EED1);
    for (int s = 0; s < 64; s++) {
        // A single bit, and every bit from s up, have known answers: the lowest square is s, and
        // the counts are 1 and 64 - s. Random sets hardly ever take these shapes.
        sets.push_back(1ull << s);
        sets.push_back(~0ull << s);
    }
    for (Bitboard b : sets) {
        SCOPED_TRACE(testing::Message() << std::hex << b);
        EXPECT_EQ(bitCount(b), bitCountByTable(b));
        // An empty set has no lowest square, so only its count is compared. The sparsest random
        // sets can come out empty.
        if (b) {
            EXPECT_EQ(lowestSquare(b), lowestSquareByTable(b));
        }
    }
}

TEST(BitTables, SquareBits) {
    // Many expectations below build sets as 1ull << (rank * 8 + file) and compare them with the
    // engine's tables, which works only under this numbering.
    for (int s = 0; s < 64; s++) EXPECT_EQ(squareBit[s], 1ull << s) << s;
}

// ---- Leaper and pawn tables --------------------------------------------------------------

TEST(LeaperTables, CornerExamples) {
    EXPECT_EQ(knightReach[sq("a1")], squares("b3 c2"));
    EXPECT_EQ(knightReach[sq("h8")], squares("g6 f7"));
    EXPECT_EQ(kingReach[sq("a1")], squares("a2 b1 b2"));
    EXPECT_EQ(kingReach[sq("h8")], squares("g8 g7 h7"));
    EXPECT_EQ(knightReach[sq("e4")], squares("d2 f2 c3 g3 c5 g5 d6 f6"));
}

// Built from rank and file steps, so no target can wrap round an edge.
TEST(LeaperTables, EverySquareMatchesBoardGeometry) {
    // Each step is a rank change, then a file change: {1, 2} takes a1 (0) to rank index 1, file
    // index 2, which is square 10, c2.
    static const int knightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    static const int kingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (int s = 0; s < 64; s++) {
        Bitboard knight = 0, king = 0;
        for (int i = 0; i < 8; i++) {
            // The high three bits of a square are its rank and the low three its file: e4 is 28,
            // so rank index 3 and file index 4.
            int r = (s >> 3) + knightSteps[i][0], f = (s & 7) + knightSteps[i][1];
            if (onBoard(r, f)) knight |= 1ull << (r * 8 + f);
            r = (s >> 3) + kingSteps[i][0], f = (s & 7) + kingSteps[i][1];
            if (onBoard(r, f)) king |= 1ull << (r * 8 + f);
        }
        EXPECT_EQ(knightReach[s], knight) << s;
        EXPECT_EQ(kingReach[s], king) << s;
    }
}

// Tables are indexed by the pawn's side, then its square. The e1 and e8 rows cover ranks where a
// side's own pawns cannot stand: an entry is empty only when the next rank is off the board, so
// white on e1 still pushes to e2. The "beside" sets take the neighbouring files on the pawn's own
// rank and the rank behind it: d3 d4 f3 f4 for white on e4, and b1 alone for white on a1.
TEST(PawnTables, Examples) {
    struct Case {
        const char *what;
        Bitboard actual, expected;
    } cases[] = {
        {"attack W a2", pawnAttack[WHITE][sq("a2")], squares("b3")},
        {"diag W a2", pawnAttackDiag[WHITE][sq("a2")], squares("b3")},
        {"anti W a2", pawnAttackAnti[WHITE][sq("a2")], 0},
        {"attack B h7", pawnAttack[BLACK][sq("h7")], squares("g6")},
        {"diag B h7", pawnAttackDiag[BLACK][sq("h7")], squares("g6")},
        {"anti B h7", pawnAttackAnti[BLACK][sq("h7")], 0},
        {"attack W e4", pawnAttack[WHITE][sq("e4")], squares("d5 f5")},
        {"diag W e4", pawnAttackDiag[WHITE][sq("e4")], squares("f5")},
        {"anti W e4", pawnAttackAnti[WHITE][sq("e4")], squares("d5")},
        {"diag B e5", pawnAttackDiag[BLACK][sq("e5")], squares("d4")},
        {"anti B e5", pawnAttackAnti[BLACK][sq("e5")], squares("f4")},
        {"attack W e8", pawnAttack[WHITE][sq("e8")], 0},
        {"push W e8", pawnPush[WHITE][sq("e8")], 0},
        {"push W e1", pawnPush[WHITE][sq("e1")], squares("e2")},
        {"attack W e1", pawnAttack[WHITE][sq("e1")], squares("d2 f2")},
        {"push B e1", pawnPush[BLACK][sq("e1")], 0},
        {"attack B e1", pawnAttack[BLACK][sq("e1")], 0},
        {"push B e8", pawnPush[BLACK][sq("e8")], squares("e7")},
        {"ahead W e2", pawnAhead[WHITE][sq("e2")],
         squares("d3 d4 d5 d6 d7 d8 e3 e4 e5 e6 e7 e8 f3 f4 f5 f6 f7 f8")},
        {"ahead B a7", pawnAhead[BLACK][sq("a7")], squares("a1 a2 a3 a4 a5 a6 b1 b2 b3 b4 b5 b6")},
        {"file ahead B e7", pawnFileAhead[BLACK][sq("e7")], squares("e1 e2 e3 e4 e5 e6")},
        {"file ahead W e8", pawnFileAhead[WHITE][sq("e8")], 0},
        {"beside W e4", pawnBeside[WHITE][sq("e4")], squares("d3 d4 f3 f4")},
        {"beside B e5", pawnBeside[BLACK][sq("e5")], squares("d5 d6 f5 f6")},
        {"beside W a1", pawnBeside[WHITE][sq("a1")], squares("b1")},
    };
    // Sets print as bare numbers in a failure, so the label is what names the row.
    for (const Case &c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
    // Three files (d, e, f) by six ranks (3 to 8).
    EXPECT_EQ(bitCount(pawnAhead[WHITE][sq("e2")]), 18);

    // Progress is seen from each side: white on rank 7 and black on rank 2 are both one step from
    // promotion and score the same, as do white on rank 3 and black on rank 6.
    EXPECT_EQ(pawnProgress[WHITE][sq("e7")], 64);
    EXPECT_EQ(pawnProgress[BLACK][sq("e2")], 64);
    EXPECT_EQ(pawnProgress[WHITE][sq("e3")], 1);
    EXPECT_EQ(pawnProgress[BLACK][sq("e6")], 1);
    EXPECT_EQ(pawnProgress[WHITE][sq("a2")], 0);
}

// The diagonal table always holds the capture whose square differs by 9, the anti table the one
// that differs by 7, and together they are the pawn's attacks.
TEST(PawnTables, CaptureDirectionsForAllSquares) {
    for (int side = WHITE; side <= BLACK; side++) {
        const int forward = side == WHITE ? 1 : -1;
        for (int s = 0; s < 64; s++) {
            const int r = (s >> 3) + forward, f = s & 7;
            Bitboard diag = 0, anti = 0;
            // a1-h8 direction: one rank forward and, for white, one file right; for black, left.
            if (onBoard(r, f + forward)) diag = 1ull << (r * 8 + f + forward);
            // Across the other way: left for white, right for black. White on e4 (28) takes on d5
            // (35), black on e5 (36) takes on f4 (29).
            if (onBoard(r, f - forward)) anti = 1ull << (r * 8 + f - forward);
            EXPECT_EQ(pawnAttackDiag[side][s], diag) << side << " " << s;
            EXPECT_EQ(pawnAttackAnti[side][s], anti) << side << " " << s;
            EXPECT_EQ(pawnAttack[side][s], diag | anti) << side << " " << s;
            // The test guards the shift as well: from the last rank the target would be 64 or
            // more, or negative, and such a shift is undefined.
            EXPECT_EQ(pawnPush[side][s], onBoard(r, f) ? 1ull << (r * 8 + f) : 0) << side << " " << s;
        }
    }
}

TEST(CastleMask, OnlyTheCornersClearARight) {
    for (int s = 0; s < 64; s++) {
        // All ten bits set means nothing is cleared. The king squares e1 and e8 expect this full
        // mask too; only the four rook corners drop a bit.
        int expected = 0x3FF;
        if (s == sq("a1")) expected = 0x3FF & ~CASTLE_WQ;
        if (s == sq("h1")) expected = 0x3FF & ~CASTLE_WK;
        if (s == sq("a8")) expected = 0x3FF & ~CASTLE_BQ;
        if (s == sq("h8")) expected = 0x3FF & ~CASTLE_BK;
        EXPECT_EQ(castleMask[s], expected) << s;
    }
    // The loop builds its expectations from the CASTLE_ constants and would still pass if their
    // values moved. These literals pin the bits: a1 clears 0x100, h1 0x40, a8 0x200 and h8 0x80.
    EXPECT_EQ(castleMask[sq("a1")], 0x2FF);
    EXPECT_EQ(castleMask[sq("h1")], 0x3BF);
    EXPECT_EQ(castleMask[sq("a8")], 0x1FF);
    EXPECT_EQ(castleMask[sq("h8")], 0x37F);
}

TEST(EvalTables, RowsByRank) {
    // Each row runs from the a-file to the h-file, and the rank picks the row: b1 is on an edge
    // rank with file index 1, so its knight bonus is 12, while e4 is on an inner rank with file
    // index 4, so 42.
    static const int edgePlace[8] = {6, 12, 18, 18, 18, 18, 12, 6};
    static const int nextPlace[8] = {12, 18, 30, 30, 30, 30, 18, 12};
    static const int innerPlace[8] = {18, 30, 42, 42, 42, 42, 30, 18};
    static const int edgeCentre[8] = {2, 2, 4, 4, 4, 4, 2, 2};
    static const int nextCentre[8] = {2, 4, 6, 6, 6, 6, 4, 2};
    static const int innerCentre[8] = {4, 6, 8, 8, 8, 8, 6, 4};
    for (int s = 0; s < 64; s++) {
        const int r = s >> 3, f = s & 7;
        const bool edge = r == 0 || r == 7, next = r == 1 || r == 6;
        EXPECT_EQ(knightPlaceBonus[s], edge ? edgePlace[f] : next ? nextPlace[f] : innerPlace[f]) << s;
        EXPECT_EQ(kingCentreBonus[s], edge ? edgeCentre[f] : next ? nextCentre[f] : innerCentre[f]) << s;
    }
}

// ---- Keys --------------------------------------------------------------------------------

TEST(Zobrist, FirstKeyComesFromTheFirstTwoDraws) {
    // The halves are checked apart before the whole key, so swapped halves show up as each line
    // reporting the other's value.
    EXPECT_EQ(zobristTable[0] >> 32, 0x6CFFD86Du);
    EXPECT_EQ(zobristTable[0] & 0xFFFFFFFFu, 0xD32DED93u);
    EXPECT_EQ(zobristTable[0], 0x6CFFD86DD32DED93ull);
}

TEST(Zobrist, KeysAreDistinctAndNonZero) {
    // Sorting works on a copy, since the table itself must keep its order for the tests and
    // searches that index it.
    std::vector<uint64_t> keys(zobristTable, zobristTable + 4096);
    std::sort(keys.begin(), keys.end());
    // After sorting, a zero key would come first and equal keys would be neighbours. Either would
    // spoil position keys: XOR with zero changes nothing, and two equal keys cancel out.
    EXPECT_NE(keys[0], 0u);
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

// ---- Sliding-piece tables ----------------------------------------------------------------

TEST(Sliders, DiagonalMasks) {
    EXPECT_EQ(diagMask[sq("a1")], 0x8040201008040201ull);
    EXPECT_EQ(bitCount(diagMask[sq("a1")]), 8);
    EXPECT_EQ(antiMask[sq("h1")], 0x0102040810204080ull);
    // A mask includes its own square, so a diagonal of length one is that square and not an empty
    // set.
    EXPECT_EQ(antiMask[sq("a1")], squares("a1"));
    EXPECT_EQ(diagMask[sq("h1")], squares("h1"));
    for (int s = 0; s < 64; s++) {
        Bitboard diag = 0, anti = 0;
        for (int t = 0; t < 64; t++) {
            // Rank minus file is constant along an a1-h8 diagonal, and rank plus file along the
            // other direction: d4 has 0 and 6, so it shares the first with a1 and the second with
            // a7 and g1.
            if ((t >> 3) - (t & 7) == (s >> 3) - (s & 7)) diag |= 1ull << t;
            if ((t >> 3) + (t & 7) == (s >> 3) + (s & 7)) anti |= 1ull << t;
        }
        EXPECT_EQ(diagMask[s], diag) << s;
        EXPECT_EQ(antiMask[s], anti) << s;
    }
}

TEST(Sliders, SecondBlockerTreatsUnseenEndAsOccupied) {
    // The slider's own square c1 is in the occupancy too, and must not count as a blocker.
    const Bitboard occ = squares("c1 e1");
    // Reach includes the first blocker, e1, whatever its colour; leaving out own pieces is up to
    // the user of the set.
    EXPECT_EQ(rankReach(sq("c1"), occ), squares("a1 b1 d1 e1"));
    // Beyond e1 no second piece stands, yet the lookup names the edge square h1. To the left there
    // is not even a first blocker, and nothing is named.
    EXPECT_EQ(rankSecond(sq("c1"), occ), squares("h1"));
    // A raw second-blocker result can therefore be an empty square: it must be masked with the
    // occupancy before it is taken for a piece.
    EXPECT_EQ(rankSecond(sq("c1"), occ) & occ, 0u);
}

TEST(Sliders, EmptyBoardReach) {
    EXPECT_EQ(fileReach(sq("e4"), 0), squares("e1 e2 e3 e5 e6 e7 e8"));
    EXPECT_EQ(rankReach(sq("e4"), 0), squares("a4 b4 c4 d4 f4 g4 h4"));
    EXPECT_EQ(diagReach(sq("a1"), 0), squares("b2 c3 d4 e5 f6 g7 h8"));
    EXPECT_EQ(antiReach(sq("a8"), 0), squares("b7 c6 d5 e4 f3 g2 h1"));
}

TEST(Sliders, IndexIgnoresTheHFileEndOfADiagonal) {
    for (Square s : {sq("a1"), sq("b2"), sq("d4"), sq("g7"), sq("h8")})
        EXPECT_EQ(diagIndex(squares("h8"), s), 0) << s;
    // On this diagonal a8 is the a-file end, and it does count, as the lowest index bit; h8 above
    // is an h-file end and adds nothing. The index is the same from every square of the diagonal.
    for (Square s : {sq("h1"), sq("g2"), sq("d5"), sq("b7"), sq("a8")})
        EXPECT_EQ(antiIndex(squares("a8"), s), 1) << s;
}

// One direction of a line, walked square by square.
static Bitboard walkReach(Square s, int dr, int df, Bitboard occ) {
    Bitboard reach = 0;
    for (int r = (s >> 3) + dr, f = (s & 7) + df; onBoard(r, f); r += dr, f += df) {
        // The square is added before the blocker test, so the blocker itself belongs to the reach,
        // as in the lookups.
        reach |= 1ull << (r * 8 + f);
        if (occ & (1ull << (r * 8 + f))) break;
    }
    return reach;
}

static Bitboard walkSecond(Square s, int dr, int df, Bitboard occ) {
    // Counts only occupied squares, as && skips the increment on empty ones. Along the rank from
    // a1 with pieces on c1 and e1 the answer is e1; with c1 alone it is 0, never an empty edge
    // square.
    int seen = 0;
    for (int r = (s >> 3) + dr, f = (s & 7) + df; onBoard(r, f); r += dr, f += df)
        if ((occ & (1ull << (r * 8 + f))) && ++seen == 2) return 1ull << (r * 8 + f);
    return 0;
}

TEST(Sliders, LookupsMatchARayWalk) {
    // Rank, file, a1-h8 diagonal, h1-a8 diagonal.
    static const int lines[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
    const std::vector<Bitboard> occupancies = randomSets(600, 0x5EED2);
    for (int s = 0; s < 64; s++) {
        for (Bitboard o : occupancies) {
            // The order of both arrays must follow the rows of lines, since one index l picks the
            // direction and the results.
            const Bitboard reach[4] = {rankReach(s, o), fileReach(s, o), diagReach(s, o), antiReach(s, o)};
            const Bitboard second[4] = {rankSecond(s, o), fileSecond(s, o), diagSecond(s, o), antiSecond(s, o)};
            for (int l = 0; l < 4; l++) {
                const int dr = lines[l][0], df = lines[l][1];
                // A line is two opposite rays, walked separately and joined.
                const Bitboard wantReach = walkReach(s, dr, df, o) | walkReach(s, -dr, -df, o);
                const Bitboard wantSecond = walkSecond(s, dr, df, o) | walkSecond(s, -dr, -df, o);
                ASSERT_EQ(reach[l], wantReach) << "square " << s << " line " << l << " occ " << std::hex << o;
                // The mask removes an empty edge square that the lookup may name; the walk never
                // gives one.
                ASSERT_EQ(second[l] & o, wantSecond) << "square " << s << " line " << l << " occ " << std::hex << o;
            }
        }
    }
}

// ---- Attack queries ----------------------------------------------------------------------

TEST(AttackQueries, PinnedToExamples) {
    // The pinned piece must belong to the side opposite the pinner and stand alone between slider
    // and target. So two white pieces in between (e2 and e3) give no pin, nor does a black knight
    // in front of a black rook.
    struct Case {
        const char *fen, *square;
        int pinner;
        const char *pinned;
    } cases[] = {
        {"4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1", "e1", BLACK, "e2"},
        {"4r2k/8/8/8/8/4P3/4N3/4K3 w - - 0 1", "e1", BLACK, ""},
        {"4r2k/8/8/8/8/8/4n3/4K3 w - - 0 1", "e1", BLACK, ""},
        {"7k/8/8/8/1b6/2P5/8/4K3 w - - 0 1", "e1", BLACK, "c3"},
        {"7k/8/8/q7/8/2P5/8/4K3 w - - 0 1", "e1", BLACK, "c3"},
        {"7k/8/8/8/1r6/2P5/8/4K3 w - - 0 1", "e1", BLACK, ""},
        // A bishop on the file and a rook on the diagonal pin nothing.
        {"4b2k/8/8/8/8/8/4N3/4K3 w - - 0 1", "e1", BLACK, ""},
        // Rank, file and a1-h8 diagonal pins at once.
        {"4q2k/8/8/8/7b/6P1/4P3/r1N1K3 w - - 0 1", "e1", BLACK, "c1 e2 g3"},
        // The piece second in line is no slider.
        {"4k3/8/8/8/8/8/8/rnN1K3 w - - 0 1", "e1", BLACK, ""},
        // Pins against black, by white sliders.
        {"4k3/3p4/8/1B6/8/8/8/4R1K1 b - - 0 1", "e8", WHITE, "d7"},
    };
    for (const Case &c : cases) {
        loadFen(gameBoard, c.fen);
        EXPECT_EQ(pinnedTo(gameBoard, sq(c.square), c.pinner), squares(c.pinned)) << c.fen;
    }
}

TEST(AttackQueries, CheckersAttackersAndAttackedSquares) {
    // Black pawn d2 and black king f2 both touch the white king on e1.
    loadFen(gameBoard, "8/8/8/8/8/8/3p1k2/4K3 w - - 0 1");
    // The last argument is the side under attack, not the attacker. Pawns count as checkers, but
    // the king on f2 does not.
    EXPECT_EQ(checkersOf(gameBoard, gameBoard.kingSquare[WHITE], WHITE), squares("d2"));
    // This query leaves out pawns as well as the king, so d2 is missing here.
    EXPECT_EQ(attackersOf(gameBoard, gameBoard.kingSquare[WHITE], WHITE), 0u);
    EXPECT_EQ(isSquareAttacked(gameBoard, sq("e1"), WHITE), 1);
    EXPECT_EQ(isSquareAttacked(gameBoard, sq("g1"), WHITE), 1);  // only the king reaches it
    EXPECT_EQ(isSquareAttacked(gameBoard, sq("c1"), WHITE), 1);  // only the pawn reaches it
    EXPECT_EQ(isSquareAttacked(gameBoard, sq("a1"), WHITE), 0);

    // Knight, rook and bishop checks together, and a queen behind its own bishop.
    loadFen(gameBoard, "4r2k/8/8/8/1q6/2b5/5n2/4K3 w - - 0 1");
    // The queen on b4 shares the diagonal but stands behind c3, and the knight on f2 reaches d1,
    // not e1.
    EXPECT_EQ(checkersOf(gameBoard, sq("e1"), WHITE), squares("e8 c3"));
    EXPECT_EQ(attackersOf(gameBoard, sq("d1"), WHITE), squares("f2"));

    // The king on d1 blocks the rank for e1.
    loadFen(gameBoard, "7k/8/8/8/8/8/8/r2K4 w - - 0 1");
    EXPECT_EQ(isSquareAttacked(gameBoard, sq("c1"), WHITE), 1);
    // The query judges the board as it stands. The king shades e1 from the rook on a1, so the
    // answer is 0 although the rook would reach e1 once the king stepped there from d1.
    EXPECT_EQ(isSquareAttacked(gameBoard, sq("e1"), WHITE), 0);
}

TEST(AttackQueries, KindOn) {
    loadFen(gameBoard, "4k3/8/8/3q4/8/8/4P3/4K3 w - - 0 1");
    // The result names the kind only; black's queen and white's pawn below come back without their
    // colour.
    EXPECT_EQ(kindOn(gameBoard, sq("e4")), EMPTY_SQUARE);
    EXPECT_EQ(kindOn(gameBoard, sq("d5")), QUEEN);
    EXPECT_EQ(kindOn(gameBoard, sq("e2")), PAWN);
    EXPECT_EQ(kindOn(gameBoard, sq("e8")), KING);
}

// A square-by-square oracle for the queries, on random boards.
struct Attackers {
    // Kept apart because the engine's queries count differently: attackersOf takes pieces only,
    // checkersOf adds pawns, and isSquareAttacked adds the king too.
    Bitboard pawns, pieces, king;
};

// Gives the kind of the given side's piece on the square. An empty square and a piece of the other
// side both give NO_PIECE, so callers that must tell them apart look at the occupancy first.
static int pieceAt(Square t, int side) {
    if (!(gameBoard.sideMask[side] & squareBit[t])) return NO_PIECE;
    for (int k : {PAWN, KNIGHT, KING, BISHOP, ROOK, QUEEN})
        if (gameBoard.kindMask[k] & squareBit[t]) return k;
    return NO_PIECE;
}

// Here the second argument is the attacking side, where the engine's queries take the attacked
// one.
static Attackers attackersByWalking(Square s, int by) {
    static const int knightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    static const int directions[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    Attackers a = {0, 0, 0};
    const int r = s >> 3, f = s & 7;
    const Bitboard occ = occupancy(gameBoard);
    for (auto &d : knightSteps)
        if (onBoard(r + d[0], f + d[1]) && pieceAt((r + d[0]) * 8 + f + d[1], by) == KNIGHT)
            a.pieces |= 1ull << ((r + d[0]) * 8 + f + d[1]);
    for (auto &d : directions) {
        const bool straight = d[0] == 0 || d[1] == 0;
        // The king attacks only the first step of a direction; the walk below then looks along the
        // whole ray for sliders.
        if (onBoard(r + d[0], f + d[1]) && pieceAt((r + d[0]) * 8 + f + d[1], by) == KING)
            a.king |= 1ull << ((r + d[0]) * 8 + f + d[1]);
        for (int rr = r + d[0], ff = f + d[1]; onBoard(rr, ff); rr += d[0], ff += d[1]) {
            const Square t = rr * 8 + ff;
            if (!(occ & squareBit[t])) continue;
            // The first occupied square ends the ray whoever owns it. A piece of the other side
            // reads as NO_PIECE, adds nothing and still blocks.
            const int k = pieceAt(t, by);
            if (k == QUEEN || k == (straight ? ROOK : BISHOP)) a.pieces |= squareBit[t];
            break;
        }
    }
    // Pawns capture forwards, so the attacker stands one rank behind the target from its own point
    // of view: e5 (36) is attacked by white pawns on d4 (27) and f4 (29).
    const int pawnRank = by == WHITE ? r - 1 : r + 1;
    for (int df : {-1, 1})
        if (onBoard(pawnRank, f + df) && pieceAt(pawnRank * 8 + f + df, by) == PAWN)
            a.pawns |= 1ull << (pawnRank * 8 + f + df);
    return a;
}

static Bitboard pinnedByWalking(Square s, int pinner) {
    static const int directions[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    Bitboard pinned = 0;
    const Bitboard occ = occupancy(gameBoard);
    for (auto &d : directions) {
        const bool straight = d[0] == 0 || d[1] == 0;
        Square first = -1;
        for (int rr = (s >> 3) + d[0], ff = (s & 7) + d[1]; onBoard(rr, ff); rr += d[0], ff += d[1]) {
            const Square t = rr * 8 + ff;
            if (!(occ & squareBit[t])) continue;
            if (first < 0) {
                // Only a piece of the side facing the pinner can be pinned; if the pinner's own
                // piece comes first, this direction is done.
                if (!(gameBoard.sideMask[pinner ^ 1] & squareBit[t])) break;
                first = t;
                continue;
            }
            // The second piece decides, and the walk ends there either way. With a rook on a1, a
            // black knight on b1 and a white knight on c1, the walk from e1 stops at b1 and c1 is
            // not pinned.
            const int k = pieceAt(t, pinner);
            if (k == QUEEN || k == (straight ? ROOK : BISHOP)) pinned |= squareBit[first];
            break;
        }
    }
    return pinned;
}

static void placeRandomPieces(std::mt19937_64 &rng) {
    static const int kinds[6] = {PAWN, KNIGHT, KING, BISHOP, ROOK, QUEEN};
    for (int k = 0; k < 8; k++) gameBoard.kindMask[k] = 0;
    gameBoard.sideMask[WHITE] = gameBoard.sideMask[BLACK] = 0;
    const int density = 2 + (int)(rng() % 6); // about one square in 2..7 holds a piece
    for (int s = 0; s < 64; s++) {
        // The draw is a divisor, so a larger value gives an emptier board: 2 fills about 32
        // squares, 7 about 9.
        if (rng() % density) continue;
        int kind = kinds[rng() % 6];
        // No pawn can stand on the first or last rank, so one drawn there becomes a knight.
        if (kind == PAWN && (s < 8 || s >= 56)) kind = KNIGHT;
        gameBoard.kindMask[kind] |= squareBit[s];
        // Side and kind are drawn independently, so a board may hold many kings or none, and
        // kingSquare is not updated. The queries on such a board must be given their square
        // directly.
        gameBoard.sideMask[rng() % 2] |= squareBit[s];
    }
    // Runs last, when the masks it follows are complete.
    fillSquareKinds(gameBoard);
}

TEST(AttackQueries, MatchASquareBySquareWalkOnRandomBoards) {
    std::mt19937_64 rng(0x5EED3);
    for (int board = 0; board < 400; board++) {
        placeRandomPieces(rng);
        for (int s = 0; s < 64; s++) {
            for (int side = WHITE; side <= BLACK; side++) {
                // The attackers are the other side, hence the flip: the engine's queries below get
                // side itself.
                const Attackers a = attackersByWalking(s, side ^ 1);
                SCOPED_TRACE(testing::Message() << "board " << board << " square " << s << " side " << side);
                ASSERT_EQ(attackersOf(gameBoard, s, side), a.pieces);
                ASSERT_EQ(checkersOf(gameBoard, s, side), a.pieces | a.pawns);
                ASSERT_EQ(isSquareAttacked(gameBoard, s, side), (a.pieces | a.pawns | a.king) != 0);
                // Unlike the three queries above, pinnedTo takes the pinning side, so both calls
                // get side ^ 1.
                ASSERT_EQ(pinnedTo(gameBoard, s, side ^ 1), pinnedByWalking(s, side ^ 1));
            }
        }
    }
    loadFen(gameBoard, START_FEN);  // leave a real position behind
}

// The one number reader: as "%d" reads (blanks, a sign, digits, stopping at the first other
// character), but clamped to the field's range instead of overflowing.
TEST(NumberReader, ReadsLikeScanfButClampsToTheRange) {
    // The length counts every character consumed, blanks and sign included, so "  +7 8" gives 4
    // and the caller can read on from there. Digits beyond the range are still consumed: the 29
    // nines give length 29. 4294967396 is 2^32 + 100 and would wrap to 100 in 32 bits; it must
    // clamp to INT_MAX instead. A bound that is met exactly, as with LLONG_MAX, is not reported as
    // clamped.
    struct Case {
        const char *text;
        long long low, high;
        int length;
        long long value;
        bool clamped;
    } cases[] = {
        {"42", 0, 100, 2, 42, false},
        {"  +7 8", 0, 100, 4, 7, false},
        {"\t-3x", -10, 10, 3, -3, false},
        {"101", 0, 100, 3, 100, true},
        {"-1", 0, 100, 2, 0, true},
        {"4294967396", 0, INT_MAX, 10, INT_MAX, true},
        {"2147483648", 0, INT_MAX, 10, INT_MAX, true},
        {"99999999999999999999999999999", -5, 5, 29, 5, true},
        {"-99999999999999999999999999999", -5, 5, 30, -5, true},
        {"9223372036854775807", 0, LLONG_MAX, 19, LLONG_MAX, false},
        {"007", 0, 100, 3, 7, false},
        {"", 0, 100, 0, 0, false},
        {"x1", 0, 100, 0, 0, false},
        {"-", 0, 100, 0, 0, false},
        {"+ 1", 0, 100, 0, 0, false},
        {".5", 0, 100, 0, 0, false},
    };
    for (const Case &c : cases) {
        const NumberRead r = readNumber(c.text, c.low, c.high);
        EXPECT_EQ(r.length, c.length) << '"' << c.text << '"';
        // Length 0 means no number was read. The value and flag in those rows are fillers, and
        // nothing is promised about them.
        if (c.length) {
            EXPECT_EQ(r.value, c.value) << '"' << c.text << '"';
            EXPECT_EQ(r.clamped, c.clamped) << '"' << c.text << '"';
        }
    }
}
