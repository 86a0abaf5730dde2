// Pondering, analysis and input during a think, driven over pipes with the real binary, line by
// line. Moves and variations the engine prints are checked for legality on the library's own
// board, replayed from the position the game should be in.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include "board/makemove.h"
#include "board/position.h"
#include "game/notation.h"
#include "support/board_helpers.h"
#include "support/engine_driver.h"

namespace {

const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const int MOVE_TIMEOUT = 30000;
// A reply the engine gives at its next poll of the input while it searches: the bound of a lost
// reply, not a measure of speed (the poll comes every 65536 nodes of the main thread, which take
// seconds under ThreadSanitizer with four threads on a busy machine).
const int REPLY_TIMEOUT = 20000;

struct ThinkingLine {
    int depth = 0;
    int score = 0;
    unsigned long nodes = 0;
    std::string ponder; // the move in parentheses, empty when none
    std::vector<std::string> pv;
};

// Recognises "%2d %5d %6d %9lu  " followed by an optional "(move) " and the variation.
bool parseThinking(const std::string &line, ThinkingLine &t) {
    int depth, score, cs, consumed = 0;
    unsigned long nodes;
    if (sscanf(line.c_str(), "%d %d %d %lu %n", &depth, &score, &cs, &nodes, &consumed) != 4 || consumed == 0)
        return false;
    t = ThinkingLine();
    t.depth = depth;
    t.score = score;
    t.nodes = nodes;
    std::istringstream rest(line.substr(consumed));
    std::string word;
    while (rest >> word) {
        if (word.size() > 2 && word.front() == '(' && word.back() == ')') t.ponder = word.substr(1, word.size() - 2);
        else t.pv.push_back(word);
    }
    return true;
}

// The prompt ends without a line end, so a thinking line may follow it.
std::vector<ThinkingLine> thinkingIn(const std::string &text) {
    std::vector<ThinkingLine> result;
    for (std::string line : splitLines(text)) {
        if (line.rfind("> ", 0) == 0) line = line.substr(2);
        ThinkingLine t;
        if (parseThinking(line, t)) result.push_back(t);
    }
    return result;
}

// Waits until, among the complete lines after from, a search has started again at depth 1 and
// reached the given depth. old receives the lines before that restart, fresh the rest.
bool waitRestart(EngineProcess &e, size_t from, int depth, std::vector<ThinkingLine> &old,
                 std::vector<ThinkingLine> &fresh, int timeoutMs = MOVE_TIMEOUT) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        drain(e, 20);
        const size_t end = e.out.rfind('\n');
        if (end == std::string::npos || end < from) continue;
        std::vector<ThinkingLine> lines = thinkingIn(e.out.substr(from, end - from));
        size_t restart = 0;
        while (restart < lines.size() && lines[restart].depth != 1) restart++;
        if (restart < lines.size() && lines.back().depth >= depth) {
            old.assign(lines.begin(), lines.begin() + restart);
            fresh.assign(lines.begin() + restart, lines.end());
            e.consumed = end + 1;
            return true;
        }
    }
    return false;
}

// Waits for the next "move " line; returns the move text (empty on timeout). at receives the
// offset in e.out where the line begins.
std::string waitMove(EngineProcess &e, size_t *at = nullptr, int timeoutMs = MOVE_TIMEOUT) {
    if (!waitFor(e, "move ", timeoutMs)) return "";
    const size_t begin = e.consumed - 5;
    if (!waitFor(e, "\n", 5000)) return "";
    if (at) *at = begin;
    return e.out.substr(begin + 5, e.consumed - 1 - (begin + 5));
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The variation of a thinking line, with its pondered move in front, is legal after the moves.
void expectLegalVariation(const std::string &fen, const std::vector<std::string> &moves, const ThinkingLine &t) {
    std::vector<std::string> line = moves;
    if (!t.ponder.empty()) line.push_back(t.ponder);
    EXPECT_TRUE(playMoves(fen, joined(line, t.pv)))
        << "variation at depth " << t.depth << " starting " << (t.pv.empty() ? "" : t.pv[0]);
}

// The same move in algebraic form: piece letter (none for pawns), capture mark, target square.
std::string algebraicOf(const std::string &fen, const std::vector<std::string> &moves, const std::string &coord) {
    playMoves(fen, moves);
    char buf[64];
    snprintf(buf, sizeof buf, "%s", coord.c_str());
    const Move m = (Move)parseMoveText(buf, gameBoard.sideToMove, 0);
    std::string text;
    if (moveMover(m) == PAWN) {
        if (moveCaptured(m)) text = std::string(1, coord[0]) + "x";
    } else {
        text = std::string(1, PIECE_LETTERS[moveMover(m)]) + (moveCaptured(m) ? "x" : "");
    }
    return text + coord.substr(2, 2);
}

// A legal move for the side to move after the moves, other than the one given.
std::string anotherMove(const std::string &fen, const std::vector<std::string> &moves, const std::string &excluded) {
    for (const char *candidate : {"a2a3", "h2h3", "b2b3", "g2g3"})
        if (candidate != excluded && playMoves(fen, joined(moves, {candidate}))) return candidate;
    return "";
}

// Ends the engine once (a second wait would wait on a process already reaped).
int finish(EngineProcess &e) {
    if (e.pid < 0) return -1;
    if (e.toEngine >= 0) sendLine(e, "quit");
    const int code = closeAndWait(e, 10000);
    e.pid = -1;
    return code;
}

class PonderProtocol : public ::testing::Test {
protected:
    EngineProcess e;
    void SetUp() override { e = startXboard(); }
    void TearDown() override {
        if (e.pid > 0) {
            EXPECT_EQ(finish(e), 0) << "standard error: " << e.err;
        }
    }
    void restartEngine() {
        EXPECT_EQ(finish(e), 0);
        e = startXboard();
    }
    // The engine with the test's search threads.
    static EngineProcess startXboard() {
        EngineProcess started = startEngine(emptyWorkDir());
        if (testThreads() > 1) sendLine(started, "cores " + std::to_string(testThreads()));
        return started;
    }

    // Engine plays black with pondering on; white opens e2e4. Returns the engine's move and the
    // reply it expects (the second move of its last variation), and waits until it ponders on it.
    void startPondering(std::string &engineMove, std::string &expected) {
        sendLine(e, "hard");
        sendLine(e, "time 3000");
        sendLine(e, "e2e4");
        size_t at = 0;
        engineMove = waitMove(e, &at);
        ASSERT_FALSE(engineMove.empty()) << "standard error: " << e.err;
        std::vector<ThinkingLine> own = thinkingIn(e.out.substr(0, at));
        ASSERT_FALSE(own.empty());
        ASSERT_GE(own.back().pv.size(), 2u);
        EXPECT_EQ(own.back().pv[0], engineMove);
        expected = own.back().pv[1];
        ASSERT_TRUE(waitFor(e, "(" + expected + ") ", MOVE_TIMEOUT)) << "no ponder line on " << expected;
        ponderStart = at;
    }
    size_t ponderStart = 0;
};

class AnalysisProtocol : public PonderProtocol {};
class OwnTimeProtocol : public PonderProtocol {};

} // namespace

