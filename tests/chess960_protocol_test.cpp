// Chess960 over both protocols: UCI's UCI_Chess960 and go perft, xboard's variant fischerandom;
// castling read and written in each protocol's form, FENs refused with their reason.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "support/engine_driver.h"

namespace {

// Sends the lines, then a line whose answer marks the end of their replies; returns the output
// in between.
std::string reply(EngineProcess &e, const std::vector<std::string> &lines, bool uci) {
    static int marks = 0;
    const size_t start = e.consumed;
    for (const std::string &l : lines) sendLine(e, l);
    const std::string mark = uci ? "isready" : "ping " + std::to_string(++marks);
    const std::string answer = uci ? "readyok\n" : "pong " + std::to_string(marks) + "\n";
    sendLine(e, mark);
    EXPECT_TRUE(waitFor(e, answer, 60000)) << lines.back();
    return e.out.substr(start, e.consumed - start - answer.size());
}

std::string fenLine(const std::string &text) {
    const size_t at = text.rfind("Fen: ");
    return at == std::string::npos ? "" : text.substr(at + 5, text.find('\n', at) - at - 5);
}

std::string bestMove(EngineProcess &e) {
    EXPECT_TRUE(waitFor(e, "bestmove ", 60000));
    EXPECT_TRUE(waitFor(e, "\n", 10000));
    const size_t at = e.out.rfind("bestmove ");
    const std::string line = e.out.substr(at + 9, e.out.find('\n', at) - at - 9);
    return line.substr(0, line.find(' '));
}

const char CORNERS[] = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
// King d1 beside its queen's rook on c1: O-O-O swaps them.
const char SWAP_START[] = "qnrkbbrn/pppppppp/8/8/8/8/PPPPPPPP/QNRKBBRN w GCgc - 0 1";

}  // namespace

TEST(Chess960Uci, CastlesAsTheKingTakingItsRookWithTheOptionAndAsBeforeWithout) {
    EngineProcess e = startEngine(emptyWorkDir());
    const std::string hello = reply(e, {"uci"}, true);
    EXPECT_NE(hello.find("\noption name UCI_Chess960 type check default false\n"), std::string::npos) << hello;

    // Without the option: the usual text only.
    EXPECT_NE(reply(e, {std::string("position fen ") + CORNERS + " moves e1h1"}, true)
                  .find("info string illegal move e1h1 (move 1 of the list)"),
              std::string::npos);
    EXPECT_EQ(fenLine(reply(e, {std::string("position fen ") + CORNERS + " moves e1g1 e8c8", "d"}, true)),
              "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2");

    // With it, in X-FEN and Shredder-FEN, and from another start.
    reply(e, {"setoption name UCI_Chess960 value true"}, true);
    EXPECT_EQ(fenLine(reply(e, {std::string("position fen ") + CORNERS + " moves e1h1 e8a8", "d"}, true)),
              "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2");
    EXPECT_EQ(fenLine(reply(e, {"position fen r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1 moves e1a1", "d"}, true)),
              "r3k2r/8/8/8/8/8/8/2KR3R b ha - 1 1");
    EXPECT_EQ(fenLine(reply(e, {std::string("position fen ") + SWAP_START + " moves d1c1 d8c8", "d"}, true)),
              "qnkrbbrn/pppppppp/8/8/8/8/PPPPPPPP/QNKRBBRN w - - 2 2");

    // The engine's own castling, and its count of the moves.
    reply(e, {std::string("position fen ") + CORNERS}, true);
    sendLine(e, "go depth 3 searchmoves e1a1");
    EXPECT_EQ(bestMove(e), "e1a1");
    reply(e, {std::string("position fen ") + SWAP_START}, true);
    sendLine(e, "go depth 3 searchmoves d1c1");
    EXPECT_EQ(bestMove(e), "d1c1");
    const std::string perft = reply(e, {"go perft 2"}, true);
    EXPECT_NE(perft.find("\nd1c1: 20\n"), std::string::npos) << perft;
    EXPECT_NE(perft.find("\n\nNodes searched: 400\n"), std::string::npos) << perft;

    // A right without its rook is refused with its reason.
    EXPECT_NE(reply(e, {"position fen 4k3/8/8/8/8/8/8/R3K3 w K - 0 1"}, true)
                  .find("info string illegal position, FEN refused: 4k3/8/8/8/8/8/8/R3K3 w K - 0 1 (castling: no "
                        "white rook on the king's side of the first rank; no position until the next position line)"),
              std::string::npos);
    sendLine(e, "quit");
    EXPECT_EQ(waitExit(e, 20000), 0);
}

