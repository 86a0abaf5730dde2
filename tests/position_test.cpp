// FEN loading and its refusals, and make/unmake of moves on the Board.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/position.h"
#include "movegen/generator.h"
#include "support/board_helpers.h"

// Loads FEN texts into the shared gameBoard and plays moves on it, then compares the result with
// values recomputed from the piece masks or with a snapshot taken earlier. keyFromScratch and
// materialFromScratch feed expectConsistentBoard, which checks that the redundant parts of the
// board agree; captureBoard and expectSameBoard check that unmaking restores the state. Since the
// tests share one global board, they load a FEN first, and those that fill repetitionKeys by hand
// clear them again. The loadFen, writeFen and fenIsPlayable tests are tables of cases, while the
// make/unmake tests combine a recursive walk over legal moves with single moves whose outcome is
// written out.
static const int PIECE_KINDS[6] = {PAWN, KNIGHT, KING, BISHOP, ROOK, QUEEN};

// Hashes only which piece stands where. Side to move, castling rights and the en-passant square do
// not enter, so positions that differ just in those share a key.
static uint64_t keyFromScratch() {
    uint64_t key = 0;
    for (int side = WHITE; side <= BLACK; side++)
        for (int kind : PIECE_KINDS)
            for (Bitboard b = gameBoard.kindMask[kind] & gameBoard.sideMask[side]; b;) {
                const Square s = popLowest(b);
                // The index packs the square into bits 0-5, the kind into bits 6-8 and the side
                // into bit 9. A black piece of kind k on e4 (square 28) uses entry 28 + 64k + 512.
                key ^= zobristTable[s | kind << 6 | side << 9];
            }
    return key;
}

// Counts from White's point of view: positive when White has more, 0 when both sides have the same
// pieces.
static int materialFromScratch() {
    int sum = 0;
    for (int kind : PIECE_KINDS)
        sum += pieceValue[kind] * (bitCount(gameBoard.kindMask[kind] & gameBoard.sideMask[WHITE]) -
                                   bitCount(gameBoard.kindMask[kind] & gameBoard.sideMask[BLACK]));
    return sum;
}

// Masks consistent, key and material matching the pieces; with kings, kingSquare on them and
// every castling right backed by its king and rook at home.
static void expectConsistentBoard(bool withKings = true) {
    // Collects the squares seen so far, so a square claimed by two kinds shows up as an overlap
    // when the second kind is reached.
    Bitboard all = 0;
    for (int kind : PIECE_KINDS) {
        EXPECT_EQ(all & gameBoard.kindMask[kind], 0u) << "kind " << kind << " overlaps";
        all |= gameBoard.kindMask[kind];
    }
    // These two indices are not in PIECE_KINDS, so a piece filed under one of them would be missed
    // by the loop above.
    EXPECT_EQ(gameBoard.kindMask[NO_PIECE] | gameBoard.kindMask[EP_CAPTURE], 0u);
    EXPECT_EQ(gameBoard.sideMask[WHITE] & gameBoard.sideMask[BLACK], 0u);
    // Fails both for a piece without a colour and for a coloured square without a piece.
    EXPECT_EQ(gameBoard.sideMask[WHITE] | gameBoard.sideMask[BLACK], all);
    for (int s = 0; s < 64; s++) {
        // A square found in no mask must read EMPTY_SQUARE, so a stale entry left behind by a
        // moved or captured piece is caught too.
        int kind = EMPTY_SQUARE;
        for (int k : PIECE_KINDS)
            if (gameBoard.kindMask[k] & squareBit[s]) kind = k;
        EXPECT_EQ(gameBoard.squareKind[s], kind) << "squareKind " << s;
    }
    EXPECT_EQ(gameBoard.positionKey, keyFromScratch());
    EXPECT_EQ(gameBoard.material, materialFromScratch());
    // The checks below assume one king a side, which boards loaded from malformed text need not
    // have.
    if (!withKings) return;
    // Comparing the whole mask with a single bit also demands exactly one king for the side.
    for (int side = WHITE; side <= BLACK; side++)
        EXPECT_EQ(gameBoard.kindMask[KING] & gameBoard.sideMask[side], squareBit[gameBoard.kingSquare[side]])
            << "king of " << side;
    const Bitboard wr = gameBoard.kindMask[ROOK] & gameBoard.sideMask[WHITE],
                   br = gameBoard.kindMask[ROOK] & gameBoard.sideMask[BLACK];
    const Bitboard wk = gameBoard.kindMask[KING] & gameBoard.sideMask[WHITE],
                   bk = gameBoard.kindMask[KING] & gameBoard.sideMask[BLACK];
    // Checked in one direction only: a right needs king and rook at home, but both may stand there
    // without the right, for instance after the king has moved out and back.
    EXPECT_TRUE(!(gameBoard.stateFlags & CASTLE_WK) || ((wk & squares("e1")) && (wr & squares("h1"))));
    EXPECT_TRUE(!(gameBoard.stateFlags & CASTLE_WQ) || ((wk & squares("e1")) && (wr & squares("a1"))));
    EXPECT_TRUE(!(gameBoard.stateFlags & CASTLE_BK) || ((bk & squares("e8")) && (br & squares("h8"))));
    EXPECT_TRUE(!(gameBoard.stateFlags & CASTLE_BQ) || ((bk & squares("e8")) && (br & squares("a8"))));
}