TEST_F(PonderProtocol, ExpectedReplyTurnsThePonderSearchIntoTheRealOne) {
    for (bool algebraic : {false, true}) {
        SCOPED_TRACE(algebraic ? "reply in algebraic notation" : "reply in coordinate notation");
        if (algebraic) restartEngine();
        std::string mine, expected;
        startPondering(mine, expected);
        if (HasFatalFailure()) return;
        sendLine(e, algebraic ? algebraicOf(START, {"e2e4", mine}, expected) : expected);
        size_t at = 0;
        const std::string next = waitMove(e, &at);
        ASSERT_FALSE(next.empty());

        // One search: the pondered lines first, then the same search goes on without the
        // parenthesised move, one depth after the other.
        std::vector<ThinkingLine> lines = thinkingIn(e.out.substr(ponderStart, at - ponderStart));
        size_t pondered = 0;
        while (pondered < lines.size() && !lines[pondered].ponder.empty()) {
            EXPECT_EQ(lines[pondered].ponder, expected);
            pondered++;
        }
        ASSERT_GE(pondered, 1u);
        // The reply is read at the search's next poll of its input, and the time pondered counts:
        // where that poll came after the move's hard limit (seconds under ThreadSanitizer with four
        // threads on a busy machine), the search ends at once, and the move is the last pondered
        // line's.
        if (pondered == lines.size()) {
            ASSERT_FALSE(lines.back().pv.empty());
            EXPECT_EQ(next, lines.back().pv[0]) << "no thinking line after the reply, and not the pondered line's move";
        }
        for (size_t i = 0; i < lines.size(); i++) {
            if (i >= pondered) {
                EXPECT_TRUE(lines[i].ponder.empty()) << "depth " << lines[i].depth;
            }
            // The depths rise one by one; on several threads the last line may be the result
            // chosen from another thread, at a depth not below the one before.
            if (i > 0 && i + 1 < lines.size()) {
                EXPECT_EQ(lines[i].depth, lines[i - 1].depth + 1);
            } else if (i > 0) {
                EXPECT_GE(lines[i].depth, lines[i - 1].depth);
            }
            // A pondered variation starts with the expected reply, the others after it.
            if (lines[i].ponder.empty()) expectLegalVariation(START, {"e2e4", mine, expected}, lines[i]);
            else expectLegalVariation(START, {"e2e4", mine}, lines[i]);
        }
        EXPECT_EQ(lines[0].depth, 1);

        // The reply was used up exactly once: the engine's answer is black's move after it.
        EXPECT_TRUE(playMoves(START, {"e2e4", mine, expected, next})) << next;
        EXPECT_EQ(e.err.find("Illegal move"), std::string::npos) << e.err;
        EXPECT_EQ(e.out.find("UNKNOWN COMMAND"), std::string::npos);
    }
}

// ping while pondering is answered at once and the ponder search goes on: the expected reply
// still turns it into the real one.
TEST_F(PonderProtocol, PingWhilePonderingIsAnsweredAtOnce) {
    std::string mine, expected;
    startPondering(mine, expected);
    if (HasFatalFailure()) return;
    sendLine(e, "ping 21");
    ASSERT_TRUE(waitFor(e, "pong 21\n", REPLY_TIMEOUT));
    EXPECT_EQ(e.out.find("move ", ponderStart + 5), std::string::npos) << "no move before the reply";
    // Still pondering on the same move after the pong.
    const size_t pong = e.consumed;
    ASSERT_TRUE(waitFor(e, "(" + expected + ") ", MOVE_TIMEOUT));
    sendLine(e, expected);
    size_t at = 0;
    const std::string next = waitMove(e, &at);
    EXPECT_TRUE(playMoves(START, {"e2e4", mine, expected, next})) << next;
    // The search went on: no new depth-1 line between the pong and the move.
    for (auto &t : thinkingIn(e.out.substr(pong, at - pong))) EXPECT_GT(t.depth, 1);
}

