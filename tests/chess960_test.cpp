// Chess960: castling from any start counted against stockfish's perft, FEN in both notations,
// the castling moves made and written, and the position key of the rights.
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "board/makemove.h"
#include "board/position.h"
#include "game/notation.h"
#include "movegen/generator.h"
#include "support/board_snapshot.h"
#include "support/engine_driver.h"
#include "support/perft_suite.h"

namespace {

// Sets chess960 (and the notation with it) for one test, as the front ends do.
struct Chess960Rules {
    explicit Chess960Rules(bool on = true) {
        chess960 = on;
        castlingText = on ? CASTLING_TAKES_ROOK : CASTLING_KING_TARGET;
    }
    ~Chess960Rules() {
        chess960 = false;
        castlingText = CASTLING_KING_TARGET;
    }
};

std::string fenOf(const Board &pos) {
    char buf[FEN_TEXT_SIZE];
    return writeFen(pos, buf);
}

// The root moves of the position with their perft counts at depth, in coordinate text.
std::map<std::string, uint64_t> divide(const std::string &fen, int depth) {
    loadFen(gameBoard, fen.c_str());
    static MoveLists lists;
    MoveRow roots;
    const int side = gameBoard.sideToMove;
    genLegalMoves(gameBoard, side, roots);
    std::map<std::string, uint64_t> counts;
    char buf[8];
    for (int i = 0; i < roots.count; i++) {
        uint64_t n = 1;
        if (depth > 1) {
            makeMove(gameBoard, roots.moves[i], side);
            n = perftNodes(gameBoard, lists, side ^ 1, depth - 1, 1);
            unmakeMove(gameBoard, roots.moves[i], side);
        }
        counts[moveText(roots.moves[i], buf)] = n;
    }
    return counts;
}

}  // namespace

TEST(Chess960Perft, CountsOfTheDataFileMatchStockfishs) {
    Chess960Rules rules;
    // Every starting position at depth 4, the castling cases, both sides from different starts
    // and positions of random games.
    EXPECT_GT(checkPerftFile("perft-960.epd", 0, PERFT_QUICK_LIMIT), 1100);
}

