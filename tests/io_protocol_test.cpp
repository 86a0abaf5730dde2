// The input and output path of the real engine binary in both protocols, driven over pipes as
// GUIs drive it: input that keeps coming after quit, lines around the length limit, control
// bytes in what replies repeat, replies that are due while the engine searches, an output that
// nobody reads any more, SIGTERM, and hash tables that cannot be had at start-up.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include "support/engine_driver.h"
#include "support/sanitizers.h"
#include "system/inputqueue.h"

namespace {

// Under wine each start takes a while; the native build runs every case many times.
bool underRunner() { return !runnerPrefix().empty(); }

// Sends line and waits for text after it.
bool ask(EngineProcess &e, const std::string &line, const std::string &text, int timeoutMs = 10000) {
    sendLine(e, line);
    return waitFor(e, text, timeoutMs);
}

// An xboard engine past its feature line, and a UCI one past uciok.
EngineProcess startXboard() {
    EngineProcess e = startEngine(emptyWorkDir());
    sendLine(e, "xboard");
    EXPECT_TRUE(ask(e, "protover 2", "done=1\n", 20000));
    return e;
}

EngineProcess startUci() {
    EngineProcess e = startEngine(emptyWorkDir());
    EXPECT_TRUE(ask(e, "uci", "uciok\n", 20000));
    return e;
}

// Every byte a reply holds is printable ASCII or a line end.
void expectOnlyPrintable(const std::string &text) {
    for (size_t i = 0; i < text.size(); i++) {
        const unsigned char c = (unsigned char)text[i];
        if (c == '\n' || (c >= 0x20 && c < 0x7f)) continue;
        ADD_FAILURE() << "byte " << (int)c << " at " << i << " in: " << text.substr(i > 40 ? i - 40 : 0, 80);
        return;
    }
}

} // namespace

// The reader thread goes on reading while the program ends: whatever follows quit, the engine
// exits with 0 and nothing on standard error (where a sanitizer would report).
TEST(IoProtocol, InputAfterQuitNeverCrashesOrHangs) {
    struct Case {
        const char *start;
        std::string flood;
    } cases[] = {
        {"uci\nquit\n", "isready\n"},
        {"xboard\nquit\n", "e2e4\n"},
        {"uci\ngo infinite\nquit\n", "isready\nstop\n"},
        {"xboard\nnew\ngo\nquit\n", std::string(3000, 'x') + "\n"},
    };
    // A program under ThreadSanitizer takes over a second to start.
    const int runs = underRunner() ? 2 : THREAD_SANITIZED ? 5 : 15;
    for (const Case &c : cases) {
        for (int run = 0; run < runs; run++) {
            SCOPED_TRACE(std::string(c.start) + ", run " + std::to_string(run));
            EngineProcess e = startEngine(emptyWorkDir());
            std::string flood;
            while (flood.size() < 1 << 16) flood += c.flood;
            sendLine(e, std::string(c.start, strlen(c.start) - 1));
            ASSERT_EQ(floodUntilExit(e, flood, 30000), 0);
            EXPECT_EQ(e.err, "");
        }
    }
}

