// The xboard protocol of the real engine binary, driven over pipes line by line, and the setting
// commands of the interpreter called directly.
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <poll.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "board/position.h"
#include "xboard/commands.h"
#include "engine/clock.h"
#include "engine/options.h"
#include "engine/think.h"
#include "search/search.h"
#include "search/session.h"
#include "game/gamemove.h"
#include "support/engine_driver.h"

namespace {

// A line the engine answers at once with a fixed text: it marks the end of a reply.
const char SYNC_LINE[] = "sync";
const std::string SYNC_REPLY = "UNKNOWN COMMAND: sync\n\n";
const std::string FEATURES = "feature setboard=1 myname=\"Kestrova 5.3.1 QX\" colors=0 analyze=1 ping=1 sigint=0 "
                             "sigterm=0 memory=1 smp=1 variants=\"normal,fischerandom\" option=\"MultiPV -spin 1 1 64\" option=\"UCI_LimitStrength -check 0\" "
                             "option=\"UCI_Elo -spin 2050 800 2050\" option=\"Strength Seed -spin 0 0 2147483647\" "
                             "option=\"Move Overhead -spin 50 0 5000\" done=1\n";

const char START_POSITION[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Holds the text written since the call began on each stream, with the marker's own reply cut off.
struct Reply {
    std::string out;
    std::string err;
};

// Reads what the engine has already written to standard error.
void takeStderr(EngineProcess &e) {
    // A negative descriptor means that the stream has ended. The loop goes on until poll finds
    // nothing waiting, so output longer than one buffer is collected whole.
    while (e.errFromEngine >= 0) {
        struct pollfd p = {e.errFromEngine, POLLIN, 0};
        // The zero timeout keeps this from blocking. POLLHUP is let through so that read can
        // report the end of the stream once the engine has gone.
        if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) return;
        char buf[4096];
        ssize_t n = read(e.errFromEngine, buf, sizeof buf);
        if (n <= 0) {
            close(e.errFromEngine);
            // Marked as closed, so later calls neither poll nor close this descriptor again.
            e.errFromEngine = -1;
            return;
        }
        appendOutput(e.err, buf, n);
    }
}

// Sends line (none when null) and the marker line; returns what the engine wrote before the
// marker's reply. Only for moments when the engine does not think.
Reply replyTo(EngineProcess &e, const char *line) {
    // waitFor moves e.consumed past the text it matched, so this position is the end of the
    // previous reply.
    const size_t outStart = e.consumed;
    // Collects older error text first, so that it lies before errStart and is not credited to this
    // line.
    takeStderr(e);
    const size_t errStart = e.err.size();
    if (line) sendLine(e, line);
    // Input lines are handled in order, so once the marker is answered, whatever line had to say
    // has been written.
    sendLine(e, SYNC_LINE);
    const bool synced = waitFor(e, SYNC_REPLY, 20000);
    EXPECT_TRUE(synced) << "no marker reply after: " << (line ? line : "(start)");
    // The marker's reply comes on standard output only, so the error stream has to be read again
    // before the text is cut.
    takeStderr(e);
    // After a timeout there is no marker to cut off; all output so far is returned so the failing
    // comparison can show it.
    const size_t outEnd = synced ? e.consumed - SYNC_REPLY.size() : e.out.size();
    return {e.out.substr(outStart, outEnd - outStart), e.err.substr(errStart)};
}

// An engine without a book, past its banner and prompt.
EngineProcess startAtPrompt(const std::vector<std::string> &args = {}) {
    EngineProcess e = startEngine(emptyWorkDir(), args);
    // Consumes the banner and the prompt, so the first reply read later starts right after "> ".
    EXPECT_TRUE(waitFor(e, "> ", 20000));
    return e;
}

Reply replyTo(EngineProcess &e, const char *line);

// The same, with the prompt's line ended: the first protocol line after the prompt starts a
// line of its own, as controllers need.
EngineProcess startQuiet(const std::vector<std::string> &args = {}) {
    EngineProcess e = startAtPrompt(args);
    // With a null line only the marker is sent, and the newline that ends the prompt's line is all
    // that comes before its answer. With arguments the engine may have more to say at this point,
    // such as an error about a FEN, so those tests read the first reply themselves.
    if (args.empty()) {
        EXPECT_EQ(replyTo(e, nullptr).out, "\n");
    }
    return e;
}

// Exit status 0 is part of the check: an engine that crashed earlier in a test is caught here at
// the latest.
void quitEngine(EngineProcess &e) {
    sendLine(e, "quit");
    EXPECT_EQ(waitExit(e, 20000), 0);
}

// Waits for the engine's move and its kibitz line; returns the output since the last match.
std::string waitForMove(EngineProcess &e) {
    // The three waits follow the order of the output: the move, the kibitz line after it, then
    // that line's end. Stopping at "move " would leave the rest to turn up in the next reply.
    const size_t start = e.consumed;
    EXPECT_TRUE(waitFor(e, "move ", 60000));
    EXPECT_TRUE(waitFor(e, "knps: ", 20000));
    EXPECT_TRUE(waitFor(e, "\n", 20000));
    return e.out.substr(start, e.consumed - start);
}

// The depths of the thinking lines in a think's output.
std::vector<int> thinkingDepths(const std::string &text) {
    std::vector<int> depths;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        // A last line without a line end is still read, up to the end of the text.
        if (nl == std::string::npos) nl = text.size();
        const std::string line = text.substr(start, nl - start);
        int depth, score, centis;
        unsigned long nodes;
        // Only a line that starts with four whole numbers counts as a thinking line; move and
        // kibitz lines start with a word and fail the scan.
        if (sscanf(line.c_str(), "%d %d %d %lu", &depth, &score, &centis, &nodes) == 4) depths.push_back(depth);
        start = nl + 1;
    }
    return depths;
}

