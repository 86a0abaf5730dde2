// Move registration, the full generator and the check-evasion generator: the order of the lists,
// the result codes and the legality cases that perft counts cannot tell apart.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/position.h"
#include "board/wide.h"
#include "game/notation.h"
#include "movegen/generator.h"
#include "support/board_helpers.h"

// Turns generated moves into text and compares them with lists written out by hand, so the order
// of a list counts as well as its contents. loadFen fills the shared gameBoard, generate runs
// genMoves on it into a row of the shared lists, and findMove picks one move out of row 0 by its
// text. A call to either replaces the position and the row it writes, so values needed later must
// be read out first. The Registration tests work one level lower, giving the put functions
// hand-made target sets and a local list, and the last test checks the bit and word helpers alone.
static std::string joined(const Move *list, int count) {
    std::string s;
    for (int i = 0; i < count; i++) s += (i ? " " : "") + moveName(list[i]);
    return s;
}

// In the cases below the result follows the number of checking pieces: 0 without check, 1 for a
// single check, 2 for a double check. Mate has no code of its own; it shows as 1 with an empty
// list, and stalemate as 0 with an empty list.
struct Generated {
    int result;
    std::string moves;
};

// Shared by the tests that run the whole generator. findMove reads row 0 straight after generate
// has filled it, so a row holds only the moves of the last position generated into it.
static MoveLists lists;

// Loads the position, generates the side to move's list into the given row and checks that the
// Board is exactly as before.
static Generated generate(const char *fen, int ply = 0) {
    loadFen(gameBoard, fen);
    // Copies, not references: the comparisons after genMoves need the values from before the call,
    // and genMoves gets the same gameBoard to work on.
    Bitboard kinds[8], sides[2] = {gameBoard.sideMask[0], gameBoard.sideMask[1]};
    memcpy(kinds, gameBoard.kindMask, sizeof kinds);
    const uint64_t key = gameBoard.positionKey;
    const int flags = gameBoard.stateFlags;
    const int side = gameBoard.sideToMove;
    Generated g;
    // The checkers are worked out here and passed in, for the king of the side to move. The
    // generator's result and its choice of evasions depend on this set belonging to the same
    // position and side.
    g.result = genMoves(gameBoard, checkersOf(gameBoard, gameBoard.kingSquare[side], side), side, lists.moveList[ply],
                        lists.moveCount[ply]);
    g.moves = joined(lists.moveList[ply], lists.moveCount[ply]);
    // These are EXPECT checks, so a changed board is reported with its FEN and the list is still
    // returned for the caller's own comparison.
    EXPECT_EQ(memcmp(kinds, gameBoard.kindMask, sizeof kinds), 0) << fen;
    EXPECT_EQ(sides[0], gameBoard.sideMask[0]) << fen;
    EXPECT_EQ(sides[1], gameBoard.sideMask[1]) << fen;
    EXPECT_EQ(key, gameBoard.positionKey) << fen;
    EXPECT_EQ(flags, gameBoard.stateFlags) << fen;
    return g;
}

// The generated Move with this text, or 0.
static Move findMove(const char *fen, const std::string &move) {
    // Promotions need their letter in the text, as in "e7d8n", because the whole text is compared.
    // A return of 0 cannot be confused with a generated move, since it would mean going from a1 to
    // a1.
    generate(fen);
    for (int i = 0; i < lists.moveCount[0]; i++)
        if (moveName(lists.moveList[0][i]) == move) return lists.moveList[0][i];
    return 0;
}

// The moves are one string with single spaces, so a missing, extra, repeated or misplaced move
// makes the comparison fail.
struct ListCase {
    const char *name;
    const char *fen;
    int result;
    const char *moves; // the whole list, in order
};