// One limit for both protocols: a line of up to LINE_MAX_CHARS characters is taken whole, a
// longer one is dropped whole with one error line that gives its length and its start, and
// nothing of it runs.
TEST(IoProtocol, WholeLinesUpToTheLimitAndLongerOnesDroppedWhole) {
    // A name with "quit" at its end, and a result comment that ends in a move: of any length
    // they do nothing.
    const std::string nameTail = "quit";
    EngineProcess xb = startXboard();
    for (size_t length : {(size_t)254, (size_t)300, (size_t)LINE_MAX_CHARS - 1, (size_t)LINE_MAX_CHARS}) {
        SCOPED_TRACE(length);
        sendLine(xb, "name " + std::string(length - 5 - nameTail.size(), 'A') + nameTail);
        sendLine(xb, "result 1-0 {" + std::string(length - 17, 'x') + "e2e4}");
        EXPECT_TRUE(ask(xb, "ping 1", "pong 1\n"));
    }
    struct Long {
        size_t length;
        std::string start, shown;
    } longs[] = {{(size_t)LINE_MAX_CHARS + 1, "name ", "name "},
                 {(size_t)LINE_MAX_CHARS + 2, "setboard ", "setboard "},
                 {1 << 20, "\x1b", "\\x1b"},
                 {(size_t)LINE_MAX_CHARS + 9, std::string("ping\0 1", 7), "ping\\x00 1"}};
    for (const Long &l : longs) {
        SCOPED_TRACE(l.length);
        const size_t from = xb.out.size();
        sendLine(xb, l.start + std::string(l.length - l.start.size() - 4, 'e') + "quit");
        ASSERT_TRUE(ask(xb, "ping 2", "pong 2\n"));
        const std::string want = "tellusererror line of " + std::to_string(l.length) +
                                 " characters ignored (the longest taken has 65535): " + l.shown;
        EXPECT_EQ(xb.out.substr(from, want.size()), want);
        EXPECT_EQ(xb.out.substr(xb.out.find("...\n", from)), "...\npong 2\n");
    }
    // Still in the initial position, in force mode, and e2e4 was never played.
    sendLine(xb, "force");
    sendLine(xb, "e2e4");
    EXPECT_TRUE(ask(xb, "ping 3", "pong 3\n"));
    EXPECT_EQ(xb.err, "");
    sendLine(xb, "quit");
    EXPECT_EQ(waitExit(xb), 0);

    EngineProcess uci = startUci();
    const std::string option = "setoption name Pad value ";
    sendLine(uci, option + std::string(LINE_MAX_CHARS - option.size(), 'v'));
    EXPECT_TRUE(ask(uci, "isready", "info string unknown option Pad\nreadyok\n"));
    // The CR of a CRLF line end is no character of the line.
    sendLine(uci, option + std::string(LINE_MAX_CHARS - option.size(), 'v') + "\r");
    EXPECT_TRUE(ask(uci, "isready", "info string unknown option Pad\nreadyok\n"));
    sendLine(uci, option + std::string(LINE_MAX_CHARS + 1 - option.size(), 'v'));
    EXPECT_TRUE(ask(uci, "isready",
                    "info string line of 65536 characters ignored (the longest taken has 65535): " + option +
                        std::string(64 - option.size(), 'v') + "...\nreadyok\n"));
    // During a search too, and the search goes on.
    sendLine(uci, "go infinite");
    sendLine(uci, std::string(100000, 'q'));
    EXPECT_TRUE(ask(uci, "isready", "info string line of 100000 characters ignored"));
    EXPECT_TRUE(waitFor(uci, "readyok\n"));
    EXPECT_EQ(uci.out.find("bestmove"), std::string::npos);
    EXPECT_TRUE(ask(uci, "stop", "bestmove "));
    sendLine(uci, "quit");
    EXPECT_EQ(waitExit(uci), 0);
}

// Control bytes and bytes outside ASCII reach no reply as they are, in any reply that repeats
// input, over either protocol.
TEST(IoProtocol, RepliesRepeatInputEscaped) {
    EngineProcess xb = startXboard();
    struct Case {
        std::string line;
        std::string reply;
    } xboardCases[] = {
        {"\x1b]0;pwned\x07\x1b[2J", "UNKNOWN COMMAND: \\x1b]0;pwned\\x07\\x1b[2J\n\n"},
        {"ping \x1b[31m1\r", "pong \\x1b[31m1\n"},
        {"setboard \x9b" "8/8 w", "tellusererror Illegal position: \\x9b8/8 w\n"},
        {"\xc3\xa9t\xc3\xa9", "UNKNOWN COMMAND: \\xc3\\xa9t\\xc3\\xa9\n\n"},
        // A typed backslash is doubled, so it never passes for an escaped byte.
        {"foo\\x1b", "UNKNOWN COMMAND: foo\\\\x1b\n\n"},
        // A CR or a NUL inside a line is shown, not a place where the line is cut.
        {"ping 7\rx", "pong 7\\x0dx\n"},
        {std::string("ping 6\0quit", 11), "tellusererror line with a NUL byte ignored: ping 6\\x00quit\n"},
        {std::string("quit\0", 5), "tellusererror line with a NUL byte ignored: quit\\x00\n"},
    };
    for (const Case &c : xboardCases) EXPECT_TRUE(ask(xb, c.line, c.reply)) << c.reply;
    sendLine(xb, "e2e5");
    ASSERT_TRUE(ask(xb, "ping 9", "pong 9\n"));
    sendLine(xb, "quit");
    EXPECT_EQ(waitExit(xb), 0);
    EXPECT_EQ(xb.err, "Illegal move: e2e5\n\n");
    expectOnlyPrintable(xb.out);

    EngineProcess uci = startUci();
    const Case uciCases[] = {
        {"\x1b[2J", "info string unknown command \\x1b[2J\n"},
        {"isready\rstop", "info string unknown command isready\\x0dstop\n"},
        {std::string("isready\0quit", 12), "info string line with a NUL byte ignored: isready\\x00quit\n"},
        {"foo\\bar", "info string unknown command foo\\\\bar\n"},
        {"setoption name \x07 value 1", "info string unknown option \\x07\n"},
        {"position startpos moves e2e4 \x1b[A", "info string illegal move \\x1b[A (move 2 of the list)"},
        {"go depth 1 \x1b", "info string go: \\x1b is not a go parameter, ignored\n"},
        {"go depth 1 searchmoves \x1b\x05", "info string searchmoves: \\x1b\\x05 is not a legal move here"},
        // Last: after a refused position the engine has none, and searchmoves are not judged.
        {"position fen \x1b]2;x\x07 w - - 0 1", "info string illegal position, FEN refused: \\x1b]2;x\\x07 w - - 0 1"},
    };
    for (const Case &c : uciCases) EXPECT_TRUE(ask(uci, c.line, c.reply)) << c.reply;
    // And what arrives during a search.
    sendLine(uci, "go infinite");
    EXPECT_TRUE(ask(uci, "\x1b]0;t\x07", "info string unknown command \\x1b]0;t\\x07\n"));
    EXPECT_TRUE(ask(uci, "stop", "bestmove "));
    sendLine(uci, "quit");
    EXPECT_EQ(waitExit(uci), 0);
    expectOnlyPrintable(uci.out);
}