// A copy by value of the board's fields, including the full undo and repetition arrays, so it
// stays unchanged while moves are made on gameBoard.
struct BoardState {
    Bitboard kinds[8], sides[2];
    unsigned char squareKinds[64];
    // flags holds the en-passant square in its low six bits and the four castling rights in 0x3C0.
    // ply is the raw counter: half-move clock times 1024 plus the ply index.
    int kings[2], flags, ply, mat, side;
    uint64_t key;
    UndoWord undo[UNDO_STACK_SIZE];
    uint64_t repetition[UNDO_STACK_SIZE];
};

static BoardState captureBoard() {
    BoardState b;
    memcpy(b.kinds, gameBoard.kindMask, sizeof b.kinds);
    memcpy(b.sides, gameBoard.sideMask, sizeof b.sides);
    memcpy(b.squareKinds, gameBoard.squareKind, sizeof b.squareKinds);
    memcpy(b.kings, gameBoard.kingSquare, sizeof b.kings);
    b.flags = gameBoard.stateFlags;
    b.ply = gameBoard.plyCounter;
    b.mat = gameBoard.material;
    b.side = gameBoard.sideToMove;
    b.key = gameBoard.positionKey;
    memcpy(b.undo, gameBoard.undoStack, sizeof b.undo);
    memcpy(b.repetition, gameBoard.repetitionKeys, sizeof b.repetition);
    return b;
}

// Every field equal; of undoStack only the entries below the ply index, which hold the game so far.
static void expectSameBoard(const BoardState &a, const BoardState &b) {
    for (int k = 0; k < 8; k++) EXPECT_EQ(a.kinds[k], b.kinds[k]) << "kindMask " << k;
    EXPECT_EQ(a.sides[WHITE], b.sides[WHITE]);
    EXPECT_EQ(a.sides[BLACK], b.sides[BLACK]);
    EXPECT_EQ(memcmp(a.squareKinds, b.squareKinds, sizeof a.squareKinds), 0);
    EXPECT_EQ(a.kings[WHITE], b.kings[WHITE]);
    EXPECT_EQ(a.kings[BLACK], b.kings[BLACK]);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.ply, b.ply);
    EXPECT_EQ(a.mat, b.mat);
    EXPECT_EQ(a.side, b.side);
    EXPECT_EQ(a.key, b.key);
    // The mask strips the clock from the counter: 12 * 1024 + 78 gives 78 entries to compare. The
    // entry at the index itself is left out because making a move writes it.
    EXPECT_EQ(memcmp(a.undo, b.undo, sizeof(UndoWord) * (a.ply & PLY_MASK)), 0);
    // The whole array is compared, so a key that a move overwrote has to be put back by unmaking
    // it.
    EXPECT_EQ(memcmp(a.repetition, b.repetition, sizeof a.repetition), 0);
}

// A crowded middlegame where both sides still hold both castling rights, widely used for testing
// move generators.
static const char *const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// ---- loadFen -----------------------------------------------------------------------------

TEST(LoadFen, StartPosition) {
    loadFen(gameBoard, START_FEN);
    // Bit 0 is a1 and bit 63 is h8, so White's two ranks fill the low 16 bits and Black's the high
    // 16.
    EXPECT_EQ(gameBoard.sideMask[WHITE], 0x000000000000FFFFull);
    EXPECT_EQ(gameBoard.sideMask[BLACK], 0xFFFF000000000000ull);
    EXPECT_EQ(gameBoard.kindMask[PAWN], 0x00FF00000000FF00ull);
    EXPECT_EQ(gameBoard.kindMask[KNIGHT], squares("b1 g1 b8 g8"));
    EXPECT_EQ(gameBoard.kindMask[BISHOP], squares("c1 f1 c8 f8"));
    EXPECT_EQ(gameBoard.kindMask[ROOK], squares("a1 h1 a8 h8"));
    EXPECT_EQ(gameBoard.kindMask[QUEEN], squares("d1 d8"));
    EXPECT_EQ(gameBoard.kindMask[KING], squares("e1 e8"));
    // All four castling rights and en-passant square 0, which stands for none.
    EXPECT_EQ(gameBoard.stateFlags, 0x3C0);
    EXPECT_EQ(gameBoard.plyCounter, 0);
    EXPECT_EQ(gameBoard.material, 0);
    EXPECT_EQ(gameBoard.sideToMove, WHITE);
    EXPECT_EQ(gameBoard.kingSquare[WHITE], 4);
    // Squares count along the ranks from a1: e8 is 7 * 8 + 4 = 60.
    EXPECT_EQ(gameBoard.kingSquare[BLACK], 60);
    expectConsistentBoard();
}