// Within one piece the captures come first, then the quiet moves, each group by rising square
// number from a1 = 0 to h8 = 63. That is why Black's a7a5 (square 32) stands before a7a6 (square
// 40) while White's a2a3 stands before a2a4. Promotions go queen, knight, rook, bishop for each
// target. In the last case the blocks go along the rank from c4 to g4, and on c4 the knight's d2c4
// comes before the pawn's c3c4.
static const ListCase listCases[] = {
    {"start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0,
     "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 b1a3 b1c3 g1f3 g1h3"},
    {"black double steps come before single steps", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0,
     "a7a5 a7a6 b7b5 b7b6 c7c5 c7c6 d7d5 d7d6 e7e5 e7e6 f7f5 f7f6 g7g5 g7g6 h7h5 h7h6 b8a6 b8c6 g8f6 g8h6"},
    {"promotion by capture before promotion by push", "3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", 0,
     "a1b1 a1a2 a1b2 e7d8q e7d8n e7d8r e7d8b e7e8q e7e8n e7e8r e7e8b"},
    {"a capture on a high square before quiet moves on low squares", "7k/8/4p3/8/3N4/8/8/K7 w - - 0 1", 0,
     "a1b1 a1a2 a1b2 d4e6 d4c2 d4e2 d4b3 d4f3 d4b5 d4f5 d4c6"},
    {"king, pawns, pinned pawns, knights, rooks with castling, queens, pinned sliders",
     "4r2k/8/8/8/3N3b/1Q4B1/4P2P/R3K2R w KQ - 0 1", 0,
     "e1d1 e1f1 e1d2 e1f2 h2h3 e2e3 e2e4 d4c2 d4f3 d4b5 d4f5 d4c6 d4e6 "
     "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 e1c1 h1f1 h1g1 e1g1 "
     "b3b1 b3d1 b3a2 b3b2 b3c2 b3a3 b3c3 b3d3 b3e3 b3f3 b3a4 b3b4 b3c4 b3b5 b3d5 b3b6 b3e6 b3b7 b3f7 b3b8 b3g8 "
     "g3h4 g3f2"},
    {"black castles after the moves of each corner rook", "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", 0,
     "e8d7 e8e7 e8f7 e8d8 e8f8 a8a1 a8a2 a8a3 a8a4 a8a5 a8a6 a8a7 a8b8 a8c8 a8d8 e8c8 "
     "h8h1 h8h2 h8h3 h8h4 h8h5 h8h6 h8h7 h8f8 h8g8 e8g8"},
    {"en passant refused when it empties the rank between rook and king", "7k/8/8/KpP4r/8/8/8/8 w - b6 0 2", 0,
     "a5b5 a5b4 a5a6 a5b6 c5c6"},
    {"en passant allowed with the rook off the rank", "7k/8/7r/KpP5/8/8/8/8 w - b6 0 2", 0, "a5b5 a5b4 c5b6 c5c6"},
    {"rook pinned on a file moves along it up to the pinner", "4r2k/8/8/8/4R3/8/8/4K3 w - - 0 1", 0,
     "e1d1 e1f1 e1d2 e1e2 e1f2 e4e8 e4e2 e4e3 e4e5 e4e6 e4e7"},
    {"pinned knight and rank-pinned bishop stay, diagonal-pinned queen moves on its diagonal",
     "4r2k/8/8/8/7b/8/4NQ2/r1B1K3 w - - 0 1", 0, "e1d1 e1f1 e1d2 f2h4 f2g3"},
    {"squares next to the enemy king are not offered", "8/8/8/3k4/8/3K4/8/8 w - - 0 1", 0,
     "d3c2 d3d2 d3e2 d3c3 d3e3"},
    {"white pawn on its last rank (analysis positions) has no moves", "1P2k3/8/8/8/8/8/8/4K1p1 w - - 0 1", 0,
     "e1d1 e1f1 e1d2 e1e2 e1f2"},
    {"black pawn on its last rank has no moves", "1P2k3/8/8/8/8/8/8/4K1p1 b - - 0 1", 0, "e8d7 e8e7 e8f7 e8d8 e8f8"},
    {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0, ""},
    {"checkmate", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 1, ""},
    {"double check allows king moves only", "4r2k/8/8/8/8/R2n4/8/4K3 w - - 0 1", 2, "e1d1 e1f1 e1d2"},
    {"king cannot step back along the checking rank", "8/8/8/8/8/1N6/8/r3K2k w - - 0 1", 1,
     "e1d2 e1e2 e1f2 b3a1 b3c1"},
    {"knight check: king moves and captures of the knight only", "4k3/8/8/8/8/3n4/8/1B2K3 w - - 0 1", 1,
     "e1d1 e1f1 e1d2 e1e2 b1d3"},
    {"checking pawn taken normally and en passant", "4k3/8/8/3pP3/4K3/2N5/8/8 w - d6 0 2", 1,
     "e4d5 e4d3 e4e3 e4f3 e4d4 e4f4 e4f5 c3d5 e5d6"},
    {"checking rook taken and blocked by promotions", "3r3K/4P3/8/8/8/8/8/k7 w - - 0 1", 1,
     "h8g7 h8h7 e7d8q e7d8n e7d8r e7d8b e7e8q e7e8n e7e8r e7e8b"},
    {"check along the long diagonal blocked on every square", "k6q/8/6P1/8/8/8/3P4/K2N1R2 w - - 0 1", 1,
     "a1b1 a1a2 d1b2 d1c3 d2d4 f1f6 g6g7"},
    {"pawn on e3 blocks a rank check with e3-e4", "k7/8/8/8/K6r/4P3/8/8 w - - 0 1", 1, "a4a3 a4b3 a4a5 a4b5 e3e4"},
    {"pawn on e2 blocks a rank check with e2-e4", "k7/8/8/8/K6r/8/4P3/8 w - - 0 1", 1, "a4a3 a4b3 a4a5 a4b5 e2e4"},
    {"pawn on e2 cannot jump an occupied e3", "k7/8/8/8/K6r/4p3/4P3/8 w - - 0 1", 1, "a4a3 a4b3 a4a5 a4b5"},
    {"black double step blocks a rank check", "8/4p3/8/k6R/8/8/8/K7 b - - 0 1", 1, "a5a4 a5b4 a5a6 a5b6 e7e5"},
    {"pinned rook neither blocks nor is offered", "4r2k/8/8/8/1b6/8/4R3/1N2K3 w - - 0 1", 1,
     "e1d1 e1f1 e1f2 b1d2 b1c3"},
    {"pinned bishop does not take the checking knight", "4r2k/8/8/8/8/3n4/4B3/4K3 w - - 0 1", 1, "e1d1 e1f1 e1d2"},
    {"evasion order: king, captures of the checker, then blocks per square",
     "7k/8/8/n4N2/K6r/2P1P1P1/3N1P2/8 w - - 0 1", 1,
     "a4a5 a4a3 a4b5 g3h4 f5h4 d2c4 c3c4 f5d4 d2e4 e3e4 f2f4 g3g4"},
};

