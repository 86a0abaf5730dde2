// The thinking driver seen through the protocol: thinking lines, the move and kibitz lines, depth
// limits, positions without moves, clocks at zero, and repeatable output.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/position.h"
#include "engine/clock.h"
#include "engine/think.h"
#include "game/gamemove.h"
#include "game/book.h"
#include "game/notation.h"
#include "movegen/generator.h"
#include "search/hashtable.h"
#include "search/search.h"
#include "support/board_helpers.h"
#include "support/engine_driver.h"
#include "uci/uci.h"
#include "xboard/mainloop.h"

namespace {

const char SYNC_LINE[] = "sync";
const std::string SYNC_REPLY = "UNKNOWN COMMAND: sync\n\n";

struct ThinkingLine {
    int depth, score, centis;
    unsigned long nodes;
    std::vector<std::string> moves;
};

struct Kibitz {
    int score;
    unsigned long nodes, qNodes;
    int evals, centis;
    unsigned long knps;
};
#define KIBITZ_FORMAT "kibitz W: %d Nodes: %lu QNodes: %lu Evals: %d cs: %d knps: %lu"

// One think's output: its thinking lines, the move and the kibitz line.
struct ThinkOutput {
    std::vector<std::string> lines;
    std::vector<ThinkingLine> thinking;
    std::string move;
    bool hasKibitz = false;
    Kibitz kibitz{};
};

// A move in coordinate form: from and to squares and an optional promotion letter.
bool isMoveText(const std::string &m) {
    auto square = [&](size_t i) { return m[i] >= 'a' && m[i] <= 'h' && m[i + 1] >= '1' && m[i + 1] <= '8'; };
    if (m.size() != 4 && m.size() != 5) return false;
    return square(0) && square(2) && (m.size() == 4 || std::string("qrbn").find(m[4]) != std::string::npos);
}

// A thinking line as printed with "%2d %5d %6d %9lu  " and then each move followed by a blank.
bool parseThinkingLine(const std::string &line, ThinkingLine &out) {
    if (sscanf(line.c_str(), "%d %d %d %lu", &out.depth, &out.score, &out.centis, &out.nodes) != 4) return false;
    char head[64];
    snprintf(head, sizeof head, "%2d %5d %6d %9lu  ", out.depth, out.score, out.centis, out.nodes);
    const std::string prefix = head;
    EXPECT_EQ(line.substr(0, prefix.size()), prefix) << line;
    const std::string rest = line.substr(prefix.size());
    out.moves.clear();
    bool wellFormed = !rest.empty();
    for (size_t at = 0; at < rest.size() && wellFormed;) {
        const size_t blank = rest.find(' ', at);
        wellFormed = blank != std::string::npos && isMoveText(rest.substr(at, blank - at));
        if (wellFormed) out.moves.push_back(rest.substr(at, blank - at));
        at = blank + 1;
    }
    EXPECT_TRUE(wellFormed) << "moves part: '" << rest << "'";
    return true;
}

ThinkOutput parseThink(const std::string &text) {
    ThinkOutput t;
    t.lines = splitLines(text);
    for (size_t i = 0; i < t.lines.size(); i++) {
        const std::string &line = t.lines[i];
        ThinkingLine tl;
        if (line.compare(0, 5, "move ") == 0) {
            t.move = line.substr(5);
            // The kibitz line follows after an empty line.
            if (i + 2 < t.lines.size() && t.lines[i + 1].empty() && t.lines[i + 2].compare(0, 7, "kibitz ") == 0) {
                const std::string &line2 = t.lines[i + 2];
                Kibitz k{};
                if (sscanf(line2.c_str(), KIBITZ_FORMAT, &k.score, &k.nodes, &k.qNodes, &k.evals, &k.centis, &k.knps) == 6) {
                    // Printed back with the same format, the numbers give the very same line.
                    char again[256];
                    snprintf(again, sizeof again, KIBITZ_FORMAT, k.score, k.nodes, k.qNodes, k.evals, k.centis, k.knps);
                    EXPECT_EQ(line2, again);
                    t.hasKibitz = true;
                    t.kibitz = k;
                } else {
                    ADD_FAILURE() << "kibitz line: " << line2;
                }
            }
        } else if (t.move.empty() && parseThinkingLine(line, tl)) {
            t.thinking.push_back(tl);
        }
    }
    return t;
}

class ThinkProtocol : public ::testing::Test {
protected:
    EngineProcess engine;