TEST(LoadFen, FenAfterE4EqualsPlayingE4) {
    loadFen(gameBoard, START_FEN);
    // The move word is built by hand: from-square in bits 0-5, to-square from bit 6, moving kind
    // from bit 15 and side at bit 18. The captured and promotion kinds stay 0, meaning neither.
    toggleMove(gameBoard, sq("e2") | sq("e4") << 6 | PAWN << 15 | WHITE << 18, WHITE);
    const uint64_t playedKey = gameBoard.positionKey;
    const int playedFlags = gameBoard.stateFlags, playedPly = gameBoard.plyCounter;

    loadFen(gameBoard, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    // The keys can match because they cover the pieces alone; flags and ply have to be compared
    // separately.
    EXPECT_EQ(gameBoard.positionKey, playedKey);
    // 0x3D4 is the four rights, 0x3C0, plus 0x14 = 20, the square e3.
    EXPECT_EQ(gameBoard.stateFlags, 0x3D4);
    EXPECT_EQ(playedFlags, 0x3D4);
    EXPECT_EQ(gameBoard.plyCounter, 1);
    EXPECT_EQ(playedPly, 1);
    EXPECT_EQ(gameBoard.sideToMove, BLACK);
}

// The expected counter is clock * 1024 + 2 * (full move - 1), plus 1 with Black to move: full move
// 40 gives 78 for White and 79 for Black, and a clock of 12 adds 12288. Full move 0 counts as 1.
// The number 4294967397 is 2^32 + 101, so reading it into 32 bits would yield move 101 and ply 201
// instead of the clamped index.
TEST(LoadFen, CountersSideAndCastlingFields) {
    struct Case {
        const char *fen;
        // The single rights follow from the expected values here and in the castling test: K is
        // 0x40, k 0x80, Q 0x100 and q 0x200. "Kq" is therefore 0x240, in whichever order the
        // letters come.
        int side, ply, flags;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 40", WHITE, 78, 0x3C0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 40", BLACK, 79, 0x3C0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 12 40", WHITE, 12 * 1024 + 78, 0x3C0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kq - 0 1", WHITE, 0, 0x240},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w qK - 0 1", WHITE, 0, 0x240},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", WHITE, 0, 0},
        // Ending after the en-passant field: clock 0, full move 1.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", BLACK, 1, 0x3C0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", WHITE, 0, 0x3C0},
        // Ending after the side letter: no rights either.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", WHITE, 0, 0},
        // Counters beyond the engine's ranges are clamped: the clock to 100 (the fifty moves are
        // complete either way), the full-move number to the ply index where a game is renumbered.
        {"4k3/8/8/8/8/8/8/4K3 w - - 101 80", WHITE, 100 * 1024 + 158, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 80", WHITE, 100 * 1024 + 158, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 481", WHITE, RENUMBER_AT, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 482", WHITE, RENUMBER_AT, 0},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 480", BLACK, RENUMBER_AT - 1, 0},
        {"4k3/8/8/8/8/8/8/4K3 b - - 7 4294967397", BLACK, 7 * 1024 + RENUMBER_AT - 1, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", WHITE, 0, 0},
    };
    for (const Case &c : cases) {
        loadFen(gameBoard, c.fen);
        EXPECT_EQ(gameBoard.sideToMove, c.side) << c.fen;
        EXPECT_EQ(gameBoard.plyCounter, c.ply) << c.fen;
        EXPECT_EQ(gameBoard.stateFlags, c.flags) << c.fen;
    }
}

