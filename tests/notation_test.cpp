// Move text in and out: parsing against the legal moves, the matching rule, and printing.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "support/board_snapshot.h"
#include "board/makemove.h"
#include "game/notation.h"
#include "movegen/generator.h"
#include "movegen/movelist.h"

namespace {

// Checks parseMoveText, moveMatches and moveText against the moves the generator finds for the
// position in the shared gameBoard. A test loads a FEN, parse hands the text to parseMoveText, and
// the result is compared with a move that legalByText found by its coordinate text. A positive
// result is the move, 0 means the text was read but fits no candidate, and -1 means it could not
// be read as a move. The helpers use whatever position was loaded last, so loadFen has to come
// before them. The last test feeds in random strings to check that these results hold for
// arbitrary input.
const char START[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Promotions for both sides, castling both ways, an en-passant capture.
const char PROMOTIONS_WHITE[] = "r3k2r/1P4P1/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1";
// Black to move: the pawns on b2 and g2 can promote straight ahead or by taking a corner rook, and
// the d4 pawn can take e4 en passant on e3.
const char PROMOTIONS_BLACK[] = "r3k2r/8/8/8/3pP3/8/1p4p1/R3K2R b KQkq e3 0 1";
// The bishop checks along b4-e1.
const char IN_CHECK[] = "4k3/8/8/8/1b6/8/2P5/RN2K2R w KQ - 0 1";

// Returns a copy that outlives the local row and keeps the generation order, which
// FirstCandidateInGenerationOrderWins depends on.
std::vector<Move> legalMoves() {
    MoveRow legal;
    genLegalMoves(gameBoard, gameBoard.sideToMove, legal);
    return std::vector<Move>(legal.moves, legal.moves + legal.count);
}

// Six bytes hold the longest text: four for the squares, one for a promotion letter and the
// terminator. The string is built before buf goes out of scope.
std::string textOf(Move m) {
    char buf[6];
    return moveText(m, buf);
}

// The legal move with this coordinate text, or 0.
Move legalByText(const std::string &text) {
    // Compares the full text, so "g7g8" finds nothing where the pawn promotes; the letter has to
    // be given, as in "g7g8q". Callers check for 0 before using the move.
    for (Move m : legalMoves())
        if (textOf(m) == text) return m;
    return 0;
}

// parseMoveText may write into its text, so it gets a private, writable copy with a terminator. An
// expected move of 0 lets it choose among the legal moves.
int parse(const std::string &text, Move expected = 0) {
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    return parseMoveText(buf.data(), gameBoard.sideToMove, expected);
}

TEST(Notation, ParsesTextsToLegalMoves) {
    struct Case {
        const char *fen;
        const char *text;
        const char *move; // coordinate text of the legal move, or "0" / "-1"
    };
    // The two failure values separate readable from unreadable text: "e2e5" names two real squares
    // but no legal move and gives 0, while "e2e" breaks off and "e2e9" leaves the board, so both
    // give -1. Case matters for b: "bxc3" is a capture by the b-pawn and "Bxc3" one by the bishop.
    const Case cases[] = {
        // Coordinate texts; a piece letter in front is not compared.
        {START, "g1f3", "g1f3"},
        {START, "Ng1f3", "g1f3"},
        {START, "Bg1f3", "g1f3"},
        {START, "e2e4\n", "e2e4"},
        {START, "e2e5", "0"},
        {START, "e2e", "-1"},
        {START, "e2e9", "-1"},
        // A hyphen ends the text after the first square: a pawn move to e2.
        {START, "e2-e4", "0"},
        {START, "Qh4xe1", "-1"},
        {START, "nf3", "-1"},
        {START, "0-0", "-1"},
        {START, "Zf3", "-1"},
        {START, "", "-1"},
        {START, "K", "-1"},
        {START, "i4", "-1"},
        {START, "e0", "-1"},
        {START, "Nf3", "g1f3"},
        {START, "Nf3+!?", "g1f3"},
        {START, "Nxf3", "g1f3"},
        {START, "e4 ", "e2e4"},
        {START, "e4#", "e2e4"},
        {START, "e3\x80", "e2e3"},
        {START, "e4:", "-1"},
        {START, "Ke2", "0"},
        {START, "O-O", "0"},
        // Pawn captures by file; the piece letter decides between pawn and bishop.
        {"7k/8/8/8/8/2n5/1P6/4B2K w - - 0 1", "bxc3", "b2c3"},
        {"7k/8/8/8/8/2n5/1P6/4B2K w - - 0 1", "bc3", "b2c3"},
        {"7k/8/8/8/8/2n5/1P6/4B2K w - - 0 1", "Bxc3", "e1c3"},
        {"7k/8/8/8/8/2n5/1P6/4B2K w - - 0 1", "xc3", "b2c3"},
        // Rank and file hints.
        {"7k/8/8/R7/8/8/8/R6K w - - 0 1", "R1a3", "a1a3"},
        {"7k/8/8/R7/8/8/8/R6K w - - 0 1", "R5a3", "a5a3"},
        {"7k/8/8/R7/8/8/8/R6K w - - 0 1", "R5xa3", "a5a3"},
        {"7k/8/8/R7/8/8/8/R6K w - - 0 1", "R2a3", "0"},
        {"7k/8/8/8/8/8/8/R3K2R w - - 0 1", "Rad1", "a1d1"},
        {"7k/8/8/8/8/8/8/R3K2R w - - 0 1", "Rhf1", "h1f1"},
        {"7k/8/8/8/8/8/8/R3K2R w - - 0 1", "Rbd1", "0"},
        // A file hint after a rank hint replaces it.
        {"7k/8/8/R7/8/8/8/R6K w - - 0 1", "R5ba3", "0"},
        // Castling texts are king moves to the g- or c-file of the home rank.
        {PROMOTIONS_WHITE, "O-O", "e1g1"},
        {PROMOTIONS_WHITE, "O-O-O", "e1c1"},
        {PROMOTIONS_WHITE, "O-O+", "e1g1"},
        {PROMOTIONS_BLACK, "O-O", "e8g8"},
        {PROMOTIONS_BLACK, "O-O-O", "e8c8"},
        {"7k/8/8/8/8/8/8/5K2 w - - 0 1", "O-O", "f1g1"},
        {"7k/8/8/8/8/8/8/3K4 w - - 0 1", "O-O-O", "d1c1"},
        {"7k/8/8/8/8/8/8/4K2R w - - 0 1", "O-O", "0"},
        // Promotions: no letter gives the queen, which the generator adds first.
        {PROMOTIONS_WHITE, "g7g8", "g7g8q"},
        {PROMOTIONS_WHITE, "g7g8n", "g7g8n"},
        {PROMOTIONS_WHITE, "g7g8N", "g7g8n"},
        {PROMOTIONS_WHITE, "g7g8b", "g7g8b"},
        {PROMOTIONS_WHITE, "g7g8R", "g7g8r"},
        {PROMOTIONS_WHITE, "g7g8k", "0"},
        {PROMOTIONS_WHITE, "g7g8x", "g7g8q"},
        {PROMOTIONS_WHITE, "g8", "g7g8q"},
        {PROMOTIONS_WHITE, "g8=B", "g7g8b"},
        {PROMOTIONS_WHITE, "g8=r+", "g7g8r"},
        {PROMOTIONS_WHITE, "g8=", "g7g8q"},
        {PROMOTIONS_WHITE, "g8Q", "-1"},
        {PROMOTIONS_WHITE, "bxa8=N", "b7a8n"},
        {PROMOTIONS_WHITE, "gxh8", "g7h8q"},
        {PROMOTIONS_WHITE, "b7a8", "b7a8q"},
        {PROMOTIONS_BLACK, "b1=Q", "b2b1q"},
        {PROMOTIONS_BLACK, "bxa1=R", "b2a1r"},
        {PROMOTIONS_BLACK, "g2h1n", "g2h1n"},
        // En passant.
        {PROMOTIONS_WHITE, "exd6", "e5d6"},
        {PROMOTIONS_WHITE, "e5d6", "e5d6"},
        {PROMOTIONS_BLACK, "dxe3", "d4e3"},
        // In check only the evasions are candidates.
        {IN_CHECK, "Na3", "0"},
        {IN_CHECK, "c3", "c2c3"},
        {IN_CHECK, "c4", "0"},
        {IN_CHECK, "Nd2", "b1d2"},
        {IN_CHECK, "Kf1", "e1f1"},
        {IN_CHECK, "Kd2", "0"},
        {IN_CHECK, "O-O", "0"},
    };
    for (const Case &c : cases) {
        loadFen(gameBoard, c.fen);
        const int result = parse(c.text);
        const std::string label = std::string(c.fen) + " : " + c.text;
        // The marks "0" and "-1" are result codes rather than moves, so they are compared as
        // numbers and skip the lookup below.
        if (strcmp(c.move, "0") == 0 || strcmp(c.move, "-1") == 0) {
            EXPECT_EQ(result, atoi(c.move)) << label;
            continue;
        }
        // Looked up in the same position the text was parsed in. The ASSERT below catches a wrong
        // table entry, which would otherwise look like a parser result of 0.
        const Move expected = legalByText(c.move);
        ASSERT_NE(expected, 0u) << "no legal " << c.move << " in " << c.fen;
        EXPECT_EQ(result, (int)expected) << label << " gave " << (result > 0 ? textOf(result) : "");
    }
}

// The letter counts only when the origin square is not given. "Bg1f3" names both squares, so the
// knight on g1 moves in spite of the B.
TEST(Notation, PieceLetterNamesTheMover) {
    loadFen(gameBoard, "7k/8/8/8/8/2n5/1P6/4B2K w - - 0 1");
    EXPECT_EQ(moveMover(parse("bxc3")), PAWN);
    EXPECT_EQ(moveCaptured(parse("bxc3")), KNIGHT);
    EXPECT_EQ(moveMover(parse("Bxc3")), BISHOP);
    loadFen(gameBoard, START);
    EXPECT_EQ(moveMover(parse("Bg1f3")), KNIGHT);
}

// When two pieces can make the move, the text is not refused: the candidate that comes first in
// the list is taken. A file letter in the text must still be able to choose the other one.
TEST(Notation, FirstCandidateInGenerationOrderWins) {
    struct Case {
        const char *fen;
        const char *text;
        const char *first, *second;
    };
    // The last case has no candidates to compare. "d2" without a letter means a pawn move, and the
    // position has no pawn, so the knights that can reach d2 must not be taken.
    const Case cases[] = {
        {"7k/8/8/8/8/8/4K3/R6R w - - 0 1", "Rd1", "a1d1", "h1d1"},
        {"7k/8/8/8/8/5N2/8/1N5K w - - 0 1", "Nd2", "b1d2", "f3d2"},
        {"7k/8/8/8/Q6Q/8/8/4K3 w - - 0 1", "Qe4", "a4e4", "h4e4"},
        {"7k/8/8/8/8/5N2/8/1N5K w - - 0 1", "d2", "", ""},
    };
    for (const Case &c : cases) {
        loadFen(gameBoard, c.fen);
        SCOPED_TRACE(c.text);
        if (!*c.first) {
            EXPECT_EQ(parse(c.text), 0);
            continue;
        }
        const Move a = legalByText(c.first), b = legalByText(c.second);
        ASSERT_NE(a, 0u);
        ASSERT_NE(b, 0u);
        // The candidate earlier in the list is taken, and no ambiguity is reported.
        const std::vector<Move> list = legalMoves();
        // Both moves came from this same position, so both are in the list and the starting values
        // of 0 for the indexes are overwritten or already right.
        size_t ia = 0, ib = 0;
        for (size_t i = 0; i < list.size(); i++) {
            if (list[i] == a) ia = i;
            if (list[i] == b) ib = i;
        }
        EXPECT_EQ(parse(c.text), (int)(ia < ib ? a : b));
        // A hint picks either.
        std::string hintA = std::string(1, c.text[0]) + c.first[0] + (c.text + 1);
        // Puts the origin file behind the piece letter: "Rd1" with "h1d1" becomes "Rhd1". The two
        // origins differ in file in each of these cases, so one letter is enough.
        std::string hintB = std::string(1, c.text[0]) + c.second[0] + (c.text + 1);
        EXPECT_EQ(parse(hintA), (int)a) << hintA;
        EXPECT_EQ(parse(hintB), (int)b) << hintB;
    }
}

// A castling text is turned into the king move it stands for and then read like any other text, so
// the caller's buffer is changed. The texts here are char arrays because a string literal must not
// be written to.
TEST(Notation, CastlingTextIsRewrittenInPlace) {
    loadFen(gameBoard, PROMOTIONS_WHITE);
    char longText[] = "O-O-O\n";
    EXPECT_EQ(parseMoveText(longText, WHITE, 0), (int)legalByText("e1c1"));
    EXPECT_STREQ(longText, "Kc1");
    char shortText[] = "O-O+\n";
    EXPECT_EQ(parseMoveText(shortText, WHITE, 0), (int)legalByText("e1g1"));
    EXPECT_STREQ(shortText, "Kg1");
    // The side argument decides the rank.
    loadFen(gameBoard, PROMOTIONS_BLACK);
    // The tightest fit: "O-O" and "Kg8" both take three characters and a terminator, so the
    // rewritten text needs no more room than the caller gave.
    char blackText[] = "O-O";
    EXPECT_EQ(parseMoveText(blackText, BLACK, 0), (int)legalByText("e8g8"));
    EXPECT_STREQ(blackText, "Kg8");
    // Other texts stay as they are, even the line end.
    char plain[] = "e2e4\n";
    parseMoveText(plain, WHITE, 0);
    EXPECT_STREQ(plain, "e2e4\n");
}

// With an expected move the text is only compared with that one move. The e2e5 pawn move shows it:
// it is illegal in the start position but still accepted when expected.
TEST(Notation, ExpectedMoveIsTheOnlyCandidate) {
    loadFen(gameBoard, START);
    const Move knight = legalByText("g1f3");
    ASSERT_NE(knight, 0u);
    // A move that is not legal here: with an expected move nothing is generated or tested.
    const Move unplayable = 12 | 36 << 6 | PAWN << 15;
    struct Case {
        const char *text;
        Move expected;
        int result;
    };
    // The hints are still checked against the expected knight move from g1: "Ngf3" and "N1f3" fit,
    // "Nhf3" and "N2f3" do not. Naming a promotion for a move that has none, as in "g1f3q", gives
    // 0, and unreadable text stays -1 even with an expected move.
    const Case cases[] = {
        {"Nf3", knight, (int)knight},     {"g1f3", knight, (int)knight},
        {"Bg1f3", knight, (int)knight},   {"Nf3+", knight, (int)knight},
        {"Ngf3", knight, (int)knight},    {"N1f3", knight, (int)knight},
        {"Nhf3", knight, 0},              {"N2f3", knight, 0},
        {"Bf3", knight, 0},               {"f3", knight, 0},
        {"g1h3", knight, 0},              {"e2e4", knight, 0},
        {"g1f3q", knight, 0},             {"hello", knight, -1},
        {"e2e5", unplayable, (int)unplayable}, {"e5", unplayable, (int)unplayable},
        {"Ne5", unplayable, 0},           {"e2e5n", unplayable, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(parse(c.text, c.expected), c.result) << c.text;

    // The position changes here, so the castling and promotion moves have to be looked up after
    // the load.
    loadFen(gameBoard, PROMOTIONS_WHITE);
    const Move castle = legalByText("e1g1");
    const Move promotion = legalByText("g7g8n");
    EXPECT_EQ(parse("O-O", castle), (int)castle);
    EXPECT_EQ(parse("O-O-O", castle), 0);
    EXPECT_EQ(parse("g8=N", promotion), (int)promotion);
    // Without a letter the text fits any promotion, so the expected knight promotion is returned.
    // With no expected move the same "g8" gives the queen, which comes first in the list.
    EXPECT_EQ(parse("g8", promotion), (int)promotion);
    EXPECT_EQ(parse("g7g8", promotion), (int)promotion);
    EXPECT_EQ(parse("g8=Q", promotion), 0);
}

TEST(Notation, MatchingRule) {
    loadFen(gameBoard, PROMOTIONS_WHITE);
    const Move m = legalByText("g7g8n");
    ASSERT_NE(m, 0u);
    // Squares are numbered rank times 8 plus file from a1 = 0, so g7 is 6 * 8 + 6 = 54. The bare
    // 53 in the table is f7.
    const int g7 = 54, g8 = 62, h8 = 63;
    struct Case {
        // A from of -1 means the text gave no origin square, and 0 for promo or hint means none
        // was named.
        int to, from, kind, promo, hint, result;
    };
    // A hint is compared with the origin, not the target: for g7g8n, 'g' and '7' fit and '8' does
    // not. It also counts when the origin square is given, so 'h' refuses a move from g7, while a
    // character that is neither file nor rank, such as 'x', is ignored.
    const Case cases[] = {
        {g8, g7, QUEEN, 0, 0, 1},      // the kind is not compared in coordinate form
        {g8, -1, PAWN, 0, 0, 1},       // no promotion named matches any promotion
        {g8, -1, PAWN, KNIGHT, 0, 1},  {g8, -1, PAWN, QUEEN, 0, 0},  {g8, -1, KNIGHT, 0, 0, 0},
        {h8, -1, PAWN, 0, 0, 0},       {g8, 53, PAWN, 0, 0, 0},      {g8, -1, PAWN, 0, 'g', 1},
        {g8, -1, PAWN, 0, 'f', 0},     {g8, -1, PAWN, 0, '7', 1},    {g8, -1, PAWN, 0, '8', 0},
        {g8, g7, PAWN, 0, 'h', 0},     {g8, g7, PAWN, 0, 'x', 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(moveMatches(m, c.to, c.from, c.kind, c.promo, c.hint), c.result)
            << c.to << " " << c.from << " " << c.kind << " " << c.promo << " " << (char)c.hint;
}

// Builds a move without a board: the origin in bits 0 to 5, the target from bit 6, the promotion
// from bit 12 and the mover from bit 15. The bits from 18 up stay zero.
Move packed(int from, int to, int mover, int promo = 0) { return from | to << 6 | promo << 12 | mover << 15; }

std::string printed(Move m) {
    char buf[6];
    return moveText(m, buf);
}

TEST(Notation, PrintsCoordinateText) {
    const int a1 = 0, e1 = 4, g1 = 6, h1 = 7, e7 = 52, e8 = 60, h8 = 63;
    struct Case {
        Move move;
        const char *text;
    };
    // The last case also sets bit 18 and the field at bit 19. Neither belongs to the text, so the
    // output must still be plain "h1a1".
    const Case cases[] = {
        {packed(e7, e8, PAWN, QUEEN), "e7e8q"},  {packed(e7, e8, PAWN, KNIGHT), "e7e8n"},
        {packed(e7, e8, PAWN, ROOK), "e7e8r"},   {packed(e7, e8, PAWN, BISHOP), "e7e8b"},
        {packed(e1, g1, KING), "e1g1"},          {packed(a1, h8, QUEEN), "a1h8"},
        {packed(h8, a1, BISHOP), "h8a1"},        {packed(h1, a1, ROOK) | ROOK << 19 | 1 << 18, "h1a1"},
    };
    for (const Case &c : cases) EXPECT_EQ(printed(c.move), c.text);

    // Castling is printed as the king's move.
    loadFen(gameBoard, PROMOTIONS_WHITE);
    // Collects king moves from e1 to g1 or c1 (square 2). Both are two files away, so no ordinary
    // king step can get in and exactly two must be found.
    std::vector<std::string> kingMoves;
    for (Move m : legalMoves())
        if (moveMover(m) == KING && moveFrom(m) == e1 && (moveTo(m) == g1 || moveTo(m) == 2))
            kingMoves.push_back(printed(m));
    EXPECT_EQ(kingMoves.size(), 2u);
    EXPECT_NE(std::find(kingMoves.begin(), kingMoves.end(), "e1g1"), kingMoves.end());
    EXPECT_NE(std::find(kingMoves.begin(), kingMoves.end(), "e1c1"), kingMoves.end());
}

// Prints each legal move and parses it again. Origin, target and promotion letter together name
// just one legal move, so taking the first match cannot return a different one.
TEST(Notation, EveryLegalMoveReadsBackFromItsText) {
    const char *fens[] = {START, PROMOTIONS_WHITE, PROMOTIONS_BLACK, IN_CHECK,
                          "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"};
    for (const char *fen : fens) {
        loadFen(gameBoard, fen);
        const std::vector<Move> list = legalMoves();
        // With an empty list the loop below would check nothing and the test would pass.
        ASSERT_FALSE(list.empty()) << fen;
        for (Move m : list) EXPECT_EQ(parse(textOf(m)), (int)m) << fen << " : " << textOf(m);
    }
}

TEST(Notation, ArbitraryBytesGiveNoMoveOrALegalOne) {
    const char *fens[] = {START, PROMOTIONS_WHITE, PROMOTIONS_BLACK, IN_CHECK};
    const char moveLike[] = "abcdefghi0123456789NBRQKPOxX-=+#!? \nnbrqk";
    // The fixed start value gives the same strings on each run, so a failure can be repeated. It
    // must not be zero, because the shifts and exclusive ors below would then give zero for ever.
    uint32_t seed = 2463534242u;
    auto next = [&seed]() {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    int moves = 0;
    for (const char *fen : fens) {
        loadFen(gameBoard, fen);
        const std::vector<Move> legal = legalMoves();
        // Taken once for each position. Parsing generates moves on gameBoard, so the board is
        // compared with this after the calls for each string.
        const BoardSnapshot before = takeSnapshot(gameBoard);
        for (int i = 0; i < 20000; i++) {
            // Lengths are mostly 0 to 11, near those of real moves; one string in a hundred may
            // have up to 399 characters, to test texts far longer than a move.
            const size_t length = next() % (i % 100 == 0 ? 400 : 12);
            const bool anyByte = next() % 3 == 0;
            std::vector<char> text(length + 1, 0);
            for (size_t k = 0; k < length; k++) {
                // The arbitrary bytes run from 1 to 255. Zero is left out because it would end the
                // text early, and the - 1 on sizeof keeps the terminator out of the other alphabet
                // for the same reason.
                char c = anyByte ? (char)(next() % 255 + 1) : moveLike[next() % (sizeof moveLike - 1)];
                text[k] = c;
            }
            // Random characters seldom spell a castling text, so about one string in eight is made
            // to start with one. The copy is cut to the string's length: with length 2 only "O-"
            // is written, and the terminator stays.
            if (next() % 8 == 0) {
                const char *castle = next() % 2 ? "O-O" : "O-O-O";
                memcpy(text.data(), castle, std::min(length, strlen(castle)));
            }
            // Kept before the call because a castling text is rewritten in the buffer. The second
            // parse and the messages need the text as it was made.
            const std::string original(text.data());
            const int result = parseMoveText(text.data(), gameBoard.sideToMove, 0);
            ASSERT_GE(result, -1) << original;
            if (result > 0) {
                moves++;
                bool found = false;
                // Compares whole moves, so a result with the right squares but a wrong kind or
                // captured piece would not count as found.
                for (Move m : legal) found = found || m == (Move)result;
                ASSERT_TRUE(found) << fen << " : " << original;
            }
            // The list of legal moves must not be empty here, which holds for these four
            // positions.
            const Move expected = legal[next() % legal.size()];
            std::vector<char> again(original.begin(), original.end());
            // The string copy holds length characters without a terminator; growing to length + 1
            // adds the zero.
            again.resize(length + 1, 0);
            const int checked = parseMoveText(again.data(), gameBoard.sideToMove, expected);
            // With an expected move the parser may refuse the text or return that move, but no
            // other move, even if the text fits one.
            ASSERT_TRUE(checked == -1 || checked == 0 || checked == (int)expected) << original;
            ASSERT_TRUE(sameBoard(before, takeSnapshot(gameBoard))) << fen << " : " << original;
        }
    }
    // The strings also reach the matching, not only the refusals.
    EXPECT_GT(moves, 1000);
}

} // namespace