// The move of the "move " line in a think's output.
std::string playedMove(const std::string &text) {
    const size_t at = text.find("move ");
    if (at == std::string::npos) return "";
    // Skips the five characters of "move " and stops before the line end: in "move e7e5\n" the
    // newline is at 9, so 9 - 0 - 5 = 4 characters are taken.
    return text.substr(at + 5, text.find('\n', at) - at - 5);
}

// The output opens with an empty line, and the prompt is the last text with no line end after it.
// Later commands, unknown words, moves and refusals must not print a prompt again.
TEST(Protocol, BannerThenSinglePrompt) {
    EngineProcess e = startAtPrompt();
    const std::vector<std::string> lines = outputLines(e);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1].rfind("Kestrova 5.3.1 QX", 0), 0u) << lines[1];
    EXPECT_FALSE(lines[2].empty());
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "> ");
    EXPECT_EQ(e.out.size(), e.consumed) << "nothing after the prompt";

    // A controller reads the feature line only at the start of a line.
    EXPECT_EQ(replyTo(e, "xboard").out, "\n" + FEATURES);
    replyTo(e, "hello");
    replyTo(e, "force");
    replyTo(e, "e4");
    replyTo(e, "e2e5");
    size_t prompts = 0;
    for (size_t at = e.out.find("> "); at != std::string::npos; at = e.out.find("> ", at + 1)) prompts++;
    // Counts over everything written since the start, not only over the last reply.
    EXPECT_EQ(prompts, 1u);
    EXPECT_EQ(e.out.rfind('>'), e.out.find('>'));
    quitEngine(e);
}

TEST(Protocol, RepliesToCommandLines) {
    struct Case {
        const char *line;
        std::string out;
    };
    const Case cases[] = {
        {"xboard", FEATURES},
        // No line end of its own: the next protocol line (here the marker's reply) ends it.
        // No search yet: no time, nodes or depth; the start position's 20 moves.
        {".", "stat01: 0 0 0 0 20\n"},
        {". now", "stat01: 0 0 0 0 20\n"},
        {"?", "UNKNOWN COMMAND: ?\n\n"},
        {"ping 7", "pong 7\n"},
        {"ping", "pong \n"},
        {"white", "UNKNOWN COMMAND: white\n\n"},
        {"black", "UNKNOWN COMMAND: black\n\n"},
        {"usermove e2e4", "UNKNOWN COMMAND: usermove e2e4\n\n"},
        {"hello world", "UNKNOWN COMMAND: hello world\n\n"},
        {"Xboard", "UNKNOWN COMMAND: Xboard\n\n"},
        {" xboard", "UNKNOWN COMMAND:  xboard\n\n"},
        // A command is its whole first word, its argument the text after one blank.
        {"ping12", "UNKNOWN COMMAND: ping12\n\n"},
        {"pingpong 5", "UNKNOWN COMMAND: pingpong 5\n\n"},
        {"ping  5", "pong  5\n"},
        {"ping\t5", "pong 5\n"},
        {"sd12", "UNKNOWN COMMAND: sd12\n\n"},
        {"gone", "UNKNOWN COMMAND: gone\n\n"},
        {"stop", "UNKNOWN COMMAND: stop\n\n"},
        {"quitting now", "UNKNOWN COMMAND: quitting now\n\n"},
        {"newgame", "UNKNOWN COMMAND: newgame\n\n"},
        {"names", "UNKNOWN COMMAND: names\n\n"},
        {".stat", "UNKNOWN COMMAND: .stat\n\n"},
        {"levels 40 5 0", "UNKNOWN COMMAND: levels 40 5 0\n\n"},
        // Ignored words.
        {"result 1-0 {White mates}", ""},
        {"otim 1234", ""},
        {"draw", ""},
        {"st 10", ""},
        {"bk", ""},
        {"hint", ""},
        {"computer", ""},
        {"protover 2", ""},
        {"accepted setboard", ""},
        {"random", ""},
        {"rating 2100 1950", ""},
        {"name Some Opponent", ""},
        {"exit", ""},
        {"hard", ""},
        {"easy", ""},
        {"nopost", ""},
        {"post", ""},
        {"level 40 5 0", ""},
        {"time 30000", ""},
        {"sd 3", ""},
        {"force", ""},
    };
    EngineProcess e = startQuiet();
    for (const Case &c : cases) {
        const Reply r = replyTo(e, c.line);
        EXPECT_EQ(r.out, c.out) << "line: " << c.line;
        EXPECT_EQ(r.err, "") << "line: " << c.line;
    }
    quitEngine(e);
}

// For a person at a terminal: help lists the commands, d draws the board with its FEN and key.
TEST(Protocol, HelpListsTheCommandsAndDDrawsTheBoard) {
    EngineProcess e = startQuiet();
    const std::string help = replyTo(e, "help").out;
    EXPECT_EQ(help.rfind("Commands: xboard quit new ", 0), 0u) << help;
    const std::string list = help.substr(0, help.find("\nAny"));
    std::vector<std::string> words;
    for (size_t at = 0; at < list.size();) {
        const size_t end = list.find_first_of(" \n", at);
        if (end != at) words.push_back(list.substr(at, end - at));
        at = end == std::string::npos ? list.size() : end + 1;
    }
    for (const char *word : {"setboard", "ping", "memory", ".", "help", "d"})
        EXPECT_NE(std::find(words.begin(), words.end(), word), words.end()) << word << " in " << help;
    EXPECT_NE(help.find("\nAny other line is the opponent's move"), std::string::npos) << help;

    replyTo(e, "force");
    replyTo(e, "e4");
    const std::string board = replyTo(e, "d").out;
    EXPECT_NE(board.find(" | r | n | b | q | k | b | n | r | 8\n"), std::string::npos) << board;
    EXPECT_NE(board.find(" |   |   |   |   | P |   |   |   | 4\n"), std::string::npos) << board;
    EXPECT_NE(board.find("   a   b   c   d   e   f   g   h\n"), std::string::npos) << board;
    EXPECT_NE(board.find("\nFen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\nKey: "), std::string::npos)
        << board;
    // The key is that of the position: another position has another.
    const std::string key = board.substr(board.find("Key: "));
    replyTo(e, "e5");
    const std::string after = replyTo(e, "d").out;
    EXPECT_EQ(after.substr(after.find("Key: ")).size(), key.size());
    EXPECT_NE(after.substr(after.find("Key: ")), key);
    quitEngine(e);
}