// A reader that has gone away ends the engine with status 1 and a message on standard error: an
// idle engine at its next reply, a searching one at its next line of output, in both protocols.
TEST(IoProtocol, OutputThatNobodyReadsEndsTheEngine) {
    struct Case {
        std::vector<std::string> lines;
        std::string flood;  // sent after the output has been closed
    } cases[] = {
        {{"uci", "go infinite"}, ""},
        {{"uci"}, "isready\n"},
        {{"xboard", "post", "analyze"}, ""},
        {{"xboard"}, "ping 1\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.back());
        EngineProcess e = startEngine(emptyWorkDir());
        for (const std::string &line : c.lines) sendLine(e, line);
        drain(e, 300);
        closeEngineOutput(e);
        const int code = c.flood.empty() ? waitExit(e, 20000) : floodUntilExit(e, c.flood, 20000);
        EXPECT_EQ(code, 1);
        EXPECT_NE(e.err.find("kestrova: standard output: "), std::string::npos) << e.err;
    }
}

// A GUI that has gone (its end of the output closed, while its end of the input may stay open, as
// when a child of the GUI holds it) ends the engine although it has nothing to write: idle, in
// analysis and pondering with nopost, in a UCI search before its first report.
TEST(IoProtocol, GuiThatHasGoneEndsTheEngineThatWritesNothing) {
    if (underRunner()) GTEST_SKIP() << "the runner holds the engine's output open";
    struct Case {
        std::vector<std::string> lines;
        std::string waitFor;  // output that shows the engine is where the case needs it
    } cases[] = {
        {{"uci"}, "uciok\n"},
        {{"xboard", "nopost"}, ""},
        {{"xboard", "nopost", "analyze"}, ""},
        {{"xboard", "nopost", "hard", "st 1", "go"}, "move "},
        {{"uci", "go infinite searchmoves a2a3"}, "uciok\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.back());
        EngineProcess e = startEngine(emptyWorkDir());
        for (const std::string &line : c.lines) sendLine(e, line);
        if (!c.waitFor.empty()) {
            ASSERT_TRUE(waitFor(e, c.waitFor, 30000));
        }
        drain(e, 300);
        closeEngineOutput(e);
        EXPECT_EQ(waitExit(e, 5000), 1);
        EXPECT_NE(e.err.find("kestrova: standard output: Broken pipe; ending"), std::string::npos) << e.err;
    }
}

// SIGTERM ends the engine in order: at once, idle, searching or blocked in a write to a full
// output pipe, with status 128 + SIGTERM.
TEST(IoProtocol, SigtermEndsTheEngine) {
    if (underRunner()) GTEST_SKIP() << "a signal to the runner is no signal to the program";
    struct Case {
        std::vector<std::string> lines;
        bool readOutput;
    } cases[] = {
        {{"uci"}, true},
        {{"uci", "go infinite"}, true},
        {{"xboard", "new", "level 0 60 0", "go"}, true},
        {{"xboard", "hard", "post", "analyze"}, true},
        // Nobody reads the replies: the engine blocks in a write.
        {{"xboard"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.back());
        EngineProcess e = startEngine(emptyWorkDir());
        for (const std::string &line : c.lines) sendLine(e, line);
        if (c.readOutput) {
            drain(e, 500);
        } else {
            std::string pings;
            for (int i = 0; i < 100000; i++) pings += "ping " + std::to_string(i) + "\n";
            fcntl(e.toEngine, F_SETFL, fcntl(e.toEngine, F_GETFL) | O_NONBLOCK);
            for (size_t at = 0; at < pings.size();) {
                const ssize_t n = write(e.toEngine, pings.data() + at, pings.size() - at);
                if (n <= 0) break;
                at += n;
            }
            usleep(300000);
        }
        kill(e.pid, SIGTERM);
        EXPECT_EQ(waitExit(e, 10000), 128 + SIGTERM);
        EXPECT_EQ(e.err, "");
    }
}

// Under any address-space limit the engine starts or ends with a message (status 1), never an
// abort, also where the memory runs out while the input queue is made, before the tables. The
// limits go down until the program cannot even be loaded (the loader's status 127, or its crash).
TEST(IoProtocol, AnyMemoryLimitAtStartUpEndsWithAMessage) {
    if (underRunner() || SANITIZED) GTEST_SKIP() << "needs an address-space limit on the program itself";
    int started = 0, refused = 0;
    for (long long kib = 32 * 1024; kib > 0; kib -= 32) {
        SCOPED_TRACE(kib);
        EngineProcess e =
            startEngine(emptyWorkDir(), {"--as=" + std::to_string(kib * 1024), engineBinary()}, "prlimit");
        sendLine(e, "quit");
        const int code = waitExit(e, 20000);
        if ((code == 127 || code == 128 + SIGSEGV) && e.out.empty()) break;
        ASSERT_TRUE(code == 0 || code == 1) << code << ": " << e.err;
        if (code == 1) {
            EXPECT_EQ(e.err.rfind("kestrova: ", 0), 0u) << e.err;
            refused++;
        }
        started += code == 0;
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(started, 0);
}

// Tables that cannot be had at start-up: the engine says so on standard error and in the
// protocol, and plays with the largest it can have.
TEST(IoProtocol, StartWithTheLargestHashTablesThatCanBeHad) {
    if (underRunner() || SANITIZED) GTEST_SKIP() << "needs an address-space limit on the program itself";
    // The address space of an engine with its default tables, less what keeps those from fitting.
    EngineProcess probe = startEngine(emptyWorkDir());
    ASSERT_TRUE(ask(probe, "uci", "uciok\n", 20000));
    std::ifstream status("/proc/" + std::to_string(probe.pid) + "/status");
    long long peakKib = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmPeak:", 0) == 0) peakKib = std::stoll(line.substr(7));
    sendLine(probe, "quit");
    ASSERT_EQ(waitExit(probe), 0);
    ASSERT_GT(peakKib, 48 * 1024);
    const std::string limit = "--as=" + std::to_string((peakKib - 30 * 1024) * 1024);

    for (const char *protocol : {"xboard", "uci"}) {
        SCOPED_TRACE(protocol);
        EngineProcess e = startEngine(emptyWorkDir(), {limit, engineBinary()}, "prlimit");
        const bool uci = protocol[0] == 'u';
        sendLine(e, protocol);
        const std::string note = " MiB of memory could be had for the hash tables (48 MiB by default)\n";
        ASSERT_TRUE(waitFor(e, uci ? "uciok\ninfo string only " : "tellusererror only ", 20000)) << e.out << e.err;
        ASSERT_TRUE(waitFor(e, note));
        EXPECT_NE(e.err.find(note), std::string::npos);
        sendLine(e, uci ? "go depth 6" : "sd 6");
        if (!uci) sendLine(e, "go");
        EXPECT_TRUE(waitFor(e, uci ? "bestmove " : "move ", 60000));
        sendLine(e, "quit");
        EXPECT_EQ(waitExit(e), 0);
    }
}
