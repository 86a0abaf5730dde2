// The UCI front end driven over pipes with the real binary, line by line: the same search as the
// xboard mode, options, positions, the go parameters, input during a search and the bestmove
// rules of infinite and ponder searches. Moves the engine names are checked on the library's board.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/position.h"
#include "game/notation.h"
#include "movegen/generator.h"
#include "support/board_helpers.h"
#include "support/engine_driver.h"

namespace {

const char START[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// White mates with d1d8 at once.
const char MATE_IN_ONE[] = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
const char MIDDLEGAME[] = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";
const char BOOK[] = "[White \"Kestrova\"]\n[Black \"Guest\"]\n1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 *\n\n"
                    "[White \"Guest\"]\n[Black \"Kestrova\"]\n1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 *\n";
const int SEARCH_TIMEOUT = 30000;

std::vector<std::string> words(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    std::string s;
    while (in >> s) w.push_back(s);
    return w;
}

long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Output from the last match on, after waiting for text.
std::string await(EngineProcess &e, const std::string &text, int timeoutMs = SEARCH_TIMEOUT) {
    const size_t from = e.consumed;
    EXPECT_TRUE(waitFor(e, text, timeoutMs)) << "no \"" << text << "\" in:\n" << e.out.substr(from);
    // The rest of the line too.
    if (text.back() != '\n') waitFor(e, "\n", timeoutMs);
    return e.out.substr(from, e.consumed - from);
}

// Sends a line and returns the output up to the text it waits for.
std::string exchange(EngineProcess &e, const std::string &line, const std::string &text,
                     int timeoutMs = SEARCH_TIMEOUT) {
    sendLine(e, line);
    return await(e, text, timeoutMs);
}

// One iteration as either protocol reports it.
struct Iteration {
    int depth = 0;
    int line = 1; // multipv
    int seldepth = 0;
    std::string score; // "cp S" or "mate M" in UCI, the raw score in xboard
    unsigned long long nodes = 0;
    long long time = -1;
    std::vector<std::string> pv;
    bool operator==(const Iteration &o) const {
        return depth == o.depth && line == o.line && score == o.score && nodes == o.nodes && pv == o.pv;
    }
};

std::ostream &operator<<(std::ostream &out, const Iteration &i) {
    out << i.depth << " multipv " << i.line << " " << i.score << " " << i.nodes;
    for (auto &m : i.pv) out << " " << m;
    return out;
}

// An iteration's info line (the currmove lines of a long search are none).
bool parseInfo(const std::string &line, Iteration &it) {
    std::vector<std::string> w = words(line);
    if (w.size() < 2 || w[0] != "info" || w[1] != "depth" || line.find(" pv ") == std::string::npos) return false;
    it = Iteration();
    bool inPv = false;
    for (size_t i = 1; i < w.size(); i++) {
        if (inPv) it.pv.push_back(w[i]);
        else if (w[i] == "depth") it.depth = std::stoi(w[++i]);
        else if (w[i] == "score") {
            it.score = w[i + 1] + " " + w[i + 2];
            i += 2;
        } else if (w[i] == "nodes") it.nodes = std::stoull(w[++i]);
        else if (w[i] == "time") it.time = std::stoll(w[++i]);
        else if (w[i] == "multipv") it.line = std::stoi(w[++i]);
        else if (w[i] == "seldepth") it.seldepth = std::stoi(w[++i]);
        else if (w[i] == "nps" || w[i] == "hashfull") i++;
        else if (w[i] == "pv") inPv = true;
        else ADD_FAILURE() << "unexpected word " << w[i] << " in " << line;
    }
    return true;
}

std::vector<Iteration> infoLines(const std::string &text) {
    std::vector<Iteration> all;
    for (auto &line : splitLines(text)) {
        Iteration it;
        if (parseInfo(line, it)) all.push_back(it);
    }
    return all;
}

// The depths of the lines of a search to a depth are 1 to that depth, one line each; on several
// threads the result chosen among the threads' may follow as a line of its own at the last depth.
::testing::AssertionResult searchedDepthByDepth(const std::vector<Iteration> &its, int depth) {
    std::vector<int> got, wanted;
    for (const Iteration &it : its) got.push_back(it.depth);
    for (int d = 1; d <= depth; d++) wanted.push_back(d);
    std::vector<int> seen = got;
    if (testThreads() > 1 && seen.size() == wanted.size() + 1 && seen.back() == depth) seen.pop_back();
    if (seen == wanted) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failed = ::testing::AssertionFailure() << "depths";
    for (int d : got) failed << " " << d;
    return failed << ", not 1 to " << depth;
}

// The move of the "bestmove M [ponder P]" line in text ("" when none), and its ponder move.
std::string bestMoveIn(const std::string &text, std::string *ponder = nullptr) {
    for (auto &line : splitLines(text)) {
        std::vector<std::string> w = words(line);
        if (w.size() >= 2 && w[0] == "bestmove") {
            if (ponder) *ponder = w.size() == 4 && w[2] == "ponder" ? w[3] : "";
            return w[1];
        }
    }
    return "";
}

// The move of the last bestmove line.
std::string lastBestMove(EngineProcess &e, std::string *ponder = nullptr) {
    return bestMoveIn(e.out.substr(e.out.rfind("bestmove")), ponder);
}

bool legalIn(const std::string &fen, const std::vector<std::string> &before, const std::string &move) {
    std::vector<std::string> all = before;
    all.push_back(move);
    return playMoves(fen, all);
}

// --- The same search as the xboard mode ---------------------------------------------------------

struct IdentityCase {
    const char *fen;
    int depth;
    bool withBook; // a book in the working directory, which a set-up position leaves unused
};

// The UCI score of an xboard thinking line's score (100000 + N for a mate in N moves, -100000 - N
// when mated in N), as the info line must give it.
std::string uciScore(int score) {
    if (score > 100000) return "mate " + std::to_string(score - 100000);
    if (score < -100000) return "mate -" + std::to_string(-100000 - score);
    return "cp " + std::to_string(score);
}

TEST(UciProtocol, SearchMatchesXboardIterationForIteration) {
    const IdentityCase cases[] = {
        {MIDDLEGAME, 7, false},
        {"r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/2P2N1P/PPB2PP1/RNBQR1K1 b - - 0 12", 7, false},
        {"8/8/4k3/8/2R5/4K3/4P3/8 w - - 0 1", 9, false},
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10", 8, false},
        {START, 6, true},
    };
    printf("%-72s %5s %10s %s\n", "FEN", "depth", "nodes", "move");
    for (const IdentityCase &c : cases) {
        SCOPED_TRACE(c.fen);
        const std::string dir = c.withBook ? workDirWithBook(BOOK) : emptyWorkDir();

        EngineProcess xb = startEngine(dir, {"-sd", std::to_string(c.depth), c.fen});
        sendLine(xb, "xboard");
        ASSERT_TRUE(waitFor(xb, "done=1\n"));
        exchange(xb, "go", "move ");
        std::vector<Iteration> expected;
        std::string xbMove;
        for (auto &line : splitLines(xb.out.substr(xb.out.find("done=1")))) {
            int depth, score, cs, used = 0;
            unsigned long nodes;
            if (sscanf(line.c_str(), "%d %d %d %lu %n", &depth, &score, &cs, &nodes, &used) == 4 && used) {
                Iteration it;
                it.depth = depth;
                it.score = uciScore(score);
                it.nodes = nodes;
                it.pv = words(line.substr(used));
                expected.push_back(it);
            } else if (line.rfind("move ", 0) == 0) {
                xbMove = line.substr(5);
            }
        }
        closeAndWait(xb);

        EngineProcess uci = startUci(dir);
        sendLine(uci, std::string("position fen ") + c.fen);
        const std::string out = exchange(uci, "go depth " + std::to_string(c.depth), "bestmove");
        const std::vector<Iteration> got = infoLines(out);
        EXPECT_EQ(closeAndWait(uci), 0);

        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(got, expected);
        const std::string move = bestMoveIn(uci.out);
        EXPECT_EQ(move, xbMove);
        printf("%-72s %5d %10llu %s\n", c.fen, got.empty() ? 0 : got.back().depth, got.empty() ? 0 : got.back().nodes,
               move.c_str());
    }
}

// --- Start, options ----------------------------------------------------------------------------

// The maximum of the Hash option in the uci reply (empty when there is none).
std::string hashMaximumIn(const std::string &hello) {
    const std::string start = "option name Hash type spin default 48 min 1 max ";
    const size_t at = hello.find(start);
    if (at == std::string::npos) return "";
    const size_t from = at + start.size();
    return hello.substr(from, hello.find('\n', from) - from);
}

TEST(UciProtocol, IdentifiesItselfAndAnswersBadOptionsWithInfoStrings) {
    EngineProcess e = startEngine(emptyWorkDir());
    const std::string hello = exchange(e, "uci", "uciok\n");
    // Hash offers what the machine can hold.
    const std::string maxHash = hashMaximumIn(hello);
    EXPECT_NE(hello.find("\nid name Kestrova 5.3.1 QX\nid author the Kestrova developers\n"
                         "option name OwnBook type check default true\n"
                         "option name Ponder type check default false\n"
                         "option name Hash type spin default 48 min 1 max " + maxHash + "\n"
                         "option name MultiPV type spin default 1 min 1 max 64\n"
                         "option name Threads type spin default 1 min 1 max 512\n"
                         "option name Clear Hash type button\n"
                         "option name UCI_LimitStrength type check default false\n"
                         "option name UCI_Elo type spin default 2050 min 800 max 2050\n"
                         "option name Strength Seed type spin default 0 min 0 max 2147483647\n"
                         "option name Move Overhead type spin default 50 min 0 max 5000\n"
                         "option name UCI_Chess960 type check default false\nuciok\n"),
              std::string::npos)
        << hello;

    struct {
        std::string line, reply;
    } bad[] = {
        {"setoption name Hash value big", "info string option Hash takes a number from 1 to " + maxHash + "\n"},
        {"setoption name MultiPV", "info string option MultiPV takes a number from 1 to 64\n"},
        {"setoption name Threads value many", "info string option Threads takes a number from 1 to 512\n"},
        {"setoption name Thread value 4", "info string unknown option Thread\n"},
        {"setoption name", "info string setoption needs"},
        {"setoption value 3", "info string setoption needs"},
        {"setoption name OwnBook value maybe", "info string option OwnBook takes the value true or false\n"},
        {"setoption name OwnBook", "info string option OwnBook takes"},
        {"frobnicate now", "info string unknown command frobnicate\n"},
    };
    for (auto &b : bad) {
        SCOPED_TRACE(b.line);
        sendLine(e, b.line);
        const std::string out = exchange(e, "isready", "readyok\n");
        EXPECT_NE(out.find(b.reply), std::string::npos) << out;
    }
    // Good ones say nothing; the engine still searches.
    sendLine(e, "setoption name Ponder value true");
    sendLine(e, "setoption name Threads value 3");
    sendLine(e, "setoption name clear hash");
    sendLine(e, "setoption name OwnBook value false");
    EXPECT_EQ(exchange(e, "isready", "readyok\n"), "readyok\n");
    sendLine(e, std::string("position fen ") + MATE_IN_ONE);
    EXPECT_EQ(bestMoveIn(exchange(e, "go depth 2", "bestmove d1d8\n")), "d1d8");
    EXPECT_EQ(closeAndWait(e), 0);
}

// help lists the UCI commands, d draws the board of the last position line with its FEN.
TEST(UciProtocol, HelpListsTheCommandsAndDDrawsTheBoard) {
    EngineProcess e = startUci(emptyWorkDir());
    sendLine(e, "help");
    const std::string help = exchange(e, "isready", "readyok\n");
    EXPECT_EQ(help.rfind("Commands: uci isready ucinewgame position go setoption stop ponderhit quit", 0), 0u) << help;
    EXPECT_NE(help.find(" help d\n"), std::string::npos) << help;
    sendLine(e, "position startpos moves e2e4 e7e5 g1f3");
    sendLine(e, "d");
    const std::string board = exchange(e, "isready", "readyok\n");
    EXPECT_NE(board.find(" | r | n | b | q | k | b | n | r | 8\n"), std::string::npos) << board;
    EXPECT_NE(board.find("\nFen: rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2\nKey: "),
              std::string::npos)
        << board;
    // Both are answered during a search, which goes on.
    sendLine(e, "go infinite");
    sendLine(e, "d");
    sendLine(e, "help");
    const std::string during = exchange(e, "isready", "readyok\n");
    EXPECT_NE(during.find("\nFen: "), std::string::npos) << during;
    EXPECT_NE(during.find("Commands: uci "), std::string::npos) << during;
    EXPECT_EQ(during.find("bestmove"), std::string::npos) << during;
    EXPECT_NE(exchange(e, "stop", "bestmove").find("bestmove "), std::string::npos);
    EXPECT_EQ(closeAndWait(e), 0);
}

// --- MultiPV and Hash --------------------------------------------------------------------------

// The score of a "cp S" or "mate M" text in centipawns, mates beyond every centipawn score.
int scoreValue(const std::string &score) {
    const int n = std::stoi(score.substr(score.find(' ') + 1));
    if (score.rfind("mate", 0) != 0) return n;
    return n > 0 ? 100000 - n : -100000 - n;
}

// The iterations of one go, as UCI reports them.
std::vector<Iteration> searchWith(const std::vector<std::string> &options, const std::string &fen,
                                  const std::string &go, std::string *replies = nullptr) {
    EngineProcess e = startUci(emptyWorkDir());
    for (auto &o : options) sendLine(e, o);
    const std::string answers = exchange(e, "isready", "readyok\n");
    if (replies) *replies = answers;
    sendLine(e, "position fen " + fen);
    const std::string out = exchange(e, go, "bestmove");
    EXPECT_EQ(closeAndWait(e), 0);
    return infoLines(out);
}

TEST(UciProtocol, MultiPvGivesEachDepthItsBestLinesInOrder) {
    struct Case {
        const char *fen;
        const char *go;
        int multiPv, lines; // lines per depth
    } cases[] = {
        {MIDDLEGAME, "go depth 6", 3, 3},
        {START, "go depth 5", 4, 4},
        // No more lines than moves: all six of them, and two of searchmoves.
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "go depth 4", 64, 6},
        {MIDDLEGAME, "go depth 4 searchmoves a2a3 h2h3", 3, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.go);
        EngineProcess e = startUci(emptyWorkDir());
        sendLine(e, "setoption name MultiPV value " + std::to_string(c.multiPv));
        sendLine(e, std::string("position fen ") + c.fen);
        const std::string out = exchange(e, c.go, "bestmove");
        EXPECT_EQ(closeAndWait(e), 0);
        const std::vector<Iteration> its = infoLines(out);
        const int depths = std::stoi(words(c.go)[2]);
        ASSERT_EQ(its.size(), (size_t)(depths * c.lines));
        for (int d = 0; d < depths; d++) {
            std::vector<std::string> firsts;
            for (int k = 0; k < c.lines; k++) {
                const Iteration &it = its[d * c.lines + k];
                SCOPED_TRACE(::testing::Message() << it);
                EXPECT_EQ(it.depth, d + 1);
                EXPECT_EQ(it.line, k + 1);
                EXPECT_GE(it.seldepth, it.depth);
                // One node count for the whole iteration, all lines in it.
                EXPECT_EQ(it.nodes, its[d * c.lines].nodes);
                if (k > 0) {
                    EXPECT_LE(scoreValue(it.score), scoreValue(its[d * c.lines + k - 1].score));
                }
                EXPECT_TRUE(playMoves(c.fen, it.pv));
                for (auto &f : firsts) EXPECT_NE(f, it.pv[0]);
                firsts.push_back(it.pv[0]);
            }
        }
        EXPECT_EQ(bestMoveIn(out), its[(depths - 1) * c.lines].pv[0]);
    }
}

// MultiPV 1 is the search as it is without the option, also after searches with more lines,
// and the nodes of K lines cover the K searches of the root.
TEST(UciProtocol, MultiPvOneSearchesAsBefore) {
    const std::vector<Iteration> plain = searchWith({}, MIDDLEGAME, "go depth 7");
    ASSERT_EQ(plain.size(), 7u);
    EXPECT_EQ(searchWith({"setoption name MultiPV value 1"}, MIDDLEGAME, "go depth 7"), plain);

    EngineProcess e = startUci(emptyWorkDir());
    sendLine(e, "setoption name MultiPV value 3");
    sendLine(e, std::string("position fen ") + MIDDLEGAME);
    const std::vector<Iteration> three = infoLines(exchange(e, "go depth 7", "bestmove"));
    ASSERT_EQ(three.size(), 21u);
    EXPECT_GT(three.back().nodes, plain.back().nodes);
    sendLine(e, "setoption name MultiPV value 1");
    sendLine(e, "setoption name Clear Hash");
    sendLine(e, "ucinewgame");
    sendLine(e, std::string("position fen ") + MIDDLEGAME);
    EXPECT_EQ(infoLines(exchange(e, "go depth 7", "bestmove")), plain);
    EXPECT_EQ(closeAndWait(e), 0);
}

// Hash sets the size of both tables: 48 MiB is the table of the engine without the option; other
// sizes search the same position with other node counts; sizes out of range are clamped to it.
TEST(UciProtocol, HashSizesTheTablesWithinWhatTheMachineHolds) {
    const std::vector<Iteration> plain = searchWith({}, MIDDLEGAME, "go depth 8");
    ASSERT_EQ(plain.size(), 8u);
    std::vector<unsigned long long> nodes;
    for (int mib : {1, 16, 48, 1024}) {
        SCOPED_TRACE(mib);
        const std::vector<Iteration> its =
            searchWith({"setoption name Hash value " + std::to_string(mib)}, MIDDLEGAME, "go depth 8");
        ASSERT_EQ(its.size(), 8u);
        if (mib == 48) EXPECT_EQ(its, plain);
        else EXPECT_NE(its.back().nodes, plain.back().nodes);
        EXPECT_TRUE(playMoves(MIDDLEGAME, its.back().pv));
        nodes.push_back(its.back().nodes);
    }
    // A size out of range is clamped to it.
    EXPECT_EQ(searchWith({"setoption name Hash value 0"}, MIDDLEGAME, "go depth 8").back().nodes, nodes[0]);

    // Over the maximum (half of the machine's memory, no more than 1048576): the maximum, said so,
    // with the size the tables take (the largest that fits, so more than half of it). Nothing
    // searches with them: their memory is taken only as a search touches it.
    EngineProcess m = startUci(emptyWorkDir());
    const std::string maxHash = hashMaximumIn(m.out);
    const long long most = std::stoll(maxHash);
    ASSERT_GE(most, 48);
    ASSERT_LE(most, 1048576);
    if (most < 1048576) {
        sendLine(m, "setoption name Hash value 99999999999999999999");
        const std::string replies = exchange(m, "isready", "readyok\n");
        const std::string start =
            "info string Hash 1048576: over half of this machine's memory (" + maxHash + " MiB), the hash tables take ";
        const size_t at = replies.find(start);
        ASSERT_NE(at, std::string::npos) << replies;
        const double taken = std::stod(replies.substr(at + start.size()));
        EXPECT_LE(taken, most) << replies;
        EXPECT_GT(taken, most / 2) << replies;
    }
    EXPECT_EQ(closeAndWait(m), 0);

    // hashfull: per mille of the value table in use, more of a small table.
    EngineProcess e = startUci(emptyWorkDir());
    sendLine(e, "setoption name Hash value 1");
    sendLine(e, std::string("position fen ") + MIDDLEGAME);
    const std::string out = exchange(e, "go depth 8", "bestmove");
    const size_t at = out.rfind(" hashfull ");
    ASSERT_NE(at, std::string::npos);
    const int full = std::stoi(out.substr(at + 10));
    EXPECT_GT(full, 500);
    EXPECT_LE(full, 1000);
    EXPECT_EQ(closeAndWait(e), 0);
}

// --- Positions ---------------------------------------------------------------------------------

// A line that gives no position leaves the engine without one: go answers "bestmove 0000" with an
// info string, never a move of the position before (the GUI has another), until a position line
// gives one.
TEST(UciProtocol, RefusedPositionIsAnsweredForNone) {
    EngineProcess e = startUci(emptyWorkDir());
    const char *refused[] = {
        "position fen 8/8/8 w - - 0 1",
        "position fen 4k3/8/8/8/8/8/8/4KK2 w - - 0 1",     // two white kings
        "position fen 4k3/8/8/8/8/8/8/R3K3 b - - 0 1 x",   // a seventh field
        "position fen 4k3/8/8/8/8/8/4r3/4K3 b - - 0 1",    // the side not to move in check
        "position fen 4k2P/8/8/8/8/8/8/4K3 w - - 0 1",     // a pawn on the last rank
        "position fen k7/8/K7 w - - 0 1",                  // three ranks
        "position fen k7/8/8/8/8/8/K7 w - - 0 1",          // seven ranks
        "position fen 4k3//8/8/8/8/8/4K3 w - - 0 1",       // an empty rank
        "position fen 4k3/8/8/8/8/8/8/4K w - - 0 1",       // a short last rank
        "position fen",
        "position",
        "position startpos e2e4",
    };
    for (const char *line : refused) {
        SCOPED_TRACE(line);
        sendLine(e, std::string("position fen ") + MATE_IN_ONE);
        EXPECT_EQ(exchange(e, line + std::string(" moves d1d8"), "no position until the next position line")
                      .find("bestmove"),
                  std::string::npos);
        std::string out = exchange(e, "go depth 1", "bestmove");
        EXPECT_NE(out.find("info string no position to search: the last position line was not taken\nbestmove 0000\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("info depth"), std::string::npos) << out;
        // An infinite search keeps its answer until stop, as always.
        out = exchange(e, "go infinite", "info string no position");
        EXPECT_EQ(exchange(e, "isready", "readyok\n").find("bestmove"), std::string::npos);
        EXPECT_NE(exchange(e, "stop", "bestmove").find("bestmove 0000"), std::string::npos);
        // A position line gives one again; d1d8 was not played, and still mates.
        sendLine(e, std::string("position fen ") + MATE_IN_ONE);
        EXPECT_EQ(bestMoveIn(exchange(e, "go depth 1", "bestmove")), "d1d8");
    }
    // A line that extends the game before the refused one plays its new moves on it.
    sendLine(e, "position startpos moves e2e4");
    sendLine(e, "position fen 8/8/8 w - - 0 1");
    sendLine(e, "position startpos moves e2e4 e7e5");
    const std::string out = exchange(e, "go depth 3", "bestmove");
    EXPECT_TRUE(legalIn(START, {"e2e4", "e7e5"}, bestMoveIn(out))) << out;
    EXPECT_EQ(closeAndWait(e), 0);
}

// Counters beyond the engine's ranges are clamped, not refused: the position a GUI sends is the
// one searched.
TEST(UciProtocol, LegalFenWithLargeCountersIsTaken) {
    EngineProcess e = startUci(emptyWorkDir());
    for (const char *fen : {"4k3/8/8/8/8/8/4P3/4K3 w - - 101 80", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 482",
                            "4k3/8/8/8/8/8/4P3/4K3 w - - 99999999999999999999 99999999999999999999"}) {
        SCOPED_TRACE(fen);
        sendLine(e, "position fen 8/8/8/4k3/8/8/4K3/8 w - - 0 1");
        sendLine(e, std::string("position fen ") + fen);
        const std::string out = exchange(e, "go depth 3", "bestmove");
        EXPECT_EQ(out.find("info string"), std::string::npos) << out;
        EXPECT_TRUE(legalIn(fen, {}, bestMoveIn(out))) << out;
    }
    EXPECT_EQ(closeAndWait(e), 0);
}

TEST(UciProtocol, IllegalMoveKeepsTheMovesBeforeItAndSaysWhich) {
    const std::string dir = emptyWorkDir();
    EngineProcess e = startUci(dir);
    sendLine(e, "position startpos moves e2e4 e7e5 e1e3 g1f3");
    EXPECT_NE(exchange(e, "isready", "readyok").find("info string illegal move e1e3 (move 3 of the list): the "
                                                     "position after the 2 moves before it stands\n"),
              std::string::npos);
    const std::string out = exchange(e, "go depth 6", "bestmove");
    EXPECT_EQ(closeAndWait(e), 0);

    // The same search as a fresh engine given only the two legal moves.
    EngineProcess fresh = startUci(dir);
    sendLine(fresh, "position startpos moves e2e4 e7e5");
    const std::string expected = exchange(fresh, "go depth 6", "bestmove");
    EXPECT_EQ(infoLines(out), infoLines(expected));
    EXPECT_EQ(bestMoveIn(e.out), bestMoveIn(fresh.out));
    EXPECT_TRUE(legalIn(START, {"e2e4", "e7e5"}, bestMoveIn(e.out)));
    EXPECT_EQ(closeAndWait(fresh), 0);
}

// Knights out and back, 1040 plies, with every repetition on the way; then a mate that is legal
// only if every move before it was played. Sent whole, then as an extension of the same game.
TEST(UciProtocol, MoveListOfOverAThousandPliesIsPlayedWhole) {
    std::string shuffle;
    for (int i = 0; i < 260; i++) shuffle += " g1f3 g8f6 f3g1 f6g8";
    const std::string mate = " e2e4 e7e5 d1h5 b8c6 f1c4 g8f6 h5f7";
    EngineProcess e = startUci(emptyWorkDir());
    sendLine(e, "position startpos moves" + shuffle);
    std::string out = exchange(e, "go depth 1", "bestmove");
    EXPECT_TRUE(legalIn(START, {}, bestMoveIn(out)));
    EXPECT_EQ(out.find("info string illegal"), std::string::npos) << out;

    sendLine(e, "position startpos moves" + shuffle + mate);
    out = exchange(e, "go depth 3", "bestmove (none)\n");
    EXPECT_NE(out.find("info string 1-0 {White mates}\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("info depth"), std::string::npos) << out;

    // And built afresh after ucinewgame.
    sendLine(e, "ucinewgame");
    sendLine(e, "position startpos moves" + shuffle + mate);
    out = exchange(e, "go depth 3", "bestmove (none)\n");
    EXPECT_NE(out.find("info string 1-0 {White mates}\n"), std::string::npos) << out;
    for (auto &line : splitLines(e.out))
        EXPECT_FALSE(line.rfind("1/2-1/2", 0) == 0 || line.rfind("1-0", 0) == 0) << "raw result line: " << line;
    EXPECT_EQ(closeAndWait(e), 0);
}

// --- go ----------------------------------------------------------------------------------------

TEST(UciProtocol, PositionsWithoutMovesAnswerBestmoveNone) {
    EngineProcess e = startUci(emptyWorkDir());
    const char *ended[] = {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"};
    for (const char *fen : ended) {
        sendLine(e, std::string("position fen ") + fen);
        const std::string out = exchange(e, "go wtime 1000 btime 1000", "bestmove (none)\n");
        EXPECT_EQ(out.find("info depth"), std::string::npos) << out;
    }
    // An infinite search keeps even this one until stop.
    sendLine(e, "go infinite");
    drain(e, 300);
    EXPECT_EQ(e.out.find("bestmove", e.consumed), std::string::npos);
    exchange(e, "stop", "bestmove (none)\n");
    // go never plays its move: the same position gives the same mate twice.
    sendLine(e, std::string("position fen ") + MATE_IN_ONE);
    exchange(e, "go depth 3", "bestmove d1d8\n");
    exchange(e, "go depth 3", "bestmove d1d8\n");
    EXPECT_EQ(closeAndWait(e), 0);
}

TEST(UciProtocol, SearchmovesNodesAndMovetimeBoundTheSearch) {
    EngineProcess e = startUci(emptyWorkDir());
    sendLine(e, "position startpos");
    std::string out = exchange(e, "go depth 5 searchmoves a2a3 h2h4 e2e5", "bestmove");
    EXPECT_NE(out.find("info string searchmoves: e2e5 is not a legal move here, left out\n"), std::string::npos);
    const std::vector<Iteration> its = infoLines(out);
    EXPECT_TRUE(searchedDepthByDepth(its, 5));
    for (auto &it : its) EXPECT_TRUE(it.pv[0] == "a2a3" || it.pv[0] == "h2h4") << it;
    const std::string best = bestMoveIn(out);
    EXPECT_TRUE(best == "a2a3" || best == "h2h4") << best;

    // nodes: a middlegame that would take minutes to depth 32.
    sendLine(e, std::string("position fen ") + MIDDLEGAME);
    out = exchange(e, "go nodes 30000", "bestmove");
    ASSERT_FALSE(infoLines(out).empty());
    for (auto &it : infoLines(out)) EXPECT_LE(it.nodes, 32000u) << it;
    EXPECT_TRUE(legalIn(MIDDLEGAME, {}, bestMoveIn(out)));

    // movetime: the search uses the time to its end, less the reserve of 100 ms and a hundredth
    // (no iteration rule ends it early; a loaded machine can only make it later), and not past it.
    sendLine(e, "ucinewgame");
    sendLine(e, std::string("position fen ") + MIDDLEGAME);
    const long long sent = nowMs();
    out = exchange(e, "go movetime 1000", "bestmove");
    const long long took = nowMs() - sent;
    EXPECT_GE(took, 890);
    EXPECT_LT(took, 3000);
    // The main thread reads its clock every 65536 of its nodes: a line may come that much late
    // (milliseconds on a fast build, tens of them under an emulator or a sanitizer).
    const std::vector<Iteration> lines = infoLines(out);
    ASSERT_FALSE(lines.empty());
    const Iteration &last = lines.back();
    const long long pollMs = 1 + (long long)(65536ull * testThreads() * (unsigned long long)std::max(last.time, 0LL) /
                                             std::max(last.nodes, 1ull));
    for (auto &it : lines) EXPECT_LE(it.time, 1000 + pollMs) << it << " (poll interval " << pollMs << " ms)";
    EXPECT_EQ(closeAndWait(e), 0);
}

// A search stopped inside an iteration, before it finished a root move, plays the line of the
// iteration before, and names that line's reply as its ponder move (the node limit stops it at
// the same node every run).
TEST(UciProtocol, BestmoveStoppedInsideAnIterationKeepsItsPonderMove) {
    for (int lines : {1, 3}) {
        SCOPED_TRACE("MultiPV " + std::to_string(lines));
        const std::string multiPv = "setoption name MultiPV value " + std::to_string(lines);
        const std::vector<Iteration> full = searchWith({multiPv}, MIDDLEGAME, "go depth 8");
        ASSERT_EQ(full.size(), 8u * lines);
        const Iteration &seventh = full[7 * lines - lines];
        ASSERT_EQ(seventh.depth, 7);
        ASSERT_GE(seventh.pv.size(), 2u);
        EngineProcess e = startUci(emptyWorkDir());
        sendLine(e, multiPv);
        sendLine(e, std::string("position fen ") + MIDDLEGAME);
        const std::string out = exchange(e, "go nodes " + std::to_string(seventh.nodes + (full.back().nodes - seventh.nodes) / 20),
                                         "bestmove");
        EXPECT_EQ(closeAndWait(e), 0);
        ASSERT_EQ(infoLines(out).back().depth, 7) << out;
        std::string ponder;
        EXPECT_EQ(bestMoveIn(out, &ponder), seventh.pv[0]);
        EXPECT_EQ(ponder, seventh.pv[1]) << out;
    }
}

TEST(UciProtocol, BookMoveIsSaidAndOwnBookFalseSearches) {
    EngineProcess e = startUci(workDirWithBook(BOOK));
    sendLine(e, "position startpos");
    std::string out = exchange(e, "go wtime 60000 btime 60000", "bestmove");
    EXPECT_NE(out.find("info string book move\nbestmove e2e4\n"), std::string::npos) << out;
    sendLine(e, "position startpos moves e2e4 e7e5");
    out = exchange(e, "go wtime 60000 btime 60000", "bestmove");
    EXPECT_NE(out.find("info string book move\nbestmove g1f3\n"), std::string::npos) << out;
    // Out of the book.
    sendLine(e, "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4");
    out = exchange(e, "go depth 3", "bestmove");
    EXPECT_EQ(out.find("book move"), std::string::npos) << out;

    sendLine(e, "setoption name OwnBook value false");
    sendLine(e, "position startpos");
    out = exchange(e, "go depth 3", "bestmove");
    EXPECT_EQ(out.find("book move"), std::string::npos) << out;
    EXPECT_TRUE(searchedDepthByDepth(infoLines(out), 3));
    sendLine(e, "setoption name OwnBook value true");
    sendLine(e, "position startpos");
    out = exchange(e, "go depth 3", "bestmove");
    EXPECT_NE(out.find("info string book move\nbestmove e2e4\n"), std::string::npos) << out;
    EXPECT_EQ(closeAndWait(e), 0);
}

// --- Input during a search ---------------------------------------------------------------------

TEST(UciProtocol, IsreadyDuringASearchAnswersAndTheSearchGoesOn) {
    EngineProcess e = startUci(emptyWorkDir());
    sendLine(e, std::string("position fen ") + MIDDLEGAME);
    exchange(e, "go infinite", "info depth 6 ");
    const std::string out = exchange(e, "isready", "readyok\n");
    EXPECT_EQ(out.find("bestmove"), std::string::npos);
    // Still searching: another iteration ends after the answer.
    await(e, "info depth");
    exchange(e, "stop", "bestmove");
    std::string ponder;
    const std::string best = lastBestMove(e, &ponder);
    EXPECT_TRUE(legalIn(MIDDLEGAME, {}, best)) << best;
    if (!ponder.empty()) {
        EXPECT_TRUE(legalIn(MIDDLEGAME, {best}, ponder)) << ponder;
    }
    EXPECT_EQ(closeAndWait(e), 0);
}

// After the first second, once a second: the root move being searched and its number.
TEST(UciProtocol, LongSearchesSayTheirCurrentRootMoveOnceASecond) {
    EngineProcess e = startUci(emptyWorkDir());
    sendLine(e, std::string("position fen ") + MIDDLEGAME);
    sendLine(e, "go infinite");
    drain(e, 3500);
    exchange(e, "stop", "bestmove");
    int said = 0;
    for (auto &line : splitLines(e.out)) {
        const std::vector<std::string> w = words(line);
        if (line.find(" currmove ") == std::string::npos) continue;
        said++;
        ASSERT_EQ(w.size(), 7u) << line;
        EXPECT_EQ(w[1], "depth");
        EXPECT_EQ(w[3], "currmove");
        EXPECT_TRUE(legalIn(MIDDLEGAME, {}, w[4])) << line;
        EXPECT_EQ(w[5], "currmovenumber");
        EXPECT_GE(std::stoi(w[6]), 1);
        EXPECT_LE(std::stoi(w[6]), 40);
    }
    EXPECT_GE(said, 2);
    EXPECT_LE(said, 3);
    EXPECT_EQ(closeAndWait(e), 0);
}

TEST(UciProtocol, InfiniteAndPonderKeepTheirBestmoveUntilStopOrPonderhit) {
    EngineProcess e = startUci(emptyWorkDir());
    sendLine(e, std::string("position fen ") + MATE_IN_ONE);
    // The mate is found at depth 1 and the depth bound is reached; still no bestmove.
    exchange(e, "go infinite", "info depth 63 seldepth 63 multipv 1 score mate 1 ");
    drain(e, 300);
    EXPECT_EQ(e.out.find("bestmove", e.consumed), std::string::npos);
    EXPECT_EQ(exchange(e, "isready", "readyok\n").find("bestmove"), std::string::npos);
    exchange(e, "stop", "bestmove d1d8\n");

    // A ponder search too, until ponderhit.
    exchange(e, "go ponder wtime 5000 btime 5000", "info depth 32 seldepth 32 multipv 1 score mate 1 ");
    drain(e, 300);
    EXPECT_EQ(e.out.find("bestmove", e.consumed), std::string::npos);
    exchange(e, "ponderhit", "bestmove d1d8\n", 2000);

    // stop during a ponder search answers with a bestmove.
    sendLine(e, std::string("position fen ") + MIDDLEGAME);
    exchange(e, "go ponder wtime 5000 btime 5000", "info depth 5 ");
    exchange(e, "stop", "bestmove");
    EXPECT_TRUE(legalIn(MIDDLEGAME, {}, lastBestMove(e)));
    EXPECT_EQ(closeAndWait(e), 0);
}

// After ponderhit the clock counts from the ponderhit: a ponder search longer than the whole
// hard limit still gets its think.
TEST(UciProtocol, PonderhitCountsTheTimePondered) {
    EngineProcess e = startUci(emptyWorkDir());
    sendLine(e, std::string("position fen ") + MIDDLEGAME);
    // With 10 s: a soft limit of about 0.3 s and a hard limit of 2 s, both used up by the 2.5 s of
    // pondering: the bestmove follows the ponderhit at once.
    sendLine(e, "go ponder wtime 10000 btime 10000");
    drain(e, 2500);
    EXPECT_EQ(e.out.find("bestmove", e.consumed), std::string::npos);
    const size_t hitAt = e.out.size();
    sendLine(e, "ponderhit");
    // Work, not time on the clock, which a busy machine stretches: from just after the line is out
    // to the bestmove, a time check's worth of search at most (a search whose clock began at the
    // ponderhit would go on for about half its budget, some 150 ms, and more).
    const long long cpuAtHit = cpuMillis(e);
    const std::string out = await(e, "bestmove", 5000);
    const long long cpuAtMove = cpuMillis(e);
    std::vector<Iteration> its = infoLines(out);
    ASSERT_FALSE(its.empty());
    if (cpuAtHit >= 0 && cpuAtMove >= 0) {
        // The search's own speed gives the work of a time check (65536 nodes of the main thread,
        // while every thread searches).
        const unsigned long long nps = its.back().nodes * 1000 / std::max(its.back().time, 1LL);
        const unsigned long long threads = (unsigned long long)testThreads();
        EXPECT_LT(cpuAtMove - cpuAtHit, 60 + (long long)(2 * threads * threads * 65536 * 1000 / std::max(nps, 1ULL)))
            << nps << " nps";
    }
    // The search's time counts from the go ponder: a line after the ponderhit says more than the
    // hard limit of 2 s, which a clock counted from the ponderhit would not have passed. (Not the
    // full 2.5 s: on a busy machine the engine's clock starts a little after the line is sent, and
    // a line it wrote just before the ponderhit may be read after it.)
    for (const Iteration &it : infoLines(e.out.substr(hitAt))) EXPECT_GE(it.time, 2000) << it;
    EXPECT_EQ(closeAndWait(e), 0);
}

TEST(UciProtocol, CommandDuringASearchEndsItAndRunsAfterward) {
    EngineProcess e = startUci(emptyWorkDir());
    sendLine(e, std::string("position fen ") + MIDDLEGAME);
    exchange(e, "go infinite", "info depth 5 ");
    sendLine(e, std::string("position fen ") + MATE_IN_ONE);
    await(e, "bestmove");
    EXPECT_TRUE(legalIn(MIDDLEGAME, {}, lastBestMove(e)));
    exchange(e, "go depth 2", "bestmove d1d8\n");
    EXPECT_EQ(closeAndWait(e), 0);
}

// A stop reaches the helpers at their next node: four threads answer it about as fast as one.
// Both engines run at once and stop in turns, so that a load on the machine falls on both alike;
// the median of five stops each, so that one stop a busy machine delayed decides nothing (helpers
// that hold up a stop hold up every one). Run alone by ctest: four threads among other tests'
// share the cores unevenly.
TEST(UciProtocol, StopAtFourThreadsIsAnsweredAsFastAsAtOne) {
    EngineProcess engines[2] = {startUci(emptyWorkDir()), startUci(emptyWorkDir())};
    sendLine(engines[0], "setoption name Threads value 1");
    sendLine(engines[1], "setoption name Threads value 4");
    const int ROUNDS = 5;
    std::vector<long long> took[2];
    for (int i = 0; i < ROUNDS; i++) {
        for (int k = 0; k < 2; k++) {
            EngineProcess &e = engines[k];
            sendLine(e, std::string("position fen ") + MIDDLEGAME);
            exchange(e, "go infinite", "info depth 7 ");
            drain(e, 100);
            const long long sent = nowMs();
            exchange(e, "stop", "bestmove", 5000);
            took[k].push_back(nowMs() - sent);
            EXPECT_TRUE(legalIn(MIDDLEGAME, {}, lastBestMove(e)));
        }
    }
    for (EngineProcess &e : engines) EXPECT_EQ(closeAndWait(e), 0);
    long long median[2];
    for (int k = 0; k < 2; k++) {
        std::sort(took[k].begin(), took[k].end());
        median[k] = took[k][ROUNDS / 2];
    }
    EXPECT_LT(median[1], median[0] + 150) << "one thread " << median[0] << " ms, four " << median[1]
                                          << " ms (medians of " << ROUNDS << ")";
}

TEST(UciProtocol, QuitAndEndOfInputDuringASearchExitZero) {
    for (bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit" : "end of input");
        EngineProcess e = startUci(emptyWorkDir());
        sendLine(e, std::string("position fen ") + MIDDLEGAME);
        exchange(e, "go infinite", "info depth 5 ");
        if (quit) {
            sendLine(e, "quit");
            EXPECT_EQ(waitExit(e, 5000), 0);
        } else {
            EXPECT_EQ(closeAndWait(e, 5000), 0);
        }
    }
}

// A count of hours: isready is answered while it runs; stop ends it with the root moves counted
// whole, a line that waits ends it and runs after it, quit and the end of input end the program.
TEST(UciProtocol, GoPerftAnswersIsreadyAndEndsAtStopQuitOrEndOfInput) {
    EngineProcess e = startUci(emptyWorkDir());
    sendLine(e, "position startpos");
    sendLine(e, "go perft 9");
    const std::string ready = exchange(e, "isready", "readyok\n");
    EXPECT_EQ(ready.find("Nodes searched"), std::string::npos) << ready;
    const std::string stopped = exchange(e, "stop", "\nNodes searched: ");
    EXPECT_NE(stopped.find("info string go perft stopped: "), std::string::npos) << stopped;
    EXPECT_NE(exchange(e, "isready", "readyok\n"), "");

    sendLine(e, "go perft 9");
    sendLine(e, "position startpos moves e2e4 e7e5");
    sendLine(e, "go perft 1");
    const std::string after = await(e, "\nNodes searched: 29\n");
    EXPECT_NE(after.find("info string go perft stopped: "), std::string::npos) << after;

    for (bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit" : "end of input");
        sendLine(e, "go perft 9");
        exchange(e, "isready", "readyok\n");
        if (quit) {
            sendLine(e, "quit");
            EXPECT_EQ(waitExit(e, 5000), 0);
            e = startUci(emptyWorkDir());
        } else {
            EXPECT_EQ(closeAndWait(e, 5000), 0);
        }
    }
}

} // namespace