TEST(Protocol, QuitAndEndOfInputExitWithZero) {
    EngineProcess quitting = startQuiet();
    replyTo(quitting, "force");
    sendLine(quitting, "quit");
    EXPECT_EQ(waitExit(quitting, 20000), 0);

    // A longer word is no quit: the engine answers it and goes on.
    EngineProcess prefixed = startQuiet();
    EXPECT_EQ(replyTo(prefixed, "quitting").out, "UNKNOWN COMMAND: quitting\n\n");
    sendLine(prefixed, "quit now");
    EXPECT_EQ(waitExit(prefixed, 20000), 0);

    EngineProcess closed = startQuiet();
    replyTo(closed, "force");
    replyTo(closed, "e4");
    EXPECT_EQ(closeAndWait(closed, 20000), 0);

    // End of input while the engine thinks ends the search; the engine moves, then exits.
    EngineProcess thinking = startQuiet();
    sendLine(thinking, "e4");
    EXPECT_EQ(closeAndWait(thinking, 30000), 0);
    EXPECT_NE(thinking.out.find("\nmove "), std::string::npos) << thinking.out;
}

TEST(Protocol, BinaryInputDoesNotHurtTheEngine) {
    EngineProcess e = startQuiet();
    // Should some line be read as a move, force mode keeps the engine from starting to think about
    // it.
    replyTo(e, "force");
    // All byte values, in both orders, then pseudo-random lines of bytes that begin with a
    // high-bit byte (so none is a command).
    std::string ascending, descending;
    for (int b = 0; b < 256; b++) ascending += (char)b;
    for (int b = 255; b >= 0; b--) descending += (char)b;
    // Byte 10 is the newline, so each run of values is also split in the middle, and byte 0
    // arrives inside the input too.
    std::string blob = ascending + descending + "\n";
    // A fixed seed with wrapping unsigned arithmetic gives the same bytes on every run, so a
    // failure can be repeated.
    uint32_t seed = 12345;
    for (int line = 0; line < 40; line++) {
        seed = seed * 1103515245u + 12345u;
        blob += (char)(0x80 | (seed >> 24));
        const int length = (seed >> 16) % 200;
        for (int i = 0; i < length; i++) {
            seed = seed * 1103515245u + 12345u;
            char c = (char)(seed >> 23);
            // A newline inside the random bytes would start a new line whose first byte need not
            // have the high bit set, so it is replaced.
            blob += c == '\n' ? '\r' : c;
        }
        blob += '\n';
    }
    // One write has to take the whole blob; it stays below 9000 bytes.
    ASSERT_EQ(write(e.toEngine, blob.data(), blob.size()), (ssize_t)blob.size());

    // Still answering, still in the initial position.
    Reply r = replyTo(e, "e2e4");
    EXPECT_EQ(r.err, "");
    // The blob's output has been consumed by now, so both streams can be checked for silence.
    r = replyTo(e, "e7e5");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    quitEngine(e);
}

// Each step: a line and the exact reply to it on standard output and on standard error.
struct Step {
    std::string line;
    std::string out = "";
    std::string err = "";
};

// The name appears only in failure messages; the steps are played in order in one engine.
struct GameCase {
    const char *name;
    std::vector<Step> steps;
};