TEST_F(PonderProtocol, OtherReplyTakesBackThePonderMoveAndThinksAfresh) {
    std::string mine, expected;
    startPondering(mine, expected);
    if (HasFatalFailure()) return;
    const std::string other = anotherMove(START, {"e2e4", mine}, expected);
    ASSERT_FALSE(other.empty());
    const size_t sent = e.out.size();
    sendLine(e, other);
    size_t at = 0;
    const std::string next = waitMove(e, &at);
    ASSERT_FALSE(next.empty());
    EXPECT_TRUE(playMoves(START, {"e2e4", mine, other, next})) << next;

    // The fresh think starts at depth 1 without a pondered move, and its variations start from
    // the position after the real reply.
    std::vector<ThinkingLine> lines = thinkingIn(e.out.substr(sent, at - sent));
    size_t fresh = 0;
    while (fresh < lines.size() && lines[fresh].depth != 1) fresh++;
    ASSERT_LT(fresh, lines.size()) << "no fresh think";
    for (size_t i = fresh; i < lines.size(); i++) {
        EXPECT_TRUE(lines[i].ponder.empty());
        // As above: on several threads the last line may be another thread's chosen result.
        if (i + 1 < lines.size()) {
            EXPECT_EQ(lines[i].depth, (int)(i - fresh + 1));
        } else if (i > fresh) {
            EXPECT_GE(lines[i].depth, lines[i - 1].depth);
        }
        expectLegalVariation(START, {"e2e4", mine, other}, lines[i]);
    }
    EXPECT_EQ(e.err.find("Illegal move"), std::string::npos) << e.err;
}

TEST_F(PonderProtocol, IllegalReplyIsRefusedAndPonderingEnds) {
    std::string mine, expected;
    startPondering(mine, expected);
    if (HasFatalFailure()) return;
    sendLine(e, "e2e4"); // the pawn already stands on e4
    const size_t sent = e.out.size();
    sendLine(e, "."); // answered only once the ponder search is over
    ASSERT_TRUE(waitFor(e, "stat01: ", REPLY_TIMEOUT) && waitFor(e, "\n", REPLY_TIMEOUT));
    drain(e, 300);
    EXPECT_NE(e.err.find("Illegal move: e2e4"), std::string::npos) << e.err;
    EXPECT_EQ(e.out.find("move ", sent), std::string::npos);

    // Still white to move after the engine's reply: the expected reply is legal now.
    sendLine(e, expected);
    const std::string next = waitMove(e);
    EXPECT_TRUE(playMoves(START, {"e2e4", mine, expected, next})) << next;
}

TEST_F(PonderProtocol, QuitWhilePonderingExitsWithZero) {
    std::string mine, expected;
    startPondering(mine, expected);
    if (HasFatalFailure()) return;
    sendLine(e, "quit");
    EXPECT_EQ(waitExit(e, 10000), 0);
    e.pid = -1;
}

TEST_F(PonderProtocol, GoWhilePonderingPlaysTheSideReallyToMove) {
    std::string mine, expected;
    startPondering(mine, expected);
    if (HasFatalFailure()) return;
    const size_t sent = e.out.size();
    sendLine(e, "go");
    size_t at = 0;
    const std::string next = waitMove(e, &at);
    ASSERT_FALSE(next.empty());
    // White's move, in the position after the engine's own move.
    EXPECT_TRUE(playMoves(START, {"e2e4", mine, next})) << next;
    std::vector<ThinkingLine> lines = thinkingIn(e.out.substr(sent, at - sent));
    size_t fresh = 0;
    while (fresh < lines.size() && lines[fresh].depth != 1) fresh++;
    ASSERT_LT(fresh, lines.size());
    for (size_t i = fresh; i < lines.size(); i++) {
        EXPECT_TRUE(lines[i].ponder.empty());
        expectLegalVariation(START, {"e2e4", mine}, lines[i]);
    }
}

TEST_F(PonderProtocol, EasyEndsPondering) {
    std::string mine, expected;
    startPondering(mine, expected);
    if (HasFatalFailure()) return;
    sendLine(e, "easy");
    sendLine(e, ".");
    ASSERT_TRUE(waitFor(e, "stat01: ", REPLY_TIMEOUT) && waitFor(e, "\n", REPLY_TIMEOUT));
    const size_t stat = e.consumed;
    drain(e, 1500);
    for (const ThinkingLine &t : thinkingIn(e.out.substr(stat))) ADD_FAILURE() << "still thinks at depth " << t.depth;

    // The expected reply now starts a think of its own, and no pondering follows the answer.
    sendLine(e, expected);
    size_t at = 0;
    const std::string next = waitMove(e, &at);
    ASSERT_FALSE(next.empty());
    std::vector<ThinkingLine> lines = thinkingIn(e.out.substr(stat, at - stat));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].depth, 1);
    EXPECT_TRUE(lines[0].ponder.empty());
    EXPECT_TRUE(playMoves(START, {"e2e4", mine, expected, next})) << next;
    const size_t moved = e.out.size();
    drain(e, 1000);
    EXPECT_TRUE(thinkingIn(e.out.substr(moved)).empty());
}