    void SetUp() override {
        engine = startEngine(emptyWorkDir());
        ASSERT_TRUE(waitFor(engine, "> ", 20000));
    }
    void TearDown() override {
        sendLine(engine, "quit");
        EXPECT_EQ(waitExit(engine, 20000), 0);
    }

    // A fresh engine in place of the one running (killers, history and hash tables empty).
    void restart() {
        sendLine(engine, "quit");
        EXPECT_EQ(waitExit(engine, 20000), 0);
        engine = startEngine(emptyWorkDir());
        ASSERT_TRUE(waitFor(engine, "> ", 20000));
    }
    // Sends a line that the engine answers without thinking, and waits until it has been read.
    void send(const std::string &line) {
        sendLine(engine, line);
        sync();
    }
    // Everything the engine prints up to the reply to the marker line.
    std::string sync() {
        const size_t start = engine.consumed;
        sendLine(engine, SYNC_LINE);
        EXPECT_TRUE(waitFor(engine, SYNC_REPLY, 60000));
        return engine.out.substr(start, engine.consumed - SYNC_REPLY.size() - start);
    }
    // Sends "go" and returns the output of the think: nothing more is sent until its move line
    // (and, with post, its kibitz line) has arrived.
    std::string think(bool post = true) {
        const size_t start = engine.consumed;
        sendLine(engine, "go");
        EXPECT_TRUE(waitFor(engine, "move ", 120000));
        EXPECT_TRUE(waitFor(engine, "\n", 20000));
        if (post) {
            EXPECT_TRUE(waitFor(engine, "knps: ", 20000) && waitFor(engine, "\n", 20000));
        }
        std::string out = engine.out.substr(start, engine.consumed - start);
        return out + sync();
    }
};

// Is the coordinate text a legal move in this position?
bool isLegal(const char *fen, const std::string &text) {
    loadFen(gameBoard, fen);
    MoveRow legal;
    genLegalMoves(gameBoard, gameBoard.sideToMove, legal);
    for (int i = 0; i < legal.count; i++) {
        const Move m = legal.moves[i];
        std::string s;
        s += (char)('a' + (moveFrom(m) & 7));
        s += (char)('1' + (moveFrom(m) >> 3));
        s += (char)('a' + (moveTo(m) & 7));
        s += (char)('1' + (moveTo(m) >> 3));
        if (movePromotion(m)) s += "*pnk.brq"[movePromotion(m)];
        if (s == text) return true;
    }
    return false;
}

} // namespace

TEST_F(ThinkProtocol, ThinkingLinesMoveAndKibitz) {
    send("new");
    send("sd 4");
    const ThinkOutput t = parseThink(think());
    ASSERT_EQ(t.thinking.size(), 4u);
    unsigned long previousNodes = 0;
    for (size_t i = 0; i < t.thinking.size(); i++) {
        const ThinkingLine &line = t.thinking[i];
        EXPECT_EQ(line.depth, (int)i + 1);
        EXPECT_GE(line.moves.size(), 1u);
        EXPECT_GT(line.nodes, previousNodes) << "nodes count the whole think";
        previousNodes = line.nodes;
        EXPECT_LT(line.score < 0 ? -line.score : line.score, 300);
    }
    EXPECT_TRUE(isLegal(START_FEN, t.move)) << t.move;
    const ThinkingLine &last = t.thinking.back();
    EXPECT_EQ(t.move, last.moves[0]);
    ASSERT_TRUE(t.hasKibitz);
    EXPECT_EQ(t.kibitz.score, last.score);
    EXPECT_EQ(t.kibitz.nodes + t.kibitz.qNodes, last.nodes);
    EXPECT_GT(t.kibitz.evals, 0);
    EXPECT_GE(t.kibitz.centis, last.centis);
}