TEST(LoadFen, ClearsRepetitionKeysBelowThePlyIndex) {
    // Non-zero filler stands in for the keys of an earlier game, which could otherwise pass for
    // repetitions in the new one.
    for (int i = 0; i < UNDO_STACK_SIZE; i++) gameBoard.repetitionKeys[i] = 0xABCDEF0123456789ull + i;
    loadFen(gameBoard, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 40");
    // Full move 40 with Black to move is 2 * 39 + 1 = 79, so slots 0 to 78 lie below the index.
    // The loop relies on that number, hence ASSERT.
    ASSERT_EQ(plyIndex(gameBoard), 79);
    for (int i = 0; i < 79; i++) EXPECT_EQ(gameBoard.repetitionKeys[i], 0u) << i;
    // Removes the filler above the index as well, since later tests use the same board.
    memset(gameBoard.repetitionKeys, 0, sizeof gameBoard.repetitionKeys);
}

// Colour matters as much as place: a white rook on h8 costs Black the king-side right, and with
// the two kings swapped all four rights go. A king off its square loses both rights of its side, a
// missing rook just one.
TEST(LoadFen, KeepsACastlingRightOnlyWithKingAndRookAtHome) {
    struct Case {
        const char *fen;
        int flags;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0x3C0},
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", CASTLE_BK | CASTLE_BQ},
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", 0x3C0 & ~CASTLE_WK},
        {"r3k2r/8/8/8/8/8/8/4K2R w KQkq - 0 1", 0x3C0 & ~CASTLE_WQ},
        {"r3k2r/8/8/8/8/8/8/R3K2N w KQkq - 0 1", 0x3C0 & ~CASTLE_WK},
        {"4k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0x3C0 & ~CASTLE_BQ},
        {"r3k2R/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0x3C0 & ~CASTLE_BK},
        {"r2k3r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", CASTLE_WK | CASTLE_WQ},
        {"r3K2r/8/8/8/8/8/8/R3k2R w KQkq - 0 1", 0},
    };
    for (const Case &c : cases) {
        loadFen(gameBoard, c.fen);
        EXPECT_EQ(gameBoard.stateFlags, c.flags) << c.fen;
    }
}

// The square is kept even if no enemy pawn can capture there: after a2-a4 with only a black king
// left, a3 stays in the flags. writeFen is stricter and prints it only when a capture is possible.
TEST(LoadFen, KeepsAnEnPassantSquareOnlyWhenItFits) {
    struct Case {
        const char *fen;
        // 0 can mean "none" because square 0 is a1, which no double step passes.
        int ep;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", sq("e3")},
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", sq("d6")},
        {"4k3/8/8/8/P7/8/8/4K3 b - a3 0 1", sq("a3")},
        {"4k3/8/8/7p/8/8/8/4K3 w - h6 0 1", sq("h6")},
        // Wrong side to move for the square.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", 0},
        // No pawn in front of it, or one of the wrong side.
        {"4k3/8/8/8/8/8/8/4K3 w - d6 0 1", 0},
        {"4k3/8/8/3P4/8/8/8/4K3 w - d6 0 1", 0},
        {"4k3/8/8/3n4/8/8/8/4K3 w - d6 0 1", 0},
        // The square itself or the start square occupied.
        {"4k3/8/3b4/3p4/8/8/8/4K3 w - d6 0 1", 0},
        {"4k3/3b4/8/3p4/8/8/8/4K3 w - d6 0 1", 0},
        // Not a square a double step passes.
        {"4k3/8/8/8/3p4/8/8/4K3 w - d4 0 1", 0},
        {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", 0},
        {"4k3/8/8/3p4/8/8/8/4K3 w - d9 0 1", 0},
    };
    for (const Case &c : cases) {
        loadFen(gameBoard, c.fen);
        EXPECT_EQ(gameBoard.stateFlags & EP_BITS, c.ep) << c.fen;
    }
}

// Text that fenIsPlayable refuses must still load without touching anything off the board.
TEST(LoadFen, MalformedTextStaysOnTheBoard) {
    // Named strings, because the table stores only their c_str() pointers and the text must
    // outlive the loop.
    const std::string longField(300, 'p');
    const std::string longCastling =
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w " + std::string(200, 'K') + " - 0 1";
    const char *cases[] = {
        "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/RNBQKBNR/pppppppp w KQkq - 0 1",
        "8888888k/8/8/8/8/8/8/K7 w - - 0 1",
        "rnbqkbnr/ppppXppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        longField.c_str(),
        longCastling.c_str(),
        "",
    };
    for (const char *fen : cases) {
        SCOPED_TRACE(fen);
        loadFen(gameBoard, fen);
        // Called without the king checks, since these texts may leave a side with no king or with
        // several.
        expectConsistentBoard(false);
    }
}

// writeFen gives back the FEN loadFen read (the en-passant square only where a capture is possible).
TEST(WriteFen, GivesBackTheFenLoaded) {
    // In the second text the black pawn on d4 can take on e3, so the square survives the round
    // trip. "37 80" with Black to move passes through the counter as 37 * 1024 + 159 and must come
    // back as the same two numbers.
    const char *cases[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k3/8/8/8/8/8/8/R3K2R b Kq - 37 80",
        "8/8/8/8/8/8/8/K6k w - - 0 1",
    };
    for (const char *fen : cases) {
        loadFen(gameBoard, fen);
        char out[FEN_TEXT_SIZE];
        EXPECT_STREQ(writeFen(gameBoard, out), fen);
    }
    // This text cannot come back unchanged: there is no black rook on a8, so loadFen drops q and
    // only K is written.
    loadFen(gameBoard, "4k3/8/8/8/8/8/8/R3K2R b Kq - 37 80");
    char out[FEN_TEXT_SIZE];
    EXPECT_STREQ(writeFen(gameBoard, out), "4k3/8/8/8/8/8/8/R3K2R b K - 37 80") << "a right without its rook is dropped";
}

TEST(FenIsPlayable, AcceptsAndRefuses) {
    // Kept in a variable because the table holds a pointer into it.
    const std::string longPlacement = std::string(136, 'p') + " w - - 0 1";
    // Promotions bound the piece counts: pieces beyond the starting set plus the remaining pawns
    // may not exceed eight. Two queens and seven pawns pass (1 + 7), three queens and seven pawns
    // do not (2 + 7). The castling and en-passant fields may be up to 15 characters long; 16 are
    // refused. Rights without a rook do not make a text unplayable, as loadFen discards them.
    struct Case {
        const char *fen;
        bool playable;
    } cases[] = {
        {START_FEN, true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", true},
        {KIWIPETE, true},
        {"4k3/8/8/8/8/8/8/4K3 w", true},
        {"4k3/8/8/8/8/8/8/4K3 w - -", true},
        // Malformed text.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1", false},
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        {"rnbqkbnr/pppppppp/0/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        {"rnbqkbnrp/ppppppp1/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        {"rnbqkbnr/ppppppp1/44p/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        {"4k4/8/8/8/8/8/8/4K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/4K3/8 w - - 0 1", false},
        // Every one of the eight ranks whole: missing, short or empty ranks would move the others.
        {"k7/8/K7 w - - 0 1", false},
        {"k7/8/8/8/8/8/K7 w - - 0 1", false},
        {"4k3//8/8/8/8/8/4K3 w - - 0 1", false},
        {"rnbqkbnr/pppppppp/////PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        {"4k3/8/8/8/8/8/8/4K2 w - - 0 1", false},
        {"4k3/7/8/8/8/8/8/4K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/4K3/ w - - 0 1", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK w KQkq - 0 1", false},
        // Nothing after the six fields; blanks and a line end are none.
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 junk", false},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 0", false},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1  \n", true},
        {"4k3/8/8/8/8/8/8/4K3\tw - - 0 1\n", true},
        {longPlacement.c_str(), false},
        {"4k3/8/8/8/8/8/8/4K3 w KQkqKQkqKQkqKQk - 0 1", true},
        {"4k3/8/8/8/8/8/8/4K3 w KQkqKQkqKQkqKQkq - 0 1", false},
        {"4k3/8/8/8/8/8/8/4K3 w KQkqKQkqKQkqKQkq", false},
        {"4k3/8/8/8/8/8/8/4K3 w - --------------- 0 1", true},
        {"4k3/8/8/8/8/8/8/4K3 w - ---------------- 0 1", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ", false},
        {"", false},
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", false},
        {"4k3/8/8/8/8/8/8/4K3 white - - 0 1", false},
        {"4k3/8/8/8/8/8/8/4K3 w - - x 1", false},
        // Kings.
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", false},
        {"3kk3/8/8/8/8/8/8/4K3 w - - 0 1", false},
        // Only the side to move may be in check.
        {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", false},
        {"4k3/3P4/8/8/8/8/8/4K3 w - - 0 1", false},
        {"4k3/8/8/8/8/5n2/8/4K3 b - - 0 1", false},
        {"8/8/8/8/8/8/8/3Kk3 w - - 0 1", false},
        // Piece and pawn counts.
        {"rnbqkbnr/pppppppp/8/8/8/N7/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        {"rnbqkbnr/pppppppp/8/8/8/P7/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/PPPPPPP1/QQ2K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/PPPPPPP1/QQQ1K3 w - - 0 1", false},
        {"2nnnk2/pppppppp/8/8/8/8/8/4K3 w - - 0 1", false},
        {"2nnnk2/ppppppp1/8/8/8/8/8/4K3 w - - 0 1", true},
        {"rnbqkbnr/pppppppp/8/8/8/8/8/RRRRK3 w - - 0 1", true},
        // No pawn on the first or last rank.
        {"4k2P/8/8/8/8/8/8/4K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/4K2p b - - 0 1", false},
        {"P3k3/8/8/8/8/8/8/4K3 b - - 0 1", false},
        {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", false},
        {"4k3/7P/8/8/8/8/7p/4K3 w - - 0 1", true},
        // Move counters of any size (loadFen clamps them); a negative one is none.
        {"4k3/8/8/8/8/8/8/4K3 w - - 100 1", true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 101 1", true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 1", true},
        {"4k3/8/8/8/8/8/8/4K3 w - - -1 1", false},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 -3", false},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 481", true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 482", true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 99999999999999999999", true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 x", false},
    };
    // The quotes in the message make empty texts and trailing blanks visible.
    for (const Case &c : cases) EXPECT_EQ(fenIsPlayable(c.fen), c.playable) << '"' << c.fen << '"';
}

// ---- Make and unmake ---------------------------------------------------------------------

struct Coverage {
    int castles[2][2];    // [side][king side]
    int enPassant[2];     // [side]
    // Not split by side, unlike the two counters above.
    int promotions[2][8]; // [capture][kind]
};

// Makes and unmakes every legal move down to depth, checking each position reached.
static void checkMakeUnmake(int side, int depth, int ply, Coverage &seen) {
    // One static set serves the whole recursion. Each level writes only the list of its own ply,
    // so the caller's list survives while its loop is still running. ply is this list index,
    // starting at 0, and not the game's ply.
    static MoveLists lists;
    genMoves(gameBoard, checkersOf(gameBoard, gameBoard.kingSquare[side], side), side, lists.moveList[ply],
             lists.moveCount[ply]);
    for (int i = 0; i < lists.moveCount[ply]; i++) {
        const Move m = lists.moveList[ply][i];
        SCOPED_TRACE(moveName(m));
        // Taken anew for each move, so a move that is not fully undone is reported under its own
        // name.
        const BoardState before = captureBoard();
        // A pawn move or a capture sets the half-move clock back to 0; other moves add one.
        const bool resetsClock = moveMover(m) == PAWN || moveCaptured(m) != 0;
        makeMove(gameBoard, m, side);

        expectConsistentBoard();
        EXPECT_EQ(plyIndex(gameBoard), (before.ply & PLY_MASK) + 1);
        EXPECT_EQ(gameBoard.plyCounter >> 10, resetsClock ? 0 : (before.ply >> 10) + 1);
        // A double step changes only bit 4 of the square: e2 = 12 and e4 = 28 give 12 ^ 28 = 16.
        // Single steps give 8, 24 or 56, and captures change the file bits as well. The square
        // passed is the mean, (12 + 28) / 2 = 20, which is e3.
        const bool doubleStep = moveMover(m) == PAWN && (moveFrom(m) ^ moveTo(m)) == 16;
        EXPECT_EQ(gameBoard.stateFlags & EP_BITS, doubleStep ? (moveFrom(m) + moveTo(m)) / 2 : 0);
        // A move can take rights away but must not add one that was missing before.
        EXPECT_EQ(gameBoard.stateFlags & CASTLE_BITS & ~before.flags, 0);
        // The entry lies at the index from before the move, and its bits from 42 upwards are the
        // move itself.
        EXPECT_EQ(gameBoard.undoStack[before.ply & PLY_MASK] >> 42, m);

        // Other king moves change the square number by 1, 7, 8 or 9, so a difference of 2 marks
        // castling. File 6 is the g-file, hence king side.
        if (moveMover(m) == KING && (moveFrom(m) - moveTo(m) == 2 || moveTo(m) - moveFrom(m) == 2))
            seen.castles[side][(moveTo(m) & 7) == 6 ? 1 : 0]++;
        if (moveCaptured(m) == EP_CAPTURE) seen.enPassant[side]++;
        if (movePromotion(m)) seen.promotions[moveCaptured(m) ? 1 : 0][movePromotion(m)]++;

        // Does not go deeper once something has failed, as every further position would repeat the
        // error. The move is still unmade and compared below.
        if (depth > 1 && !testing::Test::HasFailure()) checkMakeUnmake(side ^ 1, depth - 1, ply + 1, seen);
        // Takes the side that made the move, not the opponent now to play.
        unmakeMove(gameBoard, m, side);
        expectSameBoard(before, captureBoard());
        // Ends the loop here; the callers see the same failure and return in turn.
        if (testing::Test::HasFailure()) return;
    }
}

TEST(MakeUnmake, EveryMoveRestoresTheBoardAndKeepsTheKey) {
    const char *const positions[] = {
        START_FEN,
        KIWIPETE,
        "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
        "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 7 30",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
        "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1",
        "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
        "r3k3/1P6/8/8/8/8/6p1/4K2R w Kq - 0 1",
        "r3k3/1P6/8/8/8/8/6p1/4K2R b Kq - 0 1",
        "n1n1k3/1P6/8/8/8/8/6p1/4KB1R w K - 0 60",
    };
    // Shared by all positions: the counts at the end ask whether the list as a whole reached every
    // special move.
    Coverage seen = {};
    for (const char *fen : positions) {
        SCOPED_TRACE(fen);
        loadFen(gameBoard, fen);
        // Must follow loadFen, which clears the keys below the index. Different values in each
        // slot reveal a key restored to the wrong place or not at all.
        for (int i = 0; i < UNDO_STACK_SIZE; i++) gameBoard.repetitionKeys[i] = 0x1234 + i;
        checkMakeUnmake(gameBoard.sideToMove, 2, 0, seen);
        // Done before the failure check, so that the filler is gone from the shared board even
        // when the test stops early.
        memset(gameBoard.repetitionKeys, 0, sizeof gameBoard.repetitionKeys);
        if (HasFailure()) return;
    }
    // Guards the test itself: if the positions were changed so that a kind of special move no
    // longer occurred, the walk would pass without having tried it.
    for (int side = WHITE; side <= BLACK; side++) {
        EXPECT_GT(seen.castles[side][0], 0) << "queen-side castling of " << side;
        EXPECT_GT(seen.castles[side][1], 0) << "king-side castling of " << side;
        EXPECT_GT(seen.enPassant[side], 0) << "en passant by " << side;
    }
    for (int capture = 0; capture < 2; capture++)
        for (int kind : {KNIGHT, BISHOP, ROOK, QUEEN}) EXPECT_GT(seen.promotions[capture][kind], 0) << capture << kind;
}

// Any king move costs its side both rights, so e1f1 leaves 0x280 just as castling does. A rook
// leaving its corner or being captured there costs one right: h1h8 does both at once and removes
// the king-side right of each side.
TEST(MakeUnmake, CastlingRightsAndRookMoves) {
    const char *const both = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 10";
    const char *const blackToMove = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 10";
    struct Case {
        const char *fen, *move;
        int flags;
        // Rook squares of both colours after the move.
        const char *rooks;
    } cases[] = {
        {both, "e1g1", 0x280, "a1 f1 a8 h8"},
        {both, "e1c1", 0x280, "d1 h1 a8 h8"},
        {blackToMove, "e8g8", 0x140, "a1 h1 a8 f8"},
        {blackToMove, "e8c8", 0x140, "a1 h1 d8 h8"},
        {both, "e1f1", 0x280, "a1 h1 a8 h8"},
        {both, "a1b1", 0x3C0 & ~CASTLE_WQ, "b1 h1 a8 h8"},
        {both, "h1h8", 0x3C0 & ~CASTLE_WK & ~CASTLE_BK, "a1 a8 h8"},
        {blackToMove, "a8a1", 0x3C0 & ~CASTLE_WQ & ~CASTLE_BQ, "a1 h1 h8"},
        {"r3k2r/8/8/8/8/8/1B6/R3K2R w KQkq - 3 10", "b2h8", 0x3C0 & ~CASTLE_BK, "a1 h1 a8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        loadFen(gameBoard, c.fen);
        const BoardState before = captureBoard();
        const Move m = legalMoveNamed(c.move, gameBoard.sideToMove);
        // 0 is taken to mean that no legal move has this name; stopping here keeps it from being
        // played.
        ASSERT_NE(m, 0u);
        makeMove(gameBoard, m, gameBoard.sideToMove);
        EXPECT_EQ(gameBoard.stateFlags, c.flags);
        EXPECT_EQ(gameBoard.kindMask[ROOK], squares(c.rooks));
        EXPECT_EQ(plyIndex(gameBoard), (before.ply & PLY_MASK) + 1);
        // The FENs start with a clock of 3, so a quiet move, castling included, gives 4 and a
        // capture 0.
        EXPECT_EQ(gameBoard.plyCounter >> 10, moveCaptured(m) ? 0 : 4);
        expectConsistentBoard();
        // makeMove leaves sideToMove alone, so it still names the side that moved.
        unmakeMove(gameBoard, m, gameBoard.sideToMove);
        expectSameBoard(before, captureBoard());
    }
}

TEST(MakeUnmake, DoubleStepsSetTheEnPassantSquareForOneMove) {
    loadFen(gameBoard, START_FEN);
    const BoardState start = captureBoard();
    struct Step {
        const char *move;
        // 20 is e3 and 43 is d6 (5 * 8 + 3); 0 means that the move must clear the square.
        int ep;
    } steps[] = {{"e2e4", 20}, {"b8c6", 0}, {"g1f3", 0}, {"d7d5", 43}, {"f3g5", 0}};
    Move played[5];
    int side = WHITE;
    for (int i = 0; i < 5; i++) {
        played[i] = legalMoveNamed(steps[i].move, side);
        ASSERT_NE(played[i], 0u) << steps[i].move;
        makeMove(gameBoard, played[i], side);
        // Compares all the flags, which also shows that none of these moves touches a castling
        // right.
        EXPECT_EQ(gameBoard.stateFlags, CASTLE_BITS | steps[i].ep) << steps[i].move;
        side ^= 1;
    }
    for (int i = 4; i >= 0; i--) {
        // Flipped before the call, because after the forward loop side names the player next to
        // move. Moves have to be taken back in reverse order.
        side ^= 1;
        unmakeMove(gameBoard, played[i], side);
    }
    expectSameBoard(start, captureBoard());
}

TEST(MakeUnmake, EnPassantCaptureTakesThePawnBeside) {
    loadFen(gameBoard, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 5 40");
    // With no castling rights the flags consist of the en-passant square alone.
    ASSERT_EQ(gameBoard.stateFlags, sq("d6"));
    const Move m = legalMoveNamed("e5d6", WHITE);
    ASSERT_NE(m, 0u);
    EXPECT_EQ(moveCaptured(m), EP_CAPTURE);
    makeMove(gameBoard, m, WHITE);
    EXPECT_EQ(gameBoard.kindMask[PAWN], squares("d6"));
    // The captured pawn stood on d5, not on the target square d6, so only the king may remain in
    // Black's mask.
    EXPECT_EQ(gameBoard.sideMask[BLACK], squares("e8"));
    EXPECT_EQ(gameBoard.material, 100);
    // The counter was 5 * 1024 + 78; the capture drops the clock and the index moves on to 79.
    EXPECT_EQ(gameBoard.plyCounter, 79);
    EXPECT_EQ(gameBoard.stateFlags, 0);
    expectConsistentBoard();
}

TEST(MakeUnmake, CapturingPromotionOnARookCorner) {
    loadFen(gameBoard, "4k3/8/8/8/8/8/1p6/R3K3 b Q - 0 1");
    // White's rook at 500 against Black's pawn at 100.
    ASSERT_EQ(gameBoard.material, 400);
    ASSERT_EQ(gameBoard.stateFlags, CASTLE_WQ);
    const BoardState before = captureBoard();
    const Move m = legalMoveNamed("b2a1n", BLACK);
    ASSERT_NE(m, 0u);
    makeMove(gameBoard, m, BLACK);
    // White loses the rook, and Black's pawn of 100 becomes a knight of 290: 400 - 500 - 190 =
    // -290, the lone knight.
    EXPECT_EQ(gameBoard.material, 400 - 500 - (290 - 100));
    // The right must go although the capturing piece is a promoting pawn and White's king has not
    // moved.
    EXPECT_EQ(gameBoard.stateFlags & CASTLE_WQ, 0);
    EXPECT_EQ(gameBoard.kindMask[KNIGHT] & gameBoard.sideMask[BLACK], squares("a1"));
    EXPECT_EQ(gameBoard.kindMask[PAWN] | gameBoard.kindMask[ROOK], 0u);
    expectConsistentBoard();
    unmakeMove(gameBoard, m, BLACK);
    expectSameBoard(before, captureBoard());
}

TEST(MakeUnmake, ClockCountsQuietMovesAndResetsOnPawnMove) {
    loadFen(gameBoard, START_FEN);
    const BoardState start = captureBoard();
    // Four moves bring both knights home again, so the cycle can be repeated for as long as the
    // clock should run.
    static const char *const shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    Move played[31];
    int side = WHITE;
    for (int i = 0; i < 30; i++) {
        played[i] = legalMoveNamed(shuffle[i % 4], side);
        ASSERT_NE(played[i], 0u) << i;
        makeMove(gameBoard, played[i], side);
        side ^= 1;
    }
    // Clock and index both stand at 30, which makes 30750.
    EXPECT_EQ(gameBoard.plyCounter, 30 * 1024 + 30);
    // 30 % 4 is 2, so the knights stand on f3 and f6 and it is White's turn.
    played[30] = legalMoveNamed("e2e4", side);
    ASSERT_NE(played[30], 0u);
    makeMove(gameBoard, played[30], side);
    side ^= 1;
    // The pawn move clears the clock, leaving the index 31 alone. Unmaking it has to bring back
    // the clock of 30, which cannot be worked out from the 0.
    EXPECT_EQ(gameBoard.plyCounter, 31);
    for (int i = 30; i >= 0; i--) {
        side ^= 1;
        unmakeMove(gameBoard, played[i], side);
    }
    expectSameBoard(start, captureBoard());
}

TEST(MakeUnmake, RetractMoveTakesBackGameMoves) {
    loadFen(gameBoard, START_FEN);
    const BoardState start = captureBoard();
    for (const char *text : {"e2e4", "d7d5", "e4d5"}) {
        const Move m = legalMoveNamed(text, gameBoard.sideToMove);
        ASSERT_NE(m, 0u) << text;
        makeMove(gameBoard, m, gameBoard.sideToMove);
        // makeMove does not change the side to move, so a game played on the board has to switch
        // it here.
        gameBoard.sideToMove ^= 1;
    }
    EXPECT_EQ(gameBoard.material, 100);
    // retractMove is given neither move nor side and must find both from the board. Three plies
    // leave Black to move, so the comparison with the start also requires it to switch the side
    // back.
    for (int i = 0; i < 3; i++) retractMove(gameBoard);
    expectSameBoard(start, captureBoard());
}