TEST_F(PonderProtocol, UndoAndRemoveWhilePonderingWaitForTheSearchToEnd) {
    // undo: the engine's own move is taken back and black is to move again.
    {
        std::string mine, expected;
        startPondering(mine, expected);
        if (HasFatalFailure()) return;
        const size_t sent = e.out.size();
        sendLine(e, "undo");
        size_t at = 0;
        const std::string again = waitMove(e, &at);
        ASSERT_FALSE(again.empty());
        EXPECT_TRUE(playMoves(START, {"e2e4", again})) << again;
        std::vector<ThinkingLine> lines = thinkingIn(e.out.substr(sent, at - sent));
        size_t fresh = 0;
        while (fresh < lines.size() && lines[fresh].depth != 1) fresh++;
        ASSERT_LT(fresh, lines.size());
        for (size_t i = fresh; i < lines.size(); i++) expectLegalVariation(START, {"e2e4"}, lines[i]);
    }
    // remove: both moves of the last pair go, the game is back at its start with white to move.
    restartEngine();
    {
        std::string mine, expected;
        startPondering(mine, expected);
        if (HasFatalFailure()) return;
        sendLine(e, "remove");
        sendLine(e, "d2d4");
        const std::string answer = waitMove(e);
        ASSERT_FALSE(answer.empty());
        EXPECT_TRUE(playMoves(START, {"d2d4", answer})) << answer;
        EXPECT_EQ(e.err.find("Illegal move"), std::string::npos) << e.err;
    }
}

TEST_F(PonderProtocol, SetboardWhilePonderingSetsUpTheNewPosition) {
    std::string mine, expected;
    startPondering(mine, expected);
    if (HasFatalFailure()) return;
    // Black, the engine's side, mates at once in the new position.
    sendLine(e, "setboard 3r2k1/8/8/8/8/8/5PPP/6K1 b - - 0 1");
    EXPECT_EQ(waitMove(e), "d8d1");
    EXPECT_TRUE(waitFor(e, "0-1 {Black mates}", 10000));
    EXPECT_EQ(e.err.find("Illegal move"), std::string::npos) << e.err;
}

TEST_F(PonderProtocol, NoPonderingOnAReplyThatMatesTheEngine) {
    sendLine(e, "hard");
    sendLine(e, "sd 4");
    // Black's only move is Kb8, and Rh8 mates after it.
    sendLine(e, "setboard k7/8/1K6/8/8/8/8/7R b - - 0 1");
    size_t at = 0;
    ASSERT_EQ(waitMove(e, &at), "a8b8");
    std::vector<ThinkingLine> own = thinkingIn(e.out.substr(0, at));
    ASSERT_FALSE(own.empty());
    ASSERT_GE(own.back().pv.size(), 2u);
    EXPECT_EQ(own.back().pv[1], "h1h8");
    const size_t moved = e.out.size();
    drain(e, 1000);
    EXPECT_TRUE(thinkingIn(e.out.substr(moved)).empty());
    // Still white to move in the position after Kb8.
    sendLine(e, "h1h8");
    EXPECT_TRUE(waitFor(e, "1-0 {White mates}", 10000));
    EXPECT_EQ(e.err.find("Illegal move"), std::string::npos) << e.err;
}

TEST_F(AnalysisProtocol, AnalysisFollowsThePositionAndNeverMoves) {
    const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    sendLine(e, "force");
    sendLine(e, "setboard " + fen);
    sendLine(e, "analyze");
    std::vector<ThinkingLine> old, fresh;
    ASSERT_TRUE(waitRestart(e, 0, 4, old, fresh));

    struct Step {
        const char *line;                // sent during analysis
        std::vector<std::string> after;  // the game's moves from fen once it is carried out
    };
    const Step steps[] = {
        {"f1b5", {"f1b5"}},     // a move is played and analysis restarts for black
        {"h7h4", {"f1b5"}},     // an illegal move: refused, analysis goes on in the same position
        {"undo", {}},           // back to white to move
        {"Bc4", {"f1c4"}},      // algebraic notation
    };
    std::vector<std::string> before;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.line);
        const size_t mark = e.out.rfind('\n') + 1;
        sendLine(e, s.line);
        ASSERT_TRUE(waitRestart(e, mark, 4, old, fresh)) << "analysis did not restart";
        // Lines of the stopped search belong to the old position, the rest to the new one.
        for (const ThinkingLine &t : old) expectLegalVariation(fen, before, t);
        for (size_t i = 0; i < fresh.size(); i++) {
            EXPECT_EQ(fresh[i].depth, (int)i + 1);
            EXPECT_TRUE(fresh[i].ponder.empty());
            expectLegalVariation(fen, s.after, fresh[i]);
        }
        before = s.after;
    }
    EXPECT_NE(e.err.find("Illegal move: h7h4"), std::string::npos) << e.err;
    // "." is answered while the search goes on: no restart at depth 1.
    sendLine(e, ".");
    ASSERT_TRUE(waitFor(e, "stat01: ", REPLY_TIMEOUT) && waitFor(e, "\n", REPLY_TIMEOUT));
    const size_t stat = e.consumed;
    const int reached = thinkingIn(e.out.substr(0, stat)).back().depth;
    char next[16];
    snprintf(next, sizeof next, "\n%2d ", reached + 1);
    // The next line may follow the stat01 line at once: look from that line's own line end.
    e.consumed = stat - 1;
    ASSERT_TRUE(waitFor(e, next, MOVE_TIMEOUT));
    for (const ThinkingLine &t : thinkingIn(e.out.substr(stat))) EXPECT_GT(t.depth, reached);

    // exit: analysis ends and the engine records moves for both sides without answering.
    sendLine(e, "exit");
    sendLine(e, "g8f6");
    sendLine(e, "d2d3");
    sendLine(e, ".");
    ASSERT_TRUE(waitFor(e, "stat01: ", REPLY_TIMEOUT) && waitFor(e, "\n", REPLY_TIMEOUT));
    const size_t quiet = e.consumed;
    drain(e, 1000);
    EXPECT_TRUE(thinkingIn(e.out.substr(quiet)).empty());
    EXPECT_EQ(e.err.find("Illegal move"), e.err.rfind("Illegal move")) << e.err;
    // The position is the one after 3.Bc4 Nf6 4.d3: black's f8c5 fits only there.
    sendLine(e, "f8c5");
    sendLine(e, "sd 4");
    sendLine(e, "go");
    const std::string reply = waitMove(e);
    EXPECT_TRUE(playMoves(fen, {"f1c4", "g8f6", "d2d3", "f8c5", reply})) << reply;

    // Nothing was played while analysing: the only move line is the answer to "go".
    size_t moves = 0;
    for (const std::string &line : splitLines(e.out))
        if (line.rfind("move ", 0) == 0) moves++;
    EXPECT_EQ(moves, 1u);
    sendLine(e, "quit");
    EXPECT_EQ(waitExit(e, 10000), 0);
    e.pid = -1;
}