TEST_F(ThinkProtocol, NopostSuppressesThinkingAndKibitz) {
    send("nopost");
    send("sd 3");
    const std::string out = think(false);
    const ThinkOutput t = parseThink(out);
    EXPECT_TRUE(t.thinking.empty()) << out;
    EXPECT_EQ(out.find("kibitz"), std::string::npos) << out;
    EXPECT_TRUE(isLegal(START_FEN, t.move)) << out;
    // post turns both on again ("new" restores the default depth).
    send("post");
    send("force");
    send("new");
    send("sd 3");
    const ThinkOutput again = parseThink(think());
    EXPECT_EQ(again.thinking.size(), 3u);
    EXPECT_TRUE(again.hasKibitz);
}

TEST_F(ThinkProtocol, DepthLimitsAreBounded) {
    struct Case {
        const char *fen, *depth;
        int lines;
        const char *what;
    } cases[] = {
        // Bare kings: every reply is a draw at once, so each iteration is quick.
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", "sd 100", 63, "above 63: 63 iterations"},
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", "sd 0", 1, "depth 0 still searches depth 1"},
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", "sd -3", 1, "a negative depth still searches depth 1"},
        // A mate in one ends the think after its first iteration whatever the limit.
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "sd 100", 1, "mate found at depth 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        send("force");
        send(std::string("setboard ") + c.fen);
        send(c.depth);
        const ThinkOutput t = parseThink(think());
        ASSERT_EQ(t.thinking.size(), (size_t)c.lines);
        EXPECT_EQ(t.thinking.back().depth, c.lines);
        EXPECT_TRUE(isLegal(c.fen, t.move)) << t.move;
        EXPECT_TRUE(t.hasKibitz);
    }
    // The mate in one: 100001 on the thinking line as xboard reads mates, 31999 from the mover's
    // view on the kibitz line.
    send("force");
    send("setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    const ThinkOutput mate = parseThink(think());
    ASSERT_EQ(mate.thinking.size(), 1u);
    EXPECT_EQ(mate.thinking[0].score, 100001);
    EXPECT_EQ(mate.move, "a1a8");
    EXPECT_EQ(mate.kibitz.score, 31999);
}

// Mates in moves as xboard reads them: 100000 + N for a mate in N, -100000 - N when mated in N.
TEST_F(ThinkProtocol, MateScoresInXboardForm) {
    const struct {
        const char *fen;
        int score;
    } cases[] = {
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", -100001}, // Kb8 only, then Rh8 mates
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 100001},
        {"2k5/8/1K6/8/8/8/8/7R w - - 0 1", 100002}, // Kc6 or Rh7 first
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.fen);
        send("force");
        send(std::string("setboard ") + c.fen);
        send("sd 5");
        const ThinkOutput t = parseThink(think());
        ASSERT_FALSE(t.thinking.empty());
        EXPECT_EQ(t.thinking.back().score, c.score);
        EXPECT_TRUE(isLegal(c.fen, t.move)) << t.move;
    }
}

