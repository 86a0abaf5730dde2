// Pondering, analysis and input during a think, driven over pipes with the real binary, line by
// line. Moves and variations the engine prints are checked for legality on the library's own
// board, replayed from the position the game should be in.
#include <gtest/gtest.h>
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

struct ThinkingLine {
    int depth = 0;
    int score = 0;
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
    std::istringstream rest(line.substr(consumed));
    std::string word;
    while (rest >> word) {
        if (word.size() > 2 && word.front() == '(' && word.back() == ')') t.ponder = word.substr(1, word.size() - 2);
        else t.pv.push_back(word);
    }
    return true;
}

// The prompt and the "." reply end without a line end, so a thinking line may follow them.
std::vector<ThinkingLine> thinkingIn(const std::string &text) {
    std::vector<ThinkingLine> result;
    for (std::string line : splitLines(text)) {
        for (const char *prefix : {"> ", "stat01: "})
            if (line.rfind(prefix, 0) == 0) line = line.substr(strlen(prefix));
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
    const Move m = (Move)parseMoveText(buf, sideToMove, 0);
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
    void SetUp() override { e = startEngine(emptyWorkDir()); }
    void TearDown() override {
        if (e.pid > 0) {
            EXPECT_EQ(finish(e), 0);
        }
    }
    void restartEngine() {
        EXPECT_EQ(finish(e), 0);
        e = startEngine(emptyWorkDir());
    }

    // Engine plays black with pondering on; white opens e2e4. Returns the engine's move and the
    // reply it expects (the second move of its last variation), and waits until it ponders on it.
    void startPondering(std::string &engineMove, std::string &expected) {
        sendLine(e, "hard");
        sendLine(e, "time 3000");
        sendLine(e, "e2e4");
        size_t at = 0;
        engineMove = waitMove(e, &at);
        ASSERT_FALSE(engineMove.empty());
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
        ASSERT_LT(pondered, lines.size()) << "no thinking line after the reply arrived";
        for (size_t i = 0; i < lines.size(); i++) {
            if (i >= pondered) {
                EXPECT_TRUE(lines[i].ponder.empty()) << "depth " << lines[i].depth;
            }
            if (i > 0) {
                EXPECT_EQ(lines[i].depth, lines[i - 1].depth + 1);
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
    ASSERT_TRUE(waitFor(e, "pong 21\n", 5000));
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
        EXPECT_EQ(lines[i].depth, (int)(i - fresh + 1));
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
    ASSERT_TRUE(waitFor(e, "stat01: ", 10000));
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
    ASSERT_TRUE(waitFor(e, "stat01: ", 10000));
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
        {".", {"f1c4"}},        // the reply, then analysis goes on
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
    EXPECT_NE(e.out.find("stat01: "), std::string::npos);

    // exit: analysis ends and the engine records moves for both sides without answering.
    sendLine(e, "exit");
    sendLine(e, "g8f6");
    sendLine(e, "d2d3");
    sendLine(e, ".");
    ASSERT_TRUE(waitFor(e, "stat01: ", 10000));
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

    // Still waiting: the reply comes, the mate is found again, and nothing is played.
    sendLine(e, ".");
    ASSERT_TRUE(waitFor(e, "stat01: ", 10000));
    ASSERT_TRUE(waitFor(e, "a1a8", MOVE_TIMEOUT));
    drain(e, 300);
    EXPECT_EQ(e.out.find("move "), std::string::npos);
    sendLine(e, "exit");
    sendLine(e, "quit");
    EXPECT_EQ(waitExit(e, 10000), 0);
    e.pid = -1;
}

TEST_F(OwnTimeProtocol, InputWhileThinkingMakesTheEngineMoveAtOnce) {
    // A clock of 6000 s: the budget of the first move would be over a minute.
    sendLine(e, "level 0 60 0");
    sendLine(e, "time 600000");
    sendLine(e, "go");
    ASSERT_TRUE(waitFor(e, "\n 6 ", MOVE_TIMEOUT));
    ASSERT_TRUE(waitFor(e, "\n", 5000));
    sendLine(e, ".");
    size_t at = 0;
    const std::string mine = waitMove(e, &at, 20000);
    ASSERT_FALSE(mine.empty()) << "the engine kept thinking";
    EXPECT_TRUE(playMoves(START, {mine}));
    // The line is carried out after the move.
    ASSERT_TRUE(waitFor(e, "stat01: ", 10000));
    EXPECT_GT(e.consumed, at);
    EXPECT_EQ(e.out.find("stat01: "), e.consumed - 8);
    sendLine(e, "quit");
    EXPECT_EQ(waitExit(e, 10000), 0);
    e.pid = -1;
}