TEST_F(AnalysisProtocol, MateFoundWaitsForInputWithoutMoving) {
    sendLine(e, "force");
    sendLine(e, "setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    sendLine(e, "analyze");
    ASSERT_TRUE(waitFor(e, "a1a8", MOVE_TIMEOUT));
    drain(e, 1000);
    std::vector<ThinkingLine> lines = thinkingIn(e.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_GE(lines.back().score, 31000);
    EXPECT_EQ(lines.back().pv[0], "a1a8");
    EXPECT_EQ(e.out.find("move "), std::string::npos);
    EXPECT_EQ(e.out.find("kibitz"), std::string::npos);
    EXPECT_EQ(e.out.find("1-0"), std::string::npos);

    // Still waiting: "." and ping are answered, the finished analysis stays finished (no search
    // again from depth 1), and nothing is played.
    const size_t before = e.out.size();
    sendLine(e, ".");
    sendLine(e, "ping 7");
    ASSERT_TRUE(waitFor(e, "pong 7\n", REPLY_TIMEOUT));
    drain(e, 500);
    const std::string after = e.out.substr(before);
    EXPECT_EQ(after.find("stat01: "), after.find_first_not_of('\n')) << after;
    unsigned long long cs = 0, nodes = 0;
    int depth = 0, left = -1, total = 0;
    ASSERT_EQ(sscanf(after.c_str() + after.find("stat01: "), "stat01: %llu %llu %d %d %d", &cs, &nodes, &depth, &left, &total),
              5)
        << after;
    EXPECT_EQ(depth, lines.back().depth);
    EXPECT_EQ(nodes, lines.back().nodes);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(total, 17); // the king's 5 moves and the rook's 12
    EXPECT_TRUE(thinkingIn(after).empty()) << after;
    EXPECT_EQ(e.out.find("move "), std::string::npos);
    sendLine(e, "exit");
    sendLine(e, "quit");
    EXPECT_EQ(waitExit(e, 10000), 0);
    e.pid = -1;
}

// During the engine's own think the lines that change nothing it works on are answered at once
// and it goes on thinking; any other line ends the think, and the engine moves.
TEST_F(OwnTimeProtocol, HarmlessLinesAreAnsweredWhileItThinksOthersMakeItMove) {
    // A clock of 6000 s: the budget of the first move would be over a minute.
    sendLine(e, "level 0 60 0");
    sendLine(e, "time 600000");
    sendLine(e, "go");
    ASSERT_TRUE(waitFor(e, "\n 6 ", MOVE_TIMEOUT));
    struct Line {
        const char *text;
        const char *reply;  // what comes back at once, if anything
    } harmless[] = {
        {"ping 5", "pong 5\n"},   {"draw", nullptr},        {"otim 59000", nullptr}, {"time 599000", nullptr},
        {"hint", nullptr},         {"nopost", nullptr},      {"post", nullptr},       {"computer", nullptr},
        {"name Fairy-Max", nullptr}, {"rating 2100 1900", nullptr}, {"accepted ping", nullptr},
        {"rejected sigint", nullptr}, {".", "stat01: "}, {"d", "\nFen: "}, {"help", "\nAny other line"},
    };
    for (const Line &l : harmless) {
        SCOPED_TRACE(l.text);
        sendLine(e, l.text);
        // The reply, or the answer to a ping after the line when the line has none.
        ASSERT_TRUE(l.reply ? waitFor(e, l.reply, REPLY_TIMEOUT)
                            : (sendLine(e, "ping 6"), waitFor(e, "pong 6\n", REPLY_TIMEOUT)));
    }
    EXPECT_EQ(e.out.find("\nmove "), std::string::npos) << "a harmless line ended the think";
    const size_t before = e.out.size();
    sendLine(e, "?");
    size_t at = 0;
    const std::string mine = waitMove(e, &at, 20000);
    ASSERT_FALSE(mine.empty()) << "the engine kept thinking";
    EXPECT_GE(at, before);
    EXPECT_TRUE(playMoves(START, {mine}));
    // The line is carried out after the move.
    ASSERT_TRUE(waitFor(e, "UNKNOWN COMMAND: ?\n", 10000));
    EXPECT_EQ(e.err.find("Illegal move"), std::string::npos) << e.err;
    sendLine(e, "quit");
    EXPECT_EQ(waitExit(e, 10000), 0);
    e.pid = -1;
}

// With nopost nothing else is printed, and a ping's reply still comes at once: during analysis,
// during pondering, and after a line that ended pondering.
TEST_F(PonderProtocol, PingIsAnsweredAtOnceWithNopost) {
    sendLine(e, "nopost");
    sendLine(e, "force");
    sendLine(e, "analyze");
    drain(e, 300);
    sendLine(e, "ping 1");
    EXPECT_TRUE(waitFor(e, "pong 1\n", REPLY_TIMEOUT));
    sendLine(e, "e2e4");
    sendLine(e, "ping 2");
    EXPECT_TRUE(waitFor(e, "pong 2\n", REPLY_TIMEOUT));
    sendLine(e, "exit");

    for (const char *ending : {"", "new", "remove"}) {
        SCOPED_TRACE(ending);
        restartEngine();
        // Pondering on the reply the engine's move expects, without thinking lines.
        sendLine(e, "hard");
        sendLine(e, "nopost");
        sendLine(e, "st 1");
        sendLine(e, "e2e4");
        ASSERT_FALSE(waitMove(e).empty());
        drain(e, 500);
        if (*ending) sendLine(e, ending);
        sendLine(e, "ping 3");
        EXPECT_TRUE(waitFor(e, "pong 3\n", REPLY_TIMEOUT));
    }
}

namespace {

long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// An iteration of a UCI info line as a thinking line: depth, nodes and variation (the score's
// form differs between the protocols and is left out).
bool parseUciIteration(const std::string &line, ThinkingLine &t) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word) || word != "info") return false;
    t = ThinkingLine();
    bool pv = false, depth = false;
    while (in >> word) {
        if (pv) t.pv.push_back(word);
        else if (word == "pv") pv = true;
        else if (word == "depth") depth = static_cast<bool>(in >> t.depth);
        else if (word == "nodes") in >> t.nodes;
    }
    return depth && !t.pv.empty();
}