// option MultiPV=K: K thinking lines per depth, distinct first moves, best first, one node count;
// the move is the first line's. MultiPV=1 thinks as before.
TEST_F(ThinkProtocol, MultiPvOptionGivesLinesOfTheirOwn) {
    const char *fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";
    send("force");
    send(std::string("setboard ") + fen);
    send("sd 6");
    const ThinkOutput one = parseThink(think());
    ASSERT_EQ(one.thinking.size(), 6u);

    send("option MultiPV=3");
    send("force");
    send(std::string("setboard ") + fen);
    const ThinkOutput three = parseThink(think());
    ASSERT_EQ(three.thinking.size(), 18u);
    for (int d = 0; d < 6; d++) {
        for (int k = 0; k < 3; k++) {
            const ThinkingLine &l = three.thinking[d * 3 + k];
            EXPECT_EQ(l.depth, d + 1);
            EXPECT_EQ(l.nodes, three.thinking[d * 3].nodes);
            for (int j = 0; j < k; j++) EXPECT_NE(l.moves[0], three.thinking[d * 3 + j].moves[0]);
            if (k > 0) {
                EXPECT_LE(l.score, three.thinking[d * 3 + k - 1].score);
            }
        }
    }
    EXPECT_EQ(three.move, three.thinking[15].moves[0]);
    // The first iteration alone is the same search.
    EXPECT_EQ(three.thinking[0].moves, one.thinking[0].moves);
    EXPECT_EQ(three.thinking[0].score, one.thinking[0].score);

    // Out of range is clamped (64: here every one of the six moves), then back to one line.
    send("option MultiPV=4294967299");
    send("force");
    send("setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    send("sd 2");
    EXPECT_EQ(parseThink(think()).thinking.size(), 12u);
    restart();
    send("option MultiPV=0");
    send("force");
    send(std::string("setboard ") + fen);
    send("sd 6");
    const ThinkOutput again = parseThink(think());
    ASSERT_EQ(again.thinking.size(), 6u);
    for (int d = 0; d < 6; d++) {
        EXPECT_EQ(again.thinking[d].nodes, one.thinking[d].nodes) << d;
        EXPECT_EQ(again.thinking[d].moves, one.thinking[d].moves) << d;
    }
}

// ping N gets pong N once everything before it is done: at once when idle, and at once during
// the engine's think, which goes on; a line that needs the think ended comes after the move.
TEST_F(ThinkProtocol, PingIsAnsweredAfterWhatCameBefore) {
    sendLine(engine, "ping 17");
    EXPECT_TRUE(waitFor(engine, "pong 17\n"));
    send("force");
    send("setboard r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8");
    send("sd 30");
    const size_t start = engine.consumed;
    sendLine(engine, "go");
    sendLine(engine, "ping 18");
    EXPECT_TRUE(waitFor(engine, "pong 18\n", 60000));
    sendLine(engine, "force");
    sendLine(engine, "ping 19");
    EXPECT_TRUE(waitFor(engine, "pong 19\n", 60000));
    const std::string out = engine.out.substr(start);
    const size_t move = out.find("move ");
    ASSERT_NE(move, std::string::npos) << out;
    EXPECT_GT(move, out.find("pong 18"));
    EXPECT_LT(move, out.find("pong 19"));
    sync();
}

// memory N sizes the hash tables: other sizes think with other node counts; a size over what the
// machine holds is clamped to it.
TEST_F(ThinkProtocol, MemorySizesTheHashTables) {
    const char *fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";
    // The last iteration's nodes of a fresh engine after the given lines.
    auto lastNodes = [&](std::vector<std::string> lines) {
        restart();
        for (auto &line : lines) send(line);
        send("force");
        send(std::string("setboard ") + fen);
        send("sd 8");
        const ThinkOutput t = parseThink(think());
        EXPECT_EQ(t.thinking.size(), 8u);
        return t.thinking.empty() ? 0ul : t.thinking.back().nodes;
    };
    const unsigned long plain = lastNodes({});
    EXPECT_EQ(lastNodes({"memory 48"}), plain);
    const unsigned long small = lastNodes({"memory 1"});
    EXPECT_NE(small, plain);
    EXPECT_NE(lastNodes({"memory 1024"}), plain);
    // Over half of the machine's memory: that half, said so, with the size the tables take (the
    // largest that fits). Nothing searches with them: their memory is taken only as a search
    // touches it.
    restart();
    sendLine(engine, "memory 99999999999999999999");
    const std::string told = sync();
    const std::string start = "telluser memory ";
    const size_t at = told.find(start);
    ASSERT_NE(at, std::string::npos) << told;
    long long asked = 0, most = 0;
    double taken = 0;
    ASSERT_EQ(sscanf(told.c_str() + at, "telluser memory %lld: over half of this machine's memory (%lld MiB), the hash "
                     "tables take %lf MiB",
                     &asked, &most, &taken),
              3)
        << told;
    EXPECT_GT(asked, most);
    EXPECT_LE(taken, most);
    EXPECT_GT(taken, most / 2);
}

TEST_F(ThinkProtocol, PositionWithoutMovesAnnouncesTheResultAndPlaysNothing) {
    struct Case {
        const char *fen, *result;
    } cases[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "1-0 {White mates}"},
        {"6k1/8/8/8/8/8/5PPP/r5K1 w - - 0 1", "0-1 {Black mates}"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "1/2-1/2 {Stalemate}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        send("force");
        send(std::string("setboard ") + c.fen);
        sendLine(engine, "go");
        const size_t start = engine.consumed;
        ASSERT_TRUE(waitFor(engine, c.result, 20000));
        sync();
        const std::string out = engine.out.substr(start);
        EXPECT_EQ(out.find("move "), std::string::npos) << out;
        EXPECT_EQ(out.find("kibitz"), std::string::npos) << out;
        // The engine is in force mode now: a further marker finds it idle, still without a move.
        EXPECT_EQ(sync(), "");
    }
}

TEST_F(ThinkProtocol, ClockAtOrBelowZeroStillEndsTheThink) {
    for (const char *clock : {"time 0", "time -250"}) {
        SCOPED_TRACE(clock);
        send("force");
        send("new");
        send("sd 40");
        send(clock);
        const ThinkOutput t = parseThink(think());
        EXPECT_TRUE(isLegal(START_FEN, t.move)) << t.move;
        ASSERT_FALSE(t.thinking.empty());
        EXPECT_LT(t.thinking.back().depth, 40);
    }
}

// Runs the same game start in a fresh engine; returns its thinking and kibitz lines with the
// time-dependent fields cut out.
static std::vector<std::string> timelessGame() {
    EngineProcess e = startEngine(emptyWorkDir());
    EXPECT_TRUE(waitFor(e, "> ", 20000));
    std::vector<std::string> result;
    sendLine(e, "sd 5");
    const size_t start = e.consumed;
    sendLine(e, "e4");  // the engine plays black and replies
    EXPECT_TRUE(waitFor(e, "knps: ", 60000));
    EXPECT_TRUE(waitFor(e, "\n", 20000));
    sendLine(e, "d4");
    EXPECT_TRUE(waitFor(e, "knps: ", 60000));
    EXPECT_TRUE(waitFor(e, "\n", 20000));
    for (const std::string &line : splitLines(e.out.substr(start))) {
        ThinkingLine tl;
        if (line.compare(0, 7, "kibitz ") == 0) {
            result.push_back(line.substr(0, line.find(" cs: ")));
        } else if (line.compare(0, 5, "move ") == 0) {
            result.push_back(line);
        } else if (parseThinkingLine(line, tl)) {
            std::string s = std::to_string(tl.depth) + " " + std::to_string(tl.score) + " " + std::to_string(tl.nodes);
            for (auto &m : tl.moves) s += " " + m;
            result.push_back(s);
        }
    }
    sendLine(e, "quit");
    EXPECT_EQ(waitExit(e, 20000), 0);
    return result;
}

TEST(ThinkDeterminism, SameInputGivesSameThinkingLines) {
    const std::vector<std::string> first = timelessGame();
    const std::vector<std::string> second = timelessGame();
    EXPECT_GE(first.size(), 14u);  // two thinks of five lines, a move line and a kibitz line each
    EXPECT_EQ(first, second);
}

// ---- The driver called in this process ----

// Runs what with standard output caught in a file; returns what it printed.
template <class What> static std::string captured(What what) {
    fflush(stdout);
    char path[] = "/tmp/kestrova-think-XXXXXX";
    const int fd = mkstemp(path);
    const int saved = dup(1);
    dup2(fd, 1);
    what();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text;
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, n);
    close(fd);
    unlink(path);
    return text;
}