TEST(Chess960Uci, GoPerftGivesEachRootMoveThenTheTotal) {
    EngineProcess e = startEngine(emptyWorkDir());
    const std::string perft = reply(e, {"uci", "position startpos", "go perft 3"}, true);
    const size_t first = perft.find("a2a3: 380\n");
    ASSERT_NE(first, std::string::npos) << perft;
    const std::vector<std::string> lines = splitLines(perft.substr(first));
    ASSERT_EQ(lines.size(), 23u) << perft;
    EXPECT_EQ(lines[19], "g1h3: 400");
    EXPECT_EQ(lines[20], "");
    EXPECT_EQ(lines[21], "Nodes searched: 8902");
    EXPECT_NE(reply(e, {"go perft 0", "go perft x"}, true).find("info string go perft takes a depth from 1 to 12\n"),
              std::string::npos);
    sendLine(e, "quit");
    EXPECT_EQ(waitExit(e, 20000), 0);
}

TEST(Chess960Xboard, VariantFischerandomReadsOOAndTheKingTakingItsRook) {
    EngineProcess e = startEngine(emptyWorkDir());
    const std::string features = reply(e, {"xboard", "protover 2"}, false);
    EXPECT_NE(features.find(" variants=\"normal,fischerandom\" "), std::string::npos) << features;

    // xboard's order: new, variant, setboard; castling sent as O-O-O, also taken as d8c8.
    const std::string game = reply(e, {"new", "variant fischerandom", "force", std::string("setboard ") + SWAP_START,
                                       "O-O-O", "d8c8", "d"},
                                   false);
    drain(e, 200);
    EXPECT_EQ(e.err.find("Illegal"), std::string::npos) << e.err;
    EXPECT_EQ(fenLine(game), "qnkrbbrn/pppppppp/8/8/8/8/PPPPPPPP/QNKRBBRN w - - 2 2");
    EXPECT_EQ(fenLine(reply(e, {"setboard 4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "O-O", "d"}, false)),
              "4k3/8/8/8/8/8/8/R4RK1 b - - 1 1");
    EXPECT_EQ(fenLine(reply(e, {"setboard 1r2k3/8/8/8/8/8/8/4K3 b b - 0 1", "e8b8", "d"}, false)),
              "2kr4/8/8/8/8/8/8/4K3 w - - 1 2");
    EXPECT_NE(reply(e, {"setboard 4k3/8/8/8/8/8/8/R3K3 w K - 0 1"}, false)
                  .find("tellusererror Illegal position (castling: no white rook on the king's side of the first "
                        "rank): 4k3/8/8/8/8/8/8/R3K3 w K - 0 1\n"),
              std::string::npos);

    // new is standard chess again: the usual reading and text.
    const std::string standard =
        reply(e, {"new", "force", std::string("setboard ") + SWAP_START, "O-O-O", "d1c1", "d"}, false);
    EXPECT_EQ(fenLine(standard), "qnrkbbrn/pppppppp/8/8/8/8/PPPPPPPP/QNRKBBRN w - - 0 1");
    EXPECT_NE(reply(e, {"variant crazyhouse"}, false).find("Error (variant not played here, normal chess goes on): "
                                                            "crazyhouse\n"),
              std::string::npos);
    sendLine(e, "quit");
    EXPECT_EQ(waitExit(e, 20000), 0);
    // (O-O-O is read as the king's move to c1, as it always was.)
    EXPECT_NE(e.err.find("Illegal move: Kc1"), std::string::npos) << e.err;
    EXPECT_NE(e.err.find("Illegal move: d1c1"), std::string::npos) << e.err;
}