TEST(MoveGenerator, ListsMovesInGenerationOrderWithResult) {
    for (const ListCase &c : listCases) {
        // The case's position is loaded inside generate, so the cases do not depend on each
        // other's order.
        const Generated g = generate(c.fen);
        EXPECT_EQ(g.moves, c.moves) << c.name << ": " << c.fen;
        EXPECT_EQ(g.result, c.result) << c.name << ": " << c.fen;
    }
}

// Generates one position into several rows and expects the same list each time, so the row number
// may decide where moves are stored but not which moves are found.
TEST(MoveGenerator, RowSelectsStorageOnly) {
    const char *fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const Generated root = generate(fen, 0);
    // The count of row 0 is cleared after its moves have been copied to root. A later call that
    // wrote to row 0 by mistake would make it nonzero again.
    lists.moveCount[0] = 0;
    for (int ply : {1, 37, 63}) {
        const Generated g = generate(fen, ply);
        EXPECT_EQ(g.moves, root.moves) << "row " << ply;
        EXPECT_EQ(lists.moveCount[0], 0) << "row " << ply;
    }
    // The loop only compares rows with each other, so a move missing from all of them would pass.
    // The fixed count of 48 for this position closes that gap.
    EXPECT_EQ(lists.moveCount[63], 48);
}

// Asks about a single move, so a case stays short when the rest of the list does not matter. A
// false value means the move must be absent.
struct PresenceCase {
    const char *name;
    const char *fen;
    const char *move;
    bool generated;
};