// Runs think() with standard output caught; returns what it printed.
static std::string capturedThink(ThinkResult &result) {
    return captured([&result] { result = think(); });
}

TEST(ThinkDriver, BookMoveStandsAsThePrincipalVariation) {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string dir = workDirWithBook("[White \"Kestrova\"]\n1.d4 d5 2.c4 *\n");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    loadBook();
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_EQ(bookActive, 1);
    engineSide = WHITE;
    postMode = 1;
    searchSession.main.pvMoves[0][0] = 0x12345;  // left from an earlier think
    installXboardHooks();
    ThinkResult result = GAME_ENDED;
    const std::string out = capturedThink(result);
    EXPECT_EQ(result, MOVE_PLAYED);
    EXPECT_EQ(out, "move d2d4\n\nkibitz W: 0 Nodes: 0 QNodes: 0 Evals: 0 cs: 0 knps: 0\n");
    char text[6];
    EXPECT_STREQ(moveText(searchSession.main.pvMoves[0][0], text), "d2d4")
        << "the move played is the principal variation";
    engineSide = -1;
    loadFen(gameBoard, START_FEN);
}

// What think reports: a move that leaves the game going, one that ends it, a side without a legal
// move (announced, nothing played) and analysis (never a move).
TEST(ThinkDriver, ResultSaysWhatTheThinkDid) {
    struct Case {
        const char *fen;
        int analyze;
        ThinkResult result;
        const char *output;  // the start of what think printed
        int sideAfter;       // engineSide after the think
    };
    const Case cases[] = {
        {"7k/8/8/8/8/8/8/K6R w - - 0 1", 0, MOVE_PLAYED, "move ", WHITE},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 0, GAME_ENDED, "move a1a8\n1-0 {White mates}\n", WHITE},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0, GAME_ENDED, "1/2-1/2 {Stalemate}\n", -1},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 1, ANALYSIS_ENDED, "", BLACK},
        {"7k/8/8/8/8/8/8/K6R w - - 0 1", 1, ANALYSIS_ENDED, "", WHITE},
    };
    const int savedDepth = searchSession.limits.depth, savedBook = bookActive;
    if (hashTableBytes() == 0) {
        ASSERT_TRUE(resizeHashTables(16));
    }
    installXboardHooks();
    for (const Case &c : cases) {
        loadFen(gameBoard, c.fen);
        bookActive = 0;
        searchSession.limits.depth = 3;
        postMode = 0;
        analyzeMode = c.analyze;
        engineSide = gameBoard.sideToMove;
        ThinkResult result = PONDER_MISSED;
        const std::string out = capturedThink(result);
        EXPECT_EQ(result, c.result) << c.fen;
        const size_t length = strlen(c.output);
        EXPECT_EQ(out.substr(0, c.analyze ? out.size() : length), c.output) << c.fen;
        EXPECT_EQ(engineSide, c.sideAfter) << c.fen;
    }
    analyzeMode = 0;
    engineSide = -1;
    searchSession.limits.depth = savedDepth;
    bookActive = savedBook;
    loadFen(gameBoard, START_FEN);
}

