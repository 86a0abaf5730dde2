// Strength levels driven over pipes with the real binary: the options in both protocols, the
// search left as it was when they are off or at full strength, the mates every level finds
// against a bare king, and the game a seed repeats.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include "board/attacks.h"
#include "board/position.h"
#include "movegen/generator.h"
#include "support/board_helpers.h"
#include "support/engine_driver.h"

namespace {

const char MIDDLEGAME[] = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";
const int SEARCH_TIMEOUT = 60000;
// A clock so long that a level's node budget, not the time, ends each of its searches.
const char LONG_CLOCK[] = "go wtime 600000 btime 600000";

std::vector<std::string> words(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    std::string s;
    while (in >> s) w.push_back(s);
    return w;
}

// Sends a line and returns the output from the last match up to text, with the rest of its line.
std::string exchange(EngineProcess &e, const std::string &line, const std::string &text) {
    const size_t from = e.consumed;
    sendLine(e, line);
    EXPECT_TRUE(waitFor(e, text, SEARCH_TIMEOUT)) << "no \"" << text << "\" after " << line << ":\n"
                                                  << e.out.substr(from);
    if (text.back() != '\n') waitFor(e, "\n", SEARCH_TIMEOUT);
    return e.out.substr(from, e.consumed - from);
}

EngineProcess startUci(const std::vector<std::string> &options) {
    EngineProcess e = startEngine(emptyWorkDir());
    exchange(e, "uci", "uciok\n");
    for (const std::string &o : options) sendLine(e, "setoption name " + o);
    EXPECT_EQ(exchange(e, "isready", "readyok\n"), "readyok\n");
    return e;
}

std::vector<std::string> levelOptions(int elo, int seed = 0) {
    return {"UCI_LimitStrength value true", "UCI_Elo value " + std::to_string(elo),
            "Strength Seed value " + std::to_string(seed)};
}

// The info lines of a search, without their times; and its best move.
struct Think {
    std::vector<std::string> lines;
    std::string best;
    unsigned long long nodes = 0;  // of the last info line
};

Think thinkUci(EngineProcess &e, const std::string &position, const std::string &go) {
    sendLine(e, position);
    const std::string out = exchange(e, go, "bestmove");
    Think t;
    for (const std::string &line : splitLines(out)) {
        std::vector<std::string> w = words(line);
        if (w.size() >= 2 && w[0] == "bestmove") t.best = w[1];
        if (w.size() < 2 || w[0] != "info" || w[1] != "depth") continue;
        std::string kept;
        for (size_t i = 0; i < w.size(); i++) {
            if (w[i] == "time" || w[i] == "nps") {
                i++;
                continue;
            }
            if (w[i] == "nodes") t.nodes = std::stoull(w[i + 1]);
            kept += w[i] + " ";
        }
        t.lines.push_back(kept);
    }
    return t;
}

// The nodes of the last thinking line of an xboard think.
unsigned long long lastThinkingNodes(const std::string &text) {
    unsigned long long last = 0;
    for (const std::string &line : splitLines(text)) {
        int depth, score, centis;
        unsigned long long nodes;
        if (sscanf(line.c_str(), "%d %d %d %llu", &depth, &score, &centis, &nodes) == 4) last = nodes;
    }
    return last;
}

TEST(Strength, OptionsAreListedAndParsedInBothProtocols) {
    EngineProcess uci = startEngine(emptyWorkDir());
    const std::string hello = exchange(uci, "uci", "uciok\n");
    EXPECT_NE(hello.find("option name UCI_LimitStrength type check default false\n"
                         "option name UCI_Elo type spin default 2050 min 800 max 2050\n"
                         "option name Strength Seed type spin default 0 min 0 max 2147483647\n"),
              std::string::npos)
        << hello;
    struct {
        const char *line, *reply;
    } bad[] = {
        {"setoption name UCI_LimitStrength value yes", "info string option UCI_LimitStrength takes the value true or false\n"},
        {"setoption name UCI_LimitStrength", "info string option UCI_LimitStrength takes the value true or false\n"},
        {"setoption name UCI_Elo value strong", "info string option UCI_Elo takes a number from 800 to 2050\n"},
        {"setoption name Strength Seed", "info string option Strength Seed takes a number from 0 to 2147483647\n"},
    };
    for (auto &b : bad) {
        SCOPED_TRACE(b.line);
        sendLine(uci, b.line);
        EXPECT_NE(exchange(uci, "isready", "readyok\n").find(b.reply), std::string::npos);
    }

    // The weakest level searches a few hundred nodes where full strength searches far more, in
    // both protocols; names match without regard to case in UCI, and an Elo below the range
    // is the weakest level.
    const std::string position = std::string("position fen ") + MIDDLEGAME;
    // Each search from empty tables, so that the first and the last count alike.
    const std::string fresh = "setoption name Clear Hash\n" + position;
    const unsigned long long full = thinkUci(uci, fresh, "go depth 9").nodes;
    sendLine(uci, "setoption name uci_limitstrength value true");
    sendLine(uci, "setoption name UCI_Elo value 100");
    const unsigned long long weakest = thinkUci(uci, fresh, "go depth 9").nodes;
    EXPECT_GT(full, 100000u);
    EXPECT_LT(weakest, 20000u);
    sendLine(uci, "setoption name UCI_LimitStrength value false");
    EXPECT_EQ(thinkUci(uci, fresh, "go depth 9").nodes, full);
    EXPECT_EQ(closeAndWait(uci), 0);

    EngineProcess xb = startEngine(emptyWorkDir());
    sendLine(xb, "xboard");
    const std::string features = exchange(xb, "protover 2", "done=1\n");
    EXPECT_NE(features.find(" option=\"UCI_LimitStrength -check 0\" option=\"UCI_Elo -spin 2050 800 2050\" "
                            "option=\"Strength Seed -spin 0 0 2147483647\" "),
              std::string::npos)
        << features;
    for (const char *line : {"option UCI_LimitStrength=1", "option UCI_Elo=800", "post", "level 0 0:04 0",
                             "force"})
        sendLine(xb, line);
    sendLine(xb, std::string("setboard ") + MIDDLEGAME);
    const unsigned long long xboardWeakest = lastThinkingNodes(exchange(xb, "go", "move "));
    EXPECT_GT(xboardWeakest, 0u);
    EXPECT_LT(xboardWeakest, 20000u);
    EXPECT_EQ(closeAndWait(xb), 0);
}

TEST(Strength, OffOrAtFullStrengthTheSearchIsUnchanged) {
    const std::string position = std::string("position fen ") + MIDDLEGAME;
    EngineProcess plain = startUci({});
    const Think expected = thinkUci(plain, position, "go depth 8");
    EXPECT_EQ(closeAndWait(plain), 0);
    ASSERT_EQ(expected.lines.size(), 8u);

    const std::vector<std::vector<std::string>> settings = {
        {"UCI_Elo value 1000", "Strength Seed value 5"},
        {"UCI_LimitStrength value false", "UCI_Elo value 900"},
        {"UCI_LimitStrength value true", "UCI_Elo value 2050"},
    };
    for (const auto &options : settings) {
        SCOPED_TRACE(options[0] + ", " + options[1]);
        EngineProcess e = startUci(options);
        const Think t = thinkUci(e, position, "go depth 8");
        EXPECT_EQ(t.lines, expected.lines);
        EXPECT_EQ(t.best, expected.best);
        EXPECT_EQ(closeAndWait(e), 0);
    }
}

// Is the side to move in fen after moves checkmated?
bool checkmated(const std::string &fen, const std::vector<std::string> &moves) {
    if (!playMoves(fen, moves)) return false;
    const int side = gameBoard.sideToMove;
    MoveRow legal;
    const int inCheck = genLegalMoves(gameBoard, side, legal);
    return inCheck && legal.count == 0;
}

TEST(Strength, EveryLevelMatesTheBareKingWithinFiftyMoves) {
    // The defender is full strength at a fixed node count; each game starts its fifty moves anew.
    const char *const endings[] = {
        "8/8/8/2k5/8/8/8/3QK3 w - - 0 1",  // KQK, the king in the middle
        "8/8/3k4/8/8/8/8/Q6K w - - 0 1",   // KQK, the pieces in the corner
        "8/8/8/4k3/8/8/8/R3K3 w - - 0 1",  // KRK, the king in the middle
        "8/3k4/8/8/8/8/1R6/K7 w - - 0 1",  // KRK, far apart
    };
    for (int elo : {800, 1400}) {
        for (const char *fen : endings) {
            SCOPED_TRACE(std::to_string(elo) + " " + fen);
            EngineProcess attacker = startUci(levelOptions(elo, 3));
            EngineProcess defender = startUci({});
            std::vector<std::string> moves;
            bool mated = false;
            while (moves.size() < 100 && !mated) {
                std::string position = std::string("position fen ") + fen + " moves";
                for (const std::string &m : moves) position += " " + m;
                const bool attacking = moves.size() % 2 == 0;
                const Think t = attacking ? thinkUci(attacker, position, LONG_CLOCK)
                                          : thinkUci(defender, position, "go nodes 20000");
                std::vector<std::string> next = moves;
                next.push_back(t.best);
                ASSERT_TRUE(playMoves(fen, next)) << "illegal " << t.best << " after" << position;
                moves = next;
                mated = attacking && checkmated(fen, moves);
            }
            EXPECT_TRUE(mated) << "no mate in 50 moves";
            // The engine started later holds the other's input open too: it ends first.
            EXPECT_EQ(closeAndWait(defender), 0);
            EXPECT_EQ(closeAndWait(attacker), 0);
        }
    }
}

// A game of two engines at 1200 from the middlegame, the seeds given for white and black.
std::vector<std::string> gameWithSeeds(int whiteSeed, int blackSeed, int plies, int threads = 1) {
    std::vector<std::string> whiteOptions = levelOptions(1200, whiteSeed);
    whiteOptions.push_back("Threads value " + std::to_string(threads));
    EngineProcess white = startUci(whiteOptions);
    EngineProcess black = startUci(levelOptions(1200, blackSeed));
    sendLine(white, "ucinewgame");
    sendLine(black, "ucinewgame");
    std::vector<std::string> moves;
    for (int ply = 0; ply < plies; ply++) {
        std::string position = std::string("position fen ") + MIDDLEGAME + " moves";
        for (const std::string &m : moves) position += " " + m;
        const Think t = thinkUci(ply % 2 == 0 ? white : black, position, LONG_CLOCK);
        if (t.best == "(none)" || t.best.empty()) break;
        moves.push_back(t.best);
    }
    EXPECT_EQ(closeAndWait(black), 0);
    EXPECT_EQ(closeAndWait(white), 0);
    return moves;
}

TEST(Strength, TheSameSeedPlaysTheSameGame) {
    const std::vector<std::string> first = gameWithSeeds(11, 12, 40);
    EXPECT_EQ(first.size(), 40u);
    EXPECT_EQ(gameWithSeeds(11, 12, 40), first);
    // A level plays at one thread whatever Threads says.
    EXPECT_EQ(gameWithSeeds(11, 12, 40, 4), first);
    // Another seed judges the positions otherwise and plays another game.
    EXPECT_NE(gameWithSeeds(21, 22, 40), first);
}

}  // namespace