std::vector<ThinkingLine> uciIterationsIn(const std::string &text) {
    std::vector<ThinkingLine> result;
    for (const std::string &line : splitLines(text)) {
        ThinkingLine t;
        if (parseUciIteration(line, t)) result.push_back(t);
    }
    return result;
}

// A ponder search from its start to the move after the hit, over either protocol.
struct PonderRun {
    std::string engineMove, reply; // the engine's move before pondering, the reply it ponders on
    // The first search: its last depth and its nodes, which UCI repeats.
    int presearchDepth = 0;
    unsigned long presearchNodes = 0;
    std::vector<ThinkingLine> beforeHit, afterHit;
    // The depth whose line came just before the hit (0: none waited for); given to a run, the
    // depth the hit waits for at least.
    int hitDepth = 0;
    long long hitToMove = -1;       // ms from the hit to the move, on the test's clock
    long long hitSince = -1;        // ms from the start of pondering (at the latest) to the hit
    // Work after the hit, counted so that a busy machine cannot stretch it: xboard, the nodes from
    // the status line of the first time check after the hit to the move; UCI, the processor time
    // from just after the hit to the bestmove (-1: unknown).
    long long nodesAfterHit = -1;
    long long cpuAfterHit = -1;
    long long moveCentis = -1;      // xboard: the think's time at its move, on the engine's clock
    long long latestInfoTime = -1;  // UCI: the largest time of an info line after the hit
};

const char *const PONDER_FEN = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";

// Waits until ponderMs have passed since start and, when untilLine is set, the ponder search
// then prints a line of its own (of depth hitDepth, when that is given). parse reads the lines.
template <class Parse>
void waitHitPoint(EngineProcess &e, long long start, int ponderMs, bool untilLine, size_t from, Parse parse,
                  PonderRun &run) {
    while (nowMs() - start < ponderMs) drain(e, 5);
    if (!untilLine) return;
    const size_t seen = parse(e.out.substr(from, e.out.rfind('\n') + 1 - from)).size();
    for (long long waited = 0; waited < MOVE_TIMEOUT; waited += 5) {
        drain(e, 5);
        const std::vector<ThinkingLine> lines = parse(e.out.substr(from, e.out.rfind('\n') + 1 - from));
        if (lines.size() > seen && lines.back().depth >= run.hitDepth) {
            run.hitDepth = lines.back().depth;
            return;
        }
    }
    ADD_FAILURE() << "no line of the ponder search after " << ponderMs << " ms";
}