// Stockfish counts a few positions here and now, move by move, in its Chess960 notation.
TEST(Chess960Perft, RootMovesAndCountsMatchStockfishRunHere) {
    static const char *const fens[] = {
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
        "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9",
        "r1k4r/8/8/8/8/8/8/1R3KR1 w GBha - 0 1",
        "1r2k3/8/8/8/8/8/8/4K3 b b - 0 1",
        "4k3/8/8/8/8/8/8/qR1K4 w B - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    };
    Chess960Rules rules;
    EngineProcess sf = startEngine(emptyWorkDir(), {}, "/usr/games/stockfish");
    sendLine(sf, "setoption name UCI_Chess960 value true");
    for (const char *fen : fens) {
        const int depth = 3;
        sendLine(sf, std::string("position fen ") + fen);
        sendLine(sf, "go perft " + std::to_string(depth));
        ASSERT_TRUE(waitFor(sf, "Nodes searched")) << "stockfish gave no perft for " << fen << ":\n" << sf.out;
        // Its divide: the "move: count" lines since the last count.
        std::map<std::string, uint64_t> theirs;
        const std::vector<std::string> lines = splitLines(sf.out.substr(0, sf.out.rfind("Nodes searched")));
        for (auto it = lines.rbegin(); it != lines.rend() && it->find("Nodes searched") == std::string::npos; ++it) {
            const size_t colon = it->find(": ");
            if (colon != std::string::npos) theirs[it->substr(0, colon)] = std::stoull(it->substr(colon + 2));
        }
        EXPECT_EQ(divide(fen, depth), theirs) << fen;
        EXPECT_FALSE(theirs.empty()) << fen;
    }
    closeAndWait(sf);
}

TEST(Chess960Fen, WritesTheCastlingFieldInTheNotationItWasGiven) {
    Chess960Rules rules;
    static const char *const fens[] = {
        // Shredder-FEN and X-FEN of the same starts, the usual start in both, single rights.
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r1k4r/8/8/8/8/8/8/1R3KR1 b GBha - 3 12",
        "1r3kr1/8/8/8/8/8/8/R1K4R w Qk - 0 1",
        // X-FEN names an inner rook by its file, with the outer rook of the wing beside.
        "4k3/8/8/8/8/8/8/R2K1R1R w FQ - 0 1",
        "rr2k1rr/8/8/8/8/8/8/4K3 w gb - 0 1",
        "r3k2r/8/8/8/3pP3/8/8/R3K2R b KQkq e3 0 20",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
    };
    for (const char *fen : fens) {
        ASSERT_TRUE(fenIsPlayable(fen)) << fen;
        loadFen(gameBoard, fen);
        EXPECT_EQ(fenOf(gameBoard), fen);
    }
    // Under the usual reading the same writer gives the usual field.
    Chess960Rules standard(false);
    loadFen(gameBoard, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(fenOf(gameBoard), "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
}

TEST(Chess960Fen, RefusesARightWhoseKingOrRookIsNotWhereItSays) {
    static const struct {
        const char *fen;
        const char *fault;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w K - 0 1", "no white rook on the king's side"},
        {"4k3/8/8/8/8/8/8/4K2R w Q - 0 1", "no white rook on the queen's side"},
        {"r3k3/8/8/8/8/8/8/4K3 w k - 0 1", "no black rook on the king's side"},
        {"4k3/8/8/8/8/8/8/R3K2R w G - 0 1", "no white rook on the first rank's file"},
        {"4k2r/8/8/8/8/8/8/4K3 w a - 0 1", "no black rook on the last rank's file"},
        {"8/4k3/8/8/8/8/8/R3K2R w KQk - 0 1", "the black king is not on its last rank"},
        {"4k3/8/8/8/8/8/4K3/R6R w A - 0 1", "the white king is not on its first rank"},
        {"4k3/8/8/8/8/8/8/R3KR1R w KF - 0 1", "two rights on one wing"},
        {"4k3/8/8/8/8/8/8/R3K2R w KX - 0 1", "neither K, Q, k, q nor a file"},
    };
    for (const auto &c : cases) {
        const char *fault = castlingFault(c.fen);
        ASSERT_NE(fault, nullptr) << c.fen;
        EXPECT_NE(std::string(fault).find(c.fault), std::string::npos) << c.fen << ": " << fault;
        {
            Chess960Rules rules;
            EXPECT_FALSE(fenIsPlayable(c.fen)) << c.fen;
            EXPECT_FALSE(fenIsWellFormed(c.fen)) << c.fen;
        }
    }
    // The usual reading drops such rights and takes the position, as it always has.
    EXPECT_TRUE(fenIsPlayable("4k3/8/8/8/8/8/8/R3K3 w K - 0 1"));
    EXPECT_EQ(castlingFault("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9"), nullptr);
}

// Each kind of castling made on the board: the FEN after it, then taken back exactly; its text
// as UCI's Chess960 writes it, and O-O or O-O-O read as it.
TEST(Chess960Castling, EachKindMovesKingAndRookToTheirSquaresAndBack) {
    static const struct {
        const char *fen, *move, *san, *after;
    } cases[] = {
        // The rook crosses the king's square; the king does not move.
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", "O-O-O", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
        {"4k3/8/8/8/8/8/8/R1K5 w A - 0 1", "c1a1", "O-O-O", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
        // The rook does not move; king and rook change places.
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "O-O", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", "O-O", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        {"4k3/8/8/8/8/8/8/1KR5 w C - 0 1", "b1c1", "O-O", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        // A king two files from its target and a rook not in its corner.
        {"4k3/8/8/8/8/8/8/1R2K3 w B - 0 1", "e1b1", "O-O-O", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
        // Black, with the other right kept or lost.
        {"r1k4r/8/8/8/8/8/8/1R3KR1 b GBha - 3 12", "c8a8", "O-O-O", "2kr3r/8/8/8/8/8/8/1R3KR1 w GB - 4 13"},
        {"r1k4r/8/8/8/8/8/8/1R3KR1 w GBha - 3 12", "f1b1", "O-O-O", "r1k4r/8/8/8/8/8/8/2KR2R1 b ha - 4 12"},
        // The usual start's castling, in its Chess960 text.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "O-O", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8a8", "O-O-O", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 1 2"},
    };
    Chess960Rules rules;
    for (const auto &c : cases) {
        loadFen(gameBoard, c.fen);
        const BoardSnapshot before = takeSnapshot(gameBoard);
        const int side = gameBoard.sideToMove;
        char text[16], san[16], buf[8];
        strcpy(text, c.move);
        strcpy(san, c.san);
        const int m = parseMoveText(text, side, 0);
        ASSERT_GT(m, 0) << c.fen << " " << c.move;
        EXPECT_EQ(parseMoveText(san, side, 0), m) << c.fen << " " << c.san;
        EXPECT_STREQ(moveText((Move)m, buf), c.move);
        makeMove(gameBoard, (Move)m, side);
        gameBoard.sideToMove ^= 1;
        EXPECT_EQ(fenOf(gameBoard), c.after) << c.fen << " " << c.move;
        gameBoard.sideToMove ^= 1;
        unmakeMove(gameBoard, (Move)m, side);
        EXPECT_TRUE(sameBoard(takeSnapshot(gameBoard), before)) << c.fen << " " << c.move;
    }
}

TEST(Chess960Castling, XboardsTextIsOOAndOOO) {
    Chess960Rules rules;
    castlingText = CASTLING_O_O;
    char buf[8];
    loadFen(gameBoard, "r1k4r/8/8/8/8/8/8/1R3KR1 w GBha - 3 12");
    EXPECT_STREQ(moveText(gameBoard.castleMove[0], buf), "O-O");
    EXPECT_STREQ(moveText(gameBoard.castleMove[2], buf), "O-O-O");
    loadFen(gameBoard, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    EXPECT_STREQ(moveText(gameBoard.castleMove[1], buf), "O-O");
    EXPECT_STREQ(moveText(gameBoard.castleMove[3], buf), "O-O-O");
    EXPECT_STREQ(moveText(encodeMove(60, 52, KING, BLACK), buf), "e8e7");
}

TEST(Chess960Castling, UsualStartKeepsItsMovesAndTextWithoutChess960) {
    loadFen(gameBoard, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    char text[8] = "e1h1", buf[8];
    EXPECT_EQ(parseMoveText(text, WHITE, 0), 0);
    strcpy(text, "e1g1");
    const int m = parseMoveText(text, WHITE, 0);
    ASSERT_GT(m, 0);
    EXPECT_STREQ(moveText((Move)m, buf), "e1g1");
}

TEST(Chess960Key, CoversTheRooksOfTheRights) {
    Chess960Rules rules;
    // The same pieces, the right given to one rook or the other.
    loadFen(gameBoard, "4k3/8/8/8/8/8/8/4KRRR w F - 0 1");
    const uint64_t inner = fullKeyOf(gameBoard, WHITE);
    loadFen(gameBoard, "4k3/8/8/8/8/8/8/4KRRR w G - 0 1");
    const uint64_t middle = fullKeyOf(gameBoard, WHITE);
    loadFen(gameBoard, "4k3/8/8/8/8/8/8/4KRRR w H - 0 1");
    const uint64_t outer = fullKeyOf(gameBoard, WHITE);
    EXPECT_NE(inner, middle);
    EXPECT_NE(inner, outer);
    EXPECT_NE(middle, outer);
    // The usual start has the same key in either reading and notation.
    loadFen(gameBoard, START_FEN);
    const uint64_t chess960Key = gameBoard.positionKey;
    loadFen(gameBoard, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
    EXPECT_EQ(gameBoard.positionKey, chess960Key);
    Chess960Rules standard(false);
    loadFen(gameBoard, START_FEN);
    EXPECT_EQ(gameBoard.positionKey, chess960Key);
}

TEST(Chess960Perft, PerftToolReadsBothNotationsAndWritesTheKingTakingItsRook) {
    for (const char *fen : {"r1k4r/8/8/8/8/8/8/1R3KR1 w GBha - 0 1", "r1k4r/8/8/8/8/8/8/1R3KR1 w KQkq - 0 1"}) {
        EngineProcess e = startEngine(emptyWorkDir(), {"3", fen}, perftBinary());
        ASSERT_EQ(waitExit(e, 30000), 0) << e.err;
        EXPECT_NE(e.out.find("\nnodes 12597\n"), std::string::npos) << fen << "\n" << e.out;
        EXPECT_NE(e.out.find("\nf1g1 "), std::string::npos) << e.out;
        EXPECT_NE(e.out.find("\nf1b1 "), std::string::npos) << e.out;
    }
}