// Counts of hours of analysis: the thinking line, the kibitz line and UCI's info line print them
// whole, past 32 bits.
TEST(ThinkDriver, LinesPrintCountsPast32Bits) {
    // UCI's line says how full the tables are.
    if (hashTableBytes() == 0) {
        ASSERT_TRUE(resizeHashTables(16));
    }
    loadFen(gameBoard, START_FEN);
    searchSession.main.iterDepth = 12;
    searchSession.main.selDepth = 20;
    reportedCounts = {5000000000ull, (1ull << 32) + 7, 3000000000ull};
    pvLines[0].score = 35;
    pvLines[0].length = 1;
    pvLines[0].moves[0] = legalMoveNamed("e2e4", WHITE);
    ASSERT_NE(pvLines[0].moves[0], 0u);
    postMode = 1;

    installXboardHooks();
    EXPECT_EQ(captured([] { reportIteration(0, 1000000); }), "12    35 100000 9294967303  e2e4 \n");
    EXPECT_EQ(captured([] { reportMove(pvLines[0].moves[0], false, 35, 1000000); }),
              "move e2e4\n\nkibitz W: 35 Nodes: 5000000000 QNodes: 4294967303 Evals: 3000000000 cs: 100000 "
              "knps: 9294\n");
    loadFen(gameBoard, START_FEN);

    installUciHooks();
    const std::string info = captured([] { reportIteration(0, 1000000); });
    EXPECT_EQ(info.substr(0, info.find(" hashfull")),
              "info depth 12 seldepth 20 multipv 1 score cp 35 nodes 9294967303 nps 9294967");
    installXboardHooks();
    resetSearchState();
}