// xboard: the engine plays white from PONDER_FEN at level 0 0:30 0 and ponders; after ponderMs the
// expected reply arrives.
PonderRun xboardPonderHit(int ponderMs, bool untilLine) {
    PonderRun run;
    EngineProcess e = startEngine(emptyWorkDir());
    for (const char *line : {"force", "hard", "level 0 0:30 0", "time 3000", "otim 3000"}) sendLine(e, line);
    sendLine(e, std::string("setboard ") + PONDER_FEN);
    sendLine(e, "go");
    size_t at = 0;
    run.engineMove = waitMove(e, &at);
    const long long start = nowMs();
    EXPECT_FALSE(run.engineMove.empty());
    const std::vector<ThinkingLine> own = thinkingIn(e.out.substr(0, at));
    if (own.empty() || own.back().pv.size() < 2 || !waitFor(e, "kibitz", 5000) || !waitFor(e, "\n", 5000)) {
        ADD_FAILURE() << "no variation to ponder on";
        return run;
    }
    run.reply = own.back().pv[1];
    unsigned long nodes = 0, qNodes = 0;
    const std::string kibitz = e.out.substr(e.out.rfind("kibitz", e.consumed));
    EXPECT_EQ(sscanf(kibitz.c_str(), "kibitz W: %*d Nodes: %lu QNodes: %lu", &nodes, &qNodes), 2) << kibitz;
    run.presearchDepth = own.back().depth;
    run.presearchNodes = nodes + qNodes;
    const size_t from = e.consumed;
    waitHitPoint(e, start, ponderMs, untilLine, from, thinkingIn, run);
    const size_t hitAt = e.out.rfind('\n') + 1;
    const long long hit = nowMs();
    // The status line comes at the time check after the one that read the reply.
    sendLine(e, run.reply);
    sendLine(e, ".");
    const std::string move = waitMove(e, &at);
    const long long moved = nowMs();
    EXPECT_TRUE(playMoves(PONDER_FEN, {run.engineMove, run.reply, move})) << move;
    run.hitToMove = moved - hit;
    run.hitSince = hit - start;
    run.beforeHit = thinkingIn(e.out.substr(from, hitAt - from));
    run.afterHit = thinkingIn(e.out.substr(hitAt, at - hitAt));
    EXPECT_TRUE(waitFor(e, "kibitz", 5000) && waitFor(e, "\n", 5000));
    const size_t kibitzAt = e.out.rfind("kibitz", e.consumed);
    unsigned long long moveNodes = 0, moveQNodes = 0, cs = 0;
    EXPECT_EQ(sscanf(e.out.c_str() + kibitzAt, "kibitz W: %*d Nodes: %llu QNodes: %llu Evals: %*u cs: %llu", &moveNodes,
                     &moveQNodes, &cs),
              3);
    run.moveCentis = (long long)cs;
    // The status line may also come after the move, from the idle engine: then with the move's counts.
    if (e.out.find("stat01: ", hitAt) == std::string::npos) {
        EXPECT_TRUE(waitFor(e, "stat01: ", 5000));
    }
    EXPECT_TRUE(waitFor(e, "\n", 5000));
    unsigned long long statNodes = 0;
    const size_t statAt = e.out.find("stat01: ", hitAt);
    EXPECT_TRUE(statAt != std::string::npos &&
                sscanf(e.out.c_str() + statAt, "stat01: %*u %llu", &statNodes) == 1);
    run.nodesAfterHit = (long long)(moveNodes + moveQNodes) - (long long)statNodes;
    // A search past its hard limit at the hit stops at its next clock check, before the poll that
    // would read the status line: the line then comes after the move, from the search that
    // follows (the next ponder search, with counts of its own).
    if (statAt != std::string::npos && statAt > kibitzAt) run.nodesAfterHit = 0;
    EXPECT_EQ(finish(e), 0);
    return run;
}

// UCI: the same position and the same first search (to the depth or node count xboard's reached,
// so that both engines ponder with the same tables), then go ponder with the same clock and
// ponderhit.
PonderRun uciPonderHit(int ponderMs, bool untilLine, const PonderRun &xboard) {
    PonderRun run;
    run.hitDepth = xboard.hitDepth;
    // A first search that ended with its last iteration is repeated by depth, one cut short by
    // its node count (the stop comes at the same node).
    EngineProcess e;
    for (const std::string &go : {"depth " + std::to_string(xboard.presearchDepth),
                                  "nodes " + std::to_string(xboard.presearchNodes)}) {
        e = startEngine(emptyWorkDir());
        sendLine(e, "uci");
        EXPECT_TRUE(waitFor(e, "uciok\n"));
        sendLine(e, std::string("position fen ") + PONDER_FEN);
        sendLine(e, "go " + go);
        EXPECT_TRUE(waitFor(e, "bestmove ", MOVE_TIMEOUT) && waitFor(e, "\n"));
        const std::vector<ThinkingLine> lines = uciIterationsIn(e.out);
        if (go[0] == 'n' || (!lines.empty() && lines.back().nodes == xboard.presearchNodes)) break;
        EXPECT_EQ(finish(e), 0);
        e = EngineProcess();
    }
    std::istringstream best(e.out.substr(e.out.rfind("bestmove ")));
    std::string word;
    best >> word >> run.engineMove >> word >> run.reply;
    EXPECT_EQ(run.engineMove, xboard.engineMove);
    EXPECT_EQ(run.reply, xboard.reply);
    sendLine(e, std::string("position fen ") + PONDER_FEN + " moves " + run.engineMove + " " + run.reply);
    const size_t from = e.out.size();
    const long long start = nowMs();
    sendLine(e, "go ponder wtime 30000 btime 30000");
    waitHitPoint(e, start, ponderMs, untilLine, from, uciIterationsIn, run);
    const size_t hitAt = e.out.rfind('\n') + 1;
    const long long hit = nowMs();
    sendLine(e, "ponderhit");
    // Taken after the line is out: the engine's work before it reads the line is at most the
    // time to its next time check.
    const long long cpuAtHit = cpuMillis(e);
    EXPECT_TRUE(waitFor(e, "bestmove ", MOVE_TIMEOUT));
    const long long moved = nowMs();
    const long long cpuAtMove = cpuMillis(e);
    const size_t at = e.consumed - 9;
    EXPECT_TRUE(waitFor(e, "\n"));
    run.hitToMove = moved - hit;
    run.hitSince = hit - start;
    if (cpuAtHit >= 0 && cpuAtMove >= 0) run.cpuAfterHit = cpuAtMove - cpuAtHit;
    run.beforeHit = uciIterationsIn(e.out.substr(from, hitAt - from));
    run.afterHit = uciIterationsIn(e.out.substr(hitAt, at - hitAt));
    for (const std::string &line : splitLines(e.out.substr(hitAt, at - hitAt))) {
        const size_t t = line.find(" time ");
        if (line.rfind("info ", 0) == 0 && t != std::string::npos)
            run.latestInfoTime = std::max(run.latestInfoTime, std::stoll(line.substr(t + 6)));
    }
    EXPECT_EQ(finish(e), 0);
    return run;
}

} // namespace

