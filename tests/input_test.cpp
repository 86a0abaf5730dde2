// The line reader over its queue, fed as the reader thread feeds it: whole lines up to one limit
// for both protocols, longer lines dropped whole, the end of input, when a line counts as waiting
// for the search's poll; and the escaped form in which replies repeat input.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "engine/input.h"
#include "game/text.h"

// Feeds one stream and its end; the queue must be empty beforehand.
static void feed(const std::string &bytes) {
    addInput(bytes.data(), bytes.size());
    endInput();
}

static char buf[LINE_SIZE];

TEST(Input, WholeLinesUpToTheLimitAndLongerOnesDroppedWithTheirLengthAndStart) {
    // Each line and its line end; a CRLF is a line end too, and its CR no character of the line.
    struct Case {
        std::string line;
        const char *end;
        int result;
    } cases[] = {
        {"position startpos", "\n", 17},
        {"", "\n", 0},
        {"", "\r\n", 0},
        {"isready", "\r\n", 7},
        {"isready\r", "\r\n", 8},
        {"a\rb", "\n", 3},
        {std::string("ping 6\0quit", 11), "\n", 11},
        {std::string(LINE_MAX_CHARS - 1, 'a'), "\n", LINE_MAX_CHARS - 1},
        {std::string(LINE_MAX_CHARS, 'b'), "\n", LINE_MAX_CHARS},
        {std::string(LINE_MAX_CHARS, 'b'), "\r\n", LINE_MAX_CHARS},
        {"quit" + std::string(LINE_MAX_CHARS - 3, 'c'), "\n", LINE_TOO_LONG},
        {"quit" + std::string(LINE_MAX_CHARS - 3, 'c'), "\r\n", LINE_TOO_LONG},
        {std::string(200000, 'd'), "\n", LINE_TOO_LONG},
        {std::string(300000, 'd'), "\r\n", LINE_TOO_LONG},
    };
    std::string stream;
    for (const Case &c : cases) stream += c.line + c.end;
    feed(stream + "go");
    for (const Case &c : cases) {
        size_t length = 0;
        const int n = readWholeLine(buf, true, &length);
        ASSERT_EQ(n, c.result) << c.line.substr(0, 20);
        if (n >= 0) {
            EXPECT_EQ(std::string(buf, n), c.line);
        } else {
            EXPECT_EQ(length, c.line.size());
            EXPECT_EQ(buf, c.line.substr(0, DROPPED_START_CHARS));
        }
    }
    // The last line has no line end: it is a line at the end of input, then the end stays.
    EXPECT_EQ(readWholeLine(buf, true), 2);
    EXPECT_STREQ(buf, "go");
    EXPECT_EQ(readWholeLine(buf, true), LINE_END_OF_INPUT);
    EXPECT_EQ(readWholeLine(buf, false), LINE_END_OF_INPUT);
}

// A line longer than the queue holds is taken to its end and dropped as one line, also when the
// input ends inside it; the error line the engine gives for it names its length and its start.
TEST(Input, LineLongerThanTheQueueIsOneDroppedLine) {
    feed("\x1b" + std::string((1 << 20) - 1, 'z') + "\nquit\n" + std::string(300000, 'y'));
    size_t length = 0;
    EXPECT_EQ(readWholeLine(buf, true, &length), LINE_TOO_LONG);
    EXPECT_EQ(length, (size_t)1 << 20);
    EXPECT_EQ(readWholeLine(buf, true), 4);
    EXPECT_STREQ(buf, "quit");
    EXPECT_EQ(readWholeLine(buf, true, &length), LINE_TOO_LONG);
    EXPECT_EQ(length, 300000u);
    EXPECT_EQ(readWholeLine(buf, true), LINE_END_OF_INPUT);

    static std::vector<std::string> said;
    sayError = [](const char *text) { said.push_back(text); };
    feed("\x1b" + std::string(100000, 'z') + "\nping 1\n" + std::string(70000, 'x'));
    ASSERT_EQ(readLine(buf, true), 6);
    EXPECT_STREQ(buf, "ping 1");
    EXPECT_EQ(readLine(buf, true), LINE_END_OF_INPUT);
    sayError = sayAsTellusererror;
    const std::vector<std::string> want = {
        "line of 100001 characters ignored (the longest taken has 65535): \\x1b" + std::string(63, 'z') + "...",
        "line of 70000 characters ignored (the longest taken has 65535): " + std::string(64, 'x') + "..."};
    EXPECT_EQ(said, want);
}