// Many cases come in pairs that differ in one condition. Castling looks at attacks on the squares
// the king stands on, crosses and reaches, so a rook on b8 hitting b1 does not stop e1c1, while
// one on c8 or d8 does. The b1 square must still be empty, because the rook passes over it. For
// pinned pawns the question is whether the move stays on the pin line: with a bishop on b8 and the
// king on h2, e5d6 stays on it and e5e6 leaves it.
static const PresenceCase presenceCases[] = {
    {"king side, free and safe", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
    {"king side, f1 attacked", "4kr2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
    {"king side, g1 attacked", "4k1r1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
    {"king side, f1 occupied", "4k3/8/8/8/8/8/8/4KB1R w K - 0 1", "e1g1", false},
    {"king side, g1 occupied", "4k3/8/8/8/8/8/8/4K1NR w K - 0 1", "e1g1", false},
    {"king side, only the rook attacked", "4k2r/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
    {"king side, no right", "4k3/8/8/8/8/8/8/4K2R w Q - 0 1", "e1g1", false},
    {"queen side, only b1 attacked", "1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true},
    {"queen side, b1 occupied", "4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", "e1c1", false},
    {"queen side, c1 attacked", "2r1k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", false},
    {"queen side, d1 attacked", "3rk3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", false},
    {"black king side, g8 attacked", "r3k2r/8/8/8/8/8/8/4K1R1 b kq - 0 1", "e8g8", false},
    {"black queen side, only b8 attacked", "r3k2r/8/8/8/8/8/8/1R2K3 b kq - 0 1", "e8c8", true},
    {"no castling out of check", "r3k2r/8/8/8/8/8/8/4R1K1 b kq - 0 1", "e8g8", false},
    {"pinned pawn pushes along its file", "4r2k/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", true},
    {"rank-pinned pawn does not push", "7k/8/8/8/8/8/K2P3r/8 w - - 0 1", "d2d3", false},
    {"diagonal-pinned pawn takes its pinner", "7k/8/8/8/8/2b5/3P4/4K3 w - - 0 1", "d2c3", true},
    {"diagonal-pinned pawn does not push", "7k/8/8/8/8/2b5/3P4/4K3 w - - 0 1", "d2d3", false},
    {"diagonal-pinned pawn takes en passant along the pin", "1b5k/8/8/3pP3/8/8/7K/8 w - d6 0 2", "e5d6", true},
    {"diagonal-pinned pawn does not push", "1b5k/8/8/3pP3/8/8/7K/8 w - d6 0 2", "e5e6", false},
    {"pawn pinned on the other diagonal takes its pinner", "7k/8/5b2/4P3/8/8/1K6/8 w - - 0 1", "e5f6", true},
    {"diagonal-pinned pawn does not take off the pin line", "7k/6b1/3n4/4P3/8/8/1K6/8 w - - 0 1", "e5d6", false},
    {"king does not take a defended piece", "7k/8/8/8/8/3r4/3r4/4K3 w - - 0 1", "e1d2", false},
    {"king takes an undefended piece", "7k/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", true},
    {"king does not take a defended checker", "7k/8/8/8/8/4r3/4r3/4K3 w - - 0 1", "e1e2", false},
    {"king takes an undefended checker", "7k/8/8/8/8/8/4r3/4K3 w - - 0 1", "e1e2", true},
};

TEST(MoveGenerator, OffersOnlyLegalSpecialMoves) {
    for (const PresenceCase &c : presenceCases)
        EXPECT_EQ(findMove(c.fen, c.move) != 0, c.generated) << c.name << ": " << c.fen << " " << c.move;
}

// Checks the captured kind stored inside the move. In the position with pawns on d5 and e5 the
// same black pawn can be taken in two ways: c3d5 and e4d5 land on it and store PAWN, while e5d6
// lands on an empty square and stores EP_CAPTURE.
TEST(MoveGenerator, MarksCapturedKinds) {
    struct Case {
        const char *fen;
        const char *move;
        int captured;
    };
    static const Case cases[] = {
        {"7k/8/7r/KpP5/8/8/8/8 w - b6 0 2", "c5b6", EP_CAPTURE},
        {"4k3/8/8/3pP3/4K3/2N5/8/8 w - d6 0 2", "e5d6", EP_CAPTURE},
        {"4k3/8/8/3pP3/4K3/2N5/8/8 w - d6 0 2", "c3d5", PAWN},
        {"4k3/8/8/3pP3/4K3/2N5/8/8 w - d6 0 2", "e4d5", PAWN},
        {"3r3K/4P3/8/8/8/8/8/k7 w - - 0 1", "e7d8n", ROOK},
        {"3r3K/4P3/8/8/8/8/8/k7 w - - 0 1", "e7e8q", NO_PIECE},
        {"7k/8/8/8/8/8/1p6/R5K1 b - - 0 1", "b2a1q", ROOK},
        {"4r2k/8/8/8/7b/8/4NQ2/r1B1K3 w - - 0 1", "f2h4", BISHOP},
    };
    for (const Case &c : cases) {
        const Move m = findMove(c.fen, c.move);
        // Must stop here when the move is missing. A zero move also has zero in its captured
        // field, the value a quiet move carries, so the e7e8q case would otherwise pass without
        // any move.
        ASSERT_NE(m, 0u) << c.fen << " " << c.move;
        EXPECT_EQ(moveCaptured(m), c.captured) << c.fen << " " << c.move;
    }
}

// An en passant capture takes two pawns off one rank at once, which an ordinary pin test on either
// pawn does not notice. With the king on a5, pawns on b5 and c5 and a rook on h5, c5b6 clears b5
// and c5 and opens the whole rank. A knight in between, a bishop in place of the rook, or a rook
// of the own side makes the capture harmless.
TEST(MoveGenerator, EnPassantRankTest) {
    struct Case {
        const char *fen;
        const char *pawn;
        bool exposes;
    };
    static const Case cases[] = {
        {"7k/8/8/KpP4r/8/8/8/8 w - b6 0 2", "c5", true},
        {"7k/8/7r/KpP5/8/8/8/8 w - b6 0 2", "c5", false},
        {"7k/8/8/r1pP2K1/8/8/8/8 w - c6 0 2", "d5", true},
        {"7k/8/8/KNpP3r/8/8/8/8 w - c6 0 2", "d5", false},
        {"7k/8/8/KpP4b/8/8/8/8 w - b6 0 2", "c5", false},
        {"7k/8/8/KpP4q/8/8/8/8 w - b6 0 2", "c5", true},
        {"7k/8/8/KpP4R/8/8/8/8 w - b6 0 2", "c5", false},
        {"8/8/8/8/R3Pp1k/8/8/K7 b - e3 0 1", "f4", true},
        {"8/8/8/8/R2NPp1k/8/8/K7 b - e3 0 1", "f4", false},
    };
    for (const Case &c : cases) {
        loadFen(gameBoard, c.fen);
        const int side = gameBoard.sideToMove;
        // The masked bits are the en passant square itself: b6 is 41, so 41 & 7 gives file b and
        // 41 >> 3 gives 5, the sixth rank. Zero means that no such square is set, and the case
        // would then test nothing.
        const int ep = gameBoard.stateFlags & EP_BITS;
        ASSERT_NE(ep, 0) << c.fen;
        // The pawn to be captured is in this mask. The test may work with the pawn gone, but must
        // leave the mask as it found it.
        const Bitboard before = gameBoard.sideMask[side ^ 1];
        EXPECT_EQ(epExposesKing(gameBoard, sq(c.pawn), ep, side, gameBoard.kingSquare[side]), c.exposes) << c.fen;
        EXPECT_EQ(gameBoard.sideMask[side ^ 1], before) << c.fen;
        // The generator follows the same test.
        char move[5] = {c.pawn[0], c.pawn[1], (char)('a' + (ep & 7)), (char)('1' + (ep >> 3)), 0};
        // findMove loads the FEN again, so this comes after the checks on the board. The captures
        // here have no other obstacle, which is why the move must be present exactly when the king
        // is not exposed.
        EXPECT_EQ(findMove(c.fen, move) != 0, !c.exposes) << c.fen << " " << move;
    }
}

// The registration functions write into a row filled with this, so stray writes show.
const Move UNTOUCHED = 0xFFFFFFFFu;

// Has to run before the put functions, because they look up captured kinds on gameBoard. It fills
// MOVE_LIST_SIZE entries, so the list passed in must have at least that many.
static void setUpRegistration(Move *list, const char *fen = "r3k3/1n6/2b5/3q4/8/5p2/8/4K3 w - - 0 1") {
    loadFen(gameBoard, fen);
    for (int i = 0; i < MOVE_LIST_SIZE; i++) list[i] = UNTOUCHED;
}

// The moves from out on as "e2e4:kind" (the captured kind, 0 for none), with the mover and side
// they all must carry checked.
static std::string registered(const Move *from, const Move *end, int mover, int side) {
    // Reads the half-open range from..end, the end being the pointer a put function returned.
    // Equal pointers give an empty string.
    std::string s;
    for (const Move *m = from; m < end; m++) {
        EXPECT_EQ(moveMover(*m), mover) << moveName(*m);
        EXPECT_EQ(moveSide(*m), side) << moveName(*m);
        s += (s.empty() ? "" : " ") + moveName(*m) + ":" + std::to_string(moveCaptured(*m));
    }
    return s;
}

// One black piece of each kind: pawn f3, queen d5, bishop c6, knight b7, rook a8, king e8; e6 empty.
TEST(Registration, PutMovesAppendsCapturesThenQuietsWithCapturedKinds) {
    Move list[MOVE_LIST_SIZE];
    setUpRegistration(list);
    // The base move carries the origin, mover and side with its target left at 0, and the sets
    // supply the targets. Even the king's square is accepted as a capture, since putMoves only
    // records moves and does not judge whether they are legal.
    Move *end = putMoves(gameBoard, encodeMove(sq("d1"), 0, QUEEN, WHITE), squares("a8 b7 c6 d5 e6 f3 e8"),
                         squares("a1 b1"), list + 3);
    // The 3 skipped entries, 7 captures and 2 quiet moves make 12. The captures come out by square
    // number, f3 first and e8 last, whatever the order in the text of the set.
    ASSERT_EQ(end - list, 12);
    EXPECT_EQ(registered(list + 3, end, QUEEN, WHITE),
              "d1f3:1 d1d5:7 d1c6:5 d1e6:4 d1b7:2 d1a8:6 d1e8:3 d1a1:0 d1b1:0");
    // One entry before the written part and the first one after it must still hold the filler, so
    // the function neither starts too early nor writes past the end it returns.
    EXPECT_EQ(list[0], UNTOUCHED);
    EXPECT_EQ(list[12], UNTOUCHED);
}

TEST(Registration, EmptySetsAppendNothing) {
    Move list[MOVE_LIST_SIZE];
    setUpRegistration(list);
    Move *out = list + 5;
    // Each call starts where the last one ended, as in the generator's chain of put functions.
    // With empty sets the pointer must come back unmoved and the entry under it unwritten.
    out = putMoves(gameBoard, encodeMove(sq("d1"), 0, QUEEN, WHITE), 0, 0, out);
    out = putKingMoves(gameBoard, encodeMove(sq("e1"), 0, KING, WHITE), 0, 0, out, WHITE);
    out = putPromotions(gameBoard, sq("e7"), WHITE, 0, 0, out);
    EXPECT_EQ(out, list + 5);
    EXPECT_EQ(list[5], UNTOUCHED);
}

TEST(Registration, CapturesTakeTheirKindsFromTheBoard) {
    Move list[MOVE_LIST_SIZE];
    setUpRegistration(list);
    // The mover here is a black bishop that is not on the board, and the targets are black pieces.
    // The captured kind therefore depends only on what stands on the target square, not on the
    // mover or its side.
    Move *end = putMoves(gameBoard, encodeMove(sq("h2"), 0, BISHOP, BLACK), squares("b7 f3 d5"), 0, list);
    EXPECT_EQ(registered(list, end, BISHOP, BLACK), "h2f3:1 h2d5:7 h2b7:2");
}

TEST(Registration, PutPromotionsAppendsFourKindsPerTarget) {
    Move list[MOVE_LIST_SIZE];
    // The black king stands on e8, yet e8 is passed below as a quiet target and must give kind 0.
    // The set a target comes in decides whether a capture is recorded, not the board.
    setUpRegistration(list, "r2rk3/4P3/8/8/8/8/1p6/R3K3 w - - 0 1");
    Move *end = putPromotions(gameBoard, sq("e7"), WHITE, squares("d8"), squares("e8"), list);
    EXPECT_EQ(registered(list, end, PAWN, WHITE), "e7d8q:6 e7d8n:6 e7d8r:6 e7d8b:6 e7e8q:0 e7e8n:0 e7e8r:0 e7e8b:0");
    // Black's moves are added behind White's in the same list, so the second check reads from end
    // to blackEnd and also shows that the first eight moves were not counted again.
    Move *blackEnd = putPromotions(gameBoard, sq("b2"), BLACK, squares("a1"), squares("b1"), end);
    EXPECT_EQ(registered(end, blackEnd, PAWN, BLACK), "b2a1q:6 b2a1n:6 b2a1r:6 b2a1b:6 b2b1q:0 b2b1n:0 b2b1r:0 b2b1b:0");
}

TEST(Registration, PutKingMovesDropsAttackedTargetsAndGoesOn) {
    // Black rook d1 undefended, black pawn d2 defended by the knight on e4, which also covers f2.
    Move list[MOVE_LIST_SIZE];
    setUpRegistration(list, "7k/8/8/8/4n3/8/3p4/3rK3 w - - 0 1");
    // d2 and f2 are dropped because the knight covers them, and the moves after each dropped
    // target must still be added. f1 stays: the king on e1 shields it from the rook on d1, so
    // squares behind the king on a checking line are not removed at this level.
    Move *end = putKingMoves(gameBoard, encodeMove(sq("e1"), 0, KING, WHITE), squares("d1 d2"), squares("e2 f1 f2"),
                             list, WHITE);
    EXPECT_EQ(registered(list, end, KING, WHITE), "e1d1:6 e1f1:0 e1e2:0");
}

// The eight-wide helpers of the generator: the tests link the baseline's word-at-a-time forms,
// whose results must be those of the x86-64-v3 forms (which the bench and perft in every form check).
TEST(WideStores, SpreadStoreAndPickGiveTheWordsOfEveryForm) {
    // The low bits of the first value go, lowest first, to the set positions of the mask. The mask
    // 0xF0F0 starts with positions 4, 5, 6 and 7, so bits 0, 1 and 3 of 0b1011 land on 4, 5 and 7,
    // which is 0xB0.
    EXPECT_EQ(spreadBits(0b1011, 0xF0F0), 0xB0u);
    EXPECT_EQ(spreadBits(0xFF, 0x5555), 0x5555u);
    EXPECT_EQ(spreadBits(0b10, 0xAAAA), 0x8u);
    // Gathering packs the masked bits together and spreading puts them back, so the round trip
    // must return x with the bits outside the mask cleared.
    for (uint64_t x : {0x0123456789ABCDEFull, 0xFFFFFFFFFFFFFFFFull, 0x8000000000000001ull})
        for (uint64_t mask : {0x00FF00FF00FF00FFull, 0x8142241818244281ull, 0x5555ull})
            EXPECT_EQ(spreadBits(gatherBits(x, mask), mask), x & mask) << std::hex << x << " " << mask;

    // The ninth word is a guard: both stores write eight words and must leave it alone.
    uint32_t out[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0xDEAD};
    // Each byte is one square, lowest byte first, and is shifted to the target field at bit 6
    // before the base is added. The lowest byte 0x02 gives 0x10000 | 2 << 6 in out[0], and the
    // highest, 0x3F, gives square 63 in out[7].
    storeWidenedSquares(out, 0x3F00070605040302ull, 0x10000);
    const uint32_t widened[8] = {0x10000 | 2 << 6, 0x10000 | 3 << 6, 0x10000 | 4 << 6, 0x10000 | 5 << 6,
                                 0x10000 | 6 << 6, 0x10000 | 7 << 6, 0x10000,          0x10000 | 63 << 6};
    for (int i = 0; i < 8; i++) EXPECT_EQ(out[i], widened[i]) << i;
    EXPECT_EQ(out[8], 0xDEADu);

    alignas(32) const uint32_t words[8] = {10, 11, 12, 13, 14, 15, 16, 17};
    // Each byte is an index into words, the lowest byte choosing out[0]. That byte is 7 here, so
    // out[0] is 17 and the order is reversed.
    storePickedWords(out, words, 0x0001020304050607ull);
    for (int i = 0; i < 8; i++) EXPECT_EQ(out[i], 17u - i) << i;
    // An index may repeat: the bytes from the lowest up are 1, 2, 0, 0, 3, 3, 3, 3, which picks
    // words[0] twice and words[3] four times.
    storePickedWords(out, words, 0x0303030300000201ull);
    const uint32_t picked[8] = {11, 12, 10, 10, 13, 13, 13, 13};
    for (int i = 0; i < 8; i++) EXPECT_EQ(out[i], picked[i]) << i;
    EXPECT_EQ(out[8], 0xDEADu);
}