// The same position, clock (30 s, so a soft limit near 0.9 s) and pondering time over both
// protocols: the ponder hit counts the time pondered in both.
TEST(PonderHitClock, SameBehaviourOverXboardAndUci) {
    struct Case {
        int ponderMs;
        bool overLimit; // pondered past the soft limit: the move follows the hit at once
    };
    for (const Case c : {Case{3000, true}, Case{100, false}}) {
        SCOPED_TRACE("pondering " + std::to_string(c.ponderMs) + " ms");
        const PonderRun x = xboardPonderHit(c.ponderMs, c.overLimit);
        if (HasFailure()) return;
        const PonderRun u = uciPonderHit(c.ponderMs, c.overLimit, x);
        if (HasFailure()) return;
        // Where UCI repeated the first search exactly (most runs), both ponder searches have the
        // same tables and print the same iterations: then they stop at the same depth.
        const size_t common = std::min(x.beforeHit.size(), u.beforeHit.size());
        ASSERT_GE(common, 1u);
        bool sameTree = true;
        for (size_t i = 0; i < common; i++)
            sameTree = sameTree && x.beforeHit[i].depth == u.beforeHit[i].depth &&
                       x.beforeHit[i].nodes == u.beforeHit[i].nodes && x.beforeHit[i].pv == u.beforeHit[i].pv;
        if (!sameTree) std::printf("[ the first search was not repeated exactly: trees differ ]\n");
        // The hit comes after a fixed time, so a run that the machine's load slowed may have
        // one iteration fewer by then: the depths at the hit may differ by one, no more.
        if (c.overLimit && sameTree) {
            EXPECT_LE(std::abs(x.hitDepth - u.hitDepth), 1) << "xboard " << x.hitDepth << ", UCI " << u.hitDepth;
        }
        // What counts is work and the engine's own clock, not the test's: a busy machine makes
        // the test see everything later, never the engine search more or move earlier.
        for (const PonderRun *run : {&x, &u}) {
            SCOPED_TRACE(run == &x ? "xboard" : "UCI");
            const bool xboard = run == &x;
            if (c.overLimit) {
                // The move follows at the first time check after the hit: a few nodes, or a few
                // milliseconds of work, where a search that began its clock at the hit would go on
                // for half its budget (some 450 ms).
                if (xboard) {
                    EXPECT_GE(run->nodesAfterHit, 0);
                    EXPECT_LT(run->nodesAfterHit, 2 * 65536);
                } else if (run->cpuAfterHit >= 0) {
                    EXPECT_LT(run->cpuAfterHit, 150);
                }
                // No new iteration after the hit: the last one is the one before it.
                const int last = run->afterHit.empty() ? run->beforeHit.back().depth : run->afterHit.back().depth;
                EXPECT_EQ(last, run->hitDepth);
            } else if (xboard) {
                // Not yet at its limit: the search goes on past half its budget from the start of
                // pondering (467 ms), and ends within the hard limit (5990 ms) and a time check.
                EXPECT_GE(run->moveCentis, 46);
                EXPECT_LT(run->moveCentis, 650);
            } else {
                // The engine's clock began at the go ponder, before the test's start: the bestmove
                // cannot come before half the budget has passed on it.
                EXPECT_GE(run->hitToMove, 467 - run->hitSince);
                EXPECT_LT(run->latestInfoTime, 6500);
            }
        }
        if (!c.overLimit && sameTree) {
            const int xLast = x.afterHit.empty() ? 0 : x.afterHit.back().depth;
            const int uLast = u.afterHit.empty() ? 0 : u.afterHit.back().depth;
            EXPECT_LE(std::abs(xLast - uLast), 1) << "xboard " << xLast << ", UCI " << uLast;
        }
        std::printf("[ pondering %d ms: xboard move %lld ms after the reply (%lld nodes after the first time check, "
                    "%lld cs in all), UCI bestmove %lld ms after ponderhit (%lld ms of processor time) ]\n",
                    c.ponderMs, x.hitToMove, x.nodesAfterHit, x.moveCentis, u.hitToMove, u.cpuAfterHit);
    }
}