TEST(Input, OnlyAWholeLineOrTheEndIsWaitingInputAndThePollNeverWaits) {
    // The queue starts a fresh stream: take the end a former test left.
    feed("");
    EXPECT_EQ(readWholeLine(buf, true), LINE_END_OF_INPUT);
    addInput("sto", 3);
    EXPECT_FALSE(inputPending());
    EXPECT_EQ(readWholeLine(buf, false), LINE_NOT_YET);
    addInput("p\nquit", 6);
    EXPECT_TRUE(inputPending());
    EXPECT_EQ(readWholeLine(buf, false), 4);
    EXPECT_STREQ(buf, "stop");
    EXPECT_FALSE(inputPending());
    // A full queue without a line end waits as a line would; taking it drops that start of an
    // over-long line, and the poll goes on at once.
    const std::string start(1 << 18, 'w');
    addInput(start.data(), start.size());
    EXPECT_TRUE(inputPending());
    EXPECT_EQ(readWholeLine(buf, false), LINE_NOT_YET);
    EXPECT_FALSE(inputPending());
    addInput("w\nok\n", 5);
    size_t length = 0;
    EXPECT_EQ(readWholeLine(buf, false, &length), LINE_TOO_LONG);
    EXPECT_EQ(length, 4 + start.size() + 1);
    EXPECT_EQ(readWholeLine(buf, false), 2);
    endInput();
    EXPECT_TRUE(inputPending());
    EXPECT_EQ(readWholeLine(buf, false), LINE_END_OF_INPUT);
    EXPECT_TRUE(inputPending());
}

TEST(Input, XboardLinesKeepALineEndAndTheEndOfInputReadsAsQuit) {
    feed("new\r\ne2e4");
    ASSERT_TRUE(readLineOrQuit(buf));
    EXPECT_STREQ(buf, "new\n");
    ASSERT_TRUE(readLineOrQuit(buf));
    EXPECT_STREQ(buf, "e2e4\n");
    ASSERT_TRUE(readLineOrQuit(buf));
    EXPECT_STREQ(buf, "quit\n");
    addInput("pi", 2);
    EXPECT_FALSE(readLineOrQuit(buf, false));
    feed("ng 2\n");
    ASSERT_TRUE(readLineOrQuit(buf, false));
    EXPECT_STREQ(buf, "ping 2\n");
    ASSERT_TRUE(readLineOrQuit(buf));
}

TEST(Echo, ControlAndNonAsciiBytesAreEscapedUpToTheLineEnd) {
    struct Case {
        std::string text;
        int maxChars;
        std::string shown;
    } cases[] = {
        {"e2e4\n", ECHO_MAX_CHARS, "e2e4"},
        {"ping 7\r\n", ECHO_MAX_CHARS, "ping 7\\x0d"},
        {"isready\r", ECHO_MAX_CHARS, "isready\\x0d"},
        {"\x1b]0;pwned\x07\x1b[2J\n", ECHO_MAX_CHARS, "\\x1b]0;pwned\\x07\\x1b[2J"},
        {"a\rb\tc\x7f\n", ECHO_MAX_CHARS, "a\\x0db\\x09c\\x7f"},
        {"\xc3\xa9t\xe9\xff", ECHO_MAX_CHARS, "\\xc3\\xa9t\\xe9\\xff"},
        {"\"quotes\" stay", ECHO_MAX_CHARS, "\"quotes\" stay"},
        // A backslash doubled: typed text never passes for an escaped byte.
        {"back\\slash", ECHO_MAX_CHARS, "back\\\\slash"},
        {"\\x1b and \x1b", ECHO_MAX_CHARS, "\\\\x1b and \\x1b"},
        {"first\nsecond", ECHO_MAX_CHARS, "first"},
        {"abcdef", 3, "abc..."},
        {"abc\n", 3, "abc"},
        {std::string(1000, '\x01'), 100000, [] {
             std::string s;
             for (int i = 0; i < ECHO_MAX_CHARS; i++) s += "\\x01";
             return s + "...";
         }()},
    };
    for (const Case &c : cases) {
        char out[ECHO_SIZE];
        EXPECT_EQ(escapeText(c.text.c_str(), out, c.maxChars), c.shown) << c.text.substr(0, 20);
        EXPECT_LT(strlen(out), (size_t)ECHO_SIZE);
    }
    // Bytes with a NUL among them, shown whole.
    char out[ECHO_SIZE];
    EXPECT_STREQ(escapeBytes("ping 6\0quit\n", 12, out), "ping 6\\x00quit\\x0a");
}
