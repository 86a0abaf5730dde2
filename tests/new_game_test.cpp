// A new game and what it starts from, over both protocols with the real binary: UCI's ucinewgame
// empties the hash tables, killers and history; with a fixed strength seed both protocols start
// every game so, and the seed with the same moves replays the whole game in one process, its book
// moves too, whether a book is found or not. Without a seed xboard's new keeps the tables. Reading
// the book changes no search.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "support/engine_driver.h"

namespace {

const int TIMEOUT_MS = 30000;
const int GAME_PLIES = 30;

std::string repositoryBook() {
    std::ifstream in(KESTROVA_SOURCE_DIR "/kesbook.pgn");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The word after key in the last line holding key, in the output from `from` on.
std::string lastWordAfter(const EngineProcess &e, size_t from, const std::string &key) {
    const size_t at = e.out.rfind(key);
    if (at == std::string::npos || at < from) return "";
    std::istringstream words(e.out.substr(at + key.size()));
    std::string w;
    words >> w;
    return w;
}

EngineProcess startXboard(const std::string &dir) {
    EngineProcess e = startEngine(dir);
    sendLine(e, "xboard");
    sendLine(e, "protover 2");
    EXPECT_TRUE(waitFor(e, "done=1"));
    if (testThreads() > 1) sendLine(e, "cores " + std::to_string(testThreads()));
    return e;
}

// A game the engine plays against itself from the start, under UCI: each move searched from the
// position and the moves so far.
std::vector<std::string> uciSelfPlay(EngineProcess &e) {
    std::vector<std::string> moves;
    std::string list;
    sendLine(e, "ucinewgame");
    for (int ply = 0; ply < GAME_PLIES; ply++) {
        sendLine(e, "position startpos moves" + list);
        const size_t from = e.out.size();
        sendLine(e, "go wtime 100000 btime 100000");
        EXPECT_TRUE(waitFor(e, "bestmove ", TIMEOUT_MS));
        waitFor(e, "\n");
        const std::string m = lastWordAfter(e, from, "bestmove ");
        if (m.empty() || m == "0000") break;
        moves.push_back(m);
        list += " " + m;
    }
    return moves;
}

// The same under xboard: new, then go for each move, the engine taking the side to move.
std::vector<std::string> xboardSelfPlay(EngineProcess &e) {
    std::vector<std::string> moves;
    sendLine(e, "new");
    sendLine(e, "level 0 10 0");
    for (int ply = 0; ply < GAME_PLIES; ply++) {
        const size_t from = e.out.size();
        sendLine(e, "go");
        EXPECT_TRUE(waitFor(e, "\nmove ", TIMEOUT_MS));
        waitFor(e, "\n");
        const std::string m = lastWordAfter(e, from - 1, "\nmove ");
        if (m.empty()) break;
        moves.push_back(m);
    }
    return moves;
}

// The nodes of a search under UCI of the position line's position to depth.
unsigned long long uciNodes(EngineProcess &e, const std::string &position, int depth) {
    sendLine(e, position);
    const size_t from = e.out.size();
    sendLine(e, "go depth " + std::to_string(depth));
    EXPECT_TRUE(waitFor(e, "bestmove ", TIMEOUT_MS));
    return std::stoull("0" + lastWordAfter(e, from, " nodes "));
}

unsigned long long uciNodesToDepth7(EngineProcess &e) { return uciNodes(e, "position startpos", 7); }

// The nodes of a think of the start position to depth 7 under xboard, from its kibitz line.
unsigned long long xboardNodesToDepth7(EngineProcess &e) {
    sendLine(e, "new");
    sendLine(e, "sd 7");
    const size_t from = e.out.size();
    sendLine(e, "go");
    EXPECT_TRUE(waitFor(e, "Nodes: ", TIMEOUT_MS));
    waitFor(e, "\n");
    return std::stoull("0" + lastWordAfter(e, from, "Nodes: "));
}

} // namespace

TEST(NewGame, SeededGamesReplayInOneProcessInBothProtocols) {
    for (const bool book : {true, false}) {
        SCOPED_TRACE(book ? "with the book" : "without a book");
        const std::string dir = book ? workDirWithBook(repositoryBook()) : emptyWorkDir();
        EngineProcess uci = startUci(dir);
        for (const char *o : {"UCI_LimitStrength value true", "UCI_Elo value 1200", "Strength Seed value 7"})
            sendLine(uci, std::string("setoption name ") + o);
        const std::vector<std::string> first = uciSelfPlay(uci);
        const std::vector<std::string> second = uciSelfPlay(uci);
        ASSERT_EQ((int)first.size(), GAME_PLIES);
        EXPECT_EQ(first, second) << "UCI: the second game with seed 7 left the first one's moves";
        EXPECT_EQ(closeAndWait(uci), 0);

        EngineProcess xb = startXboard(dir);
        for (const char *o : {"UCI_LimitStrength=1", "UCI_Elo=1200", "Strength Seed=7"})
            sendLine(xb, std::string("option ") + o);
        const std::vector<std::string> xfirst = xboardSelfPlay(xb);
        const std::vector<std::string> xsecond = xboardSelfPlay(xb);
        ASSERT_EQ((int)xfirst.size(), GAME_PLIES) << xb.out;
        EXPECT_EQ(xfirst, xsecond) << "xboard: the second game with seed 7 left the first one's moves";
        // The same seed and the same rules: the same game in either protocol.
        EXPECT_EQ(xfirst, first);
        EXPECT_EQ(closeAndWait(xb), 0);
    }
}

TEST(NewGame, UcinewgameEmptiesTheTablesAndXboardNewKeepsThemWithoutASeed) {
    EngineProcess uci = startUci(emptyWorkDir());
    const unsigned long long fresh = uciNodesToDepth7(uci);
    const unsigned long long again = uciNodesToDepth7(uci);
    sendLine(uci, "ucinewgame");
    const unsigned long long afterNewGame = uciNodesToDepth7(uci);
    EXPECT_LT(again, fresh) << "a second search finds the first one's entries";
    if (testThreads() == 1) {
        EXPECT_EQ(afterNewGame, fresh) << "ucinewgame starts from empty tables";
    } else {
        EXPECT_GT(afterNewGame, again);
    }
    EXPECT_EQ(closeAndWait(uci), 0);

    EngineProcess xb = startXboard(emptyWorkDir());
    const unsigned long long xfresh = xboardNodesToDepth7(xb);
    const unsigned long long xkept = xboardNodesToDepth7(xb);
    EXPECT_LT(xkept, xfresh) << "new keeps the tables";
    sendLine(xb, "option Strength Seed=7");
    const unsigned long long xseeded = xboardNodesToDepth7(xb);
    EXPECT_EQ(xseeded, xfresh) << "with a fixed seed new starts from empty tables";
    EXPECT_EQ(closeAndWait(xb), 0);
}

TEST(NewGame, TheBooksPresenceChangesNoSearch) {
    if (testThreads() > 1) GTEST_SKIP() << "node counts repeat only on one thread";
    // One position reached in two orders: the second line is no continuation of the first game,
    // so the book is read again before its moves.
    const std::string first = "position startpos moves g1f3 b8c6 e2e4 e7e5";
    const std::string second = "position startpos moves e2e4 e7e5 g1f3 b8c6";
    struct Nodes {
        unsigned long long afterFirst, afterNewGame;
    };
    auto run = [&](const std::string &dir) {
        EngineProcess e = startUci(dir);
        sendLine(e, "setoption name OwnBook value false");
        uciNodes(e, first, 9);
        Nodes n;
        n.afterFirst = uciNodes(e, second, 9);
        sendLine(e, "ucinewgame");
        n.afterNewGame = uciNodes(e, second, 9);
        EXPECT_EQ(closeAndWait(e), 0);
        return n;
    };
    const Nodes withBook = run(workDirWithBook(repositoryBook()));
    const Nodes withoutBook = run(emptyWorkDir());
    EXPECT_EQ(withBook.afterFirst, withoutBook.afterFirst) << "reading the book changed the killers or the history";
    EXPECT_EQ(withBook.afterNewGame, withoutBook.afterNewGame);

    EngineProcess fresh = startUci(workDirWithBook(repositoryBook()));
    sendLine(fresh, "setoption name OwnBook value false");
    EXPECT_EQ(uciNodes(fresh, second, 9), withBook.afterNewGame) << "ucinewgame starts as a fresh process";
    EXPECT_EQ(closeAndWait(fresh), 0);
}