const GameCase GAME_CASES[] = {
    {"black mates (fool's mate)", {{"force"}, {"f3"}, {"e7e5"}, {"g2g4"}, {"Qh4#", "0-1 {Black mates}\n"}}},
    {"white mates (scholar's mate)",
     {{"force"}, {"e4"}, {"e5"}, {"Bc4"}, {"Nc6"}, {"Qh5"}, {"Nf6"}, {"Qxf7#", "1-0 {White mates}\n"}}},
    {"stalemate", {{"force"}, {"setboard 7k/8/6K1/8/8/8/5Q2/8 w - - 0 1"}, {"Qf7", "1/2-1/2 {Stalemate}\n"}}},
    {"stalemate before the fifty-move rule",
     {{"force"}, {"setboard 7k/8/6K1/8/8/8/5Q2/8 w - - 99 60"}, {"Qf7", "1/2-1/2 {Stalemate}\n"}}},
    {"mate before the fifty-move rule",
     {{"force"}, {"setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 99 60"}, {"Ra8#", "1-0 {White mates}\n"}}},
    {"threefold repetition, the initial position the third time",
     {{"force"},
      {"Nf3"},
      {"Nf6"},
      {"Ng1"},
      {"Ng8"},
      {"Nf3"},
      {"Nf6"},
      {"Ng1"},
      {"Ng8", "1/2-1/2 {Draw by Repetition}\n"}}},
    {"threefold repetition after a set-up position",
     {{"force"},
      {"setboard 4k3/8/8/8/8/8/8/R3K3 b - - 0 30"},
      {"Kd7"},
      {"Rb1"},
      {"Ke8"},
      {"Ra1"},
      {"Kd7"},
      {"Rb1"},
      {"Ke8"},
      {"Ra1", "1/2-1/2 {Draw by Repetition}\n"}}},
    {"fifty-move rule on the hundredth quiet half-move",
     {{"force"},
      {"setboard 4k3/8/8/8/8/8/8/R3K3 w - - 98 80"},
      {"Ra2"},
      {"Kd7", "1/2-1/2 {Draw by Fifty Move Rule}\n"}}},
    {"a capture resets the fifty-move clock",
     {{"force"}, {"setboard 4k3/8/8/8/8/8/r7/R3K3 w - - 99 80"}, {"Rxa2"}, {"Kd7"}, {"Ra7"}}},
    // A minor piece each can still mate with help, so that is no draw to claim.
    {"bishop against knight reached by a capture is no draw",
     {{"force"}, {"setboard 4k3/8/7r/3n4/8/8/8/2B1K3 w - - 0 1"}, {"Bxh6"}, {"Kd7"}}},
    {"bishop against a bare king reached by a capture",
     {{"force"}, {"setboard 4k3/8/7r/8/8/8/8/2B1K3 w - - 0 1"}, {"Bxh6", "1/2-1/2 {Insufficient material}\n"}}},
    {"bishops on squares of one colour reached by a capture",
     {{"force"}, {"setboard 1b2k3/8/7r/8/8/8/8/2B1K3 w - - 0 1"}, {"Bxh6", "1/2-1/2 {Insufficient material}\n"}}},
    {"bishops on squares of both colours are no draw",
     {{"force"}, {"setboard b3k3/8/7r/8/8/8/8/2B1K3 w - - 0 1"}, {"Bxh6"}, {"Kd7"}}},
    {"two knights against a king is no draw",
     {{"force"}, {"setboard 4k3/8/8/8/8/5r2/8/1N2K1N1 w - - 0 1"}, {"Nxf3"}, {"Kd7"}}},
    {"bare kings after a set-up with a low clock",
     {{"force"}, {"setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1"}, {"Kd2", "1/2-1/2 {Insufficient material}\n"}}},
    {"bare kings after a set-up with a clock of four",
     {{"force"}, {"setboard 4k3/8/8/8/8/8/8/4K3 w - - 4 40"}, {"Kd2"}, {"Kd7"}}},
    {"coordinate, algebraic and annotated moves",
     {{"force"}, {"e2e4"}, {"e5"}, {"Ng1f3"}, {"Nc6!"}, {"Bb5+?"}, {"a7a6"}, {"Bxc6"}, {"dxc6"}, {"Nxe5"},
      {"Qd4"}, {"Ng4"}, {"Qxe4+"}, {"Qe2"}, {"Qxe2+"}, {"Kxe2"}, {"Nf3", "", "Illegal move: Nf3\n\n"}, {"Nf6"}}},
    {"king-side castling moves king and rook",
     {{"force"}, {"e4"}, {"e5"}, {"Nf3"}, {"Nc6"}, {"Bc4"}, {"Bc5"}, {"O-O"}, {"Nf6"}, {"f1e1"}, {"O-O"},
      {"Kh1"}, {"Kf8", "", "Illegal move: Kf8\n\n"}}},
    {"queen-side castling for both sides",
     {{"force"}, {"d4"}, {"d5"}, {"Nc3"}, {"Nc6"}, {"Bf4"}, {"Bf5"}, {"Qd2"}, {"Qd7"}, {"O-O-O"}, {"O-O-O"},
      {"d1e1"}, {"d8e8"}, {"O-O-O", "", "Illegal move: Kc1\n"}}},
    {"refused castling is shown as the king move", {{"force"}, {"O-O", "", "Illegal move: Kg1\n"}}},
    {"refused castling for black", {{"force"}, {"e4"}, {"O-O-O", "", "Illegal move: Kc8\n"}}},
    // A piece letter in algebraic form names the mover, so "Qa4" is legal only for a queen.
    {"promotion without a letter makes a queen",
     {{"force"}, {"setboard 8/4P3/8/8/8/8/k7/4K3 w - - 0 1"}, {"e7e8"}, {"Kb2"}, {"Qa4"}, {"Kc3"}, {"Qa8"}}},
    {"promotion letters in either case",
     {{"force"}, {"setboard 8/4P1P1/8/8/8/8/k7/4K3 w - - 0 1"}, {"e7e8N"}, {"Kb2"}, {"g7g8b"}, {"Kc2"},
      {"Nf6"}, {"Kc3"}, {"Bc4"}, {"Kxc4", "1/2-1/2 {Insufficient material}\n"},
      {"Qe4", "", "Illegal move: Qe4\n\n"}}},
    {"algebraic promotions",
     {{"force"},
      {"setboard 2k5/4P3/8/8/8/8/8/K7 w - - 0 1"},
      {"exd8=R+", "", "Illegal move: exd8=R+\n\n"},
      {"e8=N", "1/2-1/2 {Insufficient material}\n"},
      {"Kd7", "1/2-1/2 {Insufficient material}\n"},
      {"Nc7", "1/2-1/2 {Insufficient material}\n"},
      {"Kxc7", "1/2-1/2 {Insufficient material}\n"}}},
    {"black promotes to a rook",
     {{"force"}, {"setboard 4k3/8/8/8/8/8/3p4/K7 b - - 0 1"}, {"d1=r+"}, {"Kb2"}, {"Rd8"}, {"Kc3"},
      {"Qd2+", "", "Illegal move: Qd2+\n\n"}}},
    {"promotion with a capture and an equals sign",
     {{"force"}, {"setboard 3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1"}, {"exd8=Q"}, {"Kb2"}, {"Qd2+"}, {"Kb3"},
      {"e7e8", "", "Illegal move: e7e8\n\n"}}},
    {"file hint picks the knight",
     {{"force"}, {"Nf3"}, {"Nf6"}, {"d3"}, {"d6"}, {"Nbd2"}, {"e6"}, {"Ng5"}, {"e5"},
      {"Nc3", "", "Illegal move: Nc3\n\n"}}},
    {"lower-case piece letter", {{"force"}, {"nf3", "UNKNOWN COMMAND: nf3\n\n"}}},
    {"castling with zeros", {{"force"}, {"0-0", "UNKNOWN COMMAND: 0-0\n\n"}}},
    {"promotion letter without equals sign",
     {{"force"}, {"setboard 8/4P3/8/8/8/8/k7/4K3 w - - 0 1"}, {"e8Q", "UNKNOWN COMMAND: e8Q\n\n"}, {"e8"},
      {"Kb2"}, {"Qa4"}}},
    {"capture mark in a long algebraic move",
     {{"force"}, {"e4"}, {"e5"}, {"Qh5"}, {"Nc6"}, {"Qh5xf7", "UNKNOWN COMMAND: Qh5xf7\n\n"}}},
    {"capture mark before a missing square", {{"force"}, {"Qh4xe1", "UNKNOWN COMMAND: Qh4xe1\n\n"}}},
    {"illegal well-formed moves",
     {{"force"},
      {"e2e5", "", "Illegal move: e2e5\n\n"},
      {"e2-e4", "", "Illegal move: e2-e4\n\n"},
      {"Nf6", "", "Illegal move: Nf6\n\n"},
      {"Ke2", "", "Illegal move: Ke2\n\n"},
      {"e7e5", "", "Illegal move: e7e5\n\n"},
      {"e4"},
      {"e4", "", "Illegal move: e4\n\n"}}},
    {"undo takes back one move",
     {{"force"}, {"e4"}, {"e5"}, {"undo"}, {"e5"}, {"undo"}, {"d4", "", "Illegal move: d4\n\n"}}},
    {"remove takes back two moves",
     {{"force"}, {"e4"}, {"e5"}, {"Nf3"}, {"remove"}, {"Nf3", "", "Illegal move: Nf3\n\n"}, {"e5"}, {"Nf3"}}},
    {"undo without a move does nothing",
     {{"force"}, {"undo"}, {"e5", "", "Illegal move: e5\n\n"}, {"e4"}, {"undo"}, {"undo"}, {"e4"}}},
    {"remove with one move does nothing", {{"force"}, {"e4"}, {"remove"}, {"e5"}}},
    {"undo does not go behind a set-up position",
     {{"force"}, {"e4"}, {"setboard 4k3/8/8/8/8/8/8/R3K3 b - - 0 30"}, {"undo"}, {"remove"}, {"Kd7"},
      {"remove"}, {"Ra7+"}, {"e5", "", "Illegal move: e5\n\n"}}},
    {"game end by the opponent's move leaves the engine in force mode",
     {{"setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"}, {"Ra8#", "1-0 {White mates}\n"}, {"undo"}, {"Kf2"},
      {"Kf8"}}},
    {"refused set-up positions refuse moves until a position is accepted",
     {{"sd 1"},
      {"setboard nonsense", "tellusererror Illegal position: nonsense\n"},
      {"go"},
      {"e2e4", "", "Illegal move: e2e4\n\n"},
      {"O-O", "", "Illegal move: Kg1\n"},
      {"hello", "UNKNOWN COMMAND: hello\n\n"},
      {"undo"},
      {"remove"},
      {"force"},
      {"setboard 8/8/8/8/8/8/8/8 w - - 0 1", "tellusererror Illegal position: 8/8/8/8/8/8/8/8 w - - 0 1\n"},
      {"setboard 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "tellusererror Illegal position: 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1\n"},
      {"setboard 4k3/8/8/8/8/8/8/3KK3 w - - 0 1", "tellusererror Illegal position: 4k3/8/8/8/8/8/8/3KK3 w - - 0 1\n"},
      {"setboard", "tellusererror Illegal position\n"},
      {"setboard k7/8/K7 w - - 0 1", "tellusererror Illegal position: k7/8/K7 w - - 0 1\n"},
      {"setboard 4k3//8/8/8/8/8/4K3 w - - 0 1", "tellusererror Illegal position: 4k3//8/8/8/8/8/4K3 w - - 0 1\n"},
      {"setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1 junk",
       "tellusererror Illegal position: 4k3/8/8/8/8/8/8/4K3 w - - 0 1 junk\n"},
      {"e4", "", "Illegal move: e4\n\n"},
      {std::string("setboard ") + START_POSITION},
      {"e4"},
      {"setboard x", "tellusererror Illegal position: x\n"},
      {"e5", "", "Illegal move: e5\n\n"},
      {"new"},
      {"force"},
      {"e4"},
      {"e5"}}},
};

TEST(Protocol, GameRecords) {
    for (const GameCase &c : GAME_CASES) {
        SCOPED_TRACE(c.name);
        // A new engine for every game, so settings, force mode and history do not pass from one
        // case to the next.
        EngineProcess e = startQuiet();
        for (const Step &s : c.steps) {
            const Reply r = replyTo(e, s.line.c_str());
            // Both streams are compared at each step, so a result announced one move early or late
            // fails at that line.
            EXPECT_EQ(r.out, s.out) << "line: " << s.line;
            EXPECT_EQ(r.err, s.err) << "line: " << s.line;
        }
        quitEngine(e);
    }
}

TEST(Protocol, UnplayableFenArgumentRefusesMoves) {
    EngineProcess e = startQuiet({"-sd", "2", "not a position"});
    Reply r = replyTo(e, nullptr);
    // This first reply also contains the newline that ends the prompt's line, because startQuiet
    // does not read it when arguments are given.
    EXPECT_EQ(r.out, "\ntellusererror Illegal position: not a position\n");
    // With no accepted position "go" must not start a search. If it did, the marker would not be
    // answered at once and thinking output would appear here.
    r = replyTo(e, "go");
    EXPECT_EQ(r.out, "");
    r = replyTo(e, "e2e4");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Illegal move: e2e4\n\n");
    // "go" may have given the engine the side to move. Clearing that keeps the setboard below from
    // starting a search, since the position has White to move.
    r = replyTo(e, "force");
    r = replyTo(e, (std::string("setboard ") + START_POSITION).c_str());
    EXPECT_EQ(r.out, "");
    r = replyTo(e, "e2e4");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    quitEngine(e);
}

TEST(Protocol, DepthLimitStopsThinking) {
    struct Case {
        const char *line;
        std::vector<int> depths;
    };
    // Depth 0 still searches depth 1.
    const Case cases[] = {{"sd 2", {1, 2}}, {"sd 4", {1, 2, 3, 4}}, {"sd 0", {1}}, {"sd 1", {1}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EngineProcess e = startQuiet();
        EXPECT_EQ(replyTo(e, c.line).out, "");
        sendLine(e, "go");
        const std::string think = waitForMove(e);
        EXPECT_EQ(thinkingDepths(think), c.depths) << think;
        EXPECT_EQ(playedMove(think).size(), 4u) << think;
        quitEngine(e);
    }
}

TEST(Protocol, OpponentMoveMakesTheEngineReply) {
    EngineProcess e = startQuiet();
    replyTo(e, "sd 2");
    // The engine has Black by default, so a white move is enough to start it, with no "go".
    sendLine(e, "e4");
    const std::string think = waitForMove(e);
    EXPECT_EQ(thinkingDepths(think), std::vector<int>({1, 2}));
    // The engine played black: its move was a black one, so now white is to move.
    const std::string reply = playedMove(think);
    ASSERT_EQ(reply.size(), 4u);
    // The second character is the rank the piece left; in its first move Black can only start from
    // rank 7 or 8.
    EXPECT_TRUE(reply[1] == '7' || reply[1] == '8') << reply;
    // Without this the engine would answer d4 with a search of its own, and the marker would come
    // too early.
    replyTo(e, "force");
    EXPECT_EQ(replyTo(e, "d4").err, "");
    quitEngine(e);
}

// With a FEN the engine waits for go. A depth beyond the deepest iteration is the deepest (not
// depth 1, as a wrapped number gave): the mate in two is found at depth 3 and ends the think.
TEST(Protocol, FenArgumentWaitsForGo) {
    struct Case {
        const char *depth, *fen, *move;
        std::vector<int> depths;
    } cases[] = {
        {"2", "1r5k/8/8/8/8/8/r7/K7 w - - 0 1", "a1a2", {1, 2}}, // white's only legal move is Kxa2
        {"99999999999999999999", "k7/8/2K5/8/8/8/8/7R w - - 0 1", "c6b6", {1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.depth);
        EngineProcess e = startQuiet({"-sd", c.depth, c.fen});
        EXPECT_EQ(replyTo(e, nullptr).out, "\n");
        sendLine(e, "go");
        const std::string think = waitForMove(e);
        EXPECT_EQ(playedMove(think), c.move);
        EXPECT_EQ(thinkingDepths(think), c.depths);
        quitEngine(e);
    }
}

TEST(Protocol, SetboardWithTheEngineToMoveStartsThinking) {
    EngineProcess e = startQuiet();
    replyTo(e, "sd 1");
    // The engine plays black; only Kxa7 is legal for it.
    sendLine(e, "setboard k7/R7/8/8/8/8/8/KR6 b - - 0 1");
    const std::string think = waitForMove(e);
    // The king on a8 is checked by the rook on a7, and the rook on b1 covers b7 and b8, so taking
    // on a7 is all that remains.
    EXPECT_EQ(playedMove(think), "a8a7");
    quitEngine(e);
}

// The setting commands, called directly: which field each converts and what an unreadable field
// leaves.
class SettingCommands : public ::testing::Test {
protected:
    static const int FIELDS = 13;
    int saved[FIELDS];
    int *fields[FIELDS] = {&movesPerControl,
                           &baseMinutes,
                           &baseSeconds,
                           &incrementMillis,
                           &searchSession.limits.moveTimeMillis,
                           &searchSession.limits.depth,
                           &clockCentis,
                           &engineSide,
                           &ponderOn,
                           &postMode,
                           &multiPv,
                           &moveOverheadMillis,
                           &gameBoard.sideToMove};
    void SetUp() override {
        for (int i = 0; i < FIELDS; i++) saved[i] = *fields[i];
        resetNumbers();
    }
    static void resetNumbers() {
        movesPerControl = 11;
        baseMinutes = 22;
        baseSeconds = 33;
        incrementMillis = 7000;
        searchSession.limits.moveTimeMillis = 0;
        searchSession.limits.depth = 9;
        clockCentis = 444;
    }
    void TearDown() override {
        for (int i = 0; i < FIELDS; i++) *fields[i] = saved[i];
    }
    static int run(const std::string &line) {
        char buf[LINE_SIZE];
        snprintf(buf, sizeof buf, "%s\n", line.c_str());
        return handleCommand(buf);
    }
};

// Each line from the same settings; the base's seconds and the increment in milliseconds.
TEST_F(SettingCommands, NumberConversions) {
    struct Case {
        const char *line;
        int movesPerControl, baseMinutes, baseSeconds, incrementMillis, moveTimeMillis, depth, clockCentis;
    };
    const Case cases[] = {
        {"level 40 5 0", 40, 5, 0, 0, 0, 9, 444},
        {"level 0 2 3", 0, 2, 0, 3000, 0, 9, 444},
        {"level 0 2:30 5", 0, 2, 30, 5000, 0, 9, 444},
        {"level 0 0:05 0.1", 0, 0, 5, 100, 0, 9, 444},
        {"level 0 1 0.25", 0, 1, 0, 250, 0, 9, 444},
        {"level 0 1 .5", 0, 1, 0, 500, 0, 9, 444},
        {"level 0 1 1.2345", 0, 1, 0, 1234, 0, 9, 444},
        {"level 0 1 -2", 0, 1, 0, 0, 0, 9, 444},
        {"level 0 1 99999999999", 0, 1, 0, 1000000000, 0, 9, 444},
        {"level 0 2: 5", 0, 2, 0, 7000, 0, 9, 444},
        {"level 30", 30, 22, 33, 7000, 0, 9, 444},
        {"level x 1 2", 11, 22, 33, 7000, 0, 9, 444},
        {"level 40 5 x", 40, 5, 0, 7000, 0, 9, 444},
        {"level", 11, 22, 33, 7000, 0, 9, 444},
        {"level    40   5   3", 40, 5, 0, 3000, 0, 9, 444},
        {"sd 0", 11, 22, 33, 7000, 0, 0, 444},
        {"sd 10", 11, 22, 33, 7000, 0, 10, 444},
        {"sd x", 11, 22, 33, 7000, 0, 9, 444},
        {"sd", 11, 22, 33, 7000, 0, 9, 444},
        {"time 12345", 11, 22, 33, 7000, 0, 9, 12345},
        {"time abc", 11, 22, 33, 7000, 0, 9, 444},
        {"time", 11, 22, 33, 7000, 0, 9, 444},
        {"st 30", 11, 22, 33, 7000, 30000, 9, 444},
        {"st 1.5", 11, 22, 33, 7000, 1500, 9, 444},
        {"st x", 11, 22, 33, 7000, 0, 9, 444},
        {"st -4", 11, 22, 33, 7000, 0, 9, 444},
        {"otim 500", 11, 22, 33, 7000, 0, 9, 444},
        // Numbers out of a field's range take its nearest end, never wrapping or going negative.
        {"time 4294967396", 11, 22, 33, 7000, 0, 9, INT_MAX},
        {"time 2147483648", 11, 22, 33, 7000, 0, 9, INT_MAX},
        {"time -5", 11, 22, 33, 7000, 0, 9, 0},
        {"time 99999999999999999999999999", 11, 22, 33, 7000, 0, 9, INT_MAX},
        {"sd 99999999999999999999", 11, 22, 33, 7000, 0, 63, 444},
        {"sd 64", 11, 22, 33, 7000, 0, 63, 444},
        {"sd -3", 11, 22, 33, 7000, 0, 0, 444},
        {"level 4294967336 5 0", INT_MAX, 5, 0, 0, 0, 9, 444},
        {"level -40 -5:-3 2", 0, 0, 0, 7000, 0, 9, 444},
        {"level 0 5:99999999999 1", 0, 5, INT_MAX, 1000, 0, 9, 444},
    };
    for (const Case &c : cases) {
        resetNumbers();
        EXPECT_EQ(run(c.line), CMD_HANDLED) << c.line;
        EXPECT_EQ(movesPerControl, c.movesPerControl) << c.line;
        EXPECT_EQ(baseMinutes, c.baseMinutes) << c.line;
        EXPECT_EQ(baseSeconds, c.baseSeconds) << c.line;
        EXPECT_EQ(incrementMillis, c.incrementMillis) << c.line;
        EXPECT_EQ(searchSession.limits.moveTimeMillis, c.moveTimeMillis) << c.line;
        EXPECT_EQ(searchSession.limits.depth, c.depth) << c.line;
        EXPECT_EQ(clockCentis, c.clockCentis) << c.line;
    }
}

// Whole-number levels give the limits they always gave: soft = clock * 10 / moves to go + the
// increment in seconds * 1000, hard = 3 (with an increment) or 2 times the clock, less the reserve.
TEST_F(SettingCommands, IntegralLevelsKeepTheirLimits) {
    // The clock of 12000 hundredths loses a reserve of 5, giving 11995, and the factor 10 turns
    // hundredths into milliseconds. With 40 moves per control at ply 0 the divisor is 41: 119950 /
    // 41 = 2925. At ply 78 each side has made 39 moves and the divisor is 2. Without a move count
    // it is 32.
    struct Case {
        const char *level;
        int plyIndex;
        uint64_t soft, hard;
    } cases[] = {
        {"level 40 5 0", 0, 11995 * 10 / 41, 11995 * 2},
        {"level 40 5 0", 78, 11995 * 10 / 2, 11995 * 2},
        {"level 0 2 3", 0, 11995 * 10 / 32 + 3000, 11995 * 3},
        {"level 0 2:30 3", 0, 11995 * 10 / 32 + 3000, 11995 * 3},
        {"level 0 0:05 0.1", 0, 11995 * 10 / 32 + 100, 11995 * 3},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run(c.level), CMD_HANDLED);
        // Given after the level, as the limits come from the clock last reported and not from the
        // base time.
        EXPECT_EQ(run("time 12000"), CMD_HANDLED);
        setThinkLimits(c.plyIndex);
        EXPECT_EQ(softLimit, c.soft) << c.level;
        EXPECT_EQ(hardLimit, c.hard) << c.level;
    }
}

// A fixed time per move holds until the next level, whatever the clock says.
TEST_F(SettingCommands, FixedTimeUntilTheNextLevel) {
    EXPECT_EQ(run("st 2"), CMD_HANDLED);
    EXPECT_EQ(run("time 100000"), CMD_HANDLED);
    setThinkLimits(0);
    EXPECT_EQ(hardLimit, 1880u);
    EXPECT_EQ(softLimit, 1880u);
    EXPECT_EQ(run("level 40 5 0"), CMD_HANDLED);
    EXPECT_EQ(searchSession.limits.moveTimeMillis, 0);
    setThinkLimits(0);
    EXPECT_EQ(softLimit, (100000u - 5) * 10 / 41);
    EXPECT_EQ(hardLimit, (100000u - 5) * 2);
}

// cores makes its threads at once, so that the next think spends none of its time on them; while
// a search runs it only records the count for the next think.
TEST_F(SettingCommands, CoresMakesTheThreadsBeforeTheNextThink) {
    const int wanted = searchSession.threadsWanted;
    EXPECT_EQ(run("cores 3"), CMD_HANDLED);
    EXPECT_EQ(searchSession.threadCount, 3);
    thinking = true;
    EXPECT_EQ(run("cores 2"), CMD_HANDLED);
    thinking = false;
    EXPECT_EQ(searchSession.threadsWanted, 2);
    EXPECT_EQ(searchSession.threadCount, 3);
    EXPECT_EQ(run("cores 1"), CMD_HANDLED);
    EXPECT_EQ(searchSession.threadCount, 1);
    searchSession.threadsWanted = wanted;
    applyThreads();
}

// Move Overhead is kept back from every think: from the clock (in whole centiseconds) and from a
// fixed time per move, besides the poll's 50 ms and a hundredth. Its default is what the clock
// always kept; a value out of range takes the nearest end, a value that is no number nothing.
TEST_F(SettingCommands, MoveOverheadIsKeptBackFromEveryThink) {
    struct Case {
        const char *option;
        int overhead;
        uint64_t clockHard, fixedHard;
    } cases[] = {
        {"option Move Overhead=50", 50, (12000u - 5) * 2, 2000u - 50 - 50 - 20},
        {"option Move Overhead=0", 0, 12000u * 2, 2000u - 50 - 20},
        {"option Move Overhead=333", 333, (12000u - 34) * 2, 2000u - 50 - 333 - 20},
        {"option Move Overhead=99999", 5000, (12000u - 500) * 2, 0},
        {"option Move Overhead=-7", 0, 12000u * 2, 2000u - 50 - 20},
        {"option Move Overhead=many", 0, 12000u * 2, 2000u - 50 - 20},
    };
    EXPECT_EQ(moveOverheadMillis, 50);
    for (const Case &c : cases) {
        EXPECT_EQ(run(c.option), CMD_HANDLED);
        EXPECT_EQ(moveOverheadMillis, c.overhead) << c.option;
        EXPECT_EQ(run("level 40 5 0"), CMD_HANDLED);
        EXPECT_EQ(run("time 12000"), CMD_HANDLED);
        setThinkLimits(0);
        EXPECT_EQ(hardLimit, c.clockHard) << c.option;
        EXPECT_EQ(run("st 2"), CMD_HANDLED);
        setThinkLimits(0);
        EXPECT_EQ(hardLimit, c.fixedHard) << c.option;
    }
    // The other options of the feature line through the same registry, out of range clamped.
    EXPECT_EQ(run("option MultiPV=1000"), CMD_HANDLED);
    EXPECT_EQ(multiPv, MAX_MULTI_PV);
    EXPECT_EQ(run("option MultiPV=0"), CMD_HANDLED);
    EXPECT_EQ(multiPv, 1);
    // An option xboard is not offered is not set through it.
    EXPECT_EQ(run("option Threads=4"), CMD_HANDLED);
    EXPECT_EQ(searchSession.threadsWanted, 1);
}

TEST_F(SettingCommands, SwitchesAndCodes) {
    gameBoard.sideToMove = BLACK;
    engineSide = -1;
    EXPECT_EQ(run("go"), CMD_HANDLED);
    EXPECT_EQ(engineSide, BLACK);
    EXPECT_EQ(run("force"), CMD_HANDLED);
    EXPECT_EQ(engineSide, -1);
    EXPECT_EQ(run("hard"), CMD_HANDLED);
    EXPECT_EQ(ponderOn, 1);
    EXPECT_EQ(run("easy"), CMD_HANDLED);
    EXPECT_EQ(ponderOn, 0);
    EXPECT_EQ(run("nopost"), CMD_HANDLED);
    EXPECT_EQ(postMode, 0);
    EXPECT_EQ(run("post"), CMD_HANDLED);
    EXPECT_EQ(postMode, 1);

    struct Case {
        const char *line;
        int code;
    };
    const Case cases[] = {{"quit", CMD_QUIT},       {"quitting", CMD_NOT_COMMAND}, {"new", CMD_NEW},
                          {"newgame", CMD_NOT_COMMAND}, {"remove", CMD_REMOVE}, {"ping 1", CMD_HANDLED},
                          {"sd12", CMD_NOT_COMMAND}, {"time1234", CMD_NOT_COMMAND}, {"level123 4 5", CMD_NOT_COMMAND},
                          {"?", CMD_NOT_COMMAND},   {"white", CMD_NOT_COMMAND}, {"e2e4", CMD_NOT_COMMAND},
                          {"draw", CMD_HANDLED},    {"name x", CMD_HANDLED},    {"", CMD_NOT_COMMAND}};
    for (const Case &c : cases) EXPECT_EQ(run(c.line), c.code) << c.line;
}

} // namespace
